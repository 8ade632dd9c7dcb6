/*
 * Merges party invites and notifications into one list and picks out the ones to announce. sync()
 * drives it: a change of owner reloads the seen ids, the rows are rebuilt, and ids not met before
 * are marked and returned if unread. `seen` keeps the order needed for trimming and `seen_set`
 * gives the fast lookup, so both must change together.
 */
#include "core/records/notification_inbox.h"

#include "core/base/config_document.h"
#include "core/base/data_folder.h"
#include "core/records/profile_store.h"

#include <QCryptographicHash>

namespace kovrat {
namespace {

const QString SECTION = QStringLiteral("seen");

}  // namespace

NotificationInbox::NotificationInbox() : seen_path(DataFolder::file(QStringLiteral("notifications-seen.cfg"))) {}

// Hashing gives a key of fixed length and plain characters, whatever the owner text contains.
QString NotificationInbox::owner_key(const QString &owner_text) {
    return QString::fromLatin1(QCryptographicHash::hash(owner_text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

void NotificationInbox::_load_seen() {
    // Cleared before the file is opened, so a failed read cannot leave the previous owner's ids in
    // force.
    seen.clear();
    seen_set.clear();
    ConfigDocument file;
    if (file.load(seen_path) != ConfigDocument::Error::OK) return;
    const QVariant stored = file.value(SECTION, owner_key(owner));
    if (stored.typeId() != QMetaType::QVariantList) return;
    for (const QVariant &id : stored.toList()) {
        // Values of the wrong type or length are dropped one by one; the remaining ids still
        // count.
        if (id.typeId() != QMetaType::QString || id.toString().size() != ID_LENGTH) continue;
        if (seen_set.contains(id.toString())) continue;
        seen.append(id.toString());
        seen_set.insert(id.toString());
    }
}

void NotificationInbox::_store_seen() const {
    ConfigDocument file;
    // Never replace an unreadable file with this owner's ids alone: the other owners' marks would be lost.
    if (ProfileStore::load_for_update(file, seen_path) != ConfigDocument::Error::OK) return;
    QVariantList newest;
    // Starts at the oldest id that still fits: with 130 seen ids it begins at index 2 and writes
    // the last 128.
    for (qsizetype i = std::max<qsizetype>(0, seen.size() - SEEN_LIMIT); i < seen.size(); ++i) newest.append(seen[i]);
    file.set_value(SECTION, owner_key(owner), newest);
    ProfileStore::save(file, seen_path);
}

QVariantList NotificationInbox::sync(const QVariantMap &view, const QString &origin) {
    const QString next_owner = origin + u'/' + view.value(QStringLiteral("code")).toString();
    // The origin is part of the owner, so the same account code on two servers has separate marks.
    if (next_owner != owner) {
        owner = next_owner;
        _load_seen();
    }
    QVariantList next;
    for (const QVariant &invite : view.value(QStringLiteral("party_invites")).toList()) {
        QVariantMap row = invite.toMap();
        row.insert(QStringLiteral("kind"), QStringLiteral("party"));
        row.insert(QStringLiteral("active"), row.value(QStringLiteral("remaining_ms")).toLongLong() > 0);
        next.append(row);
    }
    for (const QVariant &notification : view.value(QStringLiteral("notifications")).toList()) {
        next.append(notification.toMap());
    }
    rows = next;

    QVariantList fresh;
    for (const QVariant &item : rows) {
        const QVariantMap row = item.toMap();
        const QString id = row.value(QStringLiteral("id")).toString();
        if (seen_set.contains(id)) continue;
        // Rows already read are marked too but not returned. A sync that finds only such rows
        // writes nothing; their ids reach the file with the next store.
        seen.append(id);
        seen_set.insert(id);
        if (!row.value(QStringLiteral("read")).toBool()) fresh.append(row);
    }
    if (!fresh.isEmpty()) _store_seen();
    return fresh;
}

// The order matters: the lists are emptied first so that an empty list is stored, and `owner` is
// cleared last because _store_seen() needs it for the key.
void NotificationInbox::forget() {
    seen.clear();
    seen_set.clear();
    if (!owner.isEmpty()) _store_seen();
    rows.clear();
    owner.clear();
}

qint64 NotificationInbox::unread() const {
    qint64 count = 0;
    for (const QVariant &row : rows) {
        // A row without a "read" member counts as unread.
        if (!row.toMap().value(QStringLiteral("read")).toBool()) ++count;
    }
    return count;
}

QString NotificationInbox::title(const QVariantMap &item) {
    const QString kind = item.value(QStringLiteral("kind")).toString();
    if (kind == QLatin1String("request")) return QStringLiteral("Arkadaşlık isteği");
    if (kind == QLatin1String("accepted")) return QStringLiteral("Arkadaşlık isteğin kabul edildi");
    if (kind == QLatin1String("invite")) return QStringLiteral("Oda daveti");
    if (kind == QLatin1String("party")) return QStringLiteral("Grup daveti");
    return QStringLiteral("Bildirim");
}

}  // namespace kovrat

/*
 * Works from one list of hints in the settings file, reread for each lookup, so target and result
 * are only memory copies of the hint in question and its history entry. A timer tick, bind or
 * remember leads to check_now, which picks one hint and starts a history fetch; the completed
 * signal leads to accept_history, which fills result and emits ready_to_show or drops the hint.
 * While result is set no new fetch starts, so acknowledge, or a bind to another player or server,
 * has to clear it first.
 */
#include "services/match_return_notice.h"

#include "core/base/data_folder.h"
#include "core/records/profile_store.h"
#include "core/records/room_invite.h"
#include "online/identity/eos_identity.h"
#include "services/server_results.h"

#include <QDir>
#include <QJsonDocument>
#include <QTimer>

namespace kovrat {

MatchReturnNotice::MatchReturnNotice(QObject *parent)
    : QObject(parent), path(QDir(DataFolder::path()).filePath(QStringLiteral("settings.cfg"))),
      own_history(new ServerResults(this)), timer(new QTimer(this)) {
    connect(own_history, &ServerResults::completed, this, &MatchReturnNotice::accept_history);
    // A failed fetch clears only the marker: its count in checks stays, so failures also use up
    // MAX_CHECKS.
    connect(own_history, &ServerResults::failed, this, [this] { fetched_for.clear(); });
    connect(timer, &QTimer::timeout, this, &MatchReturnNotice::check_now);
    timer->start(TICK_MS);
}

MatchReturnNotice::~MatchReturnNotice() = default;

QVariantList MatchReturnNotice::_hints() const {
    ConfigDocument config;
    ProfileStore::load_cfg(config, path);
    const QVariant stored = config.value(QString::fromLatin1(SECTION), QString::fromLatin1(KEY));
    return stored.typeId() == QMetaType::QVariantList ? stored.toList() : QVariantList();
}

// A hint counts only for the player and server it was stored under; with no player or an empty
// actor id nothing matches.
bool MatchReturnNotice::_ours(const QVariantMap &hint) const {
    return identity && !identity->actor_id.isEmpty() && hint.value("actor").toString() == identity->actor_id &&
           hint.value("url").toString() == address;
}

void MatchReturnNotice::remember(const QVariantMap &hint) {
    if (hint.isEmpty()) return;
    ConfigDocument config;
    if (ProfileStore::load_for_update(config, path) != ConfigDocument::Error::OK) return;
    const QVariant stored = config.value(QString::fromLatin1(SECTION), QString::fromLatin1(KEY));
    QVariantList hints = stored.typeId() == QMetaType::QVariantList ? stored.toList() : QVariantList();
    // An identical hint is not stored twice. New ones go to the end, so trimming from the front
    // drops the oldest: a 21st hint pushes out the first.
    if (!hints.contains(hint)) hints.append(hint);
    while (hints.size() > MAX_HINTS) hints.removeFirst();
    config.set_value(QString::fromLatin1(SECTION), QString::fromLatin1(KEY), hints);
    ProfileStore::save(config, path);
    target = QJsonDocument::fromVariant(hint).toVariant().toMap();
    // Runs from the event loop, after the caller of remember has returned.
    QTimer::singleShot(0, this, &MatchReturnNotice::check_now);
}

void MatchReturnNotice::bind(EOSIdentity *provider, const QString &origin) {
    // A result found for another player or server must not be shown to this one. Only memory is
    // cleared; the stored hints stay and can match again when their player returns.
    if (!target.isEmpty() &&
        (!provider || target.value("actor").toString() != provider->actor_id || target.value("url").toString() != origin)) {
        own_history->clear();
        result.clear();
        target.clear();
    }
    identity = provider;
    address = origin;
    check_now();
}

void MatchReturnNotice::check_now() {
    if (!result.isEmpty() || !identity || identity->actor_id.isEmpty() || own_history->busy) return;
    ConfigDocument config;
    ProfileStore::load_cfg(config, path);
    const QVariant stored = config.value(QString::fromLatin1(SECTION), QString::fromLatin1(KEY));
    if (stored.typeId() != QMetaType::QVariantList) return;
    const QVariantList hints = stored.toList();
    target.clear();
    // Newest first. A hint that has used its 60 checks is skipped, so an older one gets its turn.
    for (auto it = hints.crbegin(); it != hints.crend(); ++it) {
        const QVariantMap hint = it->toMap();
        const QString result_id = hint.value("result_id").toString();
        if (!_ours(hint) || !RoomInvite::valid_room(hint.value("room")) || result_id.size() != 32) continue;
        if (checks.value(result_id) >= MAX_CHECKS) continue;  // given up on for this run
        target = hint;
        break;
    }
    if (target.isEmpty()) return;
    fetched_for = target.value("result_id").toString();
    // Only a fetch that really started uses up a check.
    if (own_history->fetch(address, identity)) {
        checks[fetched_for] += 1;
    } else {
        fetched_for.clear();
    }
}

void MatchReturnNotice::accept_history() {
    fetched_for.clear();
    if (target.isEmpty() || !identity) return;
    const QVariantList hints = [&] {
        ConfigDocument config;
        ProfileStore::load_cfg(config, path);
        const QVariant stored = config.value(QString::fromLatin1(SECTION), QString::fromLatin1(KEY));
        return stored.typeId() == QMetaType::QVariantList ? stored.toList() : QVariantList{QVariant()};
    }();
    // A lone invalid entry marks a missing or wrongly typed list.
    if (hints.size() == 1 && !hints.first().isValid()) return;
    for (const QVariant &item : own_history->current(identity, address)) {
        const QVariantMap entry = item.toMap();
        for (const QVariant &stored : hints) {
            const QVariantMap hint = stored.toMap();
            if (!_ours(hint) || hint.value("result_id").toString() != entry.value("id").toString()) continue;
            // The match may be another hint than the one fetched for, and acknowledge removes
            // whatever target holds, so target moves first.
            target = hint;
            checks.remove(hint.value("result_id").toString());
            if (entry.value("outcome") == QStringLiteral("loss") && entry.value("reason") == QStringLiteral("left_match")) {
                result = QJsonDocument::fromVariant(entry).toVariant().toMap();
                emit ready_to_show();
            } else {
                acknowledge();
            }
            return;
        }
    }
}

void MatchReturnNotice::acknowledge() {
    ConfigDocument config;
    if (ProfileStore::load_for_update(config, path) == ConfigDocument::Error::OK) {
        const QVariant stored = config.value(QString::fromLatin1(SECTION), QString::fromLatin1(KEY));
        if (stored.typeId() == QMetaType::QVariantList) {
            QVariantList hints = stored.toList();
            // Compares the whole map; a hint already pushed out by newer ones is simply not found.
            const qsizetype at = hints.indexOf(QVariant(target));
            if (at >= 0) {
                hints.removeAt(at);
                config.set_value(QString::fromLatin1(SECTION), QString::fromLatin1(KEY), hints);
                // A failed save keeps target and result, so a later acknowledge can try the
                // removal again.
                if (ProfileStore::save(config, path) != ConfigDocument::Error::OK) return;
            }
        }
    }
    target.clear();
    result.clear();
}

}  // namespace kovrat

#include "server/social/social_notifications.h"

#include "core/base/strict.h"
#include "protocol/room_state.h"
#include "server/social/social_query.h"
#include "protocol/message_keys.h"

#include <algorithm>
#include <limits>

namespace kovrat::server {

namespace {

qint64 within_records(qint64 seconds) { return std::clamp<qint64>(seconds, 0, SocialNotifications::LAST_SECOND); }

}  // namespace

SocialNotifications::SocialNotifications(QSqlDatabase database) : db(std::move(database)) {}

QString SocialNotifications::add(const QString &account, const QString &sender, const QString &kind, qint64 now,
                                 qint64 expires, const QString &room, const QString &token) {
    const QString id = RoomState::secure_hex(16);
    if (id.isEmpty()) return QString();
    // An accepted request asks for nothing more; requests and invitations can be answered.
    const bool active = kind != ACCEPTED;
    // The serial orders an account's notifications, newest last, also within one second.
    const qint64 serial =
        SocialQuery::number(db, QStringLiteral("SELECT COALESCE(MAX(serial), 0) FROM social_notifications WHERE account = ?"),
                            {account}) + 1;
    const bool stored = SocialQuery::exec(
        db,
        QStringLiteral("INSERT INTO social_notifications (id, account, serial, sender, kind, was_read, active, created, "
                       "expires, room) VALUES (?, ?, ?, ?, ?, 0, ?, ?, ?, ?)"),
        {id, account, serial, sender, kind, active ? 1 : 0, within_records(now), within_records(expires), room});
    if (!stored) return QString();
    if (kind == INVITE) tokens.insert(id, token);
    _prune(account);
    return id;
}

void SocialNotifications::_prune(const QString &account) {
    const QList<QVariantList> ids = SocialQuery::rows(
        db, QStringLiteral("SELECT id FROM social_notifications WHERE account = ? ORDER BY serial DESC"), {account},
        std::numeric_limits<int>::max());
    for (qsizetype i = MAX_KEPT; i < ids.size(); ++i) {
        const QString id = ids[i].value(0).toString();
        if (SocialQuery::exec(db, QStringLiteral("DELETE FROM social_notifications WHERE id = ?"), {id})) {
            tokens.remove(id);
        }
    }
}

bool SocialNotifications::open_request(const QString &account, const QString &sender) const {
    return SocialQuery::number(db,
                               QStringLiteral("SELECT COUNT(*) FROM social_notifications WHERE account = ? AND "
                                              "sender = ? AND kind = ? AND active = 1"),
                               {account, sender, REQUEST}) > 0;
}

bool SocialNotifications::settle_requests(const QString &account, const QString &sender) {
    return SocialQuery::exec(db,
                             QStringLiteral("UPDATE social_notifications SET active = 0 WHERE account = ? AND "
                                            "sender = ? AND kind = ?"),
                             {account, sender, REQUEST});
}

bool SocialNotifications::mark_read(const QString &account) {
    return SocialQuery::exec(db, QStringLiteral("UPDATE social_notifications SET was_read = 1 WHERE account = ?"),
                             {account});
}

bool SocialNotifications::dismiss(const QString &account, const QString &id) {
    if (!Strict::hex(id, 32, true)) return false;
    return SocialQuery::changed(db,
                                QStringLiteral("UPDATE social_notifications SET active = 0 WHERE account = ? AND "
                                               "id = ? AND kind = ?"),
                                {account, id, INVITE}) > 0;
}

QVariantList SocialNotifications::rows(const QString &account, qint64 now) const {
    const QList<QVariantList> stored = SocialQuery::rows(
        db,
        QStringLiteral("SELECT n.id, n.sender, n.kind, n.was_read, n.active, n.created, n.expires, n.room, s.name "
                       "FROM social_notifications n LEFT JOIN social_names s ON s.account = n.sender "
                       "WHERE n.account = ? ORDER BY n.serial DESC"),
        {account}, MAX_KEPT);
    QVariantList out;
    for (const QVariantList &row : stored) {
        const QString id = row[0].toString();
        const QString kind = row[2].toString();
        const qint64 expires = row[6].toLongLong();
        QVariantMap notice{{MessageKeys::ID, id},
                           {MessageKeys::SENDER, row[1].toString()},
                           {MessageKeys::KIND, kind},
                           {MessageKeys::READ, row[3].toLongLong() != 0},
                           {MessageKeys::ACTIVE, row[4].toLongLong() != 0 && (kind != INVITE || now < expires)},
                           {MessageKeys::NAME, row[8].toString().isEmpty() ? QStringLiteral("Oyuncu")
                                                                                : row[8].toString().left(24)},
                           {MessageKeys::CREATED, row[5].toLongLong()},
                           {MessageKeys::EXPIRES, expires}};
        if (kind == INVITE) {
            const QString token = tokens.value(id);
            if (token.isEmpty()) continue;
            notice.insert(MessageKeys::ROOM, row[7].toString());
            notice.insert(MessageKeys::TOKEN, token);
        }
        out.append(notice);
    }
    return out;
}

}  // namespace kovrat::server

#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

namespace kovrat::server {

// Each account's notifications in the server database: "request" (a friend request arrived; answerable while
// it is pending), "accepted" (the account's request was accepted) and "invite" (a friend's invitation into a
// room, answerable until it expires or is dismissed). Ids are 32 hexadecimal digits from the secure random
// source; only the newest MAX_KEPT of an account are kept. An invitation's room token is a pass into that room,
// so it is held in this server's memory only, like the rooms themselves: after a restart its invitation,
// which leads nowhere any more, is left out of the rows.
//
// The callers run these inside their own transactions; none opens one itself.
class SocialNotifications {
public:
    static constexpr int MAX_KEPT = 64;
    static constexpr qint64 NOTICE_SECONDS = 7 * 86400;
    static constexpr qint64 LAST_SECOND = 4102444800;  // the start of 2100, the latest time a record may carry
    static inline const QString REQUEST = QStringLiteral("request");
    static inline const QString ACCEPTED = QStringLiteral("accepted");
    static inline const QString INVITE = QStringLiteral("invite");

    explicit SocialNotifications(QSqlDatabase database);

    // Stores a notification for `account` about `sender`; its id, or "" when it could not be stored.
    QString add(const QString &account, const QString &sender, const QString &kind, qint64 now, qint64 expires,
                const QString &room = QString(), const QString &token = QString());
    // Whether `account` holds an answerable request notification from `sender`.
    bool open_request(const QString &account, const QString &sender) const;
    // The request notifications from `sender` in `account`'s list can no longer be answered.
    bool settle_requests(const QString &account, const QString &sender);
    bool mark_read(const QString &account);
    // Dismisses one of the account's room invitations; false when it holds no invitation of that id.
    bool dismiss(const QString &account, const QString &id);
    // The SocialNotification rows, newest first, with the sender's remembered name.
    QVariantList rows(const QString &account, qint64 now) const;

private:
    void _prune(const QString &account);

    QSqlDatabase db;
    QHash<QString, QString> tokens;  // invitation id -> the room's invite token
};

}  // namespace kovrat::server

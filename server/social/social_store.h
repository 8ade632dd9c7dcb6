#pragma once

#include "server/social/recent_players.h"
#include "server/social/social_notifications.h"

#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace kovrat::server {

// Each account's friends, friend requests (incoming and sent), blocks, reports, notifications and recent
// co-players, in the server database. Accounts are the 32-digit account codes; a name is remembered for each
// from its latest request. Every change answers an empty code when done or the error code the client maps
// ("SOCIAL_REJECTED"), and a refused change leaves the tables as they were. A request notifies its target, an
// acceptance the requester; accepting, refusing or withdrawing a request settles its notification.
// Requests, blocks, reports and invitations may only name a known account: a server account, an actor bound
// to one, or an actor the socket has admitted (remember_actor) that has no account yet and stands for itself. Each account's own rows are capped: MAX_LIST requests
// sent, blocks, friends and reports (one per target and reason, the latest kept).
class SocialStore {
public:
    static constexpr int MAX_LIST = 64;
    static inline const QString REJECTED = QStringLiteral("SOCIAL_REJECTED");

    explicit SocialStore(QSqlDatabase database);

    void remember_name(const QString &account, const QString &name, qint64 now);
    // An actor the socket has admitted: from now on others may name it. False when it cannot be stored.
    bool remember_actor(const QString &actor, qint64 now);
    bool known(const QString &account) const;
    // The server account an actor is bound to; an actor without one (and an account code) stands for itself.
    QString account_of(const QString &id) const;
    // The actors bound to an account (the code itself when none is).
    QStringList actors_of(const QString &account) const;
    // The name remembered for the account, "" when none.
    QString name_of(const QString &account) const;
    QString request(const QString &sender, const QString &target, qint64 now);
    QString accept(const QString &account, const QString &sender, qint64 now);
    QString remove(const QString &account, const QString &other);
    QString block(const QString &account, const QString &other, qint64 now);
    QString unblock(const QString &account, const QString &other);
    QString report(const QString &reporter, const QString &target, const QString &reason, qint64 now);
    QString mark_read(const QString &account);
    QString dismiss(const QString &account, const QString &notification);
    // The "invite" notification of a room invitation from `sender`; empty when stored.
    QString invite_notice(const QString &account, const QString &sender, const QString &room, const QString &token,
                          qint64 now, qint64 expires);
    // The players of a match that starts now.
    void record_match(const QList<RecentPlayers::Player> &players, qint64 now);

    bool friends(const QString &a, const QString &b) const;
    bool blocked_either(const QString &a, const QString &b) const;
    // The same, or nothing when the database does not answer (a failed read is not "no block").
    std::optional<bool> read_blocked_either(const QString &a, const QString &b) const;
    // The accounts that `account` blocks (one way: the voice relay keeps their voices from `account`).
    QSet<QString> blocked_by(const QString &account) const;
    // The same, or nothing when the database does not answer.
    std::optional<QSet<QString>> read_blocked_by(const QString &account) const;
    // {"code", "friends", "requests", "sent", "blocked"} of SocialContact rows {"account", "name"} (friends
    // also with the "skin" they last played with), "recent", "notifications" at `now` (Unix seconds) and
    // "party_invites", of which there are none: parties are not kept here.
    QVariantMap view(const QString &account, qint64 now) const;

private:
    bool _exec(const QString &sql, const QVariantList &values) const;
    qint64 _count(const QString &sql, const QVariantList &values) const;
    QVariantList _contacts(const QString &sql, const QString &account) const;
    bool _finish(bool done);

    QSqlDatabase db;
    SocialNotifications notices;
    RecentPlayers recent;
};

}  // namespace kovrat::server

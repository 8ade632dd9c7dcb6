#pragma once

#include "server/accounts/account_store.h"
#include "server/accounts/verified_tokens.h"
#include "server/server_reply.h"
#include "server/server_request.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace kovrat::server {

// What the account faces share: the store, the clocks, the caller check and the profile record. Every account
// request proves its actor with the connect token in "Authorization: Bearer"; the account it acts on is always
// the one bound to that actor, never an id the request names.
class AccountFace {
public:
    // Experience: level 1 needs 100 points, each further level 50 more; a match earns at most MAX_EARNED.
    static constexpr qint64 MAX_EARNED = 111;
    static constexpr qint64 MAX_REWARD_COINS = 160;

    explicit AccountFace(QSqlDatabase database);

    AccountStore &store() { return accounts; }

    struct Caller {
        QString actor;
        Account account;
    };
    // The caller's actor and account (a first-seen actor gets a guest account), or the refusal to send:
    // 401 AUTH_INVALID without a valid token, 503 ACCOUNTS_UNAVAILABLE when storage fails.
    std::optional<ServerReply> authenticate(const ServerRequest &request, Caller &caller);
    // The actor a request's token proves, "" when none.
    QString actor_of(const ServerRequest &request) const;

    // The AccountProfile of an account; the optional keys as the request's X-Kovrat-* headers ask.
    static QVariantMap profile_of(const Account &account, const ServerRequest &request);
    static ServerReply profile_reply(const Account &account, const ServerRequest &request);
    static ServerReply deletion_reply();

    struct Level {
        qint64 level = 1;
        qint64 xp = 0;
        qint64 next_xp = 100;
    };
    static Level level_of(qint64 total_xp);
    static qint64 level_disks(qint64 level) { return 50 * level; }
    // Each level reached also brings one cosmetic chest ("chest"), granted with the level's disks and kept
    // with the account's other chests; the level reward names it.
    static qint64 level_chests(qint64 level) { return level >= 2 ? 1 : 0; }

    // A challenge nonce: 32 secure random bytes in unpadded base64url, 43 characters ("" when the source fails).
    static QString new_nonce();
    // Moves the account to `actor` alone (recovery on a new device) inside the caller's transaction; the
    // actors it leaves are returned, for their sockets to be ended once the change is committed.
    std::optional<QStringList> move_to(const QString &actor, Account &account);
    void end_actors(const QStringList &actors);

    // A valid username: 3 to 20 ASCII letters, digits or underscores.
    static bool valid_name(const QString &name);

    // Unix seconds (tests move it).
    std::function<qint64()> wall_clock;
    // Ends the sockets of actors that no longer hold their account (recovery moved it); none: nothing to end.
    std::function<void(const QString &actor)> end_actor;

    qint64 now() const { return wall_clock(); }

private:
    AccountStore accounts;
    mutable VerifiedTokens verified;
};

}  // namespace kovrat::server

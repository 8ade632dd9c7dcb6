/*
 * Turns the bearer token of a request into an actor, the actor into an account, and an account
 * into the profile a client sees. authenticate runs that path for a request: actor_of checks the
 * token against the clock, then the store finds or creates the bound account. Moving an account
 * takes two steps: move_to changes the rows while the caller's transaction is open, and end_actors
 * takes the actors it returned after the commit. The profile builders are static and read only the
 * account and the request headers.
 */
#include "server/accounts/account_face.h"

#include "protocol/connect_token_check.h"

#include <QDateTime>
#include <QRegularExpression>

#include <openssl/rand.h>

namespace kovrat::server {

AccountFace::AccountFace(QSqlDatabase database)
    : wall_clock([] { return QDateTime::currentSecsSinceEpoch(); }), accounts(std::move(database)) {}

QString AccountFace::actor_of(const ServerRequest &request) const {
    QByteArray token = request.bearer_token();
    // The length is tested before the token is verified, so an overlong header costs no more than
    // this comparison.
    if (token.isEmpty() || token.size() > ConnectTokenCheck::MAX_CHARACTERS) return {};
    const QString actor = verified.actor_of(token, wall_clock());
    token.fill('\0');
    return actor;
}

std::optional<ServerReply> AccountFace::authenticate(const ServerRequest &request, Caller &caller) {
    caller.actor = actor_of(request);
    if (caller.actor.isEmpty()) return ServerReply::error(401, "AUTH_INVALID");
    const auto account = accounts.for_actor(caller.actor, now());
    // An unknown actor is not a failure here, since the store gives it a new account; an empty
    // result means that storage failed.
    if (!account) return ServerReply::error(503, "ACCOUNTS_UNAVAILABLE");
    caller.account = *account;
    return std::nullopt;
}

QString AccountFace::new_nonce() {
    QByteArray random(32, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(random.data()), int(random.size())) != 1) return {};
    return QString::fromLatin1(random.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// An empty result can come after some rows have changed, so the caller must then roll back and
// drop its Account, whose revision may already be raised.
std::optional<QStringList> AccountFace::move_to(const QString &actor, Account &account) {
    const auto others = accounts.bind_only(actor, account.id, now());
    if (!others) return std::nullopt;
    ++account.revision;
    if (!accounts.save(account)) return std::nullopt;
    return others;
}

void AccountFace::end_actors(const QStringList &actors) {
    if (!end_actor) return;
    for (const QString &actor : actors) end_actor(actor);
}

bool AccountFace::valid_name(const QString &name) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_]{3,20}$"));
    return pattern.match(name).hasMatch();
}

// Spends the points level by level. With 260 points, level 1 takes 100 and level 2 takes 150,
// which leaves level 3 with 10 of the 200 it needs. A negative total counts as 0, and the level
// cap bounds the loop.
AccountFace::Level AccountFace::level_of(qint64 total_xp) {
    Level level;
    qint64 left = std::max<qint64>(0, total_xp);
    while (left >= level.next_xp && level.level < 1000000) {
        left -= level.next_xp;
        ++level.level;
        level.next_xp += 50;
    }
    level.xp = left;
    return level;
}

QVariantMap AccountFace::profile_of(const Account &account, const ServerRequest &request) {
    QVariantMap profile{{"account_id", account.id},
                        {"username", account.username},
                        {"provider", account.provider},
                        {"linked", account.linked()},
                        {"ranked_eligible", false},
                        // No name change is free: a change takes a rename card (ProfileFace).
                        {"name_changes_remaining", 0},
                        {"revision", account.revision},
                        {"created_at", account.created_at}};
    if (request.header("X-Kovrat-Experience") == "1") {
        const Level level = level_of(account.total_xp);
        QVariantMap experience{{"level", level.level},     {"xp", level.xp},
                               {"next_xp", level.next_xp}, {"total_xp", account.total_xp},
                               {"earned", account.last_match.isEmpty() ? 0 : account.earned},
                               {"match", account.last_match}};
        // The level-up notice sits inside the experience block, so a client must send both headers
        // to get it. It is left out once seen_level reaches reward_level, or when the reward names
        // a level above the one the points give.
        if (request.header("X-Kovrat-Level-Rewards") == "1" && account.reward_level > account.seen_level &&
            account.reward_level >= 2 && account.reward_level <= level.level && account.reward_disks >= 1) {
            experience.insert("level_up", QVariantMap{{"level", account.reward_level},
                                                      {"disks", account.reward_disks},
                                                      {"chests", account.reward_chests}});
        }
        profile.insert("experience", experience);
    }
    if (request.header("X-Kovrat-Rename-Cards") == "1") profile.insert("rename_cards", account.rename_cards);
    return profile;
}

ServerReply AccountFace::profile_reply(const Account &account, const ServerRequest &request) {
    return ServerReply::json({{"schema", 1}, {"profile", profile_of(account, request)}});
}

ServerReply AccountFace::deletion_reply() {
    return ServerReply::json({{"schema", 1}, {"deleted", true}});
}

}  // namespace kovrat::server

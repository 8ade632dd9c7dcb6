/*
 * Runs the Google link as a two-step exchange: the first step files a challenge in memory under a
 * fresh nonce, the second takes it out, checks the ID token against it and applies the action
 * inside one database transaction. The steps share just that table, so a restart drops every
 * pending challenge. Both authenticate the caller anew, and the second loads the account again
 * because it may have changed in between.
 */
#include "server/faces/google_face.h"

#include "core/base/log.h"
#include "core/base/monotonic_clock.h"
#include "core/base/strict.h"

#include <QDateTime>
#include <QLocale>

namespace kovrat::server {
namespace {

// _complete handles whatever is not "link", "recover" or "delete" as "unlink", so a new entry here
// needs its own branch there.
const QStringList ACTIONS{"link", "recover", "unlink", "delete"};

}  // namespace

// The issuer pointer doubles as the on/off switch: null makes available() false and both handlers
// refuse.
GoogleFace::GoogleFace(AccountFace &accounts, bool stand_in)
    : accounts(accounts), issuer(stand_in ? std::make_unique<GoogleIssuer>() : nullptr) {}

// The later routes are copies of the first and inherit its method, body type and size limit. The
// handlers capture this, so the object must stay in place as long as the routes are used.
QList<ServerRoute> GoogleFace::routes() {
    ServerRoute challenge;
    challenge.method = "POST";
    challenge.path = QStringLiteral("/google/challenge");
    challenge.body = ServerRoute::Body::JSON_OBJECT;
    challenge.max_body_bytes = MAX_BODY_BYTES;
    challenge.handler = [this](const ServerRequest &request) { return _challenge(request); };
    ServerRoute complete = challenge;
    complete.path = QStringLiteral("/google/complete");
    complete.handler = [this](const ServerRequest &request) { return _complete(request); };
    // The token handler below uses the issuer without a null check, so its route may exist only
    // when there is one.
    if (!issuer) return {challenge, complete};
    ServerRoute token = challenge;
    token.path = QStringLiteral("/google/stand-in-token");
    token.handler = [this](const ServerRequest &request) {
        const auto client = Strict::text(request.json.value("client_id"), 128, 1);
        const auto nonce = Strict::text(request.json.value("nonce"), 64, 1);
        const auto subject = Strict::text(request.json.value("subject"), 255, 1);
        if (!Strict::exact_keys(request.json, {"client_id", "nonce", "subject"}) || !client || !nonce || !subject) {
            return ServerReply::error(400, "BAD_REQUEST");
        }
        return ServerReply::json({{"id_token", issuer->issue(*subject, *client, *nonce, accounts.now())}});
    };
    return {challenge, complete, token};
}

ServerReply GoogleFace::_challenge(const ServerRequest &request) {
    if (!issuer) return ServerReply::error(503, "GOOGLE_UNAVAILABLE");
    AccountFace::Caller caller;
    if (auto refusal = accounts.authenticate(request, caller)) return *refusal;
    const QVariantMap &body = request.json;
    const QString action = body.value("action").toString();
    if (!ACTIONS.contains(action)) return ServerReply::error(400, "BAD_REQUEST");
    const Account &own = caller.account;
    if (action == u"unlink" || action == u"delete") {
        // The client names the account and revision it is looking at: one that holds revision 4
        // while the account is at 5 gets PROFILE_STALE instead of unlinking or deleting something
        // it has not seen.
        const auto revision = Strict::whole(body.value("revision"), 0, 2147483647);
        if (!Strict::exact_keys(body, {"action", "account_id", "revision"}) || !revision) {
            return ServerReply::error(400, "BAD_REQUEST");
        }
        if (body.value("account_id") != own.id || *revision != own.revision) {
            return ServerReply::error(409, "PROFILE_STALE");
        }
        if (own.google_subject.isEmpty()) return ServerReply::error(409, "GOOGLE_LINK_REQUIRED");
    } else {
        if (!Strict::exact_keys(body, {"action"})) return ServerReply::error(400, "BAD_REQUEST");
        if (action == u"link" && own.linked()) return ServerReply::error(409, "ACCOUNT_ALREADY_LINKED");
    }
    // Asked per account and after the checks above, so a malformed or stale request does not use
    // up the allowance. The monotonic clock keeps the window independent of changes to the system
    // time.
    if (!asked.take(own.id, MonotonicClock::msec())) return ServerReply::error(429, "PROFILE_RATE_LIMIT");
    const qint64 now = accounts.now();
    // Abandoned challenges are swept only here. The bound matches _complete: one made at 1000
    // expires at 1300, still works at 1299 and is refused at 1300.
    challenges.removeIf([now](const auto &entry) { return entry.value().expires_at <= now; });
    const QString nonce = AccountFace::new_nonce();
    if (nonce.isEmpty()) return ServerReply::error(503, "GOOGLE_UNAVAILABLE");
    const qint64 expires_at = now + CHALLENGE_TTL_SECONDS;
    challenges.insert(nonce, Challenge{caller.actor, action, own.id, expires_at});
    ServerReply reply = ServerReply::json({{"schema", 1},
                              {"action", action},
                              {"client_id", QString::fromLatin1(GoogleIssuer::CLIENT_ID)},
                              {"nonce", nonce},
                              {"expires_at", expires_at}});
    // The server's clock beside the expiry, so that a client judges the time left by it, not by its own clock.
    const QDateTime server_now = QDateTime::fromSecsSinceEpoch(accounts.now(), Qt::UTC);
    // The C locale gives English day and month names whatever the machine's language, as the HTTP
    // Date header requires.
    reply.headers.append(qMakePair(
        QByteArray("Date"), QLocale::c().toString(server_now, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1()));
    return reply;
}

ServerReply GoogleFace::_complete(const ServerRequest &request) {
    if (!issuer) return ServerReply::error(503, "GOOGLE_UNAVAILABLE");
    AccountFace::Caller caller;
    if (auto refusal = accounts.authenticate(request, caller)) return *refusal;
    const QVariantMap &body = request.json;
    const auto nonce = Strict::text(body.value("nonce"), 43, 43);
    const auto token = Strict::text(body.value("id_token"), 4096, 64);
    const auto confirm = Strict::boolean(body.value("confirm_recovery"));
    if (!Strict::exact_keys(body, {"nonce", "id_token", "confirm_recovery"}) || !nonce || !token || !confirm) {
        return ServerReply::error(400, "BAD_REQUEST");
    }
    const qint64 now = accounts.now();
    // A challenge serves once, and only the actor that asked for it.
    const auto found = challenges.find(*nonce);
    // One answer covers an unknown nonce, another actor's nonce and an expired one, so the caller
    // cannot tell them apart. Another actor's attempt leaves the challenge in place for its owner.
    if (found == challenges.end() || found->actor != caller.actor || found->expires_at <= now) {
        return ServerReply::error(409, "CHALLENGE_INVALID");
    }
    // Copied first, because erasing invalidates the iterator. It is erased before the token is
    // verified, so a bad token also uses up the challenge and the client must ask for a new one.
    const Challenge challenge = *found;
    challenges.erase(found);
    const QVariantMap claims =
        issuer->verify(token->toLatin1(), QString::fromLatin1(GoogleIssuer::CLIENT_ID), *nonce, now);
    if (claims.isEmpty()) return ServerReply::error(401, "GOOGLE_AUTH_INVALID");
    const QString subject = claims.value("sub").toString();

    AccountStore &store = accounts.store();
    // Opened before the reads, so that the checks below and the writes belong to one transaction;
    // each refusal returns without committing.
    AccountStore::Transaction transaction(store.connection());
    auto own = store.load(caller.account.id);
    const auto holder = store.by_google(subject);
    // A lookup without a value is a storage failure, while a holder with an empty id means that no
    // account has this Google subject.
    if (!transaction.begun() || !own || !holder || own->id.isEmpty()) return ServerReply::error(503, "ACCOUNTS_UNAVAILABLE");
    // The actor may have come to another account since it asked, for example through a recovery;
    // the action must not hit that one.
    if (own->id != challenge.account) return ServerReply::error(409, "PROFILE_STALE");
    QStringList moved_away;
    Account result = *own;
    if (challenge.action == u"link") {
        if (!holder->id.isEmpty()) return ServerReply::error(409, "GOOGLE_ALREADY_LINKED");
        if (own->linked()) return ServerReply::error(409, "ACCOUNT_ALREADY_LINKED");
        result.google_subject = subject;
        result.provider = QStringLiteral("google");
        ++result.revision;
        if (!store.save(result)) return ServerReply::error(409, "GOOGLE_ALREADY_LINKED");
    } else if (challenge.action == u"recover") {
        // Only recovery needs the confirmation to be true, since it takes the actor to a different
        // account; the other actions just need a boolean there.
        if (!*confirm) return ServerReply::error(400, "BAD_REQUEST");
        if (holder->id.isEmpty()) return ServerReply::error(404, "RECOVERY_NOT_FOUND");
        result = *holder;
        const auto others = accounts.move_to(caller.actor, result);
        if (!others) return ServerReply::error(503, "ACCOUNTS_UNAVAILABLE");
        moved_away = *others;
    } else {
        // Unlinking and deleting both need a token for the very Google subject that is linked, not
        // just any valid one.
        if (own->google_subject != subject) return ServerReply::error(403, "GOOGLE_ACCOUNT_MISMATCH");
        if (challenge.action == u"delete") {
            // Deletion commits and answers on its own, as no profile is left to return.
            if (!store.remove(own->id) || !transaction.commit()) return ServerReply::error(503, "ACCOUNTS_UNAVAILABLE");
            return AccountFace::deletion_reply();
        }
        result.google_subject.clear();
        result.provider = QStringLiteral("eos_guest");
        // The new revision makes copies held by clients stale: a challenge request that still
        // names 7 is refused once the account is at 8.
        ++result.revision;
        if (!store.save(result)) return ServerReply::error(503, "ACCOUNTS_UNAVAILABLE");
    }
    if (!transaction.commit()) return ServerReply::error(503, "ACCOUNTS_UNAVAILABLE");
    // Comes after the commit, so a failed recovery ends nobody's session. The list is empty for
    // "link" and "unlink".
    accounts.end_actors(moved_away);
    Log::event(QStringLiteral("google_link_done"), {{QStringLiteral("action"), challenge.action}});
    return AccountFace::profile_reply(result, request);
}

}  // namespace kovrat::server

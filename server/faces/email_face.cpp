/*
 * Proves that a caller can read mail at an address, then links, recovers, unlinks or deletes an
 * account by it. A challenge checks the request against the accounts, writes a code into the
 * outbox folder and keeps its hash under a nonce. A completion must bring that nonce and code as
 * the same actor before the change runs in one transaction. Open challenges and the resend times
 * are held in memory, so a restart forgets them.
 */
#include "server/faces/email_face.h"

#include "core/base/log.h"
#include "core/base/strict.h"

#include <QDateTime>
#include <QLocale>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>

#include <openssl/crypto.h>
#include <openssl/rand.h>

namespace kovrat::server {
namespace {

const QStringList ACTIONS{"link", "recover", "unlink", "delete"};

QByteArray hash_of(const QString &code) {
    return QCryptographicHash::hash(code.toUtf8(), QCryptographicHash::Sha256);
}

// The code page asks for eight digits.
QString eight_digits() {
    // The remainder is padded with zeros to keep the length fixed: 1234 gives "00001234", and
    // 4294967295 gives "94967295". An empty string means that no random bytes were to be had, and
    // _challenge() then refuses.
    quint32 value = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char *>(&value), sizeof value) != 1) return {};
    return QStringLiteral("%1").arg(value % 100000000, 8, 10, QLatin1Char('0'));
}

}  // namespace

EmailFace::EmailFace(AccountFace &accounts, QString data_folder)
    : accounts(accounts), outbox(QDir(data_folder).filePath(QString::fromLatin1(OUTBOX))) {}

bool EmailFace::valid_address(const QString &address) {
    static const QRegularExpression pattern(QStringLiteral(R"(^[^\s@<>()\[\],;:"\\]+@[^\s@<>()\[\],;:"\\.]+(\.[^\s@<>()\[\],;:"\\.]+)+$)"));
    return address.size() >= 6 && address.size() <= 254 && !Strict::has_unsafe_characters(address) &&
           pattern.match(address).hasMatch();
}

QList<ServerRoute> EmailFace::routes() {
    ServerRoute options;
    options.path = QStringLiteral("/access-options");
    options.handler = [this](const ServerRequest &) {
        return ServerReply::json({{"schema", 1}, {"google", google}, {"email", true}, {"guest", true}});
    };
    ServerRoute challenge;
    challenge.method = "POST";
    challenge.path = QStringLiteral("/email/challenge");
    challenge.body = ServerRoute::Body::JSON_OBJECT;
    challenge.max_body_bytes = MAX_BODY_BYTES;
    challenge.handler = [this](const ServerRequest &request) { return _challenge(request); };
    // Copied from the challenge route, so both share the method, the JSON body rule and the size
    // limit; only path and handler are replaced.
    ServerRoute complete = challenge;
    complete.path = QStringLiteral("/email/complete");
    complete.handler = [this](const ServerRequest &request) { return _complete(request); };
    return {options, challenge, complete};
}

// Runs before either map is consulted, so that an entry still present means a live challenge or an
// address still within its resend wait. A challenge ends at the very second of expires_at, not
// after it.
void EmailFace::_forget_expired() {
    const qint64 now = accounts.now();
    challenges.removeIf([now](const auto &entry) { return entry.value().expires_at <= now; });
    last_code_at.removeIf([now](const auto &entry) { return entry.value() <= now - RESEND_SECONDS; });
}

bool EmailFace::_mail(const QString &address, const QString &action, const QString &code) {
    if (!QDir().mkpath(outbox)) return false;
    // The random part keeps two mails of the same millisecond from sharing a file name.
    const QString name = QStringLiteral("%1-%2.eml")
                             .arg(QDateTime::currentMSecsSinceEpoch())
                             .arg(AccountStore::new_code().left(8));
    // QSaveFile writes to a temporary file and puts it in place at commit(), so whoever reads the
    // outbox under the final name never meets half a mail. A failed write also surfaces there, as
    // false.
    QSaveFile file(QDir(outbox).filePath(name));
    if (!file.open(QIODevice::WriteOnly)) return false;
    // The three values go into one arg() call, which fills all places in a single pass. With
    // chained calls an address containing "%2" would have that part replaced by the action.
    const QString text = QStringLiteral("To: %1\nSubject: KOVRAT doğrulama kodu\nX-Kovrat-Action: %2\n"
                                        "X-Kovrat-Code: %3\n\nKOVRAT doğrulama kodun: %3\n"
                                        "Kod 5 dakika geçerlidir. Bu isteği sen yapmadıysan bu iletiyi yok say.\n")
                             .arg(address, action, code);
    file.write(text.toUtf8());
    return file.commit();
}

ServerReply EmailFace::_challenge(const ServerRequest &request) {
    AccountFace::Caller caller;
    if (auto refusal = accounts.authenticate(request, caller)) return *refusal;
    const QVariantMap &body = request.json;
    const auto typed = Strict::text(body.value("email"), 254);
    const QString action = body.value("action").toString();
    if (!Strict::exact_keys(body, {"email", "action"}) || !typed || !ACTIONS.contains(action)) {
        return ServerReply::error(400, "BAD_REQUEST");
    }
    const QString email = typed->trimmed().toLower();
    if (!valid_address(email)) return ServerReply::error(400, "EMAIL_INVALID");
    _forget_expired();
    // The wait is held per address, whichever actor or action asked for the previous code.
    if (last_code_at.contains(email)) return ServerReply::error(429, "EMAIL_RATE_LIMIT");
    // Two kinds of nothing are told apart: no value means that the storage failed, while an
    // account with an empty id means that nobody holds the address.
    const auto holder = accounts.store().by_email(email);
    if (!holder) return ServerReply::error(503, "ACCOUNTS_UNAVAILABLE");
    const Account &own = caller.account;
    if (action == u"link") {
        if (own.linked()) return ServerReply::error(409, "ACCOUNT_ALREADY_LINKED");
        if (!holder->id.isEmpty()) return ServerReply::error(409, "EMAIL_ALREADY_LINKED");
    } else if (action == u"recover") {
        // For "recover" the address must belong to some account; for "unlink" and "delete", below,
        // it must be the caller's own.
        if (holder->id.isEmpty()) return ServerReply::error(404, "RECOVERY_NOT_FOUND");
    } else if (own.email != email) {
        return ServerReply::error(404, "RECOVERY_NOT_FOUND");
    }
    const QString nonce = AccountFace::new_nonce();
    const QString code = eight_digits();
    // The mail is written before anything is remembered, so a failed mailing leaves no challenge
    // and no resend wait, and the player may try again at once.
    if (nonce.isEmpty() || code.isEmpty() || !_mail(email, action, code)) {
        return ServerReply::error(503, "EMAIL_UNAVAILABLE");
    }
    const qint64 expires_at = accounts.now() + CODE_TTL_SECONDS;
    challenges.insert(nonce, Challenge{caller.actor, email, action, hash_of(code), expires_at, 0});
    last_code_at.insert(email, accounts.now());
    Log::event(QStringLiteral("email_code_sent"), {{QStringLiteral("action"), action}});
    ServerReply reply = ServerReply::json({{"schema", 1}, {"action", action}, {"nonce", nonce}, {"expires_at", expires_at}});
    // The server's clock beside the expiry, so that a client judges the time left by it, not by its own clock.
    const QDateTime server_now = QDateTime::fromSecsSinceEpoch(accounts.now(), Qt::UTC);
    // The C locale keeps the day and month names English, as an HTTP date requires, whatever the
    // server's language.
    reply.headers.append(qMakePair(
        QByteArray("Date"), QLocale::c().toString(server_now, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1()));
    return reply;
}

ServerReply EmailFace::_complete(const ServerRequest &request) {
    AccountFace::Caller caller;
    if (auto refusal = accounts.authenticate(request, caller)) return *refusal;
    const QVariantMap &body = request.json;
    const auto nonce = Strict::text(body.value("nonce"), 43, 43);
    const auto code = Strict::text(body.value("code"), 16);
    const auto confirm = Strict::boolean(body.value("confirm_recovery"));
    if (!Strict::exact_keys(body, {"nonce", "code", "confirm_recovery"}) || !nonce || !code || !confirm) {
        return ServerReply::error(400, "BAD_REQUEST");
    }
    _forget_expired();
    auto found = challenges.find(*nonce);
    // Another actor's nonce is answered as an unknown one.
    if (found == challenges.end() || found->actor != caller.actor) return ServerReply::error(400, "EMAIL_CODE_INVALID");
    const QByteArray given = hash_of(code->trimmed());
    // Both sides are SHA-256 digests of 32 bytes, so the lengths agree whatever was typed, and
    // CRYPTO_memcmp takes the same time wherever they differ.
    if (CRYPTO_memcmp(given.constData(), found->code_hash.constData(), size_t(given.size())) != 0) {
        // The failure that reaches MAX_ATTEMPTS removes the challenge, after which even the right
        // code is answered as invalid and a new one must be requested.
        if (++found->attempts >= MAX_ATTEMPTS) challenges.erase(found);
        return ServerReply::error(400, "EMAIL_CODE_INVALID");
    }
    // Copied first because erase() invalidates `found`. The challenge is spent before the change
    // is tried, so a code works once, even if _carry_out() then refuses.
    const Challenge challenge = *found;
    challenges.erase(found);
    return _carry_out(request, caller.actor, challenge, *confirm);
}

// Repeats the checks of _challenge() inside the transaction, because the accounts may have changed
// while the code was on its way. Each refusal returns before commit().
ServerReply EmailFace::_carry_out(const ServerRequest &request, const QString &actor, const Challenge &challenge,
                                  bool confirm_recovery) {
    AccountStore &store = accounts.store();
    AccountStore::Transaction transaction(store.connection());
    const auto own_id = store.account_of_actor(actor);
    auto own = own_id ? store.load(*own_id) : std::nullopt;
    const auto holder = store.by_email(challenge.email);
    if (!transaction.begun() || !own || !holder || own->id.isEmpty()) return ServerReply::error(503, "ACCOUNTS_UNAVAILABLE");
    QStringList moved_away;
    Account result = *own;
    if (challenge.action == u"link") {
        if (own->linked()) return ServerReply::error(409, "ACCOUNT_ALREADY_LINKED");
        if (!holder->id.isEmpty()) return ServerReply::error(409, "EMAIL_ALREADY_LINKED");
        result.email = challenge.email;
        result.provider = QStringLiteral("email");
        ++result.revision;
        // A failed save is answered as a taken address, though the lookup above found no holder.
        if (!store.save(result)) return ServerReply::error(409, "EMAIL_ALREADY_LINKED");
    } else if (challenge.action == u"recover") {
        if (!confirm_recovery) return ServerReply::error(400, "BAD_REQUEST");
        if (holder->id.isEmpty()) return ServerReply::error(404, "RECOVERY_NOT_FOUND");
        // The caller's actor moves to the account that holds the address, and the reply shows that
        // account instead of its former one. move_to() returns the actors to be ended.
        result = *holder;
        const auto others = accounts.move_to(actor, result);
        if (!others) return ServerReply::error(503, "ACCOUNTS_UNAVAILABLE");
        moved_away = *others;
    } else {
        // The account no longer has the address that was proven, so neither "unlink" nor "delete"
        // goes ahead.
        if (own->email != challenge.email) return ServerReply::error(409, "PROFILE_STALE");
        if (challenge.action == u"delete") {
            // Deletion commits and answers here, since no profile is left for the common ending
            // below to show.
            if (!store.remove(own->id) || !transaction.commit()) return ServerReply::error(503, "ACCOUNTS_UNAVAILABLE");
            return AccountFace::deletion_reply();
        }
        result.email.clear();
        result.provider = QStringLiteral("eos_guest");
        ++result.revision;
        if (!store.save(result)) return ServerReply::error(503, "ACCOUNTS_UNAVAILABLE");
    }
    if (!transaction.commit()) return ServerReply::error(503, "ACCOUNTS_UNAVAILABLE");
    // Done only after the commit, so a failed recovery ends nobody. For "link" and "unlink" the
    // list is empty.
    accounts.end_actors(moved_away);
    Log::event(QStringLiteral("email_link_done"), {{QStringLiteral("action"), challenge.action}});
    return AccountFace::profile_reply(result, request);
}

}  // namespace kovrat::server

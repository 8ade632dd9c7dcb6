/*
 * Serves the current user terms and records which account accepted them. Both routes authenticate
 * the caller through the shared AccountFace, work on its store and answer through _state, so a GET
 * and a successful POST have the same shape. A terms version of 0 stands for nothing published
 * yet, so seed has to succeed before either route can answer with terms.
 */
#include "server/faces/terms_face.h"

#include "core/base/strict.h"

namespace kovrat::server {

TermsFace::TermsFace(AccountFace &accounts) : accounts(accounts) {}

QString TermsFace::first_terms() {
    // Used only while the store holds no terms: editing this text leaves a database that already
    // has a version unchanged.
    return QStringLiteral(
        "KOVRAT Kullanıcı Sözleşmesi\n\n"
        "1. Oyunu oynayarak bu sözleşmeyi kabul edersin.\n"
        "2. Kullanıcı adın, profil yazın ve sohbet mesajların diğer oyuncular tarafından görülebilir; "
        "başkalarını rahatsız eden, hakaret içeren veya yanıltıcı içerik paylaşma.\n"
        "3. Hesabın cihaz anahtarına bağlıdır. E-posta veya Google bağlantısı eklersen hesabını başka bir "
        "cihazda açabilirsin.\n"
        "4. Oyun içi bakiyeler ve eşyalar yalnızca oyunda kullanılır, paraya çevrilemez.\n"
        "5. Hileli yazılım kullanan veya kuralları çiğneyen hesaplar kısıtlanabilir.\n"
        "6. Hesabını istediğin zaman silebilirsin; silinen hesap geri getirilemez.\n");
}

bool TermsFace::seed() {
    // An empty result is a failed read and publishes nothing; version 0 is a good read of a store
    // without terms, and only that leads to publishing.
    const auto latest = accounts.store().latest_terms();
    const bool seeded = latest && (latest->version > 0 || accounts.store().publish_terms(first_terms(), accounts.now()));
    accounts.store().release();
    return seeded;
}

QList<ServerRoute> TermsFace::routes() {
    ServerRoute get;
    get.path = QStringLiteral("/terms");
    get.handler = [this](const ServerRequest &request) {
        AccountFace::Caller caller;
        if (auto refusal = accounts.authenticate(request, caller)) return *refusal;
        const auto terms = accounts.store().latest_terms();
        if (!terms || terms->version == 0) return ServerReply::error(503, "ACCOUNTS_UNAVAILABLE");
        return _state(caller.account, *terms);
    };
    ServerRoute post;
    post.method = "POST";
    post.path = get.path;
    post.body = ServerRoute::Body::JSON_OBJECT;
    post.max_body_bytes = MAX_BODY_BYTES;
    post.handler = [this](const ServerRequest &request) {
        AccountFace::Caller caller;
        if (auto refusal = accounts.authenticate(request, caller)) return *refusal;
        const QVariantMap &body = request.json;
        // Starting at 1 keeps the unpublished version 0 from being accepted.
        const auto version = Strict::whole(body.value("version"), 1, 2147483647);
        const auto digest = Strict::hex(body.value("digest"), 64);
        const auto account = Strict::hex(body.value("account"), 32, true);
        if (!Strict::exact_keys(body, {"account", "version", "digest"}) || !version || !digest || !account) {
            return ServerReply::error(400, "BAD_REQUEST");
        }
        AccountStore &store = accounts.store();
        // Terms and account are read again inside the transaction, so the comparison and the save
        // rest on the same state; each early return below leaves it uncommitted.
        AccountStore::Transaction transaction(store.connection());
        const auto terms = store.latest_terms();
        auto stored = store.load(caller.account.id);
        if (!transaction.begun() || !terms || !stored || stored->id.isEmpty() || terms->version == 0) {
            return ServerReply::error(503, "ACCOUNTS_UNAVAILABLE");
        }
        // With version 3 current, a POST still naming version 2 stops here. The account id is
        // compared in lower case, the digest exactly as sent.
        if (account->toLower() != stored->id || *version != terms->version || *digest != terms->digest) {
            return ServerReply::error(409, "TERMS_CHANGED");
        }
        stored->terms_version = terms->version;
        stored->terms_digest = terms->digest;
        if (!store.save(*stored) || !transaction.commit()) return ServerReply::error(503, "ACCOUNTS_UNAVAILABLE");
        // Answers from the record just saved, since caller.account still holds the earlier
        // acceptance.
        return _state(*stored, *terms);
    };
    return {get, post};
}

// Acceptance is derived, not stored as a flag: an account that accepted version 1 reads as not
// accepted once version 2 is published.
ServerReply TermsFace::_state(const Account &account, const AccountStore::Terms &terms) {
    const bool accepted = account.terms_version == terms.version && account.terms_digest == terms.digest;
    return ServerReply::json(
        {{"schema", 1},
         {"accepted", accepted},
         {"account", account.id},
         {"terms", QVariantMap{{"version", terms.version}, {"body", terms.body}, {"digest", terms.digest}}}});
}

}  // namespace kovrat::server

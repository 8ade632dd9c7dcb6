/*
 * Answers requests about the caller's own account: reading it, renaming it, recording a level as
 * seen and deleting it. Each public handler authenticates first, and a POST is then charged to the
 * account's rate window and split by its body. The changing paths load the account again inside a
 * transaction, because the copy made at authentication may be out of date, and check that fresh
 * copy before they write.
 */
#include "server/faces/profile_face.h"

#include "core/base/monotonic_clock.h"
#include "core/base/strict.h"

namespace kovrat::server {

ProfileFace::ProfileFace(AccountFace &accounts) : accounts(accounts) {}

// Each route starts as a copy of the one before, so DELETE takes its path, JSON body and size
// limit from POST. The handlers capture this object, which must outlive the routes.
QList<ServerRoute> ProfileFace::routes() {
    ServerRoute get;
    get.path = QStringLiteral("/profile");
    get.handler = [this](const ServerRequest &request) { return _get(request); };
    ServerRoute post = get;
    post.method = "POST";
    post.body = ServerRoute::Body::JSON_OBJECT;
    post.max_body_bytes = MAX_BODY_BYTES;
    post.handler = [this](const ServerRequest &request) { return _post(request); };
    ServerRoute remove = post;
    remove.method = "DELETE";
    remove.handler = [this](const ServerRequest &request) { return _delete(request); };
    return {get, post, remove};
}

ServerReply ProfileFace::_get(const ServerRequest &request) {
    AccountFace::Caller caller;
    if (auto refusal = accounts.authenticate(request, caller)) return *refusal;
    return AccountFace::profile_reply(caller.account, request);
}

ServerReply ProfileFace::_post(const ServerRequest &request) {
    AccountFace::Caller caller;
    if (auto refusal = accounts.authenticate(request, caller)) return *refusal;
    // The window is keyed by account id, so all sessions of one account share it. It is charged
    // before the body is checked.
    if (!changes.take(caller.account.id, MonotonicClock::msec())) return ServerReply::error(429, "PROFILE_RATE_LIMIT");
    // The key's presence alone decides. A body with both "seen_level" and "username" goes to
    // _seen, whose key check refuses it.
    if (request.json.contains("seen_level")) return _seen(request, caller);
    return _rename(request, caller);
}

ServerReply ProfileFace::_seen(const ServerRequest &request, AccountFace::Caller &caller) {
    const auto level = Strict::whole(request.json.value("seen_level"), 1, 2147483647);
    if (!Strict::keys_within(request.json, {"account_id", "seen_level"}, {}) || !level) {
        return ServerReply::error(400, "BAD_REQUEST");
    }
    // The account named in the body must be the authenticated one, so a message meant for another
    // profile changes nothing here.
    if (request.json.value("account_id") != caller.account.id) return ServerReply::error(403, "PROFILE_REQUIRED");
    AccountStore::Transaction transaction(accounts.store().connection());
    auto account = accounts.store().load(caller.account.id);
    if (!transaction.begun() || !account) return ServerReply::error(503, "ACCOUNTS_UNAVAILABLE");
    // No value from the load means the store could not answer (503); an account with an empty id
    // means there is no such account (403).
    if (account->id.isEmpty()) return ServerReply::error(403, "PROFILE_REQUIRED");
    // The claim is capped at the level the stored experience gives. At level 7 with 5 seen, a
    // claim of 50 stores 7; sending it again finds 7 > 7 false, writes nothing and still gets the
    // profile. The seen level never goes down here.
    const qint64 seen = std::min(*level, AccountFace::level_of(account->total_xp).level);
    if (seen > account->seen_level) {
        account->seen_level = seen;
        if (!accounts.store().save(*account) || !transaction.commit()) {
            return ServerReply::error(503, "ACCOUNTS_UNAVAILABLE");
        }
    }
    return AccountFace::profile_reply(*account, request);
}

ServerReply ProfileFace::_rename(const ServerRequest &request, AccountFace::Caller &caller) {
    const QVariantMap &body = request.json;
    const auto revision = Strict::whole(body.value("revision"), 0, 2147483647);
    const auto name = Strict::text(body.value("username"), 20);
    // Only a JSON true confirms the spending. A string or a number counts as no confirmation, not
    // as a bad request.
    const bool spend_card = body.value("spend_card").typeId() == QMetaType::Bool && body.value("spend_card").toBool();
    if (!Strict::keys_within(body, {"username", "revision"}, {"spend_card"}) || !revision || !name) {
        return ServerReply::error(400, "BAD_REQUEST");
    }
    if (!AccountFace::valid_name(*name)) return ServerReply::error(400, "NAME_INVALID");
    AccountStore &store = accounts.store();
    AccountStore::Transaction transaction(store.connection());
    auto account = store.load(caller.account.id);
    const auto terms = store.latest_terms();
    if (!transaction.begun() || !account || !terms) return ServerReply::error(503, "ACCOUNTS_UNAVAILABLE");
    if (account->id.isEmpty()) return ServerReply::error(403, "PROFILE_REQUIRED");
    // The revision guards against changes based on an old profile: a client that read revision 4
    // is refused once another rename has made it 5.
    if (*revision != account->revision) return ServerReply::error(409, "PROFILE_STALE");
    // Version and digest must both match, so a new text under an old version number needs
    // acceptance too. Version 0 skips the check.
    if (terms->version > 0 && (account->terms_version != terms->version || account->terms_digest != terms->digest)) {
        return ServerReply::error(403, "TERMS_REQUIRED");
    }
    // Sending the current name again succeeds without spending a card or raising the revision.
    if (*name == account->username) return AccountFace::profile_reply(*account, request);
    const auto taken = store.name_taken(name->toLower(), account->id);
    if (!taken) return ServerReply::error(503, "ACCOUNTS_UNAVAILABLE");
    if (*taken) return ServerReply::error(409, "NAME_TAKEN");
    // The first name and a change of letter case only are free; any other change of a name spends one rename
    // card that the player confirmed, as the client's name dialog tells the player before sending.
    if (!account->username.isEmpty() && name->compare(account->username, Qt::CaseInsensitive) != 0) {
        // With 2 cards, "Fox" to "Wolf" is refused until confirmed and then leaves 1; "Fox" to
        // "fox" does not come here. Having no card is reported first, even to a player who
        // confirmed.
        if (account->rename_cards <= 0) {
            return ServerReply::error(409, "RENAME_CARD_REQUIRED");
        } else if (!spend_card) {
            return ServerReply::error(409, "RENAME_CARD_CONFIRM");
        }
        // This changes only the loaded copy. The single save below stores the card count, the name
        // and the revision together.
        --account->rename_cards;
    }
    account->username = *name;
    ++account->revision;
    // A name taken between the check and the write fails the unique index: the same refusal.
    if (!store.save(*account)) return ServerReply::error(409, "NAME_TAKEN");
    if (!transaction.commit()) return ServerReply::error(503, "ACCOUNTS_UNAVAILABLE");
    return AccountFace::profile_reply(*account, request);
}

ServerReply ProfileFace::_delete(const ServerRequest &request) {
    AccountFace::Caller caller;
    if (auto refusal = accounts.authenticate(request, caller)) return *refusal;
    const QVariantMap &body = request.json;
    const auto revision = Strict::whole(body.value("revision"), 0, 2147483647);
    if (!Strict::exact_keys(body, {"account_id", "revision", "confirmation"}) || !revision ||
        body.value("confirmation") != QStringLiteral("DELETE")) {
        return ServerReply::error(400, "BAD_REQUEST");
    }
    if (body.value("account_id") != caller.account.id) return ServerReply::error(403, "PROFILE_REQUIRED");
    AccountStore &store = accounts.store();
    AccountStore::Transaction transaction(store.connection());
    auto account = store.load(caller.account.id);
    if (!transaction.begun() || !account) return ServerReply::error(503, "ACCOUNTS_UNAVAILABLE");
    if (account->id.isEmpty()) return ServerReply::error(403, "PROFILE_REQUIRED");
    // An account renamed since the client last read it is not deleted on the old confirmation.
    if (*revision != account->revision) return ServerReply::error(409, "PROFILE_STALE");
    // A linked account is deleted only through its link's own confirmation (the e-mail code or Google).
    if (account->linked()) return ServerReply::error(403, "GOOGLE_REAUTH_REQUIRED");
    if (!store.remove(account->id) || !transaction.commit()) return ServerReply::error(503, "ACCOUNTS_UNAVAILABLE");
    return AccountFace::deletion_reply();
}

}  // namespace kovrat::server

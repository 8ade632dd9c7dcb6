/*
 * Serves player cards through one POST route on which the set of keys in the body chooses the
 * operation: reading a card, searching names or editing the caller's own card. Each request is
 * authenticated first. Edits reload the account inside a transaction and check it against the win
 * thresholds of the title and frame lists, which also supply the unlock flags shown on a card.
 */
#include "server/faces/player_card_face.h"

#include "core/base/strict.h"
#include "core/catalog/cosmetic_catalog.h"

namespace kovrat::server {

PlayerCardFace::PlayerCardFace(AccountFace &accounts) : accounts(accounts) {}

// The number is the wins a title needs: 12 wins unlock "rookie", "challenger" and "striker" but
// not "veteran". Accounts store the id, so renaming one leaves saved cards pointing at a title
// that is no longer listed.
const QList<PlayerCardFace::Unlock> &PlayerCardFace::titles() {
    static const QList<Unlock> list{{"rookie", "Çaylak", 0},     {"challenger", "Meydan Okuyan", 1},
                                    {"striker", "Golcü", 10},    {"veteran", "Kıdemli", 50},
                                    {"captain", "Kaptan", 200},  {"legend", "Efsane", 500}};
    return list;
}

// Same thresholds as the titles but a separate set of ids. "legend" is in both, so a lookup must
// be given the right list.
const QList<PlayerCardFace::Unlock> &PlayerCardFace::frames() {
    static const QList<Unlock> list{{"starter", "Çelik", 0},   {"first_win", "Bakır", 1},  {"rising", "Zümrüt", 10},
                                    {"regular", "Safir", 50}, {"master", "Ametist", 200}, {"legend", "Altın", 500}};
    return list;
}

bool PlayerCardFace::valid_avatar(const QString &id) {
    // The painted portraits every client ships, and the faces of the built-in disc skins.
    static const QStringList portraits{"avatar_lion",   "avatar_wolf",  "avatar_viper",   "avatar_raptor", "avatar_orbit",
                                       "avatar_keeper", "avatar_shark", "avatar_samurai", "avatar_falcon"};
    return portraits.contains(id) || CosmeticCatalog::builtin_ids(QStringLiteral("disk")).contains(id);
}

QList<ServerRoute> PlayerCardFace::routes() {
    ServerRoute card;
    card.method = "POST";
    card.path = QStringLiteral("/player-card");
    card.body = ServerRoute::Body::JSON_OBJECT;
    card.max_body_bytes = MAX_BODY_BYTES;
    card.handler = [this](const ServerRequest &request) { return _handle(request); };
    return {card};
}

// Sends every title, locked ones included, with its threshold, so a client can show what is still
// to be earned. The flags are worked out from the wins on each call and are not stored.
QVariantMap PlayerCardFace::_card(const Account &account) {
    QVariantList unlocks;
    for (const Unlock &title : titles()) {
        unlocks.append(QVariantMap{{"id", QString::fromLatin1(title.id)},
                                   {"label", QString::fromUtf8(title.label)},
                                   {"unlocked", account.wins >= title.required},
                                   {"required", title.required}});
    }
    return {{"account", account.id}, {"username", account.username}, {"avatar", account.avatar},
            {"bio", account.bio},    {"title", account.title},       {"wins", account.wins},
            {"titles", unlocks},     {"frame", account.frame}};
}

// Keys must match exactly: a body with both "get" and "search" fits neither branch, falls through
// to _edit and is refused there.
ServerReply PlayerCardFace::_handle(const ServerRequest &request) {
    AccountFace::Caller caller;
    if (auto refusal = accounts.authenticate(request, caller)) return *refusal;
    const QVariantMap &body = request.json;
    AccountStore &store = accounts.store();
    if (Strict::exact_keys(body, {"get"})) {
        const auto id = Strict::text(body.value("get"), 32);
        if (!id) return ServerReply::error(400, "BAD_REQUEST");
        // An empty text asks for the caller's own card, answered from the account that
        // authentication already loaded.
        if (id->isEmpty()) return ServerReply::json({{"schema", 1}, {"card", _card(caller.account)}});
        if (!Strict::hex(*id, 32, true)) return ServerReply::error(400, "BAD_REQUEST");
        const auto other = store.load(id->toLower());
        // No value means the storage failed; a loaded account with an empty id means there is no
        // such player.
        if (!other) return ServerReply::error(503, "ACCOUNTS_UNAVAILABLE");
        if (other->id.isEmpty()) return ServerReply::error(404, "NOT_FOUND");
        return ServerReply::json({{"schema", 1}, {"card", _card(*other)}});
    }
    if (Strict::exact_keys(body, {"search"})) {
        const auto name = Strict::text(body.value("search"), 20);
        if (!name || !AccountFace::valid_name(*name)) return ServerReply::error(400, "BAD_REQUEST");
        // "_" is a wildcard of LIKE: escaped, the name is matched as written.
        QString pattern = name->toLower();
        // With the closing percent sign this is a prefix search: "a_b" becomes "a!_b%", which
        // finds "a_bc" but not "axbc".
        pattern.replace(u'_', QStringLiteral("!_"));
        // Only the row limit, a constant, is put into the SQL text; the name is bound as a
        // parameter. Ordering by name_key decides which rows remain when more match than the limit
        // allows.
        auto rows = store.run(QStringLiteral("SELECT id, username FROM accounts WHERE name_key LIKE ? ESCAPE '!' "
                                             "ORDER BY name_key LIMIT %1")
                                  .arg(MAX_SEARCH_ROWS),
                              {pattern + u'%'});
        if (!rows) return ServerReply::error(503, "ACCOUNTS_UNAVAILABLE");
        QVariantList players;
        while (rows->next()) {
            players.append(QVariantMap{{"account", rows->value(0).toString()}, {"username", rows->value(1).toString()}});
        }
        return ServerReply::json({{"schema", 1}, {"players", players}});
    }
    return _edit(body, caller.account.id);
}

// Takes either a frame alone or avatar, bio and title together. The second form replaces all
// three, so a client that changes one must send the other two as well.
ServerReply PlayerCardFace::_edit(const QVariantMap &body, const QString &account_id) {
    const bool frame_edit = Strict::exact_keys(body, {"frame"});
    if (!frame_edit && !Strict::exact_keys(body, {"avatar", "bio", "title"})) return ServerReply::error(400, "BAD_REQUEST");
    AccountStore &store = accounts.store();
    AccountStore::Transaction transaction(store.connection());
    // Loaded again inside the transaction: save() is given the whole account, and the copy from
    // authentication could write back older values.
    auto account = store.load(account_id);
    const auto terms = store.latest_terms();
    if (!transaction.begun() || !account || !terms || account->id.isEmpty()) {
        return ServerReply::error(503, "ACCOUNTS_UNAVAILABLE");
    }
    // Returns nothing for an unknown id, which must stay distinct from 0, the valid threshold of
    // "rookie" and "starter".
    auto required = [](const QList<Unlock> &list, const QString &id) -> std::optional<qint64> {
        for (const Unlock &unlock : list) {
            if (id == QLatin1String(unlock.id)) return unlock.required;
        }
        return std::nullopt;
    };
    if (frame_edit) {
        const QString frame = body.value("frame").toString();
        // The type is checked because toString() would also turn a number or a boolean into text.
        const auto needed = body.value("frame").typeId() == QMetaType::QString ? required(frames(), frame) : std::nullopt;
        if (!needed) return ServerReply::error(400, "BAD_REQUEST");
        if (account->wins < *needed) return ServerReply::error(403, "FRAME_LOCKED");
        account->frame = frame;
    } else {
        const auto avatar = Strict::text(body.value("avatar"), 32);
        const auto bio = Strict::display_text(body.value("bio"), MAX_BIO);
        const auto title = Strict::text(body.value("title"), 32);
        const auto needed = title ? required(titles(), *title) : std::nullopt;
        // Malformed input and unknown ids are refused with 400 before terms and wins are
        // considered, so the 403 answers below concern well-formed edits only.
        if (!avatar || !valid_avatar(*avatar) || !bio || !needed) return ServerReply::error(400, "BAD_REQUEST");
        // A bio is text other players read: only after the current terms are accepted.
        if (terms->version > 0 && (account->terms_version != terms->version || account->terms_digest != terms->digest)) {
            // Version and digest must both match the latest terms. A latest version of 0 skips the
            // check, and frame edits do not pass through it.
            return ServerReply::error(403, "TERMS_REQUIRED");
        }
        // The wins decide again here, whatever the client showed as unlocked: 40 wins do not get
        // "veteran", which needs 50.
        if (account->wins < *needed) return ServerReply::error(403, "TITLE_LOCKED");
        account->avatar = *avatar;
        account->bio = *bio;
        account->title = *title;
    }
    // The card is answered only after the commit, so a client never sees an edit that was not
    // stored.
    if (!store.save(*account) || !transaction.commit()) return ServerReply::error(503, "ACCOUNTS_UNAVAILABLE");
    return ServerReply::json({{"schema", 1}, {"card", _card(*account)}});
}

}  // namespace kovrat::server

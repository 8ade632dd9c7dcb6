/*
 * Turns one JSON body into a purchase, a promo redemption or a wallet read, and hands activity
 * kinds to ShopActivity. _handle authenticates the caller and picks the path; _buy and _redeem
 * change the account inside a transaction, then end in _wallet, which reads everything back from
 * the store, so the reply shows what was stored. Purchases and wallet replies share the price
 * table that _offers keeps for the newest catalogue revision.
 */
#include "server/faces/shop_face.h"

#include "core/base/strict.h"
#include "core/catalog/cosmetic_catalog.h"
#include "core/catalog/market_catalog.h"
#include "server/face_context.h"
#include "server/faces/market_face.h"
#include "server/server_database.h"

#include <QJsonDocument>
#include <QSqlQuery>

namespace kovrat::server {

ShopFace::ShopFace(AccountFace &accounts, FaceContext &context, MarketFace &market)
    : accounts(accounts), context(context), market(market), activity(accounts, market) {}

QList<ServerRoute> ShopFace::routes() {
    ServerRoute shop;
    shop.method = "POST";
    shop.path = QStringLiteral("/shop");
    shop.body = ServerRoute::Body::JSON_OBJECT;
    shop.max_body_bytes = MAX_BODY_BYTES;
    // The handler captures this object, so the face has to outlive the routes it returns.
    shop.handler = [this](const ServerRequest &request) { return _handle(request); };
    return {shop};
}

// Parses the catalogue only when its revision differs from the one held. With no document to read,
// the table from the last success stays in use, or the empty one at the start. The reference
// points at the member, so a later call may change what it shows.
const ShopFace::Offers &ShopFace::_offers() {
    const auto document = context.database.latest_document(QString::fromLatin1(MarketFace::KIND));
    if (!document || document->revision == offers.revision) return offers;
    offers = {};
    // Set before parsing, so a payload that fails to parse is not parsed again on each request;
    // only another revision gets a new attempt.
    offers.revision = document->revision;
    const std::optional<MarketCatalog> catalog =
        MarketCatalog::parse(QJsonDocument::fromJson(document->payload).toVariant());
    if (!catalog) return offers;  // a stored catalogue that breaks the rules sells nothing
    for (const MarketProduct &product : catalog->products) offers.ids.append(product.id);
    for (const MarketOffer &offer : catalog->offers) {
        // An unlisted product stays in ids without a price here, so a lookup gives 0: known, but
        // not for sale.
        if (offer.listed) offers.coins.insert(offer.id, offer.price);
    }
    return offers;
}

ServerReply ShopFace::_handle(const ServerRequest &request) {
    // Activity requests branch off before the wallet_v check, so that check does not apply to
    // them.
    if (ShopActivity::handles(request.json)) {
        AccountFace::Caller caller;
        if (auto refusal = accounts.authenticate(request, caller)) return *refusal;
        return activity.handle(request.json, caller.account.id);
    }
    if (Strict::whole(request.json.value("wallet_v"), WALLET_VERSION, WALLET_VERSION) != WALLET_VERSION) {
        return ServerReply::error(400, "BAD_REQUEST");
    }
    AccountFace::Caller caller;
    if (auto refusal = accounts.authenticate(request, caller)) return *refusal;
    const QVariantMap &body = request.json;
    if (body.contains("buy")) return _buy(request, caller.account.id);
    if (body.contains("code")) return _redeem(request, caller.account.id);
    if (Strict::exact_keys(body, {"get", "wallet_v"}) && body.value("get") == QVariant(true)) {
        return _wallet(caller.account.id);
    }
    return ServerReply::error(400, "BAD_REQUEST");
}

ServerReply ShopFace::_buy(const ServerRequest &request, const QString &account_id) {
    const QVariantMap &body = request.json;
    const auto item = Strict::text(body.value("buy"), 96, 3);
    if (!Strict::keys_within(body, {"buy", "wallet_v"}, {"revision", "price", "currency"}) || !item) {
        return ServerReply::error(400, "BAD_REQUEST");
    }
    // Naming the currency at all means hearts; a coin purchase leaves the key out.
    const bool hearts = body.contains("currency");
    if (hearts && body.value("currency") != QStringLiteral("hearts")) return ServerReply::error(400, "BAD_REQUEST");
    const Offers &current = _offers();
    if (!current.ids.contains(*item)) return ServerReply::error(409, "PRODUCT_UNAVAILABLE");
    const bool free = CosmeticCatalog::FREE.contains(*item);
    const qint64 coins = current.coins.value(*item, 0);
    const bool sold = free || coins > 0;
    // In hearts, 250 coins become 25 and 7 coins become 1. The test for coins > 0 matters because
    // heart_price(0) would give 1 and put a price on an unsold product.
    const qint64 price = hearts ? (coins > 0 ? heart_price(coins) : 0) : coins;
    // The client's quote: another catalogue revision or price than the server's own charges nothing.
    if (body.contains("revision") &&
        Strict::whole(body.value("revision"), 0, Strict::MAX_WHOLE) != current.revision) {
        return ServerReply::error(409, "SHOP_CHANGED");
    }
    // The quote is compared in the chosen currency: for a 250 coin product bought with hearts it
    // must say 25.
    if (body.contains("price") && Strict::whole(body.value("price"), -1, Strict::MAX_WHOLE) != price) {
        return ServerReply::error(409, "SHOP_CHANGED");
    }
    // A free product has nothing to charge in hearts unless it also has a coin price, so asking
    // for it in hearts is refused.
    if (!sold || (hearts && price <= 0)) return ServerReply::error(409, "PRODUCT_UNAVAILABLE");
    AccountStore &store = accounts.store();
    {
        AccountStore::Transaction transaction(store.connection());
        const auto owned = store.items(account_id);
        if (!transaction.begun() || !owned) return ServerReply::error(503, "ACCOUNTS_UNAVAILABLE");
        // A free or already owned item skips the charge and just answers the wallet, so repeating
        // a purchase costs nothing.
        if (!free && !owned->contains(*item)) {
            const QString column = hearts ? QStringLiteral("hearts") : QStringLiteral("coins");
            // Only the column name is put into the text, from two fixed words; the values are
            // bound. With 20 coins and a price of 25 no row matches, and the row count below
            // reports the shortfall.
            auto charge = store.run(
                QStringLiteral("UPDATE accounts SET %1 = %1 - ? WHERE id = ? AND %1 >= ?").arg(column),
                {price, account_id, price});
            if (!charge) return ServerReply::error(503, "ACCOUNTS_UNAVAILABLE");
            if (charge->numRowsAffected() != 1) {
                return ServerReply::error(409, hearts ? "HEARTS_INSUFFICIENT" : "COINS_INSUFFICIENT");
            }
            if (!store.add_item(account_id, *item, accounts.now()) || !transaction.commit()) {
                return ServerReply::error(503, "ACCOUNTS_UNAVAILABLE");
            }
        }
    }
    return _wallet(account_id);
}

ServerReply ShopFace::_redeem(const ServerRequest &request, const QString &account_id) {
    const QVariantMap &body = request.json;
    const auto typed = Strict::text(body.value("code"), 32, 1);
    const auto request_id = Strict::hex(body.value("request_id"), 32);
    if (!Strict::exact_keys(body, {"code", "request_id", "wallet_v"}) || !typed || !request_id) {
        return ServerReply::error(400, "BAD_REQUEST");
    }
    // " spring " and "SPRING" become one code, so spelling variants share one redemption record.
    const QString code = typed->trimmed().toUpper();
    AccountStore &store = accounts.store();
    {
        AccountStore::Transaction transaction(store.connection());
        const auto promo = store.promo(code);
        const auto earlier = store.redemption(account_id, code);
        const auto account = store.load(account_id);
        if (!transaction.begun() || !promo || !earlier || !account || account->id.isEmpty()) {
            return ServerReply::error(503, "ACCOUNTS_UNAVAILABLE");
        }
        // Three outcomes: no value is a failed read, an empty string means never redeemed, and
        // other text is the request id that redeemed it. Checked before the promo itself, so a
        // retry is still answered if the code has since gone.
        if (!earlier->isEmpty()) {
            // The same operation again (a lost reply) answers as it did; another one is a second use.
            if (*earlier == *request_id) return _wallet(account_id);
            return ServerReply::error(409, "PROMO_INVALID");
        }
        // Negative coins mark a code that cannot be redeemed.
        if (promo->coins < 0) return ServerReply::error(404, "PROMO_INVALID");
        // Reaching the limit exactly is allowed: 999999900 + 100 passes, + 101 does not. A refusal
        // records no redemption, so the code can be used later.
        if (account->coins + promo->coins > MAX_BALANCE || account->hearts + promo->hearts > MAX_BALANCE) {
            return ServerReply::error(409, "WALLET_FULL");
        }
        if (!store.run(QStringLiteral("UPDATE accounts SET coins = coins + ?, hearts = hearts + ? WHERE id = ?"),
                       {promo->coins, promo->hearts, account_id}) ||
            !store.add_redemption(account_id, code, *request_id, accounts.now()) || !transaction.commit()) {
            return ServerReply::error(503, "ACCOUNTS_UNAVAILABLE");
        }
    }
    return _wallet(account_id);
}

ServerReply ShopFace::_wallet(const QString &account_id) {
    AccountStore &store = accounts.store();
    const auto account = store.load(account_id);
    const auto items = store.items(account_id);
    const auto rewards = store.rewards(account_id);
    if (!account || !items || !rewards || account->id.isEmpty()) return ServerReply::error(503, "ACCOUNTS_UNAVAILABLE");
    const Offers &current = _offers();
    QVariantMap catalog;
    QVariantMap heart_prices;
    for (const QString &id : current.ids) {
        // Free and unlisted products both show 0 and get no heart price; the free ones are told
        // apart by being in the owned list.
        const qint64 coins = CosmeticCatalog::FREE.contains(id) ? 0 : current.coins.value(id, 0);
        catalog.insert(id, coins);
        if (coins > 0) heart_prices.insert(id, heart_price(coins));
    }
    QStringList owned = CosmeticCatalog::FREE;
    for (const QString &item : *items) {
        // Items missing from the current catalogue are left out of the reply only; the store keeps
        // them.
        if (!owned.contains(item) && current.ids.contains(item)) owned.append(item);
    }
    QVariantMap state{{"account", account->id},      {"coins", account->coins},
                      {"owned", owned},              {"catalog", catalog},
                      {"rewards", *rewards},         {"hearts", account->hearts},
                      {"heart_prices", heart_prices}};
    const ServerReply envelope = market.envelope();
    const QVariant store_envelope = QJsonDocument::fromJson(envelope.body).toVariant();
    if (envelope.status == 200 && store_envelope.typeId() == QMetaType::QVariantMap) {
        state.insert("schema", 2);
        state.insert("store", store_envelope);
        state.insert("time", accounts.now());
    } else {
        state.insert("schema", 1);
    }
    return ServerReply::json(state);
}

}  // namespace kovrat::server

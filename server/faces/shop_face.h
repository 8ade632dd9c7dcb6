#pragma once

#include "server/accounts/account_face.h"
#include "server/faces/shop_activity.h"
#include "server/server_route.h"

#include <QHash>
#include <QList>
#include <QVariantMap>

namespace kovrat::server {

class MarketFace;
struct FaceContext;

// POST /shop: the caller's wallet. {"get": true}, {"buy": product key} (with the client's quote "revision",
// "price" and "currency": "hearts" where it has one) or {"code", "request_id"}, each ending with "wallet_v": 3.
// Prices are the server's own, from the newest market catalogue: a quote that names another revision or price
// answers 409 SHOP_CHANGED and charges nothing. A purchase is one transaction whose charge only happens while
// the balance covers it, so two purchases never spend the same coins. A promo code counts once per account;
// the same request id repeated answers the wallet again, another one PROMO_INVALID. Every success is the whole
// wallet: schema 2 with the signed catalogue and the server's time, or schema 1 while nothing is signed; hearts
// and their prices always come with it. The activity kinds (chests, missions, boosts, bonus and rename cards)
// are ShopActivity's, on the same route.
class ShopFace {
public:
    static constexpr qint64 MAX_BODY_BYTES = 1024;
    static constexpr qint64 MAX_BALANCE = 1000000000;
    static constexpr int WALLET_VERSION = 3;

    ShopFace(AccountFace &accounts, FaceContext &context, MarketFace &market);
    QList<ServerRoute> routes();

    // The heart price of a product the catalogue sells for `coins` (none for free products).
    static qint64 heart_price(qint64 coins) { return std::max<qint64>(1, coins / 10); }

private:
    struct Offers {
        qint64 revision = -1;
        QStringList ids;              // every product of the catalogue, in its order
        QHash<QString, qint64> coins;  // listed, priced products
    };
    const Offers &_offers();
    ServerReply _handle(const ServerRequest &request);
    ServerReply _buy(const ServerRequest &request, const QString &account_id);
    ServerReply _redeem(const ServerRequest &request, const QString &account_id);
    ServerReply _wallet(const QString &account_id);

    AccountFace &accounts;
    FaceContext &context;
    MarketFace &market;
    Offers offers;
    ShopActivity activity;
};

}  // namespace kovrat::server

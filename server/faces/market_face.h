#pragma once

#include "core/catalog/market_catalog.h"
#include "server/faces/signed_document.h"
#include "server/server_route.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace kovrat::server {

struct FaceContext;

// GET /market: the newest published market catalogue as a signed envelope. On first start it publishes
// revision 1: every built-in item of every market category, the free ones at price 0 and the rest at their
// category's list price from the market price table (assets/data/market-prices.json, packaged with the server).
// The envelope is signed once per revision.
class MarketFace {
public:
    static constexpr const char *KIND = "market";
    static constexpr const char *PRICE_TABLE = ":/assets/data/market-prices.json";

    explicit MarketFace(FaceContext &context);
    QList<ServerRoute> routes();

    // Publishes the first catalogue when none is stored. False when storage fails or the price table is bad.
    bool seed();
    // The first catalogue, from the packaged price table; nothing when the table cannot be read.
    static std::optional<MarketCatalog> first_market();
    // Its JSON text, as it is signed (empty when there is none).
    static QByteArray first_catalog();
    // The list price of each market category of a price table {"schema": 1, "list_prices": {category: coins}}:
    // every market category once, each a whole number of coins within the catalogue's price range; nothing
    // for any other text.
    static std::optional<QHash<QString, qint64>> read_price_table(const QByteArray &json);
    // The newest catalogue's signed envelope, as GET /market answers it (the shop's wallet carries it).
    ServerReply envelope() { return document.reply(); }
    // The newest catalogue as its signed envelope and the catalogue read from it; nothing before one is signed
    // or when it breaks the catalogue's rules. Read again only when the revision changes.
    struct Served {
        QVariantMap envelope;
        MarketCatalog catalog;
    };
    std::optional<Served> served();

private:
    SignedDocument document;
    QByteArray served_body;
    std::optional<Served> served_market;
};

}  // namespace kovrat::server

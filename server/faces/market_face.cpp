/*
 * Builds the first market catalogue from the built-in cosmetics and a price per category, has it
 * published through the signed document, and serves the newest envelope. The route returns the
 * document's reply unchanged, while served() decodes that same reply for use inside the server and
 * remembers the result.
 */
#include "server/faces/market_face.h"

#include "core/base/log.h"
#include "core/base/strict.h"
#include "core/catalog/cosmetic_catalog.h"
#include "core/catalog/remote_market.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace kovrat::server {

MarketFace::MarketFace(FaceContext &context) : document(context, QString::fromLatin1(KIND), "NO_CATALOG") {}

// All or nothing: one bad entry discards the whole table, so callers never see a partial price
// list.
std::optional<QHash<QString, qint64>> MarketFace::read_price_table(const QByteArray &json) {
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !parsed.isObject()) return std::nullopt;
    const QVariantMap table = parsed.object().toVariantMap();
    if (!Strict::exact_keys(table, {"schema", "list_prices"}) || !Strict::whole(table.value("schema"), 1, 1)) {
        return std::nullopt;
    }
    const std::optional<QVariantMap> prices = Strict::map(table.value("list_prices"));
    // Equal sizes plus a price found for each known category rule out extra names: with three
    // categories and three entries, one unknown name leaves a real category without a price, and
    // the loop refuses the table.
    if (!prices || prices->size() != CosmeticCatalog::MARKET_CATEGORIES.size()) return std::nullopt;
    QHash<QString, qint64> out;
    for (const QString &category : CosmeticCatalog::MARKET_CATEGORIES) {
        const std::optional<qint64> price = Strict::whole(prices->value(category), 0, RemoteMarket::MAX_PRICE);
        if (!price) return std::nullopt;
        out.insert(category, *price);
    }
    return out;
}

std::optional<MarketCatalog> MarketFace::first_market() {
    QFile file(QString::fromLatin1(PRICE_TABLE));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const std::optional<QHash<QString, qint64>> prices = read_price_table(file.readAll());
    if (!prices) return std::nullopt;
    MarketCatalog catalog;
    catalog.revision = 1;
    for (const QString &category : CosmeticCatalog::MARKET_CATEGORIES) {
        const QStringList ids = CosmeticCatalog::builtin_ids(category);
        const QStringList labels = CosmeticCatalog::builtin_labels(category);
        // Ids and labels are parallel lists matched by index; an item without a label is named by
        // its id.
        for (qsizetype i = 0; i < ids.size(); ++i) {
            MarketProduct product;
            product.id = category + u':' + ids[i];
            product.name = labels.value(i, ids[i]);
            product.template_id = ids[i];
            catalog.products.append(product);
            MarketOffer offer;
            // Product and offer share one id, category and item joined by a colon: item "a" of
            // category "b" is "b:a". The free list is looked up by this full id, not by the bare
            // item id.
            offer.id = product.id;
            offer.price = CosmeticCatalog::FREE.contains(product.id) ? 0 : prices->value(category);
            catalog.offers.append(offer);
        }
    }
    return catalog;
}

QByteArray MarketFace::first_catalog() {
    const std::optional<MarketCatalog> catalog = first_market();
    return catalog ? catalog->to_json() : QByteArray();
}

bool MarketFace::seed() {
    const QByteArray first = first_catalog();
    // Stops here so that an empty text is never handed on for signing.
    if (first.isEmpty()) {
        Log::event(QStringLiteral("market_price_table_unreadable"), {{QStringLiteral("file"), QString::fromLatin1(PRICE_TABLE)}});
        return false;
    }
    return document.seed(first);
}

std::optional<MarketFace::Served> MarketFace::served() {
    const ServerReply reply = document.reply();
    if (reply.status != 200) return std::nullopt;
    // The reply's bytes are the cache key. A catalogue that failed to parse is remembered as
    // nothing, so the same bytes are not parsed again.
    if (reply.body == served_body) return served_market;
    served_body = reply.body;
    // Cleared before parsing; otherwise a new body that breaks the rules would be answered with
    // the previous catalogue.
    served_market.reset();
    const QVariantMap envelope = QJsonDocument::fromJson(reply.body).toVariant().toMap();
    const QByteArray payload = QByteArray::fromBase64(envelope.value(QStringLiteral("payload")).toString().toLatin1());
    std::optional<MarketCatalog> catalog = MarketCatalog::parse(QJsonDocument::fromJson(payload).toVariant());
    if (catalog) served_market = Served{envelope, *catalog};
    return served_market;
}

QList<ServerRoute> MarketFace::routes() {
    ServerRoute market;
    market.path = QStringLiteral("/market");
    market.handler = [this](const ServerRequest &) { return document.reply(); };
    return {market};
}

}  // namespace kovrat::server

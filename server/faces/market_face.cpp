#include "server/faces/market_face.h"

#include "core/catalog/cosmetic_catalog.h"

#include <QJsonDocument>

namespace kovrat::server {
namespace {

qint64 list_price(const QString &category) {
    static const QHash<QString, qint64> prices{
        {QStringLiteral("disk"), 300},      {QStringLiteral("ball"), 250},   {QStringLiteral("arena"), 600},
        {QStringLiteral("celebration"), 400}, {QStringLiteral("trail"), 350}, {QStringLiteral("impact"), 350},
        {QStringLiteral("goal"), 450},      {QStringLiteral("tifo"), 500}};
    return prices.value(category, 300);
}

}  // namespace

MarketFace::MarketFace(FaceContext &context) : document(context, QString::fromLatin1(KIND), "NO_CATALOG") {}

QByteArray MarketFace::first_catalog() {
    QVariantList products;
    QVariantList offers;
    for (const QString &category : CosmeticCatalog::MARKET_CATEGORIES) {
        const QStringList ids = CosmeticCatalog::builtin_ids(category);
        const QStringList labels = CosmeticCatalog::builtin_labels(category);
        for (qsizetype i = 0; i < ids.size(); ++i) {
            const QString key = category + u':' + ids[i];
            products.append(QVariantMap{{"id", key},           {"name", labels.value(i, ids[i])},
                                        {"template", ids[i]},  {"colors", QVariantList()},
                                        {"texture", QString()}, {"speed", 1.0}, {"scale", 1.0}});
            const bool free = CosmeticCatalog::FREE.contains(key);
            offers.append(QVariantMap{{"id", key},
                                      {"price", free ? 0 : list_price(category)},
                                      {"listed", true},
                                      {"campaign", QVariant::fromValue(nullptr)}});
        }
    }
    const QVariantMap catalog{{"schema", 1}, {"revision", 1}, {"products", products}, {"offers", offers}};
    return QJsonDocument::fromVariant(catalog).toJson(QJsonDocument::Compact);
}

bool MarketFace::seed() {
    return document.seed(first_catalog());
}

QList<ServerRoute> MarketFace::routes() {
    ServerRoute market;
    market.path = QStringLiteral("/market");
    market.handler = [this](const ServerRequest &) { return document.reply(); };
    return {market};
}

}  // namespace kovrat::server

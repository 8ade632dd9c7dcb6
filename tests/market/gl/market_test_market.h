/*
 * Builds a market in memory and the wallet reply that goes with it. Tests first register extra
 * products, offers and pricing, then call install, which copies them into the public RemoteMarket;
 * wallet reads its prices back from there, so it has nothing to price before install. Anything
 * registered later takes effect at the next install, except the two price override tables, which
 * wallet reads directly.
 */
#pragma once

#include "core/catalog/cosmetic_catalog.h"
#include "core/catalog/remote_market.h"

#include <QStringList>
#include <QVariantMap>

namespace kovrat::testing {

// A market catalogue put straight into a RemoteMarket, as an installed one would stand: every built-in item at
// 250 coins (the free ones at 0) plus the extra products and offers a test adds. Signing is the market's own
// concern and is tested there.
class TestMarket {
public:
    RemoteMarket market;

    void add_product(const QString &key, const QString &name, const QString &base, const QStringList &colors = {}) {
        MarketProduct product;
        product.id = key;
        product.name = name;
        product.template_id = base;
        product.colors = colors;
        extra_products.append(product);
    }
    // Creates a default MarketOffer on first use of a key. It replaces the 250-coin offer whole,
    // so a test sets the price itself. Use the reference before asking for another key, since an
    // insertion can move the hash's entries.
    MarketOffer &offer(const QString &key) { return overrides[key]; }

    // Installs the products and offers with `revision`.
    void install(qint64 revision = 1) {
        MarketCatalog catalog;
        catalog.revision = revision;
        QList<MarketProduct> products;
        for (const QString &category : CosmeticCatalog::MARKET_CATEGORIES) {
            const QStringList ids = CosmeticCatalog::builtin_ids(category);
            const QStringList labels = CosmeticCatalog::builtin_labels(category);
            for (qsizetype i = 0; i < ids.size(); ++i) {
                MarketProduct product;
                product.id = category + u':' + ids[i];
                product.name = labels[i];
                product.template_id = ids[i];
                products.append(product);
            }
        }
        products += extra_products;
        // Runs before the loop because the key lists are appended to; a second install would
        // otherwise list the products twice.
        market.reset();
        for (const MarketProduct &product : products) {
            MarketOffer offer;
            offer.id = product.id;
            offer.price = CosmeticCatalog::FREE.contains(product.id) ? 0 : 250;
            // An override whose key matches no product is not reached here, so it adds no offer.
            if (overrides.contains(product.id)) {
                offer = overrides.value(product.id);
                offer.id = product.id;
            }
            catalog.offers.append(offer);
            market.product_keys.append(product.id);
            market.products.insert(product.id, product);
            market.offer_keys.append(product.id);
            market.offers.insert(product.id, offer);
        }
        catalog.products = products;
        if (!pricing.isEmpty()) catalog.pricing = pricing;
        market.catalog = catalog;
    }

    // A schema-2 wallet: every product priced as its offer (0 when unlisted), hearts at a tenth.
    QVariantMap wallet(qint64 coins, const QStringList &owned = {}, qint64 hearts = 0, qint64 time = 1000) const {
        QVariantMap prices;
        QVariantMap heart_prices;
        for (const QString &key : market.offer_keys) {
            const MarketOffer &offer = market.offers[key];
            qint64 price = offer.listed ? offer.price : 0;
            // The start is inside the campaign and the end is outside: with start 1000 and end
            // 2000, time 1000 gets the campaign price and time 2000 does not.
            if (offer.campaign && offer.campaign->start <= time && time < offer.campaign->end) price = offer.campaign->price;
            prices.insert(key, price);
            // 250 coins give 25 hearts, and 5 coins give 1 because the division yields 0. A price
            // of 0 gets no entry.
            if (price > 0) heart_prices.insert(key, std::max<qint64>(1, price / 10));
        }
        for (auto it = heart_overrides.cbegin(); it != heart_overrides.cend(); ++it) {
            if (it.value() > 0) {
                heart_prices.insert(it.key(), it.value());
            } else {
                heart_prices.remove(it.key());
            }
        }
        // Applied after the heart prices are worked out, so a coin override leaves the heart price
        // as it was.
        for (auto it = coin_overrides.cbegin(); it != coin_overrides.cend(); ++it) prices.insert(it.key(), it.value());
        QStringList all = CosmeticCatalog::FREE;
        for (const QString &item : owned) {
            if (!all.contains(item)) all.append(item);
        }
        return {{"schema", 2},       {"account", QString(32, u'a')}, {"coins", coins},   {"hearts", hearts},
                {"owned", all},      {"catalog", prices},           {"heart_prices", heart_prices},
                {"rewards", QVariantList()}, {"time", time},         {"store", QVariantMap()}};
    }

    QList<MarketProduct> extra_products;
    QHash<QString, MarketOffer> overrides;
    QMap<QString, PricingRule> pricing;
    QHash<QString, qint64> heart_overrides;  // 0 removes the heart price
    QHash<QString, qint64> coin_overrides;
};

}  // namespace kovrat::testing

#pragma once

#include "core/catalog/market_offer.h"
#include "core/catalog/market_product.h"
#include "core/catalog/pricing_rule.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <optional>

namespace kovrat {

// The market catalogue inside a signed market envelope: schema 1, a revision that grows with every publication,
// the products in catalogue order, exactly one offer per product in offer order, and optional pricing rules.
// The client reads it once per envelope (parse, every rule of the whole catalogue); the server builds it from
// its data and writes it with to_json, in the form the client and stored caches read.
struct MarketCatalog {
    static constexpr qsizetype MIN_PRODUCTS = 67;
    static constexpr qsizetype MAX_PRODUCTS = 384;

    qint64 schema = 1;
    qint64 revision = 0;
    QList<MarketProduct> products;
    QList<MarketOffer> offers;
    std::optional<QMap<QString, PricingRule>> pricing;  // absent: the catalogue has no "pricing" member

    // The catalogue of a decoded payload, or nothing when any rule fails.
    static std::optional<MarketCatalog> parse(const QVariant &value);
    QVariantMap to_variant() const;
    // Compact JSON text of to_variant (members in name order, as the JSON writer orders them).
    QByteArray to_json() const;

    friend bool operator==(const MarketCatalog &, const MarketCatalog &) = default;
};

}  // namespace kovrat

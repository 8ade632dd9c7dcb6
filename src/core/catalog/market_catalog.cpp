/*
 * Reads a whole market catalogue from decoded data and writes it back in the same form. Parsing is
 * all or nothing and its order matters: products fill the set of known keys, offers are checked
 * against that set, and pricing rules against the set of offered keys. Single products and offers
 * are checked by their own parse methods, while this code adds the rules that span several
 * entries.
 */
#include "core/catalog/market_catalog.h"

#include "core/base/strict.h"
#include "core/catalog/builtin_cosmetics.h"
#include "core/catalog/remote_market.h"

#include <QJsonDocument>
#include <QSet>

namespace kovrat {

std::optional<MarketCatalog> MarketCatalog::parse(const QVariant &value) {
    const std::optional<QVariantMap> catalog = Strict::map(value);
    if (!catalog) return std::nullopt;
    const bool with_pricing = catalog->contains(QStringLiteral("pricing"));
    // "pricing" is the one optional member, so its presence selects which exact set of keys is
    // required.
    if (with_pricing ? !Strict::exact_keys(*catalog, {"schema", "revision", "products", "offers", "pricing"})
                     : !Strict::exact_keys(*catalog, {"schema", "revision", "products", "offers"})) {
        return std::nullopt;
    }
    MarketCatalog out;
    const std::optional<qint64> schema = Strict::whole(catalog->value(QStringLiteral("schema")), 1, 1);
    const std::optional<qint64> revision = Strict::whole(catalog->value(QStringLiteral("revision")), 1, 2147483647);
    if (!schema || !revision) return std::nullopt;
    out.schema = *schema;
    out.revision = *revision;
    const std::optional<QVariantList> product_list =
        Strict::list(catalog->value(QStringLiteral("products")), MIN_PRODUCTS, MAX_PRODUCTS);
    const std::optional<QVariantList> offer_list = Strict::list(catalog->value(QStringLiteral("offers")), 0, MAX_PRODUCTS);
    if (!product_list || !offer_list) return std::nullopt;

    QSet<QString> keys;
    bool has_tifo = false;
    for (const QVariant &item : *product_list) {
        std::optional<MarketProduct> product = MarketProduct::parse(item);
        // Product ids must be unique, as offers and pricing rules refer to a product by this key
        // alone.
        if (!product || keys.contains(product->id)) return std::nullopt;
        keys.insert(product->id);
        has_tifo = has_tifo || product->id.startsWith(QLatin1String("tifo:"));
        out.products.append(std::move(*product));
    }
    for (const QString &category : BuiltinCosmetics::MARKET_CATEGORIES) {
        // A catalogue without tifos is accepted, but a single "tifo:" product makes the full
        // built-in tifo set mandatory like that of the other categories.
        if (category == QLatin1String("tifo") && !has_tifo) continue;
        for (const QString &id : BuiltinCosmetics::builtin_ids(category)) {
            if (!keys.contains(category + u':' + id)) return std::nullopt;
        }
    }

    QSet<QString> offered;
    for (const QVariant &item : *offer_list) {
        std::optional<MarketOffer> offer = MarketOffer::parse(item);
        // An offer must name a product read above, and a second offer for the same product fails
        // the catalogue.
        if (!offer || !keys.contains(offer->id) || offered.contains(offer->id)) return std::nullopt;
        // A free product is given away: price 0, listed, no campaign.
        if (RemoteMarket::FREE.contains(offer->id) && (offer->price != 0 || !offer->listed || offer->campaign)) {
            return std::nullopt;
        }
        offered.insert(offer->id);
        out.offers.append(std::move(*offer));
    }

    if (with_pricing) {
        const std::optional<QVariantMap> pricing = Strict::map(catalog->value(QStringLiteral("pricing")));
        if (!pricing) return std::nullopt;
        QMap<QString, PricingRule> rules;
        for (auto it = pricing->constBegin(); it != pricing->constEnd(); ++it) {
            if (RemoteMarket::FREE.contains(it.key())) return std::nullopt;
            // A rule may price an offered product or one of the extra ids that are not products;
            // other keys fail the whole catalogue.
            if (!offered.contains(it.key()) && !RemoteMarket::EXTRA_PRICING_IDS.contains(it.key())) return std::nullopt;
            const std::optional<QVariantMap> rule = Strict::map(it.value());
            if (!rule || !Strict::exact_keys(*rule, {"coins", "hearts", "discount"})) return std::nullopt;
            const std::optional<qint64> coins =
                Strict::whole(rule->value(QStringLiteral("coins")), 0, RemoteMarket::MAX_PRICE);
            const std::optional<qint64> hearts =
                Strict::whole(rule->value(QStringLiteral("hearts")), 0, RemoteMarket::MAX_PRICE);
            const std::optional<qint64> discount = Strict::whole(rule->value(QStringLiteral("discount")), 0, 99);
            // At least one currency must cost something: 0 coins with 5 hearts passes, 0 with 0
            // does not. A discount of 100 is already refused by the range above.
            if (!coins || !hearts || !discount || (*coins == 0 && *hearts == 0)) return std::nullopt;
            rules.insert(it.key(), PricingRule{*coins, *hearts, *discount});
        }
        // Set even when the map is empty, so an empty "pricing" member stays distinct from an
        // absent one and is written back by to_variant.
        out.pricing = rules;
    }
    // Offered keys are known and unique by now, so equal sizes prove one offer for each product;
    // 70 products with 69 offers fail here.
    if (offered.size() != keys.size()) return std::nullopt;
    return out;
}

QVariantMap MarketCatalog::to_variant() const {
    QVariantList product_list;
    for (const MarketProduct &product : products) product_list.append(product.to_variant());
    QVariantList offer_list;
    for (const MarketOffer &offer : offers) offer_list.append(offer.to_variant());
    QVariantMap out{{QStringLiteral("schema"), schema},
                    {QStringLiteral("revision"), revision},
                    {QStringLiteral("products"), product_list},
                    {QStringLiteral("offers"), offer_list}};
    // The member is left out when there are no rules to carry, since parse takes its mere presence
    // as a sign that it must hold a valid map.
    if (pricing) {
        QVariantMap rules;
        for (auto it = pricing->constBegin(); it != pricing->constEnd(); ++it) {
            rules.insert(it.key(), QVariantMap{{QStringLiteral("coins"), it->coins},
                                               {QStringLiteral("hearts"), it->hearts},
                                               {QStringLiteral("discount"), it->discount}});
        }
        out.insert(QStringLiteral("pricing"), rules);
    }
    return out;
}

QByteArray MarketCatalog::to_json() const {
    // A missing campaign, held as a null pointer variant by MarketOffer::to_variant, comes out as
    // JSON null.
    return QJsonDocument::fromVariant(to_variant()).toJson(QJsonDocument::Compact);
}

}  // namespace kovrat

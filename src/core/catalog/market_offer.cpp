/*
 * Reads and writes one offer, refusing it as a whole when a field breaks its rule. The fields are
 * checked in order of dependence: the offer's price limits the sale price, and the campaign's
 * start limits its end.
 */
#include "core/catalog/market_offer.h"

#include "core/base/strict.h"
#include "core/catalog/remote_market.h"

namespace kovrat {

std::optional<MarketOffer> MarketOffer::parse(const QVariant &value) {
    const std::optional<QVariantMap> offer = Strict::map(value);
    if (!offer || !Strict::exact_keys(*offer, {"id", "price", "listed", "campaign"})) return std::nullopt;
    const std::optional<QString> key = Strict::text(offer->value(QStringLiteral("id")), 48);
    const std::optional<qint64> price = Strict::whole(offer->value(QStringLiteral("price")), 0, RemoteMarket::MAX_PRICE);
    const std::optional<bool> listed = Strict::boolean(offer->value(QStringLiteral("listed")));
    if (!key || !price || !listed) return std::nullopt;
    MarketOffer out;
    out.id = *key;
    out.price = *price;
    out.listed = *listed;
    const QVariant campaign_value = offer->value(QStringLiteral("campaign"));
    // The "campaign" key is required, but its value may be null. Both an invalid variant and a
    // null pointer variant, which is how Qt decodes JSON null, mean no campaign.
    if (campaign_value.isValid() && campaign_value.typeId() != QMetaType::Nullptr) {
        const std::optional<QVariantMap> campaign = Strict::map(campaign_value);
        if (!campaign || !Strict::exact_keys(*campaign, {"title", "price", "start", "end"}) ||
            !RemoteMarket::safe_text(campaign->value(QStringLiteral("title")), 40)) {
            return std::nullopt;
        }
        // The upper limit is the offer's own price: at a price of 500 a sale may cost 0 to 500,
        // and 501 fails.
        const std::optional<qint64> sale = Strict::whole(campaign->value(QStringLiteral("price")), 0, *price);
        const std::optional<qint64> start =
            Strict::whole(campaign->value(QStringLiteral("start")), 1, RemoteMarket::LATEST_TIME);
        // Start has to be known good before the next step, which dereferences it.
        if (!sale || !start) return std::nullopt;
        // The end must lie at least one second after the start, so an empty or reversed window is
        // refused.
        const std::optional<qint64> end =
            Strict::whole(campaign->value(QStringLiteral("end")), *start + 1, RemoteMarket::LATEST_TIME);
        if (!end) return std::nullopt;
        out.campaign = MarketCampaign{campaign->value(QStringLiteral("title")).toString(), *sale, *start, *end};
    }
    return out;
}

QVariantMap MarketOffer::to_variant() const {
    // An explicit null keeps the key in the map when there is no campaign, as parse expects the
    // key to be there.
    QVariant campaign_value = QVariant::fromValue(nullptr);
    if (campaign) {
        campaign_value = QVariantMap{{QStringLiteral("title"), campaign->title},
                                     {QStringLiteral("price"), campaign->price},
                                     {QStringLiteral("start"), campaign->start},
                                     {QStringLiteral("end"), campaign->end}};
    }
    return {{QStringLiteral("id"), id},
            {QStringLiteral("price"), price},
            {QStringLiteral("listed"), listed},
            {QStringLiteral("campaign"), campaign_value}};
}

}  // namespace kovrat

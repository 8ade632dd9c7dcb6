#pragma once

#include "core/catalog/market_campaign.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace kovrat {

// The offer of one product of the market catalogue: its price in coins, whether the market lists it, and a
// campaign or none. Read strictly once per catalogue by MarketCatalog::parse.
struct MarketOffer {
    QString id;  // the product key
    qint64 price = 0;
    bool listed = true;
    std::optional<MarketCampaign> campaign;

    // The offer of a catalogue's "offers" entry, or nothing when it breaks a rule of its own (that it names a
    // product of the catalogue, once, is the catalogue's rule).
    static std::optional<MarketOffer> parse(const QVariant &value);
    QVariantMap to_variant() const;

    friend bool operator==(const MarketOffer &, const MarketOffer &) = default;
};

}  // namespace kovrat

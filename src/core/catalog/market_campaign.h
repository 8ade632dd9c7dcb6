#pragma once

#include <QString>

namespace kovrat {

// A limited-time sale of one offer: its banner title, the sale price (at most the offer's price) and its window
// in Unix seconds.
struct MarketCampaign {
    QString title;
    qint64 price = 0;
    qint64 start = 0;
    qint64 end = 0;

    friend bool operator==(const MarketCampaign &, const MarketCampaign &) = default;
};

}  // namespace kovrat

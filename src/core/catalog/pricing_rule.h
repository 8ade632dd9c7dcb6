#pragma once

#include <QtGlobal>

namespace kovrat {

// The list prices of a pricing id before its discount (percent); coins and hearts are never both 0.
struct PricingRule {
    qint64 coins = 0;
    qint64 hearts = 0;
    qint64 discount = 0;

    friend bool operator==(const PricingRule &, const PricingRule &) = default;
};

}  // namespace kovrat

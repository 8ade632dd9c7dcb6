#include "core/sim/split_pickup.h"

#include "core/base/strict.h"

namespace kovrat {

QVariantList SplitPickup::to_list() const { return {position.to_variant(), kind, expiry}; }

std::optional<SplitPickup> SplitPickup::from_variant(const QVariant &value, bool strict, qint64 max_expiry) {
    const std::optional<QVariantList> list = Strict::list(value, 3, 3);
    if (!list) {
        return std::nullopt;
    }
    const std::optional<Vec2> position = Vec2::from_variant(list->at(0));
    if (!position) {
        return std::nullopt;
    }
    if (!strict) {
        return SplitPickup{*position, list->at(1).toLongLong(), list->at(2).toLongLong()};
    }
    const std::optional<qint64> kind = Strict::whole(list->at(1), 1, 5);
    const std::optional<qint64> expiry = Strict::whole(list->at(2), 0, max_expiry);
    if (!position->is_finite() || position->length() > 30.0f || !kind || !expiry) {
        return std::nullopt;
    }
    return SplitPickup{*position, *kind, *expiry};
}

}  // namespace kovrat

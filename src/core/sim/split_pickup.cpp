/*
 * Packs one bubble into a variant list with a fixed element order.
 */
#include "core/sim/split_pickup.h"

namespace kovrat {

QVariantList SplitPickup::to_list() const { return {position.to_variant(), kind, expiry}; }

}  // namespace kovrat

/*
 * Lays the kick trigger out as a five-slot list and range-checks its numbers.
 */
#include "core/sim/charge_pack.h"

#include "core/sim/game_config.h"

#include <cmath>

namespace kovrat {

QVariantList ChargePack::to_list() const {
    return {QVariant(false), QVariant(0.0), QVariant(cooldown), QVariant(was_down), QVariant(serial)};
}

bool ChargePack::valid() const {
    // The serial's upper bound is the largest signed 32-bit value.
    return std::isfinite(cooldown) && cooldown >= 0.0 && cooldown <= GameConfig::COOLDOWN + 0.001 && serial >= 0 &&
           serial <= 2147483647;
}

}  // namespace kovrat

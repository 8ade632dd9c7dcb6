/*
 * Copies the trigger's three fields into and out of a ChargePack.
 */
#include "core/sim/charge_state.h"

namespace kovrat {

ChargePack ChargeState::pack() const { return ChargePack{cooldown, was_down, serial}; }

// Replaces all three fields as given; valid() is a separate call.
void ChargeState::unpack(const ChargePack &pack) {
    cooldown = pack.cooldown;
    was_down = pack.was_down;
    serial = pack.serial;
}

}  // namespace kovrat

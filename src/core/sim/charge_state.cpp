#include "core/sim/charge_state.h"

#include "core/sim/game_config.h"

#include <algorithm>

namespace kovrat {

double ChargeState::step(double dt, bool down, bool in_range, bool queued_press, bool counter_driven) {
    cooldown = std::max(0.0, cooldown - dt);
    const bool pressed = queued_press || (!counter_driven && down && !was_down);
    bool fired = false;
    if (pressed && in_range && cooldown <= 0.000001) {
        fired = true;
        cooldown = GameConfig::COOLDOWN;
    }
    was_down = down;
    return fired ? 1.0 : 0.0;
}

ChargePack ChargeState::pack() const { return ChargePack{cooldown, was_down, serial}; }

void ChargeState::unpack(const ChargePack &pack) {
    cooldown = pack.cooldown;
    was_down = pack.was_down;
    serial = pack.serial;
}

}  // namespace kovrat

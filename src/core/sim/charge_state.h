#pragma once

#include "core/sim/charge_pack.h"
#include "core/sim/game_config.h"

#include <algorithm>

namespace kovrat {

// The per-player kick trigger.
class ChargeState {
public:
    double cooldown = 0.0;  // seconds until the next kick may fire
    bool was_down = false;  // the shot button was held at the previous trigger step
    qint64 serial = 0;      // highest press counter taken from the player's counter-driven commands

    // One trigger step: 1.0 when a kick fires, else 0.0. A counter-driven player kicks only from a queued
    // press; a button-driven one also from a rising edge of `down`. Inline: every disc steps it twice a tick.
    double step(double dt, bool down, bool in_range, bool queued_press = false, bool counter_driven = false) {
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

    ChargePack pack() const;
    void unpack(const ChargePack &pack);
};

}  // namespace kovrat

#pragma once

#include "core/sim/charge_pack.h"

namespace kovrat {

// The per-player kick trigger.
class ChargeState {
public:
    double cooldown = 0.0;  // seconds until the next kick may fire
    bool was_down = false;  // the shot button was held at the previous trigger step
    qint64 serial = 0;      // highest press counter taken from the player's counter-driven commands

    // One trigger step: 1.0 when a kick fires, else 0.0. A counter-driven player kicks only from a queued
    // press; a button-driven one also from a rising edge of `down`.
    double step(double dt, bool down, bool in_range, bool queued_press = false, bool counter_driven = false);

    ChargePack pack() const;
    void unpack(const ChargePack &pack);
};

}  // namespace kovrat

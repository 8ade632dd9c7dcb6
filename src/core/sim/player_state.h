#pragma once

#include "core/sim/charge_state.h"
#include "core/sim/disc_body.h"

#include <optional>

namespace kovrat {

// The last accepted input of a player.
struct PlayerInput {
    Vec2 move;                    // stick, length at most 1
    double yaw = 0.0;             // in [-π, π)
    bool down = false;            // shot button held
    bool counter_driven = false;  // the command carried a press counter ("kick")
};

// One disc of the simulation, keyed by actor id in MatchSimulation::players.
struct PlayerState : DiscBody {
    qint64 team = 0;
    double yaw = 0.0;  // facing; forward is GameConfig::aim(yaw)
    ChargeState charge;
    bool press_pending = false;  // a press arrived since the last kick pass
    qint64 press_until = -1;     // last tick at which a buffered press may still fire
    qint64 sequence = -1;        // seq of the last accepted command
    std::optional<PlayerInput> input;  // empty: no input
    qint64 last_input = 0;       // tick at which `input` was accepted
    qint64 budget_tick = -1;     // commands accepted in tick `budget_tick`
    qint64 budget = 0;
    qint64 skill_serial = 0;     // split only: last ability serial taken
    bool skill_pending = false;  // split only: an ability use waits for SplitRules::before_step
};

}  // namespace kovrat

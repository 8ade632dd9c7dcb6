#pragma once

#include "core/sim/vec2.h"

namespace kovrat {

// One input command the local prediction applied and the authority has not yet acknowledged; replayed on
// every reconcile until a snapshot's sequence covers it.
struct PendingInput {
    qint64 seq = 0;
    Vec2 move;          // x right, y back, length at most 1
    double yaw = 0.0;   // radians
    double dt = 0.0;    // seconds
    Vec2 field;
    bool down = false;  // shot button held
};

}  // namespace kovrat

#pragma once

#include "core/sim/vec2.h"

namespace kovrat {

// A moving circle: every physics function changes the one it is given in place. A PlayerState is one; the
// simulation wraps the ball in one for the length of a tick.
struct DiscBody {
    Vec2 position;
    Vec2 velocity;
};

}  // namespace kovrat

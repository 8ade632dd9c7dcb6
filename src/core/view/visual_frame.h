#pragma once

#include "core/sim/pose_map.h"
#include "core/sim/vec2.h"

#include <optional>

namespace kovrat {

// One displayed frame of a match: where every disc of the newest sample stands, the ball, the discs'
// velocities, and whether a kickoff restriction is running at the frame's cursor. A frame beyond the newest
// sample (dead reckoning) has no kickoff flag. An empty frame means there is nothing to show; readers then
// fall back to the simulation's own positions.
struct VisualFrame {
    bool valid = false;
    double tick = 0.0;
    PoseMap poses;
    Vec2 ball;
    PoseMap velocities;
    std::optional<bool> kickoff_active;

    bool empty() const { return !valid; }

    friend bool operator==(const VisualFrame &a, const VisualFrame &b) {
        return a.valid == b.valid && a.tick == b.tick && a.poses == b.poses && a.ball == b.ball &&
               a.velocities == b.velocities && a.kickoff_active == b.kickoff_active;
    }
};

}  // namespace kovrat

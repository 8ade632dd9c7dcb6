#pragma once

#include "core/sim/vec2.h"

namespace kovrat {

// Decides, once per fixed-rate step, whether the first-person camera may turn toward the ball by itself and
// whether the small rear view shows. The ball close to the disc stops the turning (with hysteresis, so the
// camera does not twitch at the boundary); the ball passing behind the disc starts a rear episode that shows
// the rear view for at most REAR_SECONDS and holds the turning off until the ball is in front again.
class BallCameraPolicy {
public:
    bool nearby = false;
    bool rear_episode = false;
    double rear_seconds = 0.0;
    bool show_rear = false;
    bool may_follow = false;

    void reset();
    // `enabled`: automatic following is wanted now; `toward`: ball minus own disc; `yaw`: the view's yaw;
    // `rear_enabled`: the rear view is wanted now.
    void step(double dt, bool enabled, Vec2 toward, double yaw, bool rear_enabled = true);
};

}  // namespace kovrat

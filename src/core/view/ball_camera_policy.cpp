/*
 * Turns the ball's offset into two display flags, using a near state and a rear countdown that
 * carry over from step to step.
 */
#include "core/view/ball_camera_policy.h"

#include "core/sim/game_config.h"

#include <algorithm>

namespace kovrat {

void BallCameraPolicy::reset() { *this = BallCameraPolicy(); }

void BallCameraPolicy::step(double dt, bool enabled, Vec2 toward, double yaw, bool rear_enabled) {
    if ((!enabled && !rear_enabled) || !toward.is_finite()) {
        reset();
        return;
    }
    const double distance = toward.length();
    if (nearby) {
        nearby = distance < GameConfig::FOLLOW_NEAR_RESUME;
    } else {
        nearby = distance <= GameConfig::FOLLOW_NEAR_STOP;
    }
    // A negative dot product puts the ball more than 90 degrees off the aim.
    const bool behind = distance > 0.001 && GameConfig::aim(yaw).dot(toward) < 0.0f;
    if (!behind) {
        rear_episode = false;
        rear_seconds = 0.0;
    } else if (!rear_episode) {
        rear_episode = true;
        rear_seconds = GameConfig::REAR_SECONDS;
    } else {
        // At zero the view hides, but the episode stays on and still blocks following.
        rear_seconds = std::max(0.0, rear_seconds - std::max(dt, 0.0));
    }
    show_rear = rear_enabled && rear_episode && rear_seconds > 0.0;
    may_follow = enabled && !nearby && !rear_episode;
}

}  // namespace kovrat

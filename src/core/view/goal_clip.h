#pragma once

#include "core/sim/vec2.h"
#include "core/view/clip_frame.h"

#include <QString>

#include <array>
#include <vector>

namespace kovrat {

// The last seconds of play before one goal, cut by the match moments recorder and played back by the goal
// replay, the goal moment view and the result page's highlights.
struct GoalClip {
    qint64 team = 0;                      // scoring team, 0 red, 1 blue
    std::array<qint64, 2> score{0, 0};    // [red, blue] after the goal
    Vec2 field;
    double goal_width = 0.0;
    QString gameplay;
    QString scorer;                       // "" unless the goal record confirms the goal
    bool own_goal = false;
    std::vector<ClipFrame> frames;        // 1 to 73 samples up to the goal, oldest first
    double distance = -1.0;               // last kick's ball position to the goal line; -1 when unknown
    bool long_goal = false;               // distance >= 0.4 x field length
    qint64 tick = 0;                      // goal record's tick when confirmed, else the observation's
};

}  // namespace kovrat

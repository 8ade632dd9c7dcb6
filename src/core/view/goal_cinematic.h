#pragma once

#include "core/sim/celebration_motion.h"
#include "core/sim/celebration_pose.h"
#include "core/sim/pose_map.h"
#include "core/sim/vec2.h"
#include "core/view/goal_clip.h"

#include <QString>

#include <optional>

namespace kovrat {

class MatchSimulation;

// One sampled moment of a goal replay: every disc of the clip and the ball.
struct ReplayFrame {
    PoseMap poses;
    Vec2 ball;
};

// The presentation-free logic of the stoppage after a goal: how long it lasts, which phase runs (celebration,
// then a replay after a long-range goal), the orbiting camera, the scorer disc's choreography for each
// celebration style, and sampling of a recorded goal clip for the replay.
class GoalCinematic {
public:
    // Longest pose time: every style holds its end pose from here on.
    static constexpr double POSE_SECONDS = 3.5;

    // Length in seconds of the stoppage of the current goal.
    static double duration(const MatchSimulation &simulation);
    // "" (no cinematic), "celebration" or "replay".
    static QString phase(const MatchSimulation &simulation);
    // Seconds since the stoppage began, 0 to duration.
    static double elapsed(const MatchSimulation &simulation);
    // Camera position (x along the length, y up, z across) orbiting a 3D focus point.
    static CinematicVector celebration_camera(const CinematicVector &focus, double time, Vec2 field);
    // The scorer disc's pose `time` seconds into the celebration `motion` (a market product moves like its
    // template at its own speed: RemoteMarket::celebration_motion).
    static CelebrationPose pose(Vec2 origin, double time, Vec2 field, qint64 team, const CelebrationMotion &motion);
    // The same for a built-in style, which moves as itself at speed 1.
    static CelebrationPose pose(Vec2 origin, double time, Vec2 field, qint64 team,
                                const QString &style = QStringLiteral("pulse"));
    // The clip at `fraction` (0 start, 1 end) of its ticks; nothing for a clip of fewer than two frames.
    static std::optional<ReplayFrame> replay_frame(const GoalClip &clip, double fraction);

    // Hermite step: 0 below `edge0`, 1 above `edge1`, 3s² - 2s³ between.
    static double smoothstep(double edge0, double edge1, double x);
};

}  // namespace kovrat

/*
 * Derives the whole goal stoppage from the simulation's remaining celebration time and its goal
 * show, holding no state of its own. The duration decides whether a replay is added; the phase and
 * the elapsed time both build on it. Camera, pose and replay sampling are pure functions of the
 * time or fraction passed in, so the same input gives the same picture and moments may be asked
 * for in any order.
 */
#include "core/view/goal_cinematic.h"

#include "core/sim/game_config.h"
#include "core/sim/match_math.h"
#include "core/sim/match_simulation.h"

#include <algorithm>

namespace kovrat {

namespace {

}  // namespace

double GoalCinematic::smoothstep(double edge0, double edge1, double x) {
    if (x <= edge0) {
        return 0.0;
    }
    if (x >= edge1) {
        return 1.0;
    }
    // Here edge0 < x < edge1, so the divisor is positive; equal edges have already returned above.
    // Halfway, s = 0.5 gives 0.25 * 2 = 0.5.
    const double s = (x - edge0) / (edge1 - edge0);
    return s * s * (3.0 - 2.0 * s);
}

double GoalCinematic::duration(const MatchSimulation &simulation) {
    const std::optional<GoalShow> &show = simulation.goal_show;
    // On a field 40 long, a goal from 16 or farther earns the replay; without a goal show the
    // stoppage is the celebration alone.
    if (show && show->distance >= 0.4 * static_cast<double>(simulation.field.x)) {
        return GameConfig::GOAL_CELEBRATION_SECONDS + GameConfig::GOAL_REPLAY_SECONDS;
    }
    return GameConfig::GOAL_CELEBRATION_SECONDS;
}

QString GoalCinematic::phase(const MatchSimulation &simulation) {
    if (simulation.practice || simulation.celebration <= 0.0 || !simulation.goal_show) {
        return QString();
    }
    // The celebration field holds the seconds left, not the seconds gone, so the replay takes the
    // last GOAL_REPLAY_SECONDS of the stoppage. The first test keeps a shorter-range goal from
    // entering the replay as its celebration runs out.
    if (duration(simulation) > GameConfig::GOAL_CELEBRATION_SECONDS &&
        simulation.celebration <= GameConfig::GOAL_REPLAY_SECONDS) {
        return QStringLiteral("replay");
    }
    return QStringLiteral("celebration");
}

double GoalCinematic::elapsed(const MatchSimulation &simulation) {
    const double total = duration(simulation);
    return std::clamp(total - simulation.celebration, 0.0, total);
}

CinematicVector GoalCinematic::celebration_camera(const CinematicVector &focus, double time, Vec2 field) {
    // The orbit swings from -0.35 to 0.42 radians (-0.35 + 3.5 * 0.22), then stands still.
    const double angle = -0.35 + std::clamp(time, 0.0, POSE_SECONDS) * 0.22;
    const double margin = GameConfig::CORNER_RADIUS + 0.5;
    const double x_limit = static_cast<double>(field.x) * 0.5 - margin;
    const double z_limit = static_cast<double>(field.y) * 0.5 - margin;
    CinematicVector camera;
    // The clamp keeps the camera inside the field edges by the corner radius plus 0.5. Both limits
    // must stay non-negative, as std::clamp needs its low bound not above its high one; the field
    // therefore has to be wider than twice the margin.
    camera.x = std::clamp(0.82 * focus.x + 9.0 * MatchMath::sin(angle), -x_limit, x_limit);
    camera.z = std::clamp(8.5 * MatchMath::cos(angle) - 0.5 * focus.z, -z_limit, z_limit);
    camera.y = focus.y + 6.5;
    return camera;
}

CelebrationPose GoalCinematic::pose(Vec2 origin, double time, Vec2 field, qint64 team, const QString &style) {
    return pose(origin, time, field, team, CelebrationMotion{style, 1.0});
}

CelebrationPose GoalCinematic::pose(Vec2 origin, double time, Vec2 field, qint64 team,
                                    const CelebrationMotion &motion) {
    const QString &kind = motion.template_id;
    // Team 0 scores at the +x end, so a shift by -side leads away from the goal just scored into,
    // for either team.
    const double side = team == 0 ? 1.0 : -1.0;
    // Speed is applied before the clamp: at speed 2 the end pose is reached after 1.75 s and then
    // held.
    const double t = std::clamp(time * motion.speed, 0.0, POSE_SECONDS);
    const double pi = MatchMath::PI;
    auto sin = [](double x) { return MatchMath::sin(x); };
    auto cos = [](double x) { return MatchMath::cos(x); };

    double dx = 0.0;
    double dy = 0.0;
    CelebrationPose result;
    if (kind == QLatin1String("tornado")) {
        dx = 1.1 * sin(2.5 * t);
        // Subtracting 1 from the cosine makes the offset zero at t = 0, so the circle starts at
        // the origin instead of jumping to its rim.
        dy = 1.1 * (cos(2.5 * t) - 1.0);
        result.rotation = {0.0, 11.0 * t, 0.2 * sin(5.0 * t)};
    } else if (kind == QLatin1String("moonwalk")) {
        dx = -side * 1.1 * t;
        dy = 0.18 * sin(7.0 * t);
        result.rotation = {0.0, -side * pi / 2.0, 0.12 * sin(7.0 * t)};
    } else if (kind == QLatin1String("slalom")) {
        dx = -side * 1.4 * t;
        dy = 1.4 * sin(5.0 * t);
        result.rotation = {0.0, sin(5.0 * t), 0.3 * cos(5.0 * t)};
    } else if (kind == QLatin1String("somersault")) {
        // The flip runs from t = 0.18 to 1.23: one full turn, highest at the middle, after which
        // the disc stays at height 0.2 while still drifting along x.
        const double a = std::clamp((t - 0.18) / 1.05, 0.0, 1.0);
        dx = -side * 1.1 * t;
        result.rotation = {smoothstep(0.0, 1.0, a) * 2.0 * pi, side * t, 0.0};
        result.height = 0.2 + sin(pi * a) * (GameConfig::PLAYER_RADIUS + 0.56);
    } else if (kind == QLatin1String("victorylap")) {
        dx = 2.0 * sin(1.7 * t);
        dy = 2.0 * (cos(1.7 * t) - 1.0);
        result.rotation = {0.0, -1.7 * t, 0.25};
    } else if (kind == QLatin1String("dance")) {
        dx = 0.7 * sin(6.0 * t);
        dy = 0.5 * sin(3.0 * t);
        result.rotation = {0.2 * sin(6.0 * t), pi * sin(3.0 * t), 0.3 * cos(6.0 * t)};
    } else {
        // "pulse", "rays", "confetti" and every other template: dash away from the goal just scored into
        // while weaving and turning once, then slide on with another half turn and a tilt.
        const double dash = smoothstep(0.0, 1.6, t);
        const double slide = smoothstep(1.8, 3.3, t);
        dx = -side * (2.8 * dash + 1.8 * slide);
        // The weave fades out as the slide sets in. Dash and slide together move the disc 4.6
        // along x, before the clamp to the field.
        dy = 1.25 * sin(4.0 * t) * (1.0 - slide);
        result.rotation = {0.35 * sin(pi * slide), side * (2.0 * pi * dash + pi * slide), 0.45 * sin(pi * slide)};
    }
    // Applies to every style, so a disc that scored close to an edge is held 1.2 inside it, even
    // if its choreography leads farther out.
    const double x_limit = static_cast<double>(field.x) * 0.5 - 1.2;
    const double y_limit = static_cast<double>(field.y) * 0.5 - 1.2;
    const double x = std::clamp(static_cast<double>(origin.x) + dx, -x_limit, x_limit);
    const double y = std::clamp(static_cast<double>(origin.y) + dy, -y_limit, y_limit);
    result.at = Vec2(static_cast<float>(x), static_cast<float>(y));
    return result;
}

std::optional<ReplayFrame> GoalCinematic::replay_frame(const GoalClip &clip, double fraction) {
    const std::vector<ClipFrame> &frames = clip.frames;
    if (frames.size() < 2) {
        return std::nullopt;
    }
    const double first = static_cast<double>(frames.front().tick);
    const double last = static_cast<double>(frames.back().tick);
    // The target is a fractional tick. With frames at 100, 104 and 108, a fraction of 0.25 gives
    // 102, which lies between the first two with weight 0.5.
    const double target = first + (last - first) * std::clamp(fraction, 0.0, 1.0);
    // Frames must be ordered oldest first: this scan keeps the last one at or before the target,
    // the next one stops at the first at or after it.
    const ClipFrame *left = &frames.front();
    for (const ClipFrame &frame : frames) {
        if (static_cast<double>(frame.tick) <= target) {
            left = &frame;
        }
    }
    const ClipFrame *right = &frames.back();
    for (const ClipFrame &frame : frames) {
        if (static_cast<double>(frame.tick) >= target) {
            right = &frame;
            break;
        }
    }
    // When the target falls exactly on a frame, left and right can be the same one; the minimum
    // span of 1 then avoids a division by zero and the weight is 0.
    const double span = std::max(1.0, static_cast<double>(right->tick - left->tick));
    const double weight = std::clamp((target - static_cast<double>(left->tick)) / span, 0.0, 1.0);
    ReplayFrame result;
    result.poses.reserve(static_cast<qsizetype>(left->actors.size()));
    for (const ClipActor &actor : left->actors) {
        // A disc missing from the later frame stays where it was; one that appears only in the
        // later frame is left out until that frame becomes the left one.
        const ClipActor *later = right->find(actor.id);
        result.poses.set(actor.id, later ? actor.position.lerp(later->position, weight) : actor.position);
    }
    result.ball = left->ball.lerp(right->ball, weight);
    return result;
}

}  // namespace kovrat

/*
 * Moves the ball alone through flight, bumpers, goal posts and walls, and keeps each position it
 * reaches. at() turns seconds into ticks for after(), which restarts the flight when the key
 * differs and otherwise carries on from the last step taken.
 */
#include "core/bots/ball_forecast.h"

#include "core/sim/disc_physics.h"
#include "core/sim/game_config.h"
#include "core/sim/match_simulation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kovrat {

namespace {

using GC = GameConfig;

template <typename T>
bool bits(const T &a, const T &b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

bool BallForecast::Key::same(const Key &other) const {
    return bits(ball, other.ball) && bits(velocity, other.velocity) && bits(field, other.field) &&
           bits(ends, other.ends) && bits(goal_width, other.goal_width) && gameplay == other.gameplay;
}

Vec2 BallForecast::at(const MatchSimulation &sim, double seconds) {
    return after(sim, std::clamp<qint64>(std::llround(seconds * GC::TICK_RATE), 0, TICKS));
}

Vec2 BallForecast::after(const MatchSimulation &sim, qint64 ticks) {
    const Key key{sim.ball, sim.ball_velocity, sim.field, sim.goal_end_widths(), sim.goal_width, sim.mode()};
    if (!_known || !_key.same(key)) {
        _key = key;
        _known = true;
        _damping = GC::mode_ball_damping(key.gameplay);
        _bounce = GC::mode_wall_bounce(key.gameplay);
        _body = DiscBody{key.ball, key.velocity};
        _positions[0] = key.ball;
        _stepped = 0;
    }
    ticks = std::clamp<qint64>(ticks, 0, TICKS);
    // Runs just the steps still missing: after a question for 5 ticks, one for 8 runs three more
    // and one for 3 runs none.
    while (_stepped < ticks) {
        _step();
        _positions[static_cast<size_t>(++_stepped)] = _body.position;
    }
    return _positions[static_cast<size_t>(ticks)];
}

void BallForecast::_step() {
    // Saved before the move, because the bumper and post checks need both ends of the step.
    const Vec2 previous = _body.position;
    _body.position += _body.velocity * GC::DT;
    _body.velocity *= _damping;
    GC::event_bumpers(_body, previous, _key.field, GC::BALL_RADIUS, _bounce, _key.gameplay);
    DiscPhysics::goal_posts(_body, previous, _key.field, _key.goal_width, GC::BALL_RADIUS, _bounce, _key.gameplay,
                            _key.ends);
    // Dodgeball has no goals: its end walls are closed everywhere.
    bool open = false;
    if (_key.gameplay != Gameplay::DODGEBALL) {
        const double centre = GC::nearest_goal_y(_body.position, _key.gameplay, _key.field);
        const double width = GC::goal_lane_width(
            _key.gameplay, DiscPhysics::side_width(_key.goal_width, _key.ends, _body.position.x), centre);
        // The ball's centre has to be more than a ball radius inside the lane edge, so that the
        // whole ball fits; otherwise walls() treats the end as closed.
        open = std::abs(_body.position.y - centre) < width / 2.0 - GC::BALL_RADIUS;
    }
    DiscPhysics::walls(_body, _key.field, GC::BALL_RADIUS, _bounce, open);
}

}  // namespace kovrat

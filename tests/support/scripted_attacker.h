#pragma once

#include "core/sim/game_config.h"
#include "core/sim/input_command.h"
#include "core/sim/match_simulation.h"

#include <QString>

namespace kovrat::testing {

// A scripted attacker, steered by the last state the server sent: to a spot behind the ball on the line to the
// goal its team attacks (round the ball, wide of it, when the disc stands between ball and goal), then through
// the ball along that line; the shot button once the ball lies straight ahead in reach and near enough to the
// goal that its goal adds no replay to the celebration.
struct ScriptedAttacker {
    static constexpr float DAMPING_SECONDS = 0.15f;
    qint64 shots = 0;

    InputCommand command(const MatchSimulation &sim, const QString &actor, qint64 seq) {
        const PlayerState *own = sim.players.find(actor);
        if (!own) return {};
        const float contact = float(GameConfig::PLAYER_RADIUS + GameConfig::BALL_RADIUS);
        const float end = sim.field.x / 2.0f;
        const float forward = own->team == 0 ? 1.0f : -1.0f;
        const Vec2 goal(forward * (end + 1.0f), 0.0f);
        // A goal shot from farther than 0.4 of the field's length adds a replay to the celebration.
        const float shooting_range = 0.35f * sim.field.x;
        const Vec2 ball = sim.ball;
        const Vec2 line = (goal - ball).normalized();
        const Vec2 to_ball = ball - own->position;
        const float distance = to_ball.length();
        const float alignment = distance > 0.0f ? to_ball.dot(line) / distance : 0.0f;
        Vec2 target;
        if (alignment > 0.92f) {
            target = ball - line * (contact * 0.5f);
            if (alignment > 0.97f && distance < contact + 0.25f && end - forward * ball.x < shooting_range) {
                shots += 1;
            }
        } else if (to_ball.dot(line) >= 0.0f) {
            target = ball - line * (contact + 1.5f);
        } else {
            // Between the ball and the goal: round the ball on the disc's own side, wide of it.
            const Vec2 side(-line.y, line.x);
            const float sign = (own->position - ball).dot(side) >= 0.0f ? 1.0f : -1.0f;
            target = ball + side * (sign * (contact + 1.0f)) - line * (contact + 1.0f);
        }
        // Toward the target, less the disc's own speed across it, so that the disc does not swing past it.
        const Vec2 steer = (target - own->position) - own->velocity * DAMPING_SECONDS;
        return InputCommand::of(seq, steer.normalized(), 0.0, false, shots);
    }
};

}  // namespace kovrat::testing

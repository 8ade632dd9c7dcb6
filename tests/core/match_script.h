#pragma once

#include "core/sim/game_config.h"
#include "core/sim/input_command.h"
#include "core/sim/match_math.h"
#include "core/sim/match_simulation.h"

#include <QString>
#include <QStringList>

namespace kovrat::testing {

// The effects of `kind` among those the match still keeps, counting only those after `after_sequence`.
inline qsizetype count_effects(const MatchSimulation &sim, EffectKind kind, qint64 after_sequence = 0) {
    qsizetype count = 0;
    for (const EffectEvent &event : sim.effects) {
        if (event.kind == kind && event.sequence > after_sequence) ++count;
    }
    return count;
}

// Futsal and sniper matches need their own pitch and goal width (snapshots of other sizes are refused); every
// other gameplay plays on the default pitch.
inline void use_required_pitch(MatchSimulation &sim) {
    if (sim.gameplay == QLatin1String("futsal")) {
        sim.field = GameConfig::FUTSAL_FIELD;
        sim.goal_width = GameConfig::FUTSAL_GOAL_WIDTH;
    } else if (sim.gameplay == QLatin1String("sniper")) {
        sim.field = GameConfig::SNIPER_FIELD;
        sim.goal_width = GameConfig::SNIPER_GOAL_WIDTH;
    }
}

// A deterministic stand-in for players: every disc runs at a spot behind the ball on its attacking side,
// faces the ball and presses now and then. Even-indexed players press with the counter ("kick"), odd ones
// with the button edge, so both press paths play. Every 97 ticks a player wanders for a while.
class MatchScript {
public:
    explicit MatchScript(MatchSimulation &sim) : _sim(sim) {}

    QVariantMap command(const QString &id, qint64 index) {
        const PlayerState *player = _sim.players.find(id);
        const qint64 t = _sim.tick;
        const double side = player->team == 0 ? 1.0 : -1.0;
        Vec2 target = _sim.ball - Vec2(static_cast<float>(side * 0.9), static_cast<float>(0.15 * (index % 3 - 1)));
        if ((t + index * 13) % 97 < 20) {
            target = Vec2(static_cast<float>(((index * 7 + t / 97) % 11) - 5), static_cast<float>(((index * 5) % 9) - 4));
        }
        const Vec2 to_ball = _sim.ball - player->position;
        const double yaw = MatchMath::atan2(-to_ball.x, -to_ball.y);
        const Vec2 forward = GameConfig::aim(yaw);
        const Vec2 right(-forward.y, forward.x);
        const Vec2 heading = (target - player->position).limit_length(1.0);
        const Vec2 move(heading.dot(right), -heading.dot(forward));
        if (index % 2 == 0) {
            if ((t + index) % 20 == 0) _presses[index % 10] += 1;
            return InputCommand::make(t, move, yaw, false, _presses[index % 10]);
        }
        return InputCommand::make(t, move, yaw, (t + index) % 17 < 3);
    }

    // Feeds every player's command and steps once.
    void step() {
        qint64 index = 0;
        for (const QString &id : _sim.players.ids()) {
            _sim.command(id, command(id, index));
            ++index;
        }
        _sim.step();
    }

private:
    MatchSimulation &_sim;
    qint64 _presses[10] = {};
};

// Adds `size` players to each team: "r0".."r4" on team 0 and "b0".."b4" on team 1, alternating.
inline void add_teams(MatchSimulation &sim, qint64 size) {
    for (qint64 i = 0; i < size; ++i) {
        sim.add_player(QStringLiteral("r%1").arg(i), 0);
        sim.add_player(QStringLiteral("b%1").arg(i), 1);
    }
}

}  // namespace kovrat::testing

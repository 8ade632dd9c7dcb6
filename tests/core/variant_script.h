#pragma once

#include "core/sim/game_config.h"
#include "core/sim/input_command.h"
#include "core/sim/match_math.h"
#include "core/sim/match_simulation.h"
#include "match_script.h"

#include <QHash>
#include <QString>

namespace kovrat::testing {

// Deterministic stand-in players for whole-match tests: each disc runs at a point just behind the ball on
// the side of the goal it attacks, presses the shot button every 8th tick while the ball is in reach and, in
// "split", presses the ability button every 40th tick. Same state, same commands.
class ScriptedPlayers {
public:
    void feed(MatchSimulation &sim) {
        ++_seq;
        for (const PlayerMap::Entry &entry : sim.players) {
            const PlayerState &player = entry.state;
            const float attack = player.team == 0 ? 1.0f : -1.0f;
            const Vec2 target = sim.ball - Vec2(attack * 0.9f, 0.0f);
            Vec2 delta = target - player.position;
            if (delta.length() < 0.3f) {
                delta = sim.ball - player.position;
            }
            const double yaw = MatchMath::atan2(-delta.x, -delta.y);
            qint64 &kick = _kicks[entry.id];
            if (player.position.distance_to(sim.ball) < GameConfig::KICK_RANGE + 0.2 && _seq % 8 == 0) {
                ++kick;
            }
            std::optional<qint64> skill;
            if (sim.gameplay == QLatin1String("split") && _seq % 40 == 0) {
                skill = _seq;
            }
            sim.command(entry.id, InputCommand::make(_seq, Vec2(0.0f, -1.0f), yaw, false, kick, skill));
        }
    }

private:
    qint64 _seq = 0;
    QHash<QString, qint64> _kicks;
};

// A match of `gameplay` with the pitch its rules need and `players` discs, alternating teams.
inline MatchSimulation scripted_match(const QString &gameplay, int players, double duration = 60.0,
                                      const QString &room = QStringLiteral("oda-7")) {
    MatchSimulation sim;
    sim.gameplay = gameplay;
    sim.room_id = room;
    sim.duration = duration;
    use_required_pitch(sim);
    for (int i = 0; i < players; ++i) {
        sim.add_player(QStringLiteral("p%1").arg(i), i % 2);
    }
    return sim;
}

}  // namespace kovrat::testing

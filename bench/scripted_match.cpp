/*
 * Sets up a ten-player match, drives it with commands computed only from match state and press
 * counters, and condenses tick times into two figures. Feeding doesn't advance the match: the
 * caller steps it between feeds.
 */
#include "scripted_match.h"

#include "core/sim/game_config.h"
#include "core/sim/input_command.h"
#include "core/sim/match_math.h"

#include <algorithm>
#include <iterator>
#include <numeric>

namespace kovrat::bench {

MatchSimulation five_a_side(qint64 goal_limit, double duration) {
    MatchSimulation sim;
    sim.goal_limit = goal_limit;
    sim.duration = duration;
    for (int i = 0; i < 5; ++i) {
        sim.add_player(QStringLiteral("r%1").arg(i), 0);
        sim.add_player(QStringLiteral("b%1").arg(i), 1);
    }
    return sim;
}

// Press counts are cumulative, so they must be cleared for a new match to get the same commands
// again.
void ScriptedPlayers::reset() { std::fill(std::begin(_presses), std::end(_presses), 0); }

void ScriptedPlayers::feed() {
    qint64 index = 0;
    for (const PlayerMap::Entry &entry : _sim.players) {
        const PlayerState &player = entry.state;
        const double side = player.team == 0 ? 1.0 : -1.0;
        Vec2 target = _sim.ball - Vec2(static_cast<float>(side * 0.9), static_cast<float>(0.2 * (index % 3 - 1)));
        // Each player leaves the ball for 20 of every 97 ticks, staggered by index: player 2 heads
        // for (-1, 0) during ticks 71 to 90.
        if ((_sim.tick + index * 13) % 97 < 20) target = Vec2(static_cast<float>(index % 7 - 3), 0.0f);
        const Vec2 to_ball = _sim.ball - player.position;
        const double yaw = MatchMath::atan2(-to_ball.x, -to_ball.y);
        const Vec2 forward = GameConfig::aim(yaw);
        const Vec2 right(-forward.y, forward.x);
        const Vec2 heading = (target - player.position).limit_length(1.0);
        // `_presses` has ten slots, so the match must not hold more players.
        if ((_sim.tick + index) % 20 == 0) ++_presses[index];
        // The heading is turned into the player's own axes, where straight ahead is (0, -1).
        _sim.command(entry.id, InputCommand::make(_sim.tick, Vec2(heading.dot(right), -heading.dot(forward)), yaw,
                                                  false, _presses[index]));
        ++index;
    }
}

TickFigures tick_figures(std::vector<double> &micros) {
    if (micros.empty()) return {};
    std::sort(micros.begin(), micros.end());
    const double mean = std::accumulate(micros.begin(), micros.end(), 0.0) / static_cast<double>(micros.size());
    return {mean, micros[std::min(micros.size() - 1, micros.size() * 99 / 100)]};
}

}  // namespace kovrat::bench

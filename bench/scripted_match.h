#pragma once

#include "core/sim/match_simulation.h"

#include <vector>

namespace kovrat::bench {

// Ten discs, r0..r4 against b0..b4, in a classic match with the given goal limit and length.
MatchSimulation five_a_side(qint64 goal_limit, double duration);

// Scripted players for the step benchmarks: each runs behind the ball toward the rival goal (now and then to a
// spot of its own), faces the ball and presses every 20 ticks, so the match has kicks, touches, crowding and
// goals. The same commands every run: the golden digest of the match benchmark depends on them.
class ScriptedPlayers {
public:
    explicit ScriptedPlayers(MatchSimulation &sim) : _sim(sim) {}
    void reset();
    // One command per player for the coming tick, in the match's order of players.
    void feed();

private:
    MatchSimulation &_sim;
    qint64 _presses[10] = {};
};

// Mean and 99th percentile of per-tick times (sorts `micros`).
struct TickFigures {
    double mean = 0.0;
    double p99 = 0.0;
};
TickFigures tick_figures(std::vector<double> &micros);

}  // namespace kovrat::bench

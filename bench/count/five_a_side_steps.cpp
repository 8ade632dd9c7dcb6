// Steps the 5v5 classic match of the step benchmarks a fixed number of ticks, for an instruction count under
// callgrind (make bench-count): timing on a shared machine wanders, the instructions of a fixed run do not.
// Only MatchSimulation::step is counted (callgrind's --toggle-collect), so the scripted players' commands and
// the set-up stay out of the figure.
#include "scripted_match.h"

#include "core/wire/match_snapshot.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
    const long ticks = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 0;
    if (ticks <= 0) {
        std::fprintf(stderr, "usage: kovrat_step_count <ticks>\n");
        return 2;
    }
    kovrat::MatchSimulation sim = kovrat::bench::five_a_side(0, kovrat::MatchSnapshot::MAX_DURATION);
    kovrat::bench::ScriptedPlayers script(sim);
    for (long tick = 0; tick < ticks; ++tick) {
        script.feed();
        sim.step();
    }
    // The state reached, so that a changed figure can be told from a changed match.
    std::printf("ticks=%ld tick=%lld score=%lld:%lld\n", ticks, static_cast<long long>(sim.tick),
                static_cast<long long>(sim.score[0]), static_cast<long long>(sim.score[1]));
    return 0;
}

#include "core/bots/ball_forecast.h"
#include "core/bots/training_bot.h"
#include "core/sim/input_command.h"
#include "core/sim/match_simulation.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace {

using kovrat::MatchSimulation;
using kovrat::TrainingBot;

// An offline 5v5 match as the controller runs it: the local player (idle, sending a neutral command) and
// nine level-3 bots. Each tick every bot's command is built and fed (typed, as the controller feeds it), then
// the simulation steps once.
struct BotMatch {
    MatchSimulation sim;
    std::vector<std::pair<QString, TrainingBot>> bots;
    kovrat::BallForecast forecast;  // the team's, as the match's driver holds it

    explicit BotMatch(bool adaptive) {
        sim.add_player(QStringLiteral("local"), 0);
        for (int i = 0; i < 9; ++i) {
            const QString id = QStringLiteral("bot%1").arg(i);
            sim.add_player(id, (i + 1) % 2);
            bots.emplace_back(id, TrainingBot(3, adaptive));
        }
    }

    bool over() const { return sim.finished && sim.celebration <= 0.0; }

    void tick() {
        const qint64 sequence = sim.tick + 1;
        sim.command(QStringLiteral("local"), kovrat::InputCommand::make(sequence, {}, 0.0, false, 0));
        for (auto &[id, bot] : bots) {
            if (const std::optional<kovrat::InputCommand> input = bot.input(sim, id, sequence, forecast)) {
                sim.apply(id, *input);
            }
        }
        sim.step();
    }
};

// The same ticks as measured before the bots and the step were made cheaper (non-adaptive; the step alone then
// took 15.7 us). That code cannot run beside this one, so its figure is printed beside ours.
constexpr double EARLIER_TICK_US = 25.9;

// Per-tick cost of the nine bots' commands plus the step (the Time column; a tick has 16.7 ms at 60 Hz). A
// finished match is replaced, untimed.
void BM_BotMatchTick(benchmark::State &state) {
    const bool adaptive = state.range(0) != 0;
    auto match = std::make_unique<BotMatch>(adaptive);
    qint64 matches = 1;
    double micros = 0.0;
    for (auto _ : state) {
        if (match->over()) {
            state.PauseTiming();
            match = std::make_unique<BotMatch>(adaptive);
            ++matches;
            state.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        match->tick();
        micros += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(match->sim.ball);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["matches"] = static_cast<double>(matches);
    if (adaptive || state.iterations() == 0) {
        return;
    }
    // Google Benchmark runs the function several times with rising iteration counts; the last run is printed.
    const double mean = micros / static_cast<double>(state.iterations());
    static char line[256];
    std::snprintf(line, sizeof line,
                  "KOVRAT bench bot_match_tick_us=%.2f (nine level-3 bots + step); before %.1f us as measured then, "
                  "x%.2f cheaper\n",
                  mean, EARLIER_TICK_US, mean > 0.0 ? EARLIER_TICK_US / mean : 0.0);
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit([] { std::fputs(line, stdout); });
    }
}
BENCHMARK(BM_BotMatchTick)->ArgName("adaptive")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

#include "scripted_match.h"

#include "core/sim/disc_physics.h"
#include "core/sim/game_config.h"
#include "core/sim/match_simulation.h"
#include "core/wire/match_snapshot.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using kovrat::DiscPhysics;
using kovrat::GameConfig;
using kovrat::MatchSimulation;
using kovrat::MatchSnapshot;
using kovrat::Vec2;
using kovrat::bench::five_a_side;
using kovrat::bench::ScriptedPlayers;

namespace {

void report(benchmark::State &state, std::vector<double> &micros) {
    if (micros.empty()) return;
    const kovrat::bench::TickFigures figures = kovrat::bench::tick_figures(micros);
    state.counters["mean_us"] = figures.mean;
    state.counters["p99_us"] = figures.p99;
    state.counters["ticks_per_s"] = 1e6 / figures.mean;
}

// One `step` of a 5v5 classic match. `play_only` measures only ticks in play (a long match without a goal
// limit, stoppage ticks left out); otherwise every tick of matches to five goals counts, pauses included.
void step_benchmark(benchmark::State &state, bool play_only) {
    MatchSimulation sim = play_only ? five_a_side(0, MatchSnapshot::MAX_DURATION) : five_a_side(5, 180.0);
    ScriptedPlayers script(sim);
    std::vector<double> micros;
    micros.reserve(1 << 20);
    for (auto _ : state) {
        if (sim.finished && sim.celebration <= 0.0) {
            state.PauseTiming();
            sim = five_a_side(5, 180.0);
            script.reset();
            state.ResumeTiming();
        }
        script.feed();
        const bool in_play = sim.celebration <= 0.0;
        const auto start = std::chrono::steady_clock::now();
        sim.step();
        const auto stop = std::chrono::steady_clock::now();
        if (!play_only || in_play) {
            micros.push_back(std::chrono::duration<double, std::micro>(stop - start).count());
        }
    }
    report(state, micros);
}

void BM_MatchStepPlayOnly(benchmark::State &state) { step_benchmark(state, true); }
BENCHMARK(BM_MatchStepPlayOnly)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_MatchStepWithGoalPauses(benchmark::State &state) { step_benchmark(state, false); }
BENCHMARK(BM_MatchStepWithGoalPauses)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The worst case of settling: all ten discs piled into one goal pocket.
void BM_SettlePiledPocket(benchmark::State &state) {
    QList<Vec2> piled;
    for (int i = 0; i < 10; ++i) piled.append(Vec2(16.8f + 0.01f * static_cast<float>(i), 0.02f * static_cast<float>(i % 3)));
    QList<qint64> teams;
    for (int i = 0; i < 10; ++i) teams.append(i % 2);
    qint64 iterations = 0;
    for (auto _ : state) {
        const QList<Vec2> settled = DiscPhysics::settle_positions(piled, GameConfig::FIELD, GameConfig::GOAL_WIDTH, {},
                                                                  Vec2(16.5f, 0.0f), -1, -1, QStringLiteral("classic"),
                                                                  teams, Vec2(), &iterations);
        benchmark::DoNotOptimize(settled);
    }
    state.counters["iterations"] = static_cast<double>(iterations);
}
BENCHMARK(BM_SettlePiledPocket)->Unit(benchmark::kMicrosecond);

// A full snapshot round for ten players: take, validate, restore into a client (which validates again), two
// ways side by side on the same host state: as records (the dictionary built, parsed twice) and typed
// (MatchSnapshot::capture, valid(), restore of the typed record), the path of snapshots that stay in the
// process. The host's step between rounds is left out of the times. Before the typed path the record round
// cost about 31 us here (release build, idle machine); that figure is printed beside both.
void BM_SnapshotValidateRestore(benchmark::State &state) {
    constexpr double BASELINE_US = 31.0;
    MatchSimulation host = five_a_side(0, MatchSnapshot::MAX_DURATION);
    ScriptedPlayers script(host);
    for (int i = 0; i < 2000; ++i) {
        script.feed();
        host.step();
    }
    MatchSimulation record_client;
    MatchSimulation typed_client;
    double record_seconds = 0.0;
    double typed_seconds = 0.0;
    for (auto _ : state) {
        script.feed();
        host.step();
        const auto t0 = std::chrono::steady_clock::now();
        const QVariantMap snapshot = host.snapshot();
        const bool record_ok = MatchSimulation::valid_snapshot(snapshot) && record_client.restore(snapshot);
        const auto t1 = std::chrono::steady_clock::now();
        const MatchSnapshot captured = MatchSnapshot::capture(host);
        const bool typed_ok = captured.valid() && typed_client.restore(captured);
        const auto t2 = std::chrono::steady_clock::now();
        if (!record_ok || !typed_ok) {
            state.SkipWithError("snapshot refused");
            break;
        }
        record_seconds += std::chrono::duration<double>(t1 - t0).count();
        typed_seconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    }
    const double rounds = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    const double record_us = record_seconds * 1e6 / rounds;
    const double typed_us = typed_seconds * 1e6 / rounds;
    state.counters["record_us"] = record_us;
    state.counters["typed_us"] = typed_us;
    static char line[256];
    // The record round of the same run stands for the earlier path under this run's machine load.
    std::snprintf(line, sizeof line,
                  "KOVRAT bench snapshot_round_10_players baseline_us=%.1f record_us=%.2f typed_us=%.2f "
                  "(%.1fx cheaper than the baseline, %.1fx than the record round of this run; target >= 5x)\n",
                  BASELINE_US, record_us, typed_us, typed_us > 0.0 ? BASELINE_US / typed_us : 0.0,
                  typed_us > 0.0 ? record_us / typed_us : 0.0);
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit([] { std::fputs(line, stdout); });
    }
}
BENCHMARK(BM_SnapshotValidateRestore)->UseManualTime()->Unit(benchmark::kMicrosecond);

QString golden_hash;

// The digest of a fixed scripted match: equal digests across runs and builds mean equal simulations.
void BM_MatchGoldenHash(benchmark::State &state) {
    for (auto _ : state) {
        MatchSimulation sim = five_a_side(5, 60.0);
        ScriptedPlayers script(sim);
        for (int i = 0; i < 3600; ++i) {
            script.feed();
            sim.step();
        }
        golden_hash = MatchSnapshot::digest(sim.snapshot());
    }
    state.SetLabel(golden_hash.left(16).toStdString());
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit([] { std::printf("KOVRAT bench match_golden_hash=%s\n", qPrintable(golden_hash)); });
    }
}
BENCHMARK(BM_MatchGoldenHash)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

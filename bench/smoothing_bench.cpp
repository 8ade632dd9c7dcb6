#include "core/sim/game_config.h"
#include "core/sim/input_command.h"
#include "core/sim/match_math.h"
#include "core/sim/match_simulation.h"
#include "core/view/render_continuation.h"
#include "core/view/snapshot_interpolation.h"
#include "core/view/visual_prediction.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace kovrat;

namespace {

// A 5 v 5 match in which every disc runs at the ball and shoots, one command per disc per tick.
class BenchMatch {
public:
    MatchSimulation sim;

    BenchMatch() {
        sim.room_id = QStringLiteral("bench");
        sim.goal_limit = 0;
        for (int i = 0; i < 10; ++i) {
            sim.add_player(QStringLiteral("p%1").arg(i), i % 2);
        }
    }
    void step() {
        seq += 1;
        for (const PlayerMap::Entry &entry : sim.players) {
            const Vec2 to_ball = sim.ball - entry.state.position;
            const double yaw = MatchMath::atan2(-to_ball.x, -to_ball.y);
            const bool near = to_ball.length() < GameConfig::KICK_RANGE;
            sim.command(entry.id, InputCommand::make(seq, Vec2(0.0f, -1.0f), yaw, false, seq / 7 + (near ? 1 : 0)));
        }
        sim.step();
    }

private:
    qint64 seq = 0;
};

// Snapshots every third tick of a running 10-disc match, as an online authority receives them.
std::vector<QVariantMap> recorded_stream(int ticks) {
    BenchMatch match;
    std::vector<QVariantMap> stream;
    for (int i = 0; i < ticks; ++i) {
        match.step();
        if (match.sim.tick % 3 == 0) {
            stream.push_back(match.sim.snapshot());
        }
    }
    return stream;
}

// Cost of one displayed frame of the online render buffer (continuation on) with 10 discs, at 60 or 120
// frames per second; the snapshots of the stream are pushed as their time comes (included in the cost, as
// they are in a real frame loop).
void BM_InterpolationSample(benchmark::State &state) {
    const std::vector<QVariantMap> stream = recorded_stream(3600);
    const double frame_ms = 1000.0 / static_cast<double>(state.range(0));
    SnapshotInterpolation buffer;
    buffer.continue_motion = state.range(1) != 0;
    buffer.delay_ticks = buffer.continue_motion ? GameConfig::RENDER_DELAY_TICKS : 0;
    buffer.reset(QStringLiteral("bench"), 1);
    size_t next = 0;
    double now = 0.0;
    qint64 frames = 0;
    for (auto _ : state) {
        if (next >= stream.size()) {
            buffer.reset(QStringLiteral("bench"), 1);
            next = 0;
            now = 0.0;
        }
        now += frame_ms;
        // Snapshot n (tick 3n + 3) arrives 50 ms after it was made.
        while (next < stream.size() && (static_cast<double>(next) * 3.0 + 3.0) * 1000.0 / 60.0 + 50.0 <= now) {
            if (!buffer.push(stream[next++])) {
                state.SkipWithError("snapshot refused");
                return;
            }
        }
        benchmark::DoNotOptimize(buffer.sample(static_cast<qint64>(now)));
        ++frames;
    }
    state.counters["continued"] = benchmark::Counter(static_cast<double>(buffer.continued_frames));
    state.SetItemsProcessed(frames);
}
BENCHMARK(BM_InterpolationSample)
    ->ArgNames({"fps", "continue"})
    ->Args({60, 1})
    ->Args({120, 1})
    ->Args({60, 0})
    ->Args({120, 0})
    ->Unit(benchmark::kMicrosecond);

// Pushes a recorded stream one accepted snapshot per iteration; with `path`, also the dead-reckoned path the
// next frame beyond the newest sample computes from it (built once per accepted snapshot).
void push_stream(benchmark::State &state, bool path) {
    const std::vector<QVariantMap> stream = recorded_stream(600);
    SnapshotInterpolation buffer;
    buffer.continue_motion = true;
    buffer.reset(QStringLiteral("bench"), 1);
    size_t next = 0;
    for (auto _ : state) {
        if (next >= stream.size()) {
            buffer.reset(QStringLiteral("bench"), 1);
            next = 0;
        }
        if (!buffer.push(stream[next++])) {
            state.SkipWithError("snapshot refused");
            break;
        }
        if (path) {
            benchmark::DoNotOptimize(buffer.frame_at(buffer.samples.back().tick + 6.5));
        }
    }
}

// Cost of one accepted push alone (validation, kick contact samples, motion record).
void BM_InterpolationPush(benchmark::State &state) { push_stream(state, false); }
BENCHMARK(BM_InterpolationPush)->Unit(benchmark::kMicrosecond);

// Cost of one accepted push with the continuation path it leads to.
void BM_ContinuationPerPush(benchmark::State &state) { push_stream(state, true); }
BENCHMARK(BM_ContinuationPerPush)->Unit(benchmark::kMicrosecond);

// The dead reckoning alone: 12 ticks of 10 discs and the ball.
void BM_ContinuationFrame(benchmark::State &state) {
    const std::vector<QVariantMap> stream = recorded_stream(300);
    SnapshotInterpolation buffer;
    buffer.reset(QStringLiteral("bench"), 1);
    if (!buffer.push(stream.back())) {
        state.SkipWithError("snapshot refused");
        return;
    }
    const RenderSample sample = buffer.samples.back();
    for (auto _ : state) {
        std::vector<ContinuationStep> path;
        benchmark::DoNotOptimize(RenderContinuation::frame(sample, 0.2, &path));
    }
}
BENCHMARK(BM_ContinuationFrame)->Unit(benchmark::kMicrosecond);

// One reconcile of the local disc with 6 (a typical round trip) or 120 (the log's bound) pending commands
// replayed among nine other discs.
void BM_PredictionReconcile(benchmark::State &state) {
    BenchMatch match;
    for (int i = 0; i < 120; ++i) {
        match.step();
    }
    const QString actor = QStringLiteral("p0");
    VisualPrediction base;
    base.configure_kickoff(match.sim, actor);
    const PlayerState &player = *match.sim.players.find(actor);
    base.reconcile(player.position, player.velocity, 0);
    for (qint64 seq = 1; seq <= state.range(0); ++seq) {
        base.step(Vec2(0.3f, -1.0f), 0.01 * static_cast<double>(seq), GameConfig::DT, match.sim.field, seq);
    }
    for (auto _ : state) {
        VisualPrediction prediction = base;
        prediction.reconcile(player.position, player.velocity, 0);
        benchmark::DoNotOptimize(prediction.position);
    }
}
BENCHMARK(BM_PredictionReconcile)->Arg(6)->Arg(120)->Unit(benchmark::kMicrosecond);

}  // namespace

// The match screen's effects and governor per frame: the cosmetic effects for ten moving discs with trails,
// kicks and a goal burst in flight (the pool near full), and one frame of the render-scale governor. Each prints
// its share of a 60 Hz frame (16.7 ms) beside the time.

#include "core/catalog/remote_market.h"
#include "core/sim/match_simulation.h"
#include "engine/scene/mesh_node.h"
#include "match/fx/match_cosmetic_fx.h"
#include "match/perf/adaptive_render_scale.h"

#include <QHash>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

// Times two per-frame jobs and reports each as a share of a 60 Hz frame. The effects benchmark
// drives a hand-fed match, where FxMatch writes ticks, velocities, kicks and goals straight into
// the simulation without stepping it, then passes a view of that state to the effects. The
// governor benchmark feeds made-up timestamps to callbacks backed by local variables. Both sum
// their own clock readings and hand the total to fx_frame_share.
constexpr double FX_FRAME_SECONDS = 1.0 / 60.0;

// For example, 0.5 s over 1000 iterations is 0.5 ms each, a share of 0.03; zero iterations give 0
// instead of a division by zero.
void fx_frame_share(benchmark::State &state, double timed_seconds) {
    state.counters["frame_share"] =
        state.iterations() > 0 ? timed_seconds / static_cast<double>(state.iterations()) / FX_FRAME_SECONDS : 0.0;
}

// Ten discs running in circles, each with a trail and impact style, and a goal burst every two seconds.
struct FxMatch {
    kovrat::RemoteMarket market;
    kovrat::Node3D root{QStringLiteral("Root")};
    kovrat::MatchCosmeticFX *fx = nullptr;
    kovrat::MatchSimulation sim;
    std::vector<std::unique_ptr<kovrat::MeshNode>> nodes;
    // Borrowed pointers into nodes; the unique_ptrs keep each address stable while that vector
    // grows.
    QHash<QString, kovrat::MeshNode *> discs;
    qint64 frame = 0;

    FxMatch() {
        root.make_tree_root();
        fx = root.add_new<kovrat::MatchCosmeticFX>(market);
        for (int i = 0; i < 10; ++i) {
            const QString id = QStringLiteral("p%1").arg(i);
            sim.add_player(id, i % 2);
            nodes.push_back(std::make_unique<kovrat::MeshNode>(id));
            discs.insert(id, nodes.back().get());
        }
    }
    void step() {
        ++frame;
        sim.tick = frame;
        for (int i = 0; i < 10; ++i) {
            const QString id = QStringLiteral("p%1").arg(i);
            // A full turn takes about 126 frames (2π / 0.05), and adding i sets the discs one
            // radian apart.
            const double angle = double(frame) * 0.05 + i;
            // The ids repeat those the constructor added, so the result is used unchecked.
            kovrat::PlayerState *player = sim.players.find(id);
            player->velocity = kovrat::Vec2(float(std::cos(angle) * 4.0), float(std::sin(angle) * 4.0));
            // Only x moves, between -8 and 8; each disc keeps its own z, from -5 to 4.
            discs.value(id)->set_position(QVector3D(float(std::sin(angle) * 8.0), 0.12f, float(i - 5)));
        }
        if (frame % 20 == 0) {
            sim.emit_effect(kovrat::EffectKind::KICK, kovrat::Vec2(1, 1), 1.0, QStringLiteral("p3"), kovrat::Vec2());
        }
        if (frame % 120 == 0) {
            ++sim.score[0];
            sim.goal_show = kovrat::GoalShow{QStringLiteral("p0"), kovrat::Vec2(15, 0), 12.0};
        }
        kovrat::MatchCosmeticFX::View view;
        view.sim = &sim;
        view.discs = &discs;
        view.style = [](const QString &, const QString &kind) {
            return kind == QLatin1String("trail") ? QStringLiteral("ion") : QStringLiteral("star");
        };
        // Equal to sim.tick, so the presentation never lags the simulation here.
        view.presented_tick = double(frame);
        fx->step(FX_FRAME_SECONDS, view);
    }
};

void BM_MatchFxFrame_TenDiscsTrailsGoalBurst(benchmark::State &state) {
    FxMatch match;
    // Warms up through 12 kicks and two goals, the second on the last step, so timing starts with
    // a burst just triggered.
    for (int i = 0; i < 240; ++i) match.step();
    double timed = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        match.step();
        timed += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // The count after the last step, not an average over the run.
    state.counters["particles"] = double(match.fx->particles.size());
    fx_frame_share(state, timed);
}
BENCHMARK(BM_MatchFxFrame_TenDiscsTrailsGoalBurst);

void BM_RenderScaleGovernorFrame(benchmark::State &state) {
    kovrat::AdaptiveRenderScale governor;
    kovrat::AdaptiveRenderScale::AppState app;
    app.playing = true;
    app.screen = QStringLiteral("game");
    double view = 1.0;
    int cap = 60;
    // The getters and setters share view and cap, so any change the governor makes is what it
    // reads back next.
    governor.app = [&app] { return app; };
    governor.view_scale = [&view] { return view; };
    governor.set_view_scale = [&view](double value) { view = value; };
    governor.max_fps = [&cap] { return cap; };
    governor.set_max_fps = [&cap](int value) { cap = value; };
    qint64 now = 0;
    double timed = 0.0;
    for (auto _ : state) {
        // Simulated time keeps the frame rate the governor sees independent of how fast this loop
        // runs.
        now += 25;  // 40 fps: a window closes every 80 frames and changes nothing
        const auto start = std::chrono::steady_clock::now();
        governor.frame(now);
        timed += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    fx_frame_share(state, timed);
}
BENCHMARK(BM_RenderScaleGovernorFrame);

}  // namespace

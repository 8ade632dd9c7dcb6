// The match stadium: what one presented frame costs the processor (no GL) in a running 5v5 bot match, how long
// building a stadium takes per variant, and the draw submissions and triangles of a built default stadium.

#include "bench_support.h"
#include "core/bots/training_bot.h"
#include "core/catalog/remote_market.h"
#include "core/sim/match_simulation.h"
#include "engine/render/offscreen_renderer.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/viewport3d.h"
#include "match/stadium/stadium.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

namespace {

using namespace kovrat;

// Processor time this thread has used, in milliseconds.
double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

const char *const VARIANTS[] = {"classic", "sniper", "turbo",  "ice",   "dodgeball", "spacebounce",
                                "penalty", "arena",  "futsal", "power", "split"};

// A bot match of `per_team` a side in `gameplay`, with a stadium built over it inside `world`.
struct BotMatch {
    MatchSimulation sim;
    std::vector<std::pair<QString, TrainingBot>> bots;
    Node3D &world;
    Stadium *stadium = nullptr;
    qint64 seq = 0;

    BotMatch(const RemoteMarket &market, Node3D &root, const QString &gameplay, int per_team) : world(root) {
        sim.gameplay = gameplay;
        for (int i = 0; i < 2 * per_team; ++i) {
            const QString id = i == 0 ? QStringLiteral("local") : QStringLiteral("bot%1").arg(i);
            sim.add_player(id, i % 2);
            bots.emplace_back(id, TrainingBot(2));
        }
        auto built = std::make_unique<Stadium>(market);
        built->set_sim(&sim);
        built->set_local_actor(QStringLiteral("local"));
        built->set_overview(true);
        stadium = world.add_child(std::move(built));
    }

    void tick() {
        ++seq;
        for (auto &[id, bot] : bots) {
            const QVariantMap command = bot.command(sim, id, seq);
            if (!command.isEmpty()) sim.command(id, command);
        }
        sim.step();
    }
};

// One presented frame at 60 Hz with the match ticking once per frame; only the presentation is timed.
void BM_MatchStadiumPresentFrame(benchmark::State &state) {
    kovrat::bench::application();
    const RemoteMarket market;
    Node3D root;
    root.make_tree_root();
    const QString gameplay = QString::fromLatin1(state.range(0) == 0 ? "classic" : "split");
    BotMatch match(market, root, gameplay, 5);
    match.stadium->set_overview(state.range(1) != 0);
    for (int i = 0; i < 120; ++i) match.tick();
    for (auto _ : state) {
        state.PauseTiming();
        match.tick();
        state.ResumeTiming();
        match.stadium->present(1.0 / 60.0);
    }
    state.SetLabel((gameplay + (match.stadium->overview() ? QStringLiteral(" 5v5 overview")
                                                        : QStringLiteral(" 5v5 player view")))
                       .toStdString());
}
BENCHMARK(BM_MatchStadiumPresentFrame)->Args({0, 1})->Args({0, 0})->Args({1, 1})->Unit(benchmark::kMicrosecond);

// Building the whole stadium for a 5v5 match of each variant, as a match does once when it opens.
void BM_MatchStadiumBuild(benchmark::State &state) {
    kovrat::bench::application();
    const QString gameplay = QString::fromLatin1(VARIANTS[state.range(0)]);
    const RemoteMarket market;
    for (auto _ : state) {
        Node3D root;
        root.make_tree_root();
        BotMatch match(market, root, gameplay, 5);
        benchmark::DoNotOptimize(match.stadium);
    }
    state.SetLabel(gameplay.toStdString());
}
BENCHMARK(BM_MatchStadiumBuild)->DenseRange(0, 10)->Unit(benchmark::kMillisecond);

// A rendered default stadium (5v5 classic bot match) at 1280x720, from the overview or the player camera, with
// its first frame drawn (uploads once); `ready` is false (and the state skipped) without GL.
struct RenderedStadium {
    RenderedStadium(benchmark::State &state, bool overview)
        : renderer(OffscreenRenderer::instance()), viewport(QStringLiteral("World"), QSize(1280, 720), true) {
        if (!renderer.available()) {
            state.SkipWithError("needs a display with GL (run under xvfb-run -a)");
            return;
        }
        viewport.make_tree_root();
        match = std::make_unique<BotMatch>(market, viewport, QStringLiteral("classic"), 5);
        match->stadium->set_overview(overview);
        match->stadium->set_followed(QStringLiteral("local"));
        match->stadium->present(0.0);
        renderer.render_now(viewport);
        ready = true;
    }
    // One match tick and its presented frame, then that frame rendered.
    void advance() {
        match->tick();
        match->stadium->present(1.0 / 60.0);
    }
    void render() { renderer.render_now(viewport); }
    const char *label() const { return match->stadium->overview() ? "overview" : "player view"; }

    OffscreenRenderer &renderer;
    const RemoteMarket market;
    Viewport3D viewport;
    std::unique_ptr<BotMatch> match;
    bool ready = false;
};

// One rendered frame of the default stadium from the overview and the player camera: the draw submissions and
// triangles are the figures to keep low (targets: at most 120 of each view's submissions, shadow passes
// included, and 120k triangles).
void BM_MatchStadiumDrawCalls(benchmark::State &state) {
    kovrat::bench::application();
    RenderedStadium view(state, state.range(0) != 0);
    if (!view.ready) return;
    for (auto _ : state) {
        view.advance();
        view.render();
    }
    const OffscreenRenderer &renderer = view.renderer;
    state.counters["draw_calls"] = renderer.stats().draw_calls;
    state.counters["draw_calls_target_max"] = 120;
    state.counters["triangles"] = double(renderer.stats().primitives);
    state.counters["triangles_target_max"] = 120000;
    state.counters["parts_merged"] = double(view.match->stadium->merge_stats().value(QStringLiteral("sources")));
    state.counters["boxes_merged"] = double(view.match->stadium->batch_stats().value(QStringLiteral("batched")));
    state.counters["renderer_cpu_ms"] = renderer.stats().cpu_ms;
    state.SetLabel(view.label());
}
BENCHMARK(BM_MatchStadiumDrawCalls)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A 5v5 stadium frame beside the empty frame of a viewport of the same size that holds only a camera, the two
// rendered in turn so that both meet the same load on a shared machine: the medians and their ratio.
// Target: the stadium frame at most 4 times the empty frame.
// Beside the wall-clock figures, the processor time of the rendering thread itself per frame (medians): under a
// software rasteriser with threads of its own that is the part no other thread can take (vertex stages, setup
// and binning, the read-back), and with LP_NUM_THREADS=0 it is the frame's whole work, a figure that load
// barely moves.
void BM_MatchStadiumFrameBesideEmpty(benchmark::State &state) {
    kovrat::bench::application();
    RenderedStadium view(state, state.range(0) != 0);
    if (!view.ready) return;
    OffscreenRenderer &renderer = view.renderer;
    Viewport3D empty(QStringLiteral("Empty"), QSize(1280, 720), true);
    empty.make_tree_root();
    empty.add_new<Camera3D>(QStringLiteral("Camera"))->make_current();
    renderer.render_now(empty);
    std::vector<double> stadium_ms, empty_ms, stadium_cpu_ms, empty_cpu_ms;
    QElapsedTimer clock;
    // Wall-clock and this thread's processor milliseconds of one call.
    auto timed = [&clock](std::vector<double> &wall, std::vector<double> &cpu, const auto &call) {
        const double cpu_start = thread_cpu_ms();
        clock.start();
        call();
        wall.push_back(double(clock.nsecsElapsed()) / 1e6);
        cpu.push_back(thread_cpu_ms() - cpu_start);
    };
    for (auto _ : state) {
        view.advance();
        timed(stadium_ms, stadium_cpu_ms, [&] { view.render(); });
        timed(empty_ms, empty_cpu_ms, [&] { renderer.render_now(empty); });
    }
    auto median = [](std::vector<double> values) {
        if (values.empty()) return 0.0;
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    };
    const double frame = median(stadium_ms);
    const double bare = median(empty_ms);
    state.counters["frame_ms"] = frame;
    state.counters["empty_frame_ms"] = bare;
    state.counters["ratio"] = bare > 0 ? frame / bare : 0.0;
    state.counters["target_ratio_max"] = 4;
    const double frame_cpu = median(stadium_cpu_ms);
    const double bare_cpu = median(empty_cpu_ms);
    state.counters["frame_thread_cpu_ms"] = frame_cpu;
    state.counters["empty_thread_cpu_ms"] = bare_cpu;
    state.counters["thread_cpu_ratio"] = bare_cpu > 0 ? frame_cpu / bare_cpu : 0.0;
    state.SetLabel(view.label());
}
BENCHMARK(BM_MatchStadiumFrameBesideEmpty)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

// The stadium builders: build time of a whole stadium, what the static batching saves in draw submissions,
// and the per-frame cost of the crowd with the goal jump running.

#include "bench_support.h"
#include "../tests/kit/gl/default_stadium.h"

#include "core/sim/match_simulation.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_target.h"
#include "engine/render/renderer.h"
#include "engine/render/scene_view.h"
#include "engine/scene/camera3d.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <benchmark/benchmark.h>

namespace {

using namespace kovrat;

QVector2D field_of(const benchmark::State &state) { return QVector2D(float(state.range(0)), float(state.range(1))); }

// Building every stadium piece of these builders (lighting, pitch, lines, goals, decor, surround, bowl) and
// batching its boxes, as a match does once when it opens.
void BM_StadiumBuild(benchmark::State &state) {
    kovrat::bench::application();
    const QVector2D field = field_of(state);
    for (auto _ : state) {
        Node3D world;
        testing::DefaultStadium stadium;
        stadium.build(&world, field, QStringLiteral("classic"));
        benchmark::DoNotOptimize(stadium.decor);
    }
    state.SetLabel(QStringLiteral("%1x%2").arg(field.x()).arg(field.y()).toStdString());
}
BENCHMARK(BM_StadiumBuild)->Args({32, 20})->Args({48, 30})->Unit(benchmark::kMillisecond);

struct GlContext {
    std::unique_ptr<QOpenGLContext> context;
    std::unique_ptr<QOffscreenSurface> surface;
    bool ok = false;
    GlContext() {
        kovrat::bench::application();
        if (QGuiApplication::platformName() == u"offscreen") return;
        context = std::make_unique<QOpenGLContext>();
        context->setFormat(SceneView::default_format());
        if (!context->create()) return;
        surface = std::make_unique<QOffscreenSurface>();
        surface->setFormat(context->format());
        surface->create();
        ok = context->makeCurrent(surface.get());
    }
};

GlContext &gl_context() {
    static GlContext instance;
    return instance;
}

// One frame of the default night stadium, seen from the overview camera, with and without the static batching
// side by side: draw submissions and triangles of each, and the share the batching saves.
void BM_StadiumFrameBatching(benchmark::State &state) {
    GlContext &gl = gl_context();
    if (!gl.ok) {
        state.SkipWithError("needs a display with GL (run under xvfb-run -a)");
        return;
    }
    const QVector2D field(32, 20);
    struct Variant {
        Node3D world;
        Camera3D *camera = nullptr;
        testing::DefaultStadium stadium;
    };
    Variant plain, batched;
    for (Variant *v : {&plain, &batched}) {
        v->stadium.build(&v->world, field, QStringLiteral("midnight"), QStringLiteral("classic"), v == &batched);
        v->camera = v->world.add_new<Camera3D>();
        v->camera->fov = 60;
        v->camera->look_at_from_position(QVector3D(0, 13, 17), QVector3D(0, 0, -1));
        v->camera->make_current();
    }
    Renderer renderer;
    RenderTarget target;
    RenderSettings settings;
    const QSize size(1280, 720);
    FrameStats before, after;
    QOpenGLFunctions *f = gl.context->functions();
    for (auto _ : state) {
        renderer.render(&plain.world, plain.camera, target, std::nullopt, size, settings);
        before = renderer.stats();
        renderer.render(&batched.world, batched.camera, target, std::nullopt, size, settings);
        after = renderer.stats();
        f->glFinish();
    }
    state.counters["draws_before"] = before.draw_calls;
    state.counters["draws_after"] = after.draw_calls;
    state.counters["draws_ratio"] = before.draw_calls ? double(after.draw_calls) / before.draw_calls : 0.0;
    state.counters["triangles_before"] = double(before.primitives);
    state.counters["triangles_after"] = double(after.primitives);
    state.counters["boxes_merged"] = double(batched.stadium.box_stats.value(QStringLiteral("batched")) +
                                            batched.stadium.trim_stats.value(QStringLiteral("sources")));
    state.counters["cpu_ms_before"] = before.cpu_ms;
    state.counters["cpu_ms_after"] = after.cpu_ms;
    target.release(*gl.context->extraFunctions());
    renderer.release();
}
BENCHMARK(BM_StadiumFrameBatching)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The decor's per-frame update on the 48 × 30 pitch: at rest (flags sway, supporters move in their shader)
// and with the goal jump running (every crowd instance re-posed), side by side.
void BM_CrowdUpdate(benchmark::State &state) {
    kovrat::bench::application();
    const bool jumping = state.range(0) != 0;
    const RemoteMarket market;
    Node3D world;
    auto *decor = world.add_new<StadiumDecor>(market);
    decor->build(QVector2D(48, 30));
    MatchSimulation sim;
    decor->last_scores = sim.score;
    decor->update_match(sim, 0.0);
    qint64 goals = 0;
    int frame = 0;
    for (auto _ : state) {
        // A new goal every second keeps the jump running without end.
        if (jumping && frame++ % 60 == 0) sim.score = {++goals, 0};
        decor->update_match(sim, 1.0 / 60);
    }
    state.counters["instances"] = double(decor->crowd_count + 2 * qint64(decor->flag_indices.size()));
    state.SetLabel(jumping ? "goal jump" : "at rest");
}
BENCHMARK(BM_CrowdUpdate)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

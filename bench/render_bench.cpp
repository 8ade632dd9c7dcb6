/*
 * Times two scenes through the same Renderer with Google Benchmark: one weighs instanced drawing
 * against one node per box, the other loads the renderer with many small items. Both share one GL
 * context, made on first use, and report themselves skipped if it could not be set up. Each builds
 * its scene, renders one frame untimed, then renders the same unchanged scene in the timed loop
 * and averages the renderer's own statistics into counters. GL resources are released at the end,
 * while the context still exists.
 */
#include "bench_support.h"
#include "engine/render/render_target.h"
#include "engine/render/renderer.h"
#include "engine/render/scene_view.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/directional_light.h"
#include "engine/scene/environment.h"
#include "engine/scene/instanced_mesh_node.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/primitive_meshes.h"
#include "engine/scene/shader_material.h"
#include "engine/scene/standard_material.h"
#include "engine/scene/world_environment.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <benchmark/benchmark.h>

namespace {

using namespace kovrat;

// A GL context for the benchmarks; needs a display (run under xvfb-run -a). On llvmpipe the times only
// compare the two ways of drawing.
struct GlHarness {
    // Members are destroyed in reverse order, so the surface goes before the context. Both stay
    // null when the constructor returns before creating them.
    std::unique_ptr<QOpenGLContext> context;
    std::unique_ptr<QOffscreenSurface> surface;
    // Stays false on every early return of the constructor; otherwise it holds the result of
    // makeCurrent. The benchmarks must check it before any GL call.
    bool ok = false;

    GlHarness() {
        // Without a display server the benchmark reports itself skipped instead of aborting the run.
        if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
            qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            // Qt reads this variable while the application object is constructed, so it has to be
            // set before the call below.
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        kovrat::bench::application();
        // This also catches a run where the caller chose the offscreen platform, not just the
        // fallback above.
        if (QGuiApplication::platformName() == u"offscreen") {
            return;
        }
        context = std::make_unique<QOpenGLContext>();
        context->setFormat(SceneView::default_format());
        if (!context->create()) {
            return;
        }
        surface = std::make_unique<QOffscreenSurface>();
        // The format is taken from the created context, which may differ from the one requested,
        // because makeCurrent needs a surface compatible with the context.
        surface->setFormat(context->format());
        surface->create();
        ok = context->makeCurrent(surface.get());
    }
};

GlHarness &harness() {
    // Constructed on the first call and kept until the program exits, so a failed set-up is not
    // tried again.
    static GlHarness instance;
    return instance;
}

// 100 lit boxes on a ground plane under a shadowed sun, seen from above at 1280 x 720.
std::unique_ptr<Node3D> box_scene(bool instanced) {
    auto world = std::make_unique<Node3D>(QStringLiteral("World"));
    auto environment = Environment::create();
    environment->ambient_color = Qt::white;
    environment->ambient_energy = 0.4f;
    world->add_new<WorldEnvironment>(QStringLiteral("Atmosphere"), environment);
    auto *sun = world->add_new<DirectionalLight>(QStringLiteral("Sun"));
    sun->look_at(QVector3D(-0.9f, -0.35f, -0.2f));
    sun->shadow_enabled = true;
    sun->shadow_max_distance = 68;
    world->add_new<MeshNode>(QStringLiteral("Ground"), PrimitiveMeshes::plane(QVector2D(40, 40)),
                             StandardMaterial::create(QColor(0x2c, 0x8a, 0x4a)));
    const auto box = PrimitiveMeshes::box(QVector3D(1, 1, 1));
    const auto material = StandardMaterial::create(QColor(0x88, 0x99, 0xaa));
    // Lays the boxes out in ten columns and ten rows, 2.5 apart and centred on the origin. The
    // integer division picks the row: i = 37 gives column 7 and row 3, so x = 6.25 and z = -3.75.
    // Half a unit of height rests a unit box on y = 0.
    auto transform = [](int i) {
        return Transform3D::translated(QVector3D(float(i % 10) * 2.5f - 11.25f, 0.5f, float(i / 10) * 2.5f - 11.25f));
    };
    if (instanced) {
        // The instance count must match the loop below. Both branches use the same mesh, material
        // and transforms, so the only difference is one node holding 100 instances against 100
        // nodes.
        auto instances = InstancedMesh::create(box, 100);
        for (int i = 0; i < 100; ++i) {
            instances->set_instance_transform(i, transform(i));
        }
        world->add_new<InstancedMeshNode>(QStringLiteral("StaticBoxes0"), instances, material);
    } else {
        for (int i = 0; i < 100; ++i) {
            world->add_new<MeshNode>(QStringLiteral("Box"), box, material)->set_transform(transform(i));
        }
    }
    auto *camera = world->add_new<Camera3D>(QStringLiteral("Camera"));
    camera->fov = 70;
    camera->look_at_from_position(QVector3D(0, 19, 18), QVector3D(0, 0, 0));
    camera->make_current();
    return world;
}

void BM_HundredBoxes(benchmark::State &state) {
    GlHarness &gl = harness();
    if (!gl.ok) {
        state.SkipWithError("needs a display with GL (run under xvfb-run -a)");
        return;
    }
    const bool instanced = state.range(0) != 0;
    const auto world = box_scene(instanced);
    Renderer renderer;
    RenderTarget target;
    RenderSettings settings;
    const QSize size(1280, 720);
    // The scene builder returns only the root, so the camera it made current is looked up again.
    // The pointer belongs to the scene and is valid while `world` lives.
    auto *camera = Camera3D::find_current(world.get());
    renderer.render(world.get(), camera, target, std::nullopt, size, settings);  // uploads once
    QOpenGLFunctions *f = gl.context->functions();
    double gpu_total = 0, cpu_total = 0;
    int gpu_frames = 0, frames = 0;
    for (auto _ : state) {
        renderer.render(world.get(), camera, target, std::nullopt, size, settings);
        // GL may queue commands and return before they are executed. Waiting here keeps the
        // drawing inside the iteration that issued it.
        f->glFinish();
        cpu_total += renderer.stats().cpu_ms;
        ++frames;
        // A negative value means the frame has no GPU time. Such frames are left out of both sum
        // and count, so they don't pull the mean down; if no frame had one, the counter shows -1.
        if (renderer.stats().gpu_ms >= 0) {
            gpu_total += renderer.stats().gpu_ms;
            ++gpu_frames;
        }
    }
    state.counters["draw_calls"] = renderer.stats().draw_calls;
    state.counters["primitives"] = double(renderer.stats().primitives);
    state.counters["cpu_ms"] = frames ? cpu_total / frames : 0.0;
    state.counters["gpu_ms"] = gpu_frames ? gpu_total / gpu_frames : -1.0;
    state.SetLabel(instanced ? "instanced" : "one by one");
    target.release(*gl.context->extraFunctions());
    renderer.release();
}
BENCHMARK(BM_HundredBoxes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The renderer's own work per draw item (gathering, culling, program choice, sorting, state changes): two
// thousand small boxes under twelve materials, a third of them shader materials, drawn into a picture so small
// that rasterising costs next to nothing. The time is mostly the renderer's, not the GPU's.
void BM_ManyItemsSmallPicture(benchmark::State &state) {
    GlHarness &gl = harness();
    if (!gl.ok) {
        state.SkipWithError("needs a display with GL (run under xvfb-run -a)");
        return;
    }
    Node3D world(QStringLiteral("World"));
    auto *sun = world.add_new<DirectionalLight>(QStringLiteral("Sun"));
    sun->look_at(QVector3D(-0.9f, -0.35f, -0.2f));
    std::vector<std::shared_ptr<Material>> materials;
    for (int i = 0; i < 12; ++i) {
        // Picks i = 2, 5, 8 and 11, so four of the twelve are shader materials and the other eight
        // differ in hue.
        if (i % 3 == 2) {
            materials.push_back(ShaderMaterial::create(QStringLiteral("goal-net")));
        } else {
            materials.push_back(StandardMaterial::create(QColor::fromHsv(i * 30, 200, 200)));
        }
    }
    const auto box = PrimitiveMeshes::box(QVector3D(0.2f, 0.2f, 0.2f));
    for (int i = 0; i < 2000; ++i) {
        // Neighbouring items get different materials, so creation order doesn't group them. The
        // positions fill a grid of 50 by 4 by 10 without overlap, since the spacing is twice the
        // box size: i = 1234 lands at about (3.6, 0, 0.4).
        world.add_new<MeshNode>(QStringLiteral("Box"), box, materials[size_t(i % 12)])
            ->set_position(
                QVector3D(float(i % 50) * 0.4f - 10.0f, float(i / 50 % 4) * 0.4f, float(i / 200) * 0.4f - 2.0f));
    }
    auto *camera = world.add_new<Camera3D>(QStringLiteral("Camera"));
    camera->look_at_from_position(QVector3D(0, 12, 14), QVector3D(0, 0, 0));
    camera->make_current();
    Renderer renderer;
    RenderTarget target;
    RenderSettings settings;
    settings.msaa = false;
    const QSize size(32, 18);
    renderer.render(&world, camera, target, std::nullopt, size, settings);  // uploads once
    QOpenGLFunctions *f = gl.context->functions();
    double cpu_total = 0;
    int frames = 0;
    for (auto _ : state) {
        renderer.render(&world, camera, target, std::nullopt, size, settings);
        f->glFinish();
        cpu_total += renderer.stats().cpu_ms;
        ++frames;
    }
    // Draw calls are those of the last frame, while the CPU time is a mean over the timed frames.
    state.counters["draw_calls"] = renderer.stats().draw_calls;
    state.counters["cpu_ms"] = frames ? cpu_total / frames : 0.0;
    target.release(*gl.context->extraFunctions());
    renderer.release();
}
BENCHMARK(BM_ManyItemsSmallPicture)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

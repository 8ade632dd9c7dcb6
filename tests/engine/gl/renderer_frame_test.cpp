#include "engine/render/offscreen_renderer.h"
#include "engine/render/render_target.h"
#include "engine/render/renderer.h"
#include "engine/render/scene_view.h"
#include "engine/render/shader_source.h"
#include "engine/scene/billboard_image.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/directional_light.h"
#include "engine/scene/environment.h"
#include "engine/scene/instanced_mesh_node.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/point_light.h"
#include "engine/scene/primitive_meshes.h"
#include "engine/scene/shader_material.h"
#include "engine/scene/spot_light.h"
#include "engine/scene/standard_material.h"
#include "engine/scene/text_label3d.h"
#include "engine/scene/world_environment.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

// Every allocation of this test program through operator new is counted, so a test can see whether a stretch
// of work allocates. The count is all it adds.
namespace {
std::atomic<long> allocations{0};

void *counted(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
}  // namespace

void *operator new(std::size_t size) {
    if (void *p = counted(size)) return p;
    throw std::bad_alloc();
}
void *operator new[](std::size_t size) {
    if (void *p = counted(size)) return p;
    throw std::bad_alloc();
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept { return counted(size); }
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept { return counted(size); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }

namespace kovrat {
namespace {

// A scene with every kind of draw the renderer knows: standard and shader materials, instances, a label and an
// image, opaque, alpha and additive surfaces, a shadowing sun, a spot and a point light, and a sky.
struct FullScene {
    Node3D world{QStringLiteral("World")};
    Camera3D *camera = nullptr;

    FullScene() {
        auto environment = Environment::create();
        environment->ambient_color = Qt::white;
        environment->ambient_energy = 0.3f;
        environment->background = Environment::Background::SKY;
        auto sky = ShaderMaterial::create(QStringLiteral("gradient-sky"));
        sky->set_parameter(QStringLiteral("zenith_color"), QColor(0x20, 0x40, 0xff));
        environment->sky = sky;
        world.add_new<WorldEnvironment>(QStringLiteral("Atmosphere"), environment);
        auto *sun = world.add_new<DirectionalLight>(QStringLiteral("Sun"));
        sun->look_at(QVector3D(-0.6f, -0.7f, -0.2f));
        sun->shadow_enabled = true;
        sun->shadow_mode = DirectionalLight::ShadowMode::PARALLEL_2_SPLITS;
        auto *spot = world.add_new<SpotLight>(QStringLiteral("Spot"));
        spot->look_at_from_position(QVector3D(2, 4, 2), QVector3D(2, 0, 2));
        spot->range = 8;
        auto *point = world.add_new<PointLight>(QStringLiteral("Point"));
        point->set_position(QVector3D(-3, 1, -1));
        point->color = QColor(0xff, 0x80, 0x20);

        world.add_new<MeshNode>(QStringLiteral("Ground"), PrimitiveMeshes::plane(QVector2D(30, 30)),
                                StandardMaterial::create(QColor(0x2c, 0x8a, 0x4a)));
        const auto box = PrimitiveMeshes::box(QVector3D(0.8f, 0.8f, 0.8f));
        const std::shared_ptr<StandardMaterial> paints[3] = {StandardMaterial::create(Qt::red),
                                                             StandardMaterial::create(Qt::white),
                                                             StandardMaterial::create(QColor(0x30, 0x60, 0xc0))};
        for (int i = 0; i < 24; ++i) {
            world.add_new<MeshNode>(QStringLiteral("Box"), box, paints[i % 3])
                ->set_position(QVector3D(float(i % 6) * 1.6f - 4.0f, 0.4f, float(i / 6) * 1.6f - 3.0f));
        }
        auto instances = InstancedMesh::create(box, 5);
        for (int i = 0; i < 5; ++i) {
            instances->set_instance_transform(i, Transform3D::translated(QVector3D(float(i) - 2, 2.5f, -5)));
        }
        world.add_new<InstancedMeshNode>(QStringLiteral("Row"), instances,
                                         ShaderMaterial::create(QStringLiteral("goal-net")));
        for (const Material::Blend blend :
             {Material::Blend::ALPHA, Material::Blend::ADDITIVE, Material::Blend::ALPHA}) {
            auto glass = StandardMaterial::create(QColor(0x80, 0xc0, 0xff, 0x80));
            glass->set_blend(blend);
            world.add_new<MeshNode>(QStringLiteral("Glass"), box, glass)
                ->set_position(QVector3D(float(int(blend)) - 1.0f, 1.2f, 1.5f));
        }
        auto *label = world.add_new<TextLabel3D>(QStringLiteral("Label"), QStringLiteral("GOL"));
        label->set_position(QVector3D(0, 2, 0));
        label->billboard = true;
        QImage dot(4, 4, QImage::Format_RGBA8888);
        dot.fill(Qt::yellow);
        auto *image = world.add_new<BillboardImage>(QStringLiteral("Image"));
        image->texture = std::make_shared<Texture>(dot);
        image->set_position(QVector3D(3, 2, 0));
        camera = world.add_new<Camera3D>(QStringLiteral("Camera"));
        camera->look_at_from_position(QVector3D(0, 7, 9), QVector3D(0, 0, 0));
        camera->make_current();
    }
};

struct RendererFrameTest : ::testing::Test {
    QOpenGLContext context;
    QOffscreenSurface surface;

    void SetUp() override {
        ASSERT_TRUE(OffscreenRenderer::instance().available()) << "GL tests need a display (xvfb-run -a)";
        context.setFormat(SceneView::default_format());
        ASSERT_TRUE(context.create());
        surface.setFormat(context.format());
        surface.create();
        ASSERT_TRUE(context.makeCurrent(&surface));
    }
    void TearDown() override { context.doneCurrent(); }
};

TEST_F(RendererFrameTest, SteadyFramesAllocateNothingAndDrawTheSamePicture) {
    FullScene scene;
    Renderer renderer;
    RenderTarget target;
    RenderSettings settings;
    settings.msaa = true;
    const QSize size(160, 120);
    // The first frames build the GPU copies and programs and size the frame's lists.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(renderer.render(&scene.world, scene.camera, target, std::nullopt, size, settings));
    }
    QOpenGLExtraFunctions &gl = *context.extraFunctions();
    const QImage first = target.read_output(gl);
    const long before = allocations.load();
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(renderer.render(&scene.world, scene.camera, target, std::nullopt, size, settings));
    }
    EXPECT_EQ(allocations.load() - before, 0) << "allocations in five steady frames";
    EXPECT_GT(renderer.stats().draw_calls, 30);
    EXPECT_EQ(target.read_output(gl), first);
    target.release(gl);
    renderer.release();
}

// A new context's first frame draws the shadows its later frames draw: the casters' faces are told apart the
// same way in the shadow pass from the first frame on.
TEST_F(RendererFrameTest, FirstFrameOfAContextShadowsAsTheNext) {
    FullScene scene;
    Renderer renderer;
    RenderTarget target;
    const QSize size(160, 120);
    QOpenGLExtraFunctions &gl = *context.extraFunctions();
    ASSERT_TRUE(renderer.render(&scene.world, scene.camera, target, std::nullopt, size, RenderSettings()));
    const QImage first = target.read_output(gl);
    ASSERT_TRUE(renderer.render(&scene.world, scene.camera, target, std::nullopt, size, RenderSettings()));
    EXPECT_EQ(target.read_output(gl), first);
    target.release(gl);
    renderer.release();
}

// A long row of instances seen in part: the view draws only the instances it sees, and the picture (the
// shadows that unseen instances cast into the view among it) is the one drawn with every instance.
TEST_F(RendererFrameTest, ManyInstancesAreCulledOneByOneWithTheSamePicture) {
    Node3D world(QStringLiteral("World"));
    auto *sun = world.add_new<DirectionalLight>(QStringLiteral("Sun"));
    sun->look_at(QVector3D(-1.0f, -0.35f, -0.1f));  // low, from +x: long shadows toward -x
    sun->shadow_enabled = true;
    sun->shadow_max_distance = 40;
    world.add_new<MeshNode>(QStringLiteral("Ground"), PrimitiveMeshes::plane(QVector2D(200, 40)),
                            StandardMaterial::create(QColor(0x90, 0xa0, 0x90)));
    auto row = InstancedMesh::create(PrimitiveMeshes::box(QVector3D(0.6f, 2.0f, 0.6f)), 200, true);
    for (int i = 0; i < 200; ++i) {
        row->set_instance_transform(i, Transform3D::translated(QVector3D(float(i) * 0.5f - 50.0f, 1.0f, -2.0f)));
        row->set_instance_color(i, QColor::fromHsv((i * 7) % 360, 200, 230));
    }
    auto *node = world.add_new<InstancedMeshNode>(QStringLiteral("Row"), row, StandardMaterial::create());
    static_cast<StandardMaterial *>(node->surface_material(0).get())->albedo_from_vertex_color = true;
    auto *camera = world.add_new<Camera3D>(QStringLiteral("Camera"));
    camera->look_at_from_position(QVector3D(0, 3, 6), QVector3D(0, 0.5f, -2));
    camera->make_current();

    Renderer renderer;
    RenderTarget target;
    const QSize size(160, 120);
    QOpenGLExtraFunctions &gl = *context.extraFunctions();
    auto frame = [&] {
        EXPECT_TRUE(renderer.render(&world, camera, target, std::nullopt, size, RenderSettings()));
        return target.read_output(gl);
    };
    frame();
    const QImage culled = frame();
    const qint64 culled_triangles = renderer.stats().primitives;
    // An explicit culling box stands for a material that moves its instances: they are all drawn.
    node->set_custom_aabb(row->aabb());
    frame();
    const QImage whole = frame();
    const qint64 whole_triangles = renderer.stats().primitives;
    EXPECT_EQ(culled, whole);
    EXPECT_LT(culled_triangles, whole_triangles - 100 * 12) << "most of the row is out of view";
    // The view turned toward the row's far end sees other instances, with their own colours.
    camera->look_at_from_position(QVector3D(-40, 3, 6), QVector3D(-40, 0.5f, -2));
    node->set_custom_aabb(Aabb());
    frame();
    const QImage far_end = frame();
    node->set_custom_aabb(row->aabb());
    frame();
    EXPECT_EQ(far_end, frame());
    target.release(gl);
    renderer.release();
}

// A caster outside the view whose long shadow falls into it still darkens the ground there, in the near and in
// the far cascade, while the ground beside the shadow stays lit.
TEST_F(RendererFrameTest, AnUnseenCasterShadowsTheViewInEitherCascade) {
    Node3D world(QStringLiteral("World"));
    auto *sun = world.add_new<DirectionalLight>(QStringLiteral("Sun"));
    sun->look_at(QVector3D(-1.0f, -0.6f, 0.0f));  // from +x: a wall 6 high casts a shadow 10 long
    sun->shadow_enabled = true;
    sun->shadow_mode = DirectionalLight::ShadowMode::PARALLEL_2_SPLITS;
    sun->shadow_max_distance = 60;
    sun->shadow_opacity = 1.0f;
    world.add_new<MeshNode>(QStringLiteral("Ground"), PrimitiveMeshes::plane(QVector2D(200, 200)),
                            StandardMaterial::create(QColor(0xd0, 0xd0, 0xd0)));
    auto *camera = world.add_new<Camera3D>(QStringLiteral("Camera"));
    camera->fov = 50;
    camera->look_at_from_position(QVector3D(0, 4, 6), QVector3D(0, 0, -6));
    camera->make_current();
    // Two walls right of the view, one across a near strip of ground and one across a far one.
    const auto wall = PrimitiveMeshes::box(QVector3D(1, 6, 4));
    world.add_new<MeshNode>(QStringLiteral("NearWall"), wall, StandardMaterial::create())->set_position(QVector3D(10, 3, -1));
    world.add_new<MeshNode>(QStringLiteral("FarWall"), wall, StandardMaterial::create())->set_position(QVector3D(28, 3, -30));
    Renderer renderer;
    RenderTarget target;
    const QSize size(160, 120);
    QOpenGLExtraFunctions &gl = *context.extraFunctions();
    ASSERT_TRUE(renderer.render(&world, camera, target, std::nullopt, size, RenderSettings()));
    const QImage image = target.read_output(gl);
    auto pixel = [&](const QVector3D &at) -> std::optional<int> {
        const std::optional<QPointF> p = camera->project(at, size);
        if (!p || p->x() < 0 || p->y() < 0 || p->x() >= size.width() || p->y() >= size.height()) return std::nullopt;
        return image.pixelColor(int(p->x()), int(p->y())).value();
    };
    for (const QVector3D wall_at : {QVector3D(10, 0, -1), QVector3D(28, 0, -30)}) {
        EXPECT_FALSE(pixel(wall_at + QVector3D(-0.5f, 0, 0)).has_value()) << "the wall is out of view";
        const auto shaded = pixel(QVector3D(wall_at.x() - 8, 0, wall_at.z()));
        const auto lit = pixel(QVector3D(-wall_at.x() + 8, 0, wall_at.z()));
        ASSERT_TRUE(shaded && lit) << wall_at.z();
        EXPECT_LT(*shaded + 40, *lit) << "the shadow at z " << wall_at.z();
    }
    target.release(gl);
    renderer.release();
}

// A material freed and another made in its place (often at the same address) is drawn by its own program.
TEST_F(RendererFrameTest, AReplacedMaterialIsDrawnWithItsOwnProgram) {
    ShaderSource::register_source(QStringLiteral("materials/test-red"), QStringLiteral(
        "@fragment\nvoid material_fragment(inout MaterialSurface s) { s.albedo = vec3(1.0, 0.0, 0.0); "
        "s.unshaded = true; }\n"));
    Node3D world(QStringLiteral("World"));
    auto *camera = world.add_new<Camera3D>(QStringLiteral("Camera"));
    camera->look_at_from_position(QVector3D(0, 0, 4), QVector3D(0, 0, 0));
    camera->make_current();
    auto *box = world.add_new<MeshNode>(QStringLiteral("Box"), PrimitiveMeshes::box());
    Renderer renderer;
    RenderTarget target;
    QOpenGLExtraFunctions &gl = *context.extraFunctions();
    const auto centre = [&]() {
        EXPECT_TRUE(renderer.render(&world, camera, target, std::nullopt, QSize(64, 48), RenderSettings()));
        return target.read_output(gl).pixelColor(32, 24);
    };
    for (int round = 0; round < 4; ++round) {
        auto green = StandardMaterial::create(Qt::green);
        green->unshaded = true;
        box->set_material_override(green);
        green.reset();
        EXPECT_GT(centre().green(), 240) << round;
        box->set_material_override(ShaderMaterial::create(QStringLiteral("test-red")));
        const QColor red = centre();
        EXPECT_GT(red.red(), 240) << round;
        EXPECT_LT(red.green(), 20) << round;
    }
    target.release(gl);
    renderer.release();
}

}  // namespace
}  // namespace kovrat

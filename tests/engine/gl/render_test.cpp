/*
 * Renders small scenes with the real GL renderer and judges the pictures by single pixels, pixel
 * counts, average differences and the renderer's own counters. The OffscreenScene tests fill the
 * fixture's viewport, aim its camera, call render() and find the pixels to read with at(), which
 * projects through the camera as it stands at that moment. The SceneViewTest cases show a widget
 * and grab its framebuffer, while the RendererContext ones mostly follow GPU copies being kept,
 * given back and made again. The OffscreenRenderer is one shared instance, so stats() speaks of
 * its latest frame and has to be read before the next one.
 */
#include "core/base/log.h"
#include "engine/render/offscreen_renderer.h"
#include "engine/render/renderer.h"
#include "engine/render/scene_view.h"
#include "engine/render/shader_source.h"
#include "engine/render/viewport_widget.h"
#include "engine/scene/billboard_image.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/directional_light.h"
#include "engine/scene/environment.h"
#include "engine/scene/instanced_mesh_node.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/primitive_meshes.h"
#include "engine/scene/shader_material.h"
#include "engine/scene/spot_light.h"
#include "engine/scene/standard_material.h"
#include "engine/scene/text_label3d.h"
#include "engine/scene/viewport3d.h"
#include "engine/scene/world_environment.h"

#include <QOffscreenSurface>
#include <QPainter>
#include <QOpenGLContext>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace kovrat {
namespace {

// Weighs the stored sRGB codes, not linear light, so the thresholds in the tests are on encoded
// brightness: half of full linear light reads about 0.74 here, not 0.5. Points outside the picture
// are clamped to its edge, so x = 163 in a picture 160 wide reads column 159.
float luma(const QImage &image, QPointF at) {
    const QColor c = image.pixelColor(std::clamp(int(at.x()), 0, image.width() - 1),
                                      std::clamp(int(at.y()), 0, image.height() - 1));
    return float(0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF());
}

// Unlike luma() this does not clamp. Outside the picture pixelColor gives an invalid colour whose
// channels read 0, so a check for a dark channel would pass there by accident; keep the points
// inside.
QColor pixel(const QImage &image, QPointF at) { return image.pixelColor(int(at.x()), int(at.y())); }

// The surface shows its own colour without a light, so tests can expect definite colours although
// the fixture starts with an ambient energy of 0.
std::shared_ptr<StandardMaterial> unshaded(const QColor &color) {
    auto material = StandardMaterial::create(color);
    material->unshaded = true;
    return material;
}

// An offscreen viewport with a world of its own and a camera, rendered on demand.
// A GL context of the main view's format, current on an offscreen surface for its lifetime.
struct CurrentContext {
    QOpenGLContext context;
    QOffscreenSurface surface;
    // Stays false when the context cannot be created or made current. The tests assert on it
    // themselves, because gtest's ASSERT macros cannot be used in a constructor.
    bool current = false;

    CurrentContext() {
        context.setFormat(SceneView::default_format());
        if (context.create()) {
            surface.setFormat(context.format());
            surface.create();
            current = context.makeCurrent(&surface);
        }
    }
    ~CurrentContext() {
        // The members are destroyed after this body, the surface before the context, so the
        // context lets go of the surface while both still exist.
        if (current) context.doneCurrent();
    }
};

struct OffscreenScene : ::testing::Test {
    static constexpr int W = 160;
    static constexpr int H = 120;

    // Must stay declared before camera: members are initialised in the order of declaration, and
    // the camera's initialiser already adds a node to this viewport.
    std::unique_ptr<Viewport3D> viewport = std::make_unique<Viewport3D>(QStringLiteral("Test"), QSize(W, H));
    Camera3D *camera = viewport->add_new<Camera3D>(QStringLiteral("Camera"));
    std::shared_ptr<Environment> environment = Environment::create();

    void SetUp() override {
        ASSERT_TRUE(OffscreenRenderer::instance().available()) << "GL tests need a display (xvfb-run -a)";
        camera->make_current();
        camera->fov = 60;
        environment->background_color = Qt::black;
        environment->ambient_color = Qt::white;
        // With no ambient light, surfaces with a lit material stay black until a test adds a light
        // or raises this value, so brightness in a picture can be traced to what the test itself
        // put there.
        environment->ambient_energy = 0.0f;
        viewport->add_new<WorldEnvironment>(QStringLiteral("Atmosphere"), environment);
    }

    QImage render() {
        // EXPECT and not ASSERT, since ASSERT cannot leave a function that returns a value. After
        // a failed render the test is marked as failed and goes on with whatever image the
        // viewport holds.
        EXPECT_TRUE(OffscreenRenderer::instance().render_now(*viewport));
        return viewport->image();
    }
    QPointF at(const QVector3D &world) const {
        // Uses the camera's present position and field of view, so ask for a point before the
        // camera is moved on from the picture it belongs to. A point without a projection fails
        // the test and reads as pixel (0, 0).
        const auto p = camera->project(world, viewport->size());
        EXPECT_TRUE(p.has_value());
        return p.value_or(QPointF());
    }
    const FrameStats &stats() const { return OffscreenRenderer::instance().stats(); }
};

TEST_F(OffscreenScene, LitBoxIsBrighterOnItsLitSide) {
    viewport->add_new<MeshNode>(QStringLiteral("Box"), PrimitiveMeshes::box(QVector3D(1, 1, 1)),
                                StandardMaterial::create(QColor(0xc0, 0xc0, 0xc0)));
    auto *sun = viewport->add_new<DirectionalLight>(QStringLiteral("Sun"));
    sun->look_at(QVector3D(-1, -0.2f, 0));  // shining toward -x: the +x face is lit
    sun->energy = 1.0f;
    environment->ambient_energy = 0.15f;
    camera->look_at_from_position(QVector3D(2.4f, 1.6f, 2.4f), QVector3D(0, 0, 0));
    const QImage image = render();
    ASSERT_EQ(image.size(), QSize(W, H));
    // The light's direction (-1, -0.2, 0) is about 1.02 long, so it meets the +x face with a
    // cosine of about 0.98. The +z face stands at right angles to it, gets a cosine of 0 and shows
    // the ambient share alone.
    const float lit = luma(image, at(QVector3D(0.5f, 0, 0)));
    const float dark = luma(image, at(QVector3D(0, 0, 0.5f)));
    EXPECT_GT(lit, 0.5f);
    EXPECT_GT(dark, 0.05f) << "ambient light reaches the side the sun misses";
    EXPECT_GT(lit, dark * 2.0f);
    EXPECT_LT(luma(image, QPointF(2, 2)), 0.01f) << "black background";
}

TEST_F(OffscreenScene, InstancedRowDrawsUpToTheVisibleCountInOneCall) {
    // The boxes are 0.6 wide and stand 1 apart, with centres from x = -3.5 to 3.5. The gaps of 0.4
    // keep each probe on its own box, so a missing instance cannot be covered by its neighbour.
    auto instances = InstancedMesh::create(PrimitiveMeshes::box(QVector3D(0.6f, 0.6f, 0.6f)), 8);
    for (int i = 0; i < 8; ++i) {
        instances->set_instance_transform(i, Transform3D::translated(QVector3D(float(i) - 3.5f, 0, 0)));
    }
    viewport->add_new<InstancedMeshNode>(QStringLiteral("Row"), instances, unshaded(Qt::white));
    camera->look_at_from_position(QVector3D(0, 0, 8), QVector3D(0, 0, 0));
    QImage image = render();
    for (int i = 0; i < 8; ++i) {
        EXPECT_GT(luma(image, at(QVector3D(float(i) - 3.5f, 0, 0))), 0.9f) << "instance " << i;
    }
    EXPECT_EQ(stats().draw_calls, 1);
    // Primitives are triangles summed over the instances drawn. A box has 6 faces of 2 triangles,
    // so 8 boxes give 96, and 60 once the visible count is 5.
    EXPECT_EQ(stats().primitives, 8 * 12);

    // The count cuts from the end: indices 0 to 4 stay and 5 to 7 vanish, although their
    // transforms are still set.
    instances->set_visible_count(5);
    image = render();
    for (int i = 0; i < 8; ++i) {
        const float value = luma(image, at(QVector3D(float(i) - 3.5f, 0, 0)));
        if (i < 5) {
            EXPECT_GT(value, 0.9f) << "instance " << i;
        } else {
            EXPECT_LT(value, 0.05f) << "instance " << i << " is past the visible count";
        }
    }
    EXPECT_EQ(stats().primitives, 5 * 12);

    // Rewriting one instance moves it (a sub-range upload).
    instances->set_instance_transform(0, Transform3D::translated(QVector3D(0, 2, 0)));
    image = render();
    EXPECT_LT(luma(image, at(QVector3D(-3.5f, 0, 0))), 0.05f);
    EXPECT_GT(luma(image, at(QVector3D(0, 2, 0))), 0.9f);
}

TEST_F(OffscreenScene, InstancesArePlacedInTheirNodesFrame) {
    // Batched boxes keep their transforms in their parent's frame: a moved and turned parent carries them.
    auto *group = viewport->add_new<Node3D>(QStringLiteral("Scoreboard"));
    group->set_position(QVector3D(0, 1.5f, 0));
    group->rotate_y(float(M_PI / 2));  // local +x now runs along world -z
    auto instances = InstancedMesh::create(PrimitiveMeshes::box(QVector3D(0.6f, 0.6f, 0.6f)), 1);
    instances->set_instance_transform(0, Transform3D::translated(QVector3D(1.5f, 0, 0)));
    auto *node = group->add_new<InstancedMeshNode>(QStringLiteral("Batch"), instances, unshaded(Qt::white));
    node->set_position(QVector3D(0, -3, 0));
    camera->look_at_from_position(QVector3D(8, 0, 0), QVector3D(0, 0, 0));
    // The instance's (1.5, 0, 0) becomes (1.5, -3, 0) through the node's offset, (0, -3, -1.5)
    // through the group's quarter turn and (0, -1.5, -1.5) through the group's height of 1.5.
    // Leaving out a step, or swapping the turn and the shift, puts the box elsewhere.
    const QImage image = render();
    EXPECT_GT(luma(image, at(QVector3D(0, -1.5f, -1.5f))), 0.9f) << "where the node's frame puts the instance";
    EXPECT_LT(luma(image, at(QVector3D(0, 0, 1.5f))), 0.05f);
    EXPECT_LT(luma(image, at(QVector3D(0, 0, 0))), 0.05f);
}

TEST_F(OffscreenScene, InstanceColorsTintVertexColorMaterials) {
    // The third argument gives the instances a colour each; the shader material test further down
    // passes false there and true in fourth place to get custom values instead.
    auto instances = InstancedMesh::create(PrimitiveMeshes::box(), 2, true);
    instances->set_instance_transform(0, Transform3D::translated(QVector3D(-1, 0, 0)));
    instances->set_instance_transform(1, Transform3D::translated(QVector3D(1, 0, 0)));
    instances->set_instance_color(0, QColor(255, 0, 0));
    instances->set_instance_color(1, QColor(0, 0, 255));
    auto material = unshaded(Qt::white);
    // The vertex colour multiplies the albedo. The material is white, so the instance's red or
    // blue comes through unchanged.
    material->albedo_from_vertex_color = true;
    viewport->add_new<InstancedMeshNode>(QStringLiteral("Pair"), instances, material);
    camera->look_at_from_position(QVector3D(0, 0, 6), QVector3D(0, 0, 0));
    const QImage image = render();
    const QColor left = pixel(image, at(QVector3D(-1, 0, 0.5f)));
    const QColor right = pixel(image, at(QVector3D(1, 0, 0.5f)));
    EXPECT_GT(left.red(), 240);
    EXPECT_LT(left.blue(), 15);
    EXPECT_GT(right.blue(), 240);
    EXPECT_LT(right.red(), 15);
}

TEST_F(OffscreenScene, TransparentSurfacesBlendBackToFront) {
    auto *back = viewport->add_new<MeshNode>(QStringLiteral("Opaque"), PrimitiveMeshes::quad(QVector2D(4, 4)),
                                             unshaded(QColor(255, 0, 0)));
    back->set_position(QVector3D(0, 0, -1));
    // Two half-transparent quads, the nearer one first in the tree: drawing must still go far to near.
    auto near_material = unshaded(QColor(0, 255, 0, 128));
    near_material->set_blend(Material::Blend::ALPHA);
    auto far_material = unshaded(QColor(0, 0, 255, 128));
    far_material->set_blend(Material::Blend::ALPHA);
    auto *near_quad =
        viewport->add_new<MeshNode>(QStringLiteral("Near"), PrimitiveMeshes::quad(QVector2D(1, 1)), near_material);
    near_quad->set_position(QVector3D(0, 0, 0.5f));
    auto *far_quad =
        viewport->add_new<MeshNode>(QStringLiteral("Far"), PrimitiveMeshes::quad(QVector2D(1, 1)), far_material);
    far_quad->set_position(QVector3D(0, 0, 0));
    camera->look_at_from_position(QVector3D(0, 0, 4), QVector3D(0, 0, 0));
    const QImage image = render();
    // Over red 1.0 the far quad at alpha 0.5 leaves red 0.5 and blue 0.5; the near one then leaves
    // green 0.5, red 0.25 and blue 0.25, about 188, 137 and 137 once encoded. In the opposite
    // order blue would end at 0.5 and green at 0.25, so green above blue proves the order.
    const QColor mixed = pixel(image, at(QVector3D(0, 0, 0.5f)));
    // Linear result: red 0.25, blue 0.25 * 0.5... green 0.5 on top; every layer shows.
    EXPECT_GT(mixed.green(), mixed.blue()) << "the near quad is drawn last";
    EXPECT_GT(mixed.red(), 60) << "the opaque quad shows through";
    EXPECT_GT(mixed.blue(), 60);
    // This point lies within the 4 by 4 quad, which reaches 2 from its centre, and well outside
    // the two small ones, which reach 0.5.
    const QColor opaque_only = pixel(image, at(QVector3D(1.5f, 1.5f, -1)));
    EXPECT_GT(opaque_only.red(), 240);
    EXPECT_LT(opaque_only.green(), 10);
    // Half of linear full green over black encodes to about 188 in sRGB: blending happened on linear values.
    const QColor green_over_red = pixel(image, at(QVector3D(0, 0, 0.5f)));
    EXPECT_NEAR(green_over_red.green(), 188, 12);
}

TEST_F(OffscreenScene, AdditiveSurfacesAddLight) {
    auto *back = viewport->add_new<MeshNode>(QStringLiteral("Opaque"), PrimitiveMeshes::quad(QVector2D(4, 4)),
                                             unshaded(QColor(255, 0, 0)));
    back->set_position(QVector3D(0, 0, -1));
    auto glow = unshaded(QColor(0, 255, 0));
    // Adding keeps what lies beneath: red 1 plus green 1 gives yellow. If the quad were drawn as
    // an opaque surface or with ALPHA at its full alpha, the red would be gone and the first check
    // would fail.
    glow->set_blend(Material::Blend::ADDITIVE);
    viewport->add_new<MeshNode>(QStringLiteral("Glow"), PrimitiveMeshes::quad(QVector2D(1, 1)), glow);
    camera->look_at_from_position(QVector3D(0, 0, 4), QVector3D(0, 0, 0));
    const QColor sum = pixel(render(), at(QVector3D(0, 0, 0)));
    EXPECT_GT(sum.red(), 240);
    EXPECT_GT(sum.green(), 240);
}

TEST_F(OffscreenScene, BillboardImageFacesTheCamera) {
    QImage icon(32, 32, QImage::Format_RGBA8888);
    icon.fill(Qt::white);
    auto *image = viewport->add_new<BillboardImage>(QStringLiteral("Symbol"), std::make_shared<Texture>(icon));
    image->pixel_size = 0.02f;
    image->modulate = QColor(0, 0, 255);
    // A quad fixed toward +z would be seen edge-on from the second and third place and leave the
    // centre black. The last eye stands 0.01 off the vertical, because a view straight down would
    // run parallel to the usual up direction and leave the camera's roll undefined.
    for (const QVector3D &eye : {QVector3D(0, 0, 4), QVector3D(4, 0, 0), QVector3D(0, 4, 0.01f)}) {
        camera->look_at_from_position(eye, QVector3D(0, 0, 0));
        const QColor centre = pixel(render(), at(QVector3D(0, 0, 0)));
        EXPECT_GT(centre.blue(), 240);
        EXPECT_LT(centre.red(), 10);
    }
}

TEST_F(OffscreenScene, ShaderMaterialsGetTypedParametersAndInstanceInputs) {
    // A test shader: the vertex stage lifts each instance by its custom x, the fragment stage paints the
    // colour parameter, scaled by an int and gated by a bool, times a texture.
    ShaderSource::register_source(QStringLiteral("materials/test-paint"), QStringLiteral(
        "uniform vec4 paint;\nuniform int strength;\nuniform bool enabled;\nuniform sampler2D pattern;\n"
        "@vertex\nvoid material_vertex(inout MaterialVertex v) { v.position.y += v.custom.x; }\n"
        "@fragment\nvoid material_fragment(inout MaterialSurface s) {\n"
        "    s.albedo = enabled ? paint.rgb * float(strength) * texture(pattern, s.uv).rgb : vec3(0.0, 0.0, 1.0);\n"
        "    s.unshaded = true;\n}\n"));
    // Named without its folder here and with the whole path for the second material below; both
    // must lead to the source registered as materials/test-paint.
    auto painted = ShaderMaterial::create(QStringLiteral("test-paint"));
    painted->set_parameter(QStringLiteral("paint"), QColor(0x80, 0, 0));
    painted->set_parameter(QStringLiteral("strength"), 2);
    painted->set_parameter(QStringLiteral("enabled"), true);
    // The texture holds (255, 255, 0). It lets the red of the paint through unchanged, so the red
    // read later comes from paint times strength; an unbound texture sampling black would turn the
    // boxes black.
    QImage green(2, 2, QImage::Format_RGBA8888);
    green.fill(QColor(255, 255, 0));
    painted->set_parameter(QStringLiteral("pattern"), std::make_shared<Texture>(green));
    auto instances = InstancedMesh::create(PrimitiveMeshes::box(QVector3D(0.8f, 0.8f, 0.8f)), 2, false, true);
    instances->set_instance_transform(0, Transform3D::translated(QVector3D(-1, 0, 0)));
    instances->set_instance_transform(1, Transform3D::translated(QVector3D(1, 0, 0)));
    // Instance 0 gets no custom value and has to read zero, or it would leave y = 0 as well.
    // Instance 1 is lifted from y = 0 to 1.5, where the later probe looks for it.
    instances->set_instance_custom(1, QVector4D(1.5f, 0, 0, 0));
    viewport->add_new<InstancedMeshNode>(QStringLiteral("Painted"), instances, painted);
    // The same shader without parameters: every uniform falls back to zero, not to the other material's.
    auto plain = ShaderMaterial::create(QStringLiteral("assets/materials/test-paint"));
    // With enabled unset the shader takes its other branch and paints pure blue. Had the value
    // true leaked over from the painted material, blue would be 0 in this box.
    viewport->add_new<MeshNode>(QStringLiteral("Plain"), PrimitiveMeshes::box(QVector3D(0.8f, 0.8f, 0.8f)), plain)
        ->set_position(QVector3D(0, -1.5f, 0));
    camera->look_at_from_position(QVector3D(0, 0, 6), QVector3D(0, 0, 0));
    const QImage image = render();
    const QColor left = pixel(image, at(QVector3D(-1, 0, 0.4f)));
    // 80 in sRGB is 0.216 linear; doubled, 0.43, encodes back to 175.
    EXPECT_NEAR(left.red(), 175, 6);
    EXPECT_LT(left.blue(), 10);
    EXPECT_LT(luma(image, at(QVector3D(1, 0, 0.4f))), 0.02f) << "instance 1 was lifted away";
    EXPECT_NEAR(pixel(image, at(QVector3D(1, 1.5f, 0.4f))).red(), 175, 6);
    const QColor unset = pixel(image, at(QVector3D(0, -1.5f, 0.4f)));
    EXPECT_GT(unset.blue(), 240) << "the bool parameter defaults to false";
    EXPECT_LT(unset.red(), 10);
}

TEST_F(OffscreenScene, CullModesFollowTheClockwiseFrontFace) {
    // A quad faces +z; turned half a turn about y it shows the camera its back.
    struct Case {
        float x;
        bool turned;
        Material::Cull cull;
        bool visible;
    };
    // Facing the camera with BACK culled, the quad shows; turned away with BACK culled, it is
    // dropped; turned away with NONE, it shows; facing with FRONT culled, it is dropped. A
    // renderer with the winding reversed would fail the first, second and fourth case, and one
    // that ignored the mode the second and fourth.
    const Case cases[] = {
        {-3, false, Material::Cull::BACK, true},  {-1, true, Material::Cull::BACK, false},
        {1, true, Material::Cull::NONE, true},    {3, false, Material::Cull::FRONT, false},
    };
    for (const Case &c : cases) {
        auto material = unshaded(Qt::white);
        material->set_cull(c.cull);
        auto *quad = viewport->add_new<MeshNode>(QString(), PrimitiveMeshes::quad(QVector2D(1.2f, 1.2f)), material);
        quad->set_position(QVector3D(c.x, 0, 0));
        if (c.turned) {
            quad->rotate_y(float(M_PI));
        }
    }
    camera->look_at_from_position(QVector3D(0, 0, 7), QVector3D(0, 0, 0));
    const QImage image = render();
    for (const Case &c : cases) {
        EXPECT_EQ(luma(image, at(QVector3D(c.x, 0, 0))) > 0.9f, c.visible) << "quad at x " << c.x;
    }
}

TEST_F(OffscreenScene, TransparentBackgroundIsClearPremultipliedAlpha) {
    // A showroom picture drawn over a 2D page: where nothing is drawn it must add nothing to the page.
    environment->background_color = QColor(0x30, 0x60, 0x90);
    // The background colour set above is not black, so a corner of (0, 0, 0, 0) shows that the
    // flag keeps that colour out of the picture altogether.
    viewport->transparent_background = true;
    auto glass = unshaded(QColor(255, 255, 255, 128));
    glass->set_blend(Material::Blend::ALPHA);
    viewport->add_new<MeshNode>(QStringLiteral("Glass"), PrimitiveMeshes::quad(QVector2D(1, 1)), glass);
    camera->look_at_from_position(QVector3D(0, 0, 4), QVector3D(0, 0, 0));
    const QImage image = render();
    ASSERT_EQ(image.format(), QImage::Format_RGBA8888_Premultiplied);
    auto raw = [&image](QPointF p) {
        // Reads the bytes as stored, four to a pixel in the order red, green, blue, alpha.
        // pixelColor would divide the colour by the alpha and hide whether the picture is
        // premultiplied.
        const uchar *px = image.constScanLine(int(p.y())) + 4 * int(p.x());
        return std::array<int, 4>{px[0], px[1], px[2], px[3]};
    };
    EXPECT_EQ(raw(QPointF(2, 2)), (std::array<int, 4>{0, 0, 0, 0})) << "an empty corner";
    const auto centre = raw(at(QVector3D(0, 0, 0)));
    EXPECT_NEAR(centre[3], 128, 3);
    for (int c = 0; c < 3; ++c) {
        // A premultiplied channel can be no larger than its alpha, here about 128; the one code
        // above it allows for rounding. Colour that was not multiplied would read 255 beside an
        // alpha of 128 and glow when drawn over a page.
        EXPECT_LE(centre[c], centre[3] + 1) << "colour within its alpha";
    }
    // Drawn over a black page: the corner shows the page, the glass half its white.
    QImage page(image.size(), QImage::Format_RGBA8888_Premultiplied);
    page.fill(Qt::black);
    QPainter painter(&page);
    painter.drawImage(0, 0, image);
    painter.end();
    EXPECT_EQ(page.pixelColor(2, 2), QColor(Qt::black));
    EXPECT_NEAR(page.pixelColor(at(QVector3D(0, 0, 0)).toPoint()).red(), 128, 4);

    // An opaque surface covers the page even when its material's alpha is below one.
    auto solid = unshaded(QColor(255, 255, 255, 128));
    // This material has the same half alpha as the glass but no blend mode set, and so counts as
    // opaque. The alpha byte must then be 255, or the page would shine through a solid box.
    viewport->add_new<MeshNode>(QStringLiteral("Solid"), PrimitiveMeshes::box(QVector3D(0.4f, 0.4f, 0.4f)), solid)
        ->set_position(QVector3D(1, 0, 0));
    const QImage again = render();
    const QPointF box = at(QVector3D(1, 0, 0.2f));
    EXPECT_EQ(again.constScanLine(int(box.y()))[4 * int(box.x()) + 3], 255);
}

TEST_F(OffscreenScene, DepthKeepsLinesMillimetresAboveThePitch) {
    camera->fov = 82;
    camera->far_plane = 400;
    auto *pitch = viewport->add_new<MeshNode>(QStringLiteral("PitchSurface"), PrimitiveMeshes::plane(QVector2D(32, 20)),
                                              unshaded(QColor(0x28, 0x6d, 0x44)));
    pitch->set_position(QVector3D(0, 0.003f, 0));
    auto *line = viewport->add_new<MeshNode>(QStringLiteral("Halfway"), PrimitiveMeshes::plane(QVector2D(0.5f, 20)),
                                             unshaded(Qt::white));
    line->set_position(QVector3D(0, 0.009f, 0));
    camera->look_at_from_position(QVector3D(0, 19, 8), QVector3D(0, 0, 0));
    const QImage image = render();
    // The line lies 0.009 - 0.003 = 0.006 above the pitch, seen from 19 to 25 units away with the
    // far plane at 400. If the depth values could not part the two, green would break through the
    // white; the points run along the line because the distance, and with it the depth precision,
    // changes.
    for (float z : {-8.0f, -4.0f, 0.0f, 4.0f}) {
        EXPECT_GT(luma(image, at(QVector3D(0, 0.009f, z))), 0.95f) << "z " << z;
    }
}

TEST_F(OffscreenScene, NodesOutsideTheViewAreNotSubmitted) {
    auto material = unshaded(Qt::white);
    viewport->add_new<MeshNode>(QStringLiteral("Seen"), PrimitiveMeshes::box(), material);
    auto *behind = viewport->add_new<MeshNode>(QStringLiteral("Behind"), PrimitiveMeshes::box(), material);
    behind->set_position(QVector3D(0, 0, 10));
    auto *hidden_group = viewport->add_new<Node3D>(QStringLiteral("Hidden"));
    hidden_group->add_new<MeshNode>(QStringLiteral("Inside"), PrimitiveMeshes::box(), material);
    hidden_group->hide();
    camera->look_at_from_position(QVector3D(0, 0, 5), QVector3D(0, 0, 0));
    // The picture itself is not needed, the call is made for its counters. Of three boxes one
    // remains: the second stands at z = 10 behind a camera at z = 5 that looks toward -z, and the
    // third is hidden through its parent.
    render();
    EXPECT_EQ(stats().draw_calls, 1);
    // A culling box stretched over the camera keeps a node drawn even when its mesh lies out of view.
    behind->set_custom_aabb(Aabb(QVector3D(-1, -1, -12), QVector3D(2, 2, 14)));
    // The box is given in the node's own frame. With the node at z = 10 its lower corner lies at z
    // = 10 - 12 = -2, in front of the camera, so the node passes the culling test while its mesh
    // stays behind.
    render();
    EXPECT_EQ(stats().draw_calls, 2);
}

TEST_F(OffscreenScene, ShadowedPointIsDarkerThanALitOne) {
    auto *ground = viewport->add_new<MeshNode>(QStringLiteral("Ground"), PrimitiveMeshes::plane(QVector2D(20, 20)),
                                               StandardMaterial::create(QColor(0xd0, 0xd0, 0xd0)));
    // Keeps the ground from shading itself, so that darkness at the probe can only come from the
    // box.
    ground->set_casts_shadow(false);
    auto *box = viewport->add_new<MeshNode>(QStringLiteral("Box"), PrimitiveMeshes::box(QVector3D(1, 1, 1)),
                                            StandardMaterial::create(Qt::white));
    box->set_position(QVector3D(0, 1.5f, 0));
    auto *sun = viewport->add_new<DirectionalLight>(QStringLiteral("Sun"));
    sun->look_at(QVector3D(0.5f, -1, 0));
    sun->shadow_enabled = true;
    sun->shadow_max_distance = 40;
    environment->ambient_energy = 0.2f;
    camera->look_at_from_position(QVector3D(0, 6, 8), QVector3D(0, 0, 0));
    camera->far_plane = 100;

    // For each unit of height the light moves 0.5 toward +x. The box's centre at height 1.5 thus
    // throws its shadow to x = 0.75; with its bottom at 1 and its top at 2 the whole shadow covers
    // x = 0 to 1.5. The point at x = -3 lies well outside it.
    const QVector3D in_shadow(0.75f, 0, 0);
    const QVector3D in_light(-3, 0, 0);
    for (auto mode : {DirectionalLight::ShadowMode::PARALLEL_2_SPLITS, DirectionalLight::ShadowMode::ORTHOGONAL}) {
        sun->shadow_mode = mode;
        sun->shadow_opacity = 1.0f;
        QImage image = render();
        const float shadowed = luma(image, at(in_shadow));
        const float lit = luma(image, at(in_light));
        EXPECT_LT(shadowed, lit * 0.7f) << "mode " << int(mode);
        // Opacity takes away only that share of the light.
        sun->shadow_opacity = 0.46f;
        image = render();
        const float partial = luma(image, at(in_shadow));
        // At opacity 1 the shadow takes all of the sun's light and leaves the ambient share. At
        // 0.46 some 54 percent of the sunlight still arrives, so the brightness must fall strictly
        // between the shadowed and the lit value.
        EXPECT_GT(partial, shadowed);
        EXPECT_LT(partial, luma(image, at(in_light)));
    }
    // The cast is unchecked and holds because the ground was given a StandardMaterial when it was
    // added. Change that material's type and this line must change too.
    auto ground_material = std::static_pointer_cast<StandardMaterial>(ground->material_override());
    ground_material->set_receives_shadow(false);
    const QImage unreceived = render();
    // The sun still casts shadows here, with the opacity of 0.46 left by the loop, so equal
    // brightness shows that the ground's own flag is obeyed. The second half turns the flag back
    // on and switches off the sun's shadows instead.
    EXPECT_NEAR(luma(unreceived, at(in_shadow)), luma(unreceived, at(in_light)), 0.03f) << "receives no shadow";
    ground_material->set_receives_shadow(true);
    sun->shadow_enabled = false;
    const QImage off = render();
    EXPECT_NEAR(luma(off, at(in_shadow)), luma(off, at(in_light)), 0.03f);
}

// Shader materials cast their shadows: one without a vertex stage like any standard surface, one whose vertex
// stage moves its vertices where it draws them.
TEST_F(OffscreenScene, ShaderMaterialsCastShadowsWhereTheyDraw) {
    ShaderSource::register_source(QStringLiteral("materials/test-plain-caster"), QStringLiteral(
        "@fragment\nvoid material_fragment(inout MaterialSurface s) { s.albedo = vec3(1.0); }\n"));
    ShaderSource::register_source(QStringLiteral("materials/test-moved-caster"), QStringLiteral(
        "uniform float shift;\n"
        "@vertex\nvoid material_vertex(inout MaterialVertex v) { v.position.x += shift; }\n"
        "@fragment\nvoid material_fragment(inout MaterialSurface s) { s.albedo = vec3(1.0); }\n"));
    auto *ground = viewport->add_new<MeshNode>(QStringLiteral("Ground"), PrimitiveMeshes::plane(QVector2D(20, 20)),
                                               StandardMaterial::create(QColor(0xd0, 0xd0, 0xd0)));
    ground->set_casts_shadow(false);
    auto *sun = viewport->add_new<DirectionalLight>(QStringLiteral("Sun"));
    sun->look_at(QVector3D(0.5f, -1, 0));
    sun->shadow_enabled = true;
    sun->shadow_max_distance = 40;
    environment->ambient_energy = 0.2f;
    camera->look_at_from_position(QVector3D(0, 6, 8), QVector3D(0, 0, 0));
    camera->far_plane = 100;
    auto plain = ShaderMaterial::create(QStringLiteral("test-plain-caster"));
    auto moved = ShaderMaterial::create(QStringLiteral("test-moved-caster"));
    moved->set_parameter(QStringLiteral("shift"), 3.0f);
    auto *first = viewport->add_new<MeshNode>(QStringLiteral("Plain"), PrimitiveMeshes::box(QVector3D(1, 1, 1)), plain);
    // As the light moves 0.5 sideways per unit of height, a box at height 1.5 shades the ground
    // 0.75 further along x: from -3 to -2.25, and from the shifted place 3 to 3.75. A shadow pass
    // that left out the material's vertex stage would darken x = 0.75 instead.
    first->set_position(QVector3D(-3, 1.5f, 0));
    auto *second = viewport->add_new<MeshNode>(QStringLiteral("Moved"), PrimitiveMeshes::box(QVector3D(1, 1, 1)), moved);
    second->set_position(QVector3D(0, 1.5f, 0));  // drawn at x = 3
    const QImage image = render();
    // The reference point at z = 2.5 is clear of the shadows, which stay within 0.5 of z = 0
    // because the light has no z part.
    const float lit = luma(image, at(QVector3D(0, 0, 2.5f)));
    EXPECT_LT(luma(image, at(QVector3D(-2.25f, 0, 0))), lit * 0.7f) << "the plain caster's shadow";
    EXPECT_LT(luma(image, at(QVector3D(3.75f, 0, 0))), lit * 0.7f) << "the moved caster's shadow, where it is drawn";
    EXPECT_NEAR(luma(image, at(QVector3D(0.75f, 0, 0))), lit, 0.03f) << "none where the moved caster's mesh lies";
}

TEST_F(OffscreenScene, SpotLightLightsItsConeOnly) {
    viewport->add_new<MeshNode>(QStringLiteral("Ground"), PrimitiveMeshes::plane(QVector2D(20, 20)),
                                StandardMaterial::create(Qt::white));
    auto *spot = viewport->add_new<SpotLight>(QStringLiteral("PitchLight"));
    // The light shines straight down, parallel to the usual up direction, so another up vector is
    // given; otherwise its orientation would be undefined.
    spot->look_at_from_position(QVector3D(0, 4, 0), QVector3D(0, 0, 0), QVector3D(0, 0, 1));
    spot->range = 10;
    spot->cone_angle = 25;
    spot->energy = 2;
    spot->angular_attenuation = 0.6f;
    spot->distance_attenuation = 0.25f;
    camera->look_at_from_position(QVector3D(0, 7, 7), QVector3D(0, 0, 0));
    QImage image = render();
    EXPECT_GT(luma(image, at(QVector3D(0, 0, 0))), 0.5f);
    // Seen from the light 4 units up, a point 4 units aside lies 45 degrees off the axis, outside
    // a cone of 25. The fixture's ambient energy is 0, so the ground there must be black.
    EXPECT_LT(luma(image, at(QVector3D(4, 0, 0))), 0.02f);
    spot->energy = 0;  // a spotlight of no energy lights nothing
    image = render();
    EXPECT_LT(luma(image, at(QVector3D(0, 0, 0))), 0.02f);
}

TEST_F(OffscreenScene, RenderScaleGivesTheSamePictureAtLowerResolution) {
    viewport->add_new<MeshNode>(QStringLiteral("Box"), PrimitiveMeshes::box(QVector3D(1.5f, 1.5f, 1.5f)),
                                StandardMaterial::create(QColor(0xe0, 0x90, 0x40)));
    auto *sun = viewport->add_new<DirectionalLight>(QStringLiteral("Sun"));
    sun->look_at(QVector3D(-1, -1, -0.5f));
    environment->ambient_energy = 0.3f;
    camera->look_at_from_position(QVector3D(3, 2.5f, 3), QVector3D(0, 0, 0));
    const QImage full = render();
    // At 0.6 the 160 by 120 picture is drawn at about 96 by 72 pixels and enlarged again, so
    // image() keeps the size the comparison below relies on.
    viewport->render_scale = 0.6f;
    const QImage scaled = render();
    ASSERT_EQ(scaled.size(), full.size()) << "scaled back up to the viewport's size";
    double total = 0;
    int differing = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const QColor a = full.pixelColor(x, y), b = scaled.pixelColor(x, y);
            // Sums the three channel differences of a pixel, so the total is divided by W * H * 3
            // to get the mean per channel. A pixel counts as differing above 30 in sum, and 960 of
            // the 19200 pixels may do so.
            const int d = std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
            total += d;
            differing += d > 30 ? 1 : 0;
        }
    }
    EXPECT_LT(total / (W * H * 3), 4.0) << "the same picture";
    EXPECT_LT(differing, W * H / 20) << "differences only along edges";
    EXPECT_GT(total, 0.0) << "but drawn at a lower resolution";
    // The scale goes back to 1 first, so that multisampling is the one thing that sets this
    // picture apart from the full one.
    viewport->render_scale = 1.0f;
    viewport->msaa = true;
    const QImage smoothed = render();
    double msaa_total = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            msaa_total += std::abs(full.pixelColor(x, y).red() - smoothed.pixelColor(x, y).red());
        }
    }
    EXPECT_GT(msaa_total, 0.0) << "multisampling smooths the edges";
    EXPECT_LT(msaa_total / (W * H), 3.0);
}

TEST_F(OffscreenScene, TurkishTextPixelsAppearWhereTheLabelStands) {
    auto *label = viewport->add_new<TextLabel3D>(QStringLiteral("Label"), QStringLiteral("İĞÜŞÖÇ ığüşöç · GOL"));
    label->set_font_size(48);
    label->pixel_size = 0.01f;
    label->set_modulate(Qt::white);
    label->set_position(QVector3D(0, 1, 0));
    camera->look_at_from_position(QVector3D(0, 1, 6), QVector3D(0, 1, 0));
    const QImage image = render();
    // Half the quad's size to each side of the label's centre at y = 1 gives the rectangle the
    // text may fill. The test below allows one more pixel around it, since projected corners fall
    // between whole pixels.
    const QVector2D size = label->quad_size();
    const QPointF top_left = at(QVector3D(-size.x() / 2, 1 + size.y() / 2, 0));
    const QPointF bottom_right = at(QVector3D(size.x() / 2, 1 - size.y() / 2, 0));
    int inside = 0, outside = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            if (luma(image, QPointF(x, y)) < 0.5f) {
                continue;
            }
            const bool in = x >= top_left.x() - 1 && x <= bottom_right.x() + 1 && y >= top_left.y() - 1 &&
                            y <= bottom_right.y() + 1;
            (in ? inside : outside) += 1;
        }
    }
    EXPECT_GT(inside, 80) << "glyph pixels";
    EXPECT_EQ(outside, 0);
    // A billboard turns toward the camera: seen from the side it still shows its text.
    label->billboard = true;
    // From +x a label that kept facing +z would be seen edge-on and show next to nothing, so the
    // pixel count tells whether the billboard turned.
    camera->look_at_from_position(QVector3D(6, 1, 0), QVector3D(0, 1, 0));
    int lit = 0;
    const QImage side = render();
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            lit += luma(side, QPointF(x, y)) > 0.5f ? 1 : 0;
        }
    }
    EXPECT_GT(lit, 80);
    // Beyond its visibility distance it is not drawn.
    label->max_distance = 3;
    // The camera is still 6 units from the label, twice the distance of 3 just set, so not one
    // bright pixel may remain.
    const QImage far = render();
    int far_lit = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            far_lit += luma(far, QPointF(x, y)) > 0.5f ? 1 : 0;
        }
    }
    EXPECT_EQ(far_lit, 0);
}

// A fine black and white checker seen from far away shows the average of its light (sRGB 188), from every
// smaller level of the texture: no level missing (an incomplete texture samples black) and none averaged as
// stored codes (128).
TEST_F(OffscreenScene, MinifiedTextureShowsTheAverageOfItsLight) {
    QImage checker(256, 256, QImage::Format_RGBA8888);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            // Neighbouring texels always differ, so an even block holds as much white as black:
            // the mean light is 0.5, which encodes to 188.
            checker.setPixelColor(x, y, (x + y) % 2 ? Qt::white : Qt::black);
        }
    }
    auto material = unshaded(Qt::white);
    material->albedo_texture = std::make_shared<Texture>(checker);
    viewport->add_new<MeshNode>(QStringLiteral("Far"), PrimitiveMeshes::plane(QVector2D(1, 1)), material);
    // From height 4 several texels already share a pixel, and from 12 about three times as many
    // along each side, so the two pictures draw on different levels of the texture. The camera's
    // 0.5 in z keeps it from looking exactly straight down.
    for (const float height : {4.0f, 12.0f}) {
        camera->look_at_from_position(QVector3D(0, height, 0.5f), QVector3D(0, 0, 0));
        const QColor centre = pixel(render(), QPointF(W / 2, H / 2));
        EXPECT_NEAR(centre.red(), 188, 8) << "seen from " << height;
        EXPECT_NEAR(centre.green(), 188, 8) << "seen from " << height;
    }
}

TEST_F(OffscreenScene, SkyShaderFillsTheBackground) {
    auto sky = ShaderMaterial::create(QStringLiteral("gradient-sky"));
    sky->set_parameter(QStringLiteral("zenith_color"), QColor(0x20, 0x40, 0xff));
    sky->set_parameter(QStringLiteral("horizon_color"), QColor(0xa0, 0xa0, 0xa0));
    sky->set_parameter(QStringLiteral("ground_color"), QColor(0x20, 0xa0, 0x20));
    environment->background = Environment::Background::SKY;
    environment->sky = sky;
    camera->look_at_from_position(QVector3D(0, 0, 0), QVector3D(0, 0, -1));
    auto *box = viewport->add_new<MeshNode>(QStringLiteral("Box"), PrimitiveMeshes::box(), unshaded(Qt::red));
    box->set_position(QVector3D(0, 0, -4));
    const QImage image = render();
    // The camera looks level, so the horizon runs through the middle of the picture. Row 2 looks
    // up into the sky and row 117, its mirror image, down at the ground; a sky drawn upside down
    // would swap blue and green.
    const QColor top = image.pixelColor(W / 2, 2);
    const QColor bottom = image.pixelColor(W / 2, H - 3);
    EXPECT_GT(top.blue(), top.green());
    EXPECT_GT(bottom.green(), bottom.blue());
    EXPECT_GT(image.pixelColor(W / 2, H / 2).red(), 240) << "the sky lies behind the scene";
}

TEST_F(OffscreenScene, DrawsOnceThenStopsAndSignals) {
    viewport->add_new<MeshNode>(QStringLiteral("Box"), PrimitiveMeshes::box(), unshaded(Qt::white));
    camera->look_at_from_position(QVector3D(0, 0, 4), QVector3D(0, 0, 0));
    QSignalSpy drawn(viewport.get(), &Viewport3D::frame_drawn);
    viewport->render_once();
    // render_pending draws at once, without the event loop, and returns how many viewports it
    // drew. The frame puts the update mode back to DISABLED, which is why the second call finds
    // nothing to do and returns 0.
    EXPECT_EQ(OffscreenRenderer::instance().render_pending(), 1);
    EXPECT_EQ(drawn.count(), 1);
    EXPECT_EQ(viewport->update_mode(), Viewport3D::Update::DISABLED);
    EXPECT_EQ(OffscreenRenderer::instance().render_pending(), 0);
    EXPECT_FALSE(viewport->image().isNull());
    // Scheduled by itself from the event loop as well.
    viewport->render_once();
    // The wait runs the event loop, and nobody calls render_pending this time, so the second frame
    // has to come from the request alone. The spy counts both frames.
    EXPECT_TRUE(drawn.wait(2000));
    EXPECT_EQ(drawn.count(), 2);
}

// A scene built once renders the same offscreen and in the on-screen view, and the view draws a rear-view
// viewport into the same world.
TEST(SceneViewTest, OnScreenViewMatchesOffscreenPictureAndFeedsRearView) {
    ASSERT_TRUE(OffscreenRenderer::instance().available());
    Node3D world(QStringLiteral("World"));
    world.make_tree_root();
    auto environment = Environment::create();
    environment->background_color = QColor(0x10, 0x20, 0x30);
    environment->ambient_color = Qt::white;
    environment->ambient_energy = 0.3f;
    world.add_new<WorldEnvironment>(QStringLiteral("Atmosphere"), environment);
    world.add_new<MeshNode>(QStringLiteral("Box"), PrimitiveMeshes::box(), StandardMaterial::create(Qt::yellow));
    auto *sun = world.add_new<DirectionalLight>(QStringLiteral("Sun"));
    sun->look_at(QVector3D(-1, -2, -1));
    auto *camera = world.add_new<Camera3D>(QStringLiteral("Camera"));
    camera->look_at_from_position(QVector3D(2, 2, 3), QVector3D(0, 0, 0));
    camera->make_current();
    // The last argument, false, gives the viewport no world of its own: its camera sees the box
    // and the sun of the tree it stands in. The probe further down is made the same way, and its
    // picture could not match the view's otherwise.
    auto *rear = world.add_new<Viewport3D>(QStringLiteral("RearViewport"), QSize(96, 48), false);
    auto *rear_camera = rear->add_new<Camera3D>();
    rear_camera->look_at_from_position(QVector3D(-2, 1, -3), QVector3D(0, 0, 0));
    // A viewport has its own current camera, so this does not take the view away from the camera
    // made current in the world above.
    rear_camera->make_current();
    rear->set_update_mode(Viewport3D::Update::ALWAYS);

    SceneView view;
    view.resize(160, 120);
    view.set_world(&world);
    view.show();
    // The widget has to be on screen before its framebuffer is grabbed and its counters are read.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QImage on_screen = view.grabFramebuffer().convertToFormat(QImage::Format_RGBA8888);
    ASSERT_EQ(on_screen.size(), QSize(160, 120));
    EXPECT_GT(view.stats().draw_calls, 0);
    EXPECT_FALSE(rear->image().isNull()) << "the view renders viewports into its world";
    EXPECT_EQ(rear->image().size(), QSize(96, 48));

    // The same world from the same place through an offscreen viewport drawn by the view.
    auto *probe = world.add_new<Viewport3D>(QStringLiteral("Probe"), QSize(160, 120), false);
    auto *probe_camera = probe->add_new<Camera3D>();
    // The probe has the view's size and its camera the same place, and neither camera's lens is
    // touched, so the pictures may differ by rounding alone: less than one code of 255 per channel
    // on average.
    probe_camera->set_transform(camera->global_transform());
    probe_camera->make_current();
    QSignalSpy spy(probe, &Viewport3D::frame_drawn);
    probe->render_once();
    // The probe belongs to the view's world and is drawn along with the view's frame, so the view
    // is asked to paint; the wait then runs the event loop in which that happens.
    view.update();
    ASSERT_TRUE(spy.wait(2000));
    const QImage offscreen = probe->image().convertToFormat(QImage::Format_RGBA8888);
    double total = 0;
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 160; ++x) {
            const QColor a = on_screen.pixelColor(x, y), b = offscreen.pixelColor(x, y);
            total += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        }
    }
    EXPECT_LT(total / (160 * 120 * 3), 1.0);

    // A viewport's picture shown inside a 2D widget.
    ViewportWidget shown(rear);
    shown.resize(96, 48);
    view.update();
    // The spy may be set up after update(), since that call only queues the painting and no frame
    // is drawn before the wait runs the event loop.
    QSignalSpy rear_drawn(rear, &Viewport3D::frame_drawn);
    ASSERT_TRUE(rear_drawn.wait(2000));
    const QImage widget_picture = shown.grab().toImage().convertToFormat(QImage::Format_RGBA8888);
    const QImage rear_picture = rear->image().convertToFormat(QImage::Format_RGBA8888);
    EXPECT_EQ(widget_picture.pixelColor(48, 24), rear_picture.pixelColor(48, 24));

    // With 3D off only the background remains.
    view.set_3d_enabled(false);
    const QImage off = view.grabFramebuffer().convertToFormat(QImage::Format_RGBA8888);
    for (QPoint p : {QPoint(80, 60), QPoint(5, 5), QPoint(150, 110)}) {
        EXPECT_EQ(off.pixelColor(p), QColor(0x10, 0x20, 0x30));
    }
    EXPECT_EQ(view.stats().draw_calls, 0);
}

// Moving the view to another window recreates its context; the view builds its GPU copies again.
TEST(SceneViewTest, RedrawsAfterItsContextIsRecreated) {
    ASSERT_TRUE(OffscreenRenderer::instance().available());
    Node3D world(QStringLiteral("World"));
    world.add_new<MeshNode>(QStringLiteral("Box"), PrimitiveMeshes::box(), unshaded(QColor(0, 200, 255)));
    auto *camera = world.add_new<Camera3D>();
    camera->look_at_from_position(QVector3D(0, 0, 4), QVector3D(0, 0, 0));
    camera->make_current();
    QWidget first, second;
    first.resize(120, 90);
    second.resize(120, 90);
    // The parent window deletes the view. Both windows are declared after world and so are
    // destroyed before it, which means the view is gone before the world it shows.
    auto *view = new SceneView(&first);
    view->resize(120, 90);
    view->set_world(&world);
    first.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
    const QImage before = view->grabFramebuffer();
    // Attached before the move, because view->context() gives the new context afterwards and the
    // old one's farewell signal would be missed.
    QSignalSpy lost(view->context(), &QOpenGLContext::aboutToBeDestroyed);
    // Changing the parent hides a widget, so show() has to be called again. For a QOpenGLWidget
    // the new top-level window also means a new context, which is what the test is after.
    view->setParent(&second);
    view->show();
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    const QImage after = view->grabFramebuffer();
    EXPECT_EQ(lost.count(), 1) << "the old context went away";
    EXPECT_EQ(before.pixelColor(60, 45), QColor(0, 200, 255));
    EXPECT_EQ(after.pixelColor(60, 45), QColor(0, 200, 255));
    EXPECT_EQ(before.convertToFormat(QImage::Format_RGBA8888), after.convertToFormat(QImage::Format_RGBA8888));
}

// The view's framebuffer holds no depth buffer of its own (its picture is only copied in), before and after a
// resize gives it a new framebuffer, and the picture keeps its depth order.
TEST(SceneViewTest, FramebufferKeepsNoDepthBufferAcrossAResize) {
    ASSERT_TRUE(OffscreenRenderer::instance().available());
    Node3D world(QStringLiteral("World"));
    world.add_new<MeshNode>(QStringLiteral("Far"), PrimitiveMeshes::box(QVector3D(3, 3, 3)),
                            unshaded(QColor(255, 0, 0)));
    // The near box reaches from z = 1.75 to 2.25 and so lies wholly in front of the far box, whose
    // front face is at 1.5. The pixel in the middle must show the near one, and one a fifth of the
    // width to the right the far one.
    world.add_new<MeshNode>(QStringLiteral("Near"), PrimitiveMeshes::box(QVector3D(0.5f, 0.5f, 0.5f)),
                            unshaded(QColor(0, 200, 255)))
        ->set_position(QVector3D(0, 0, 2.0f));
    auto *camera = world.add_new<Camera3D>();
    camera->look_at_from_position(QVector3D(0, 0, 4), QVector3D(0, 0, 0));
    camera->make_current();
    SceneView view;
    view.resize(120, 90);
    view.set_world(&world);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Asks GL itself what is attached as depth. A QOpenGLWidget draws into a framebuffer of its
    // own, so that one is bound and not 0. The type starts at -1 because GL_NONE is 0: a query
    // that wrote nothing must not look like the expected answer.
    auto depth_attachment = [&view] {
        view.makeCurrent();
        auto *gl = QOpenGLContext::currentContext()->extraFunctions();
        gl->glBindFramebuffer(GL_FRAMEBUFFER, view.defaultFramebufferObject());
        GLint type = -1;
        gl->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                                  GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        view.doneCurrent();
        return type;
    };
    // The first size is the one the view already has, so that round checks the first framebuffer;
    // the second makes the widget create another. Both are 4 to 3, which keeps the boxes at the
    // same share of the picture.
    for (QSize size : {QSize(120, 90), QSize(200, 150)}) {
        view.resize(size);
        const QImage picture = view.grabFramebuffer();
        ASSERT_EQ(picture.size(), size);
        EXPECT_EQ(picture.pixelColor(size.width() / 2, size.height() / 2), QColor(0, 200, 255)) << "the near box";
        EXPECT_EQ(picture.pixelColor(size.width() / 2 + size.width() / 5, size.height() / 2), QColor(255, 0, 0))
            << "the far box beside it";
        EXPECT_EQ(depth_attachment(), GL_NONE) << size.width();
    }
}

// A view whose world is cleared (the match is over) gives back its meshes, textures and programs, and draws the
// next world as well as the first.
TEST(SceneViewTest, ClearingTheWorldFreesItsGpuCopies) {
    ASSERT_TRUE(OffscreenRenderer::instance().available());
    auto make_world = [](QColor colour) {
        auto world = std::make_unique<Node3D>(QStringLiteral("World"));
        auto material = unshaded(Qt::white);
        QImage pixels(8, 8, QImage::Format_RGBA8888);
        pixels.fill(colour);
        material->albedo_texture = std::make_shared<Texture>(pixels);
        world->add_new<MeshNode>(QStringLiteral("Box"), PrimitiveMeshes::box(), material);
        auto *camera = world->add_new<Camera3D>();
        camera->look_at_from_position(QVector3D(0, 0, 4), QVector3D(0, 0, 0));
        camera->make_current();
        return world;
    };
    SceneView view;
    view.resize(120, 90);
    auto first = make_world(QColor(0, 200, 255));
    view.set_world(first.get());
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_EQ(view.grabFramebuffer().pixelColor(60, 45), QColor(0, 200, 255));
    const Renderer::Resident showing = view.resident();
    EXPECT_GE(showing.meshes, 1);
    EXPECT_GE(showing.textures, 1);
    EXPECT_GE(showing.programs, 1);

    // The view holds a plain pointer to the world, so it has to be told to let go before the world
    // is deleted in the next line.
    view.set_world(nullptr);
    first.reset();
    // Read without a new frame or a turn of the event loop in between, so the copies must already
    // be gone here and not at the next paint.
    const Renderer::Resident cleared = view.resident();
    EXPECT_EQ(cleared.meshes, 0);
    EXPECT_EQ(cleared.instance_buffers, 0);
    EXPECT_EQ(cleared.textures, 0);
    EXPECT_EQ(cleared.programs, 0);

    auto second = make_world(QColor(255, 120, 0));
    view.set_world(second.get());
    EXPECT_EQ(view.grabFramebuffer().pixelColor(60, 45), QColor(255, 120, 0));
    EXPECT_GE(view.resident().textures, 1);
}

// A view may show a subtree of a larger tree; the rear-view viewports inside that subtree are drawn from it.
TEST(RendererContext, ViewportsInsideAShownSubtreeAreRendered) {
    ASSERT_TRUE(OffscreenRenderer::instance().available());
    Node3D application(QStringLiteral("Application"));
    auto *stage = application.add_new<Node3D>(QStringLiteral("Stage"));
    application.add_new<MeshNode>(QStringLiteral("Elsewhere"), PrimitiveMeshes::box(), unshaded(Qt::red))
        ->set_position(QVector3D(0, 0, 1.5f));  // in front of the stage's box
    stage->add_new<MeshNode>(QStringLiteral("Box"), PrimitiveMeshes::box(), unshaded(Qt::green));
    auto *stadium = stage->add_new<Node3D>(QStringLiteral("Stadium"));
    auto *rear = stadium->add_new<Viewport3D>(QStringLiteral("RearViewport"), QSize(64, 48), false);
    auto *rear_camera = rear->add_new<Camera3D>();
    rear_camera->look_at_from_position(QVector3D(0, 0, 4), QVector3D(0, 0, 0));
    rear_camera->make_current();
    rear->set_update_mode(Viewport3D::Update::ALWAYS);
    // The Renderer is used directly here, without the offscreen renderer or a widget to supply a
    // context, so one has to be current before it draws and still be so at its release.
    CurrentContext context;
    ASSERT_TRUE(context.current);
    Renderer renderer;
    // Given stage and not the root: the red box belongs to the application node and stands between
    // the camera and the green one, so drawing from the root would turn the middle pixel red.
    renderer.render_shared_viewports(stage);
    ASSERT_FALSE(rear->image().isNull());
    EXPECT_GT(rear->image().pixelColor(32, 24).green(), 240) << "the shown subtree, not the whole tree";
    EXPECT_LT(rear->image().pixelColor(32, 24).red(), 15);

    // A listener of one viewport's frame may delete another viewport that is still due this frame.
    auto *second = stadium->add_new<Viewport3D>(QStringLiteral("Second"), QSize(32, 24), false);
    second->set_update_mode(Viewport3D::Update::ALWAYS);
    // The slot runs inside render_shared_viewports, after rear's frame and while second, also set
    // to ALWAYS, is still waiting. The renderer must notice the deletion and not touch the dead
    // viewport; afterwards rear is the stadium's one remaining child.
    QObject::connect(rear, &Viewport3D::frame_drawn, [stadium, second] { stadium->free_child(second); });
    // rear has been drawn before, so the count is compared with its value now and not with a fixed
    // number.
    const int before = rear->frames_drawn();
    renderer.render_shared_viewports(stage);
    EXPECT_EQ(rear->frames_drawn(), before + 1);
    EXPECT_EQ(stadium->child_count(), 1);
    renderer.release();
}

// GPU resources are made again after the context that held them is gone.
TEST(RendererContext, SurvivesTheContextBeingDestroyedAndRecreated) {
    ASSERT_TRUE(OffscreenRenderer::instance().available());
    Viewport3D viewport(QStringLiteral("Probe"), QSize(64, 48));
    auto *camera = viewport.add_new<Camera3D>();
    camera->look_at_from_position(QVector3D(0, 0, 4), QVector3D(0, 0, 0));
    camera->make_current();
    viewport.add_new<MeshNode>(QStringLiteral("Box"), PrimitiveMeshes::box(), unshaded(Qt::green));
    Renderer renderer;
    QImage pictures[2];
    for (QImage &picture : pictures) {
        // A context lives for one round of the loop, while the renderer outlives both. The release
        // at the end of the round must come before the closing brace destroys the context, as GL
        // objects can be deleted only with a context current.
        CurrentContext context;
        ASSERT_TRUE(context.current);
        ASSERT_TRUE(renderer.render_viewport(viewport));
        picture = viewport.image();
        renderer.release();
    }
    EXPECT_EQ(pictures[0], pictures[1]);
    EXPECT_GT(pictures[1].pixelColor(32, 24).green(), 240);
}

// A picture asked of the offscreen renderer once is kept as its image, not as framebuffers for the viewport's
// life; a viewport that draws every frame keeps its framebuffers between frames.
TEST(RendererContext, AskedForPicturesKeepTheirImageButNotTheirFramebuffers) {
    OffscreenRenderer &offscreen = OffscreenRenderer::instance();
    ASSERT_TRUE(offscreen.available());
    Viewport3D viewport(QStringLiteral("Once"), QSize(96, 64));
    viewport.msaa = true;
    auto *camera = viewport.add_new<Camera3D>();
    camera->look_at_from_position(QVector3D(0, 0, 4), QVector3D(0, 0, 0));
    camera->make_current();
    viewport.add_new<MeshNode>(QStringLiteral("Box"), PrimitiveMeshes::box(), unshaded(Qt::green));
    // The offscreen renderer is shared by the whole test program and may hold framebuffers of
    // other viewports, so the checks below compare with this count and not with zero.
    const int targets_before = offscreen.resident().viewport_targets;
    QSignalSpy drawn(&viewport, &Viewport3D::frame_drawn);
    viewport.render_once();
    ASSERT_TRUE(drawn.wait(5000));
    // Lets work still queued behind the frame run before the framebuffers are counted.
    QCoreApplication::processEvents();
    EXPECT_GT(viewport.image().pixelColor(48, 32).green(), 240) << "the picture itself stays";
    EXPECT_EQ(offscreen.resident().viewport_targets, targets_before) << "its framebuffers stayed";

    viewport.set_update_mode(Viewport3D::Update::ALWAYS);
    ASSERT_TRUE(drawn.wait(5000));
    // Each wait ends with one new frame. After two of them the viewport has drawn repeatedly, and
    // exactly one set of framebuffers may have been added, not one per frame.
    ASSERT_TRUE(drawn.wait(5000));
    EXPECT_EQ(offscreen.resident().viewport_targets, targets_before + 1) << "a viewport drawn every frame";
    viewport.set_update_mode(Viewport3D::Update::DISABLED);
    viewport.render_once();
    ASSERT_TRUE(drawn.wait(5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(offscreen.resident().viewport_targets, targets_before);
}

// Set aside (a match plays), the offscreen renderer holds no GPU copies; a picture asked for just before is
// still drawn, and so is the next one, in a context made again.
TEST(RendererContext, SetAsideGivesBackEverythingAndTheNextPictureIsDrawnAgain) {
    OffscreenRenderer &offscreen = OffscreenRenderer::instance();
    ASSERT_TRUE(offscreen.available());
    Viewport3D viewport(QStringLiteral("Showcase"), QSize(96, 64));
    auto *camera = viewport.add_new<Camera3D>();
    camera->look_at_from_position(QVector3D(0, 0, 4), QVector3D(0, 0, 0));
    camera->make_current();
    auto *box = viewport.add_new<MeshNode>(QStringLiteral("Box"), PrimitiveMeshes::box(), unshaded(Qt::green));
    QSignalSpy drawn(&viewport, &Viewport3D::frame_drawn);
    viewport.render_once();
    ASSERT_TRUE(drawn.wait(5000));
    EXPECT_GE(offscreen.resident().programs, 1);

    OffscreenRenderer::set_aside();
    const Renderer::Resident aside = offscreen.resident();
    EXPECT_EQ(aside.programs, 0);
    EXPECT_EQ(aside.meshes, 0);
    EXPECT_EQ(aside.textures, 0);
    EXPECT_TRUE(offscreen.available());
    EXPECT_GT(viewport.image().pixelColor(48, 32).green(), 240) << "the picture drawn before stays";

    // A new colour tells the next picture from the old one: the image still holds the green box
    // until a frame is really drawn.
    box->set_material_override(unshaded(Qt::red));
    viewport.render_once();
    // The request is still pending when everything is given back. It must survive that and be
    // drawn from the event loop, for which the renderer has to build its programs again, as the
    // count below confirms.
    OffscreenRenderer::set_aside();  // asked for before, drawn after
    ASSERT_TRUE(drawn.wait(5000));
    EXPECT_GT(viewport.image().pixelColor(48, 32).red(), 240);
    EXPECT_LT(viewport.image().pixelColor(48, 32).green(), 20);
    EXPECT_GE(offscreen.resident().programs, 1);
    EXPECT_TRUE(offscreen.render_now(viewport));
}

// The shadow atlas is made for the first frame that draws shadows, not before: a renderer that only draws
// unshadowed pictures never holds it, and a release gives it back.
TEST(RendererContext, ShadowAtlasExistsOnlyOnceShadowsAreDrawn) {
    ASSERT_TRUE(OffscreenRenderer::instance().available());
    Viewport3D viewport(QStringLiteral("Probe"), QSize(64, 48));
    auto *camera = viewport.add_new<Camera3D>();
    camera->look_at_from_position(QVector3D(0, 3, 4), QVector3D(0, 0, 0));
    camera->make_current();
    viewport.add_new<MeshNode>(QStringLiteral("Box"), PrimitiveMeshes::box(), StandardMaterial::create(Qt::white));
    auto *sun = viewport.add_new<DirectionalLight>(QStringLiteral("Sun"));
    sun->look_at(QVector3D(0.5f, -1, 0));
    Renderer renderer;
    CurrentContext context;
    ASSERT_TRUE(context.current);
    ASSERT_TRUE(renderer.render_viewport(viewport));
    EXPECT_FALSE(renderer.resident().shadow_atlas) << "a sun without shadows";
    sun->shadow_enabled = true;
    ASSERT_TRUE(renderer.render_viewport(viewport));
    EXPECT_TRUE(renderer.resident().shadow_atlas);
    // The renderer is declared before the context and so is destroyed after it. Its GPU copies
    // therefore have to be released here, while the context is still current.
    renderer.release();
    EXPECT_FALSE(renderer.resident().shadow_atlas);
    EXPECT_EQ(renderer.resident().meshes, 0);
}

}  // namespace
}  // namespace kovrat

namespace kovrat {
namespace {

// Phones run GLES 3.0: the same shader sources, with the "#version 300 es" prefix, must compile and draw the
// same scene. Mesa offers ES contexts beside desktop GL here.
TEST(RendererContext, SameSourcesDrawUnderGles3) {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGLES);
    format.setVersion(3, 0);
    format.setDepthBufferSize(24);
    QOpenGLContext context;
    context.setFormat(format);
    // Creating a context may succeed and still yield desktop GL instead of what was asked for, so
    // the kind is checked as well; otherwise the test would pass without having tried ES.
    if (!context.create() || !context.isOpenGLES()) {
        GTEST_SKIP() << "no GLES context on this display";
    }
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    ASSERT_TRUE(context.makeCurrent(&surface));

    Viewport3D viewport(QStringLiteral("Gles"), QSize(96, 64));
    auto environment = Environment::create();
    auto sky = ShaderMaterial::create(QStringLiteral("gradient-sky"));
    sky->set_parameter(QStringLiteral("zenith_color"), QColor(0, 0, 255));
    environment->background = Environment::Background::SKY;
    environment->sky = sky;
    environment->ambient_color = Qt::white;
    environment->ambient_energy = 0.2f;
    viewport.add_new<WorldEnvironment>(QStringLiteral("Atmosphere"), environment);
    auto *camera = viewport.add_new<Camera3D>();
    camera->look_at_from_position(QVector3D(2, 2, 3), QVector3D(0, 0, 0));
    camera->make_current();
    auto *sun = viewport.add_new<DirectionalLight>();
    sun->look_at(QVector3D(-1, -2, -1));
    sun->shadow_enabled = true;
    viewport.add_new<MeshNode>(QStringLiteral("Box"), PrimitiveMeshes::box(), StandardMaterial::create(Qt::white));
    auto *label = viewport.add_new<TextLabel3D>(QStringLiteral("Label"), QStringLiteral("Ş"));
    label->billboard = true;
    std::vector<QString> errors;
    // Set before the first frame, because that is when this renderer builds its programs. The
    // function refers to the local errors list, so it must be taken out again before the list
    // goes, which happens right after the render.
    Log::set_sink([&](const QString &line) {
        if (line.contains(u"shader_error") || line.contains(u"shader_missing")) {
            errors.push_back(line);
        }
    });
    Renderer renderer;
    const bool drawn = renderer.render_viewport(viewport);
    Log::set_sink({});
    EXPECT_TRUE(drawn);
    // The message is put together only when the check fails, and then the list has an entry, so
    // front() is never called on an empty one.
    EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
    EXPECT_GT(renderer.stats().draw_calls, 2);
    EXPECT_GT(luma(viewport.image(), QPointF(48, 32)), 0.2f) << "the lit box";
    // The programs and buffers live in this context, so they are given back before doneCurrent.
    renderer.release();
    context.doneCurrent();
}

}  // namespace
}  // namespace kovrat

/*
 * Renders a group of parts below one Stand node, merges that subtree with StaticMeshMerge, renders
 * again and allows almost no pixel to change. The sun, camera and environment are siblings of the
 * stand, so they stay outside the merged subtree and are the same for both shots. The returned
 * counts and the drop in draw calls show that parts really were joined, which matching pictures
 * alone could not.
 */
#include "engine/render/offscreen_renderer.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/directional_light.h"
#include "engine/scene/environment.h"
#include "engine/scene/instanced_mesh.h"
#include "engine/scene/instanced_mesh_node.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/primitive_meshes.h"
#include "engine/scene/standard_material.h"
#include "engine/scene/viewport3d.h"
#include "engine/scene/world_environment.h"
#include "kit/stadium/arena_geometry.h"
#include "kit/stadium/static_mesh_merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace kovrat {
namespace {

// The merge must not change the picture: grained boxes of several tints and finishes (turned, stretched and
// mirrored by their parents), plain boxes, a cylinder, lamp-panel and marking quads, instanced boxes and a
// shadowing sun give the same pixels drawn part by part and as a few merged meshes.
TEST(StaticMeshMergeRenderTest, MergedPartsLookAsBefore) {
    ASSERT_TRUE(OffscreenRenderer::instance().available()) << "GL tests need a display (xvfb-run -a)";
    Viewport3D viewport(QStringLiteral("Parts"), QSize(320, 180));
    auto environment = Environment::create();
    environment->background_color = Qt::black;
    environment->ambient_color = Qt::white;
    environment->ambient_energy = 0.3f;
    viewport.add_new<WorldEnvironment>(QStringLiteral("Atmosphere"), environment);
    auto *sun = viewport.add_new<DirectionalLight>(QStringLiteral("Sun"));
    sun->look_at(QVector3D(-0.5f, -1.0f, -0.3f));
    // With shadows on, the merged meshes must also cast and receive the same shadows as the
    // separate parts.
    sun->shadow_enabled = true;
    sun->shadow_mode = DirectionalLight::ShadowMode::PARALLEL_2_SPLITS;
    sun->shadow_max_distance = 40;
    auto *camera = viewport.add_new<Camera3D>(QStringLiteral("Camera"));
    camera->fov = 60;
    camera->look_at_from_position(QVector3D(1, 6, 9), QVector3D(1, 0, 0));
    camera->make_current();

    Node3D *stand = viewport.add_new<Node3D>(QStringLiteral("Stand"));
    stand->add_new<MeshNode>(QStringLiteral("Ground"), PrimitiveMeshes::plane(QVector2D(20, 20)),
                             ArenaGeometry::textured_material(QColor(0x52, 0x65, 0x66), ArenaGeometry::Finish::PAVING));
    Node3D *turned = stand->add_new<Node3D>(QStringLiteral("Turned"));
    turned->set_rotation(QVector3D(0.4f, 0.2f, 0));
    // A negative scale on one axis reverses the triangle winding, and uneven scaling bends normals
    // unless they are transformed separately from positions. Baking these boxes into a shared mesh
    // has to account for both.
    turned->set_scale(QVector3D(1.3f, 0.8f, -1.0f));  // stretched and mirrored
    const QColor tints[] = {QColor(230, 60, 60), QColor(60, 200, 90), QColor(70, 110, 240)};
    for (int i = 0; i < 3; ++i) {
        // Boxes 0 and 1 are concrete in different tints, while box 2 is metal. Tint alone must
        // therefore not split a mesh, but finish must.
        auto *box = turned->add_new<MeshNode>(QStringLiteral("Box%1").arg(i), PrimitiveMeshes::box(QVector3D(1, 1.4f, 0.7f)),
                                              ArenaGeometry::textured_material(tints[i], i == 2 ? ArenaGeometry::Finish::METAL
                                                                                                : ArenaGeometry::Finish::CONCRETE));
        box->set_position(QVector3D(float(i) * 1.7f - 1.7f, 0.7f, 0));
        box->rotate_y(0.3f * float(i));
        // A child of its own, drawn with the plain material of another colour.
        auto paint = StandardMaterial::create(tints[(i + 1) % 3]);
        // All three caps share this roughness and differ only in colour, which lets them end up in
        // one mesh.
        paint->roughness = 0.85f;
        // The cap hangs below its box, so its place depends on the box's own turn as well as on
        // the stretched and mirrored parent.
        box->add_new<MeshNode>(QStringLiteral("Cap"), PrimitiveMeshes::cylinder(0.2f, 0.3f, 0.5f, 12, 0), paint)
            ->set_position(QVector3D(0, 0.95f, 0));
    }
    auto panel = ShaderMaterial::create(QStringLiteral("assets/materials/flood-panel"));
    panel->set_parameter(QStringLiteral("powered"), false);
    // A second material object with the same shader and the same parameter value. The expected
    // mesh count holds only if materials are compared by content, since comparing by object would
    // keep the two panels apart.
    auto same_panel = ShaderMaterial::create(QStringLiteral("assets/materials/flood-panel"));
    same_panel->set_parameter(QStringLiteral("powered"), false);
    stand->add_new<MeshNode>(QStringLiteral("PanelA"), PrimitiveMeshes::quad(QVector2D(2.4f, 0.6f)), panel)
        ->set_position(QVector3D(-2, 1.5f, 2.5f));
    stand->add_new<MeshNode>(QStringLiteral("PanelB"), PrimitiveMeshes::quad(QVector2D(2.4f, 0.6f)), same_panel)
        ->set_position(QVector3D(2, 1.5f, 2.5f));
    auto rows = InstancedMesh::create(PrimitiveMeshes::box(QVector3D(0.5f, 0.5f, 0.5f)), 6);
    for (int i = 0; i < 6; ++i) {
        // The boxes are 0.5 high and centred at 0.25, so they stand on the ground plane. Each is
        // turned 0.2 radians further than the one before, from 0 to 1, so a merge that ignored
        // instance transforms would show.
        rows->set_instance_transform(i, Transform3D(Basis::from_axis_angle(QVector3D(0, 1, 0), 0.2f * float(i)),
                                                    QVector3D(float(i) - 2.5f, 0.25f, -2.5f)));
    }
    stand->add_new<InstancedMeshNode>(QStringLiteral("StaticBoxes0"), rows,
                                      ArenaGeometry::textured_material(QColor(0x1b, 0x35, 0x4b), ArenaGeometry::Finish::CONCRETE));

    ASSERT_TRUE(OffscreenRenderer::instance().render_now(viewport));
    // The first picture and its draw count must be taken before merge(), which changes the stand
    // itself.
    const QImage before = viewport.image();
    const int draws_before = OffscreenRenderer::instance().stats().draw_calls;

    const QHash<QString, qint64> stats = StaticMeshMerge::merge(stand, {});
    // One ground, three boxes, three caps, two panels and the instanced row make 10; the row
    // counts once, not once for each of its six boxes.
    EXPECT_EQ(stats.value(QStringLiteral("sources")), 10);
    // Paving, concrete, metal, the plain caps (three colours, one set of lighting values) and the lamp panels.
    EXPECT_EQ(stats.value(QStringLiteral("meshes")), 5);
    ASSERT_TRUE(OffscreenRenderer::instance().render_now(viewport));
    const QImage after = viewport.image();
    EXPECT_LT(OffscreenRenderer::instance().stats().draw_calls, draws_before);

    int differing = 0, lit = 0, worst = 0;
    for (int y = 0; y < before.height(); ++y) {
        for (int x = 0; x < before.width(); ++x) {
            const QColor a = before.pixelColor(x, y), b = after.pixelColor(x, y);
            // The largest single channel decides here, not the sum: (2, 2, 2) gives 2 and passes,
            // (0, 3, 0) gives 3 and counts.
            const int d = std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                    std::abs(a.blue() - b.blue())});
            // Used only in the failure message, where it helps tell slight rounding from a part
            // that moved or changed colour.
            worst = std::max(worst, d);
            differing += d > 2 ? 1 : 0;
            lit += a.value() > 20 ? 1 : 0;
        }
    }
    // A third of the 320 by 180 picture is 19200 pixels; a mostly black image would make the
    // comparison below too easy to pass.
    EXPECT_GT(lit, before.width() * before.height() / 3) << "the parts fill the picture";
    EXPECT_LE(differing, 8) << "worst channel difference " << worst;
    // A failed EXPECT does not end the test, so both pictures are also written when the comparison
    // above has failed.
    if (qEnvironmentVariableIsSet("KOVRAT_SAVE_PICTURES")) {
        before.save(QStringLiteral("merge-before.png"));
        after.save(QStringLiteral("merge-after.png"));
    }
}

}  // namespace
}  // namespace kovrat

/*
 * Draws one small scene twice through the same viewport, camera and light, runs both
 * StaticBoxBatch passes between the two shots, and compares the images pixel by pixel. Four
 * differently coloured boxes and five boxes of one colour give each pass a group to merge. The
 * draw-call count is checked as well, because a scene left unmerged would also give equal
 * pictures.
 */
#include "engine/render/offscreen_renderer.h"
#include "core/catalog/remote_market.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/directional_light.h"
#include "engine/scene/environment.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/viewport3d.h"
#include "engine/scene/world_environment.h"
#include "kit/stadium/stadium_decor.h"
#include "kit/stadium/static_box_batch.h"

#include <gtest/gtest.h>
#include <numbers>

namespace kovrat {
namespace {

// Merging must not change the picture: the same boxes, drawn one by one and then as instances of the two
// batching passes (coloured trims with a colour per instance, general boxes per material and cell, turned and
// stretched), give the same pixels.
TEST(StaticBoxBatchRenderTest, MergedBoxesLookExactlyAsBefore) {
    RemoteMarket market;
    ASSERT_TRUE(OffscreenRenderer::instance().available()) << "GL tests need a display (xvfb-run -a)";
    Viewport3D viewport(QStringLiteral("Boxes"), QSize(320, 180));
    auto environment = Environment::create();
    environment->background_color = Qt::black;
    environment->ambient_color = Qt::white;
    // Weak ambient light leaves the sun to tell the faces apart, so a normal turned wrongly by the
    // merge would show as a changed shade.
    environment->ambient_energy = 0.3f;
    viewport.add_new<WorldEnvironment>(QStringLiteral("Atmosphere"), environment);
    auto *sun = viewport.add_new<DirectionalLight>();
    sun->look_at(QVector3D(-0.5f, -1.0f, -0.3f));
    auto *camera = viewport.add_new<Camera3D>();
    camera->fov = 60;
    camera->look_at_from_position(QVector3D(1, 6, 9), QVector3D(1, 0, 0));
    camera->make_current();

    auto *decor = viewport.add_new<StadiumDecor>(market);
    Node3D *finish = viewport.add_new<Node3D>(QStringLiteral("ArenaFinish"));
    const QColor colours[] = {QColor(230, 60, 60), QColor(60, 200, 90), QColor(70, 110, 240), QColor(240, 210, 80)};
    for (int i = 0; i < 4; ++i) {
        MeshNode *trim = decor->add_box(finish, {float(i) * 1.6f - 2.4f, 0.3f, 1.5f}, {1.2f, 0.4f, 0.3f}, colours[i]);
        trim->rotate_z(0.2f * float(i));
    }
    for (int i = 0; i < 5; ++i) {
        // The heights grow from 1.0 to 2.2 and each box turns 18 degrees further than the last, so
        // every instance needs its own stretch and rotation.
        MeshNode *step = decor->add_box(decor, {float(i) * 1.4f + 0.5f, 0.5f, -1.0f},
                                        {0.8f, 1.0f + 0.3f * float(i), 0.6f}, QColor(120, 130, 150), true);
        step->rotate_y(float(std::numbers::pi) * 0.1f * float(i));
    }
    ASSERT_TRUE(OffscreenRenderer::instance().render_now(viewport));
    const QImage before = viewport.image();
    const int draws_before = OffscreenRenderer::instance().stats().draw_calls;

    // These two expectations also do the merging; without them the second shot would show the same
    // separate boxes.
    EXPECT_EQ(StaticBoxBatch::build_colored_trim(decor->static_boxes).value(QStringLiteral("batches")), 1);
    EXPECT_EQ(StaticBoxBatch::build(decor->static_boxes).value(QStringLiteral("batches")), 1);
    ASSERT_TRUE(OffscreenRenderer::instance().render_now(viewport));
    const QImage after = viewport.image();
    // Four trims become one draw, saving 3, and five steps become one, saving 4: 7 in all.
    EXPECT_EQ(OffscreenRenderer::instance().stats().draw_calls, draws_before - 7);

    int differing = 0, lit = 0;
    for (int y = 0; y < before.height(); ++y) {
        for (int x = 0; x < before.width(); ++x) {
            const QColor a = before.pixelColor(x, y), b = after.pixelColor(x, y);
            lit += a.value() > 20 ? 1 : 0;
            // The three channel differences are summed: (2, 2, 2) gives 6 and passes, (3, 2, 2)
            // gives 7 and counts.
            differing +=
                std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 6;
        }
    }
    // Two black pictures would match perfectly, so enough box pixels must be lit for the
    // comparison to mean anything.
    EXPECT_GT(lit, 2000) << "the boxes are in view";
    EXPECT_LT(differing, 20) << "merged boxes stand where they stood, in their own colours";
}

}  // namespace
}  // namespace kovrat

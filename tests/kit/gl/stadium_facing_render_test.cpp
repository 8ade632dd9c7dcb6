#include "core/catalog/cosmetic_catalog.h"
#include "core/sim/match_simulation.h"
#include "engine/render/offscreen_renderer.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/environment.h"
#include "engine/scene/instanced_mesh.h"
#include "engine/scene/instanced_mesh_node.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/viewport3d.h"
#include "engine/scene/world_environment.h"
#include "kit/stadium/arena_geometry.h"
#include "kit/stadium/crowd_tifo.h"
#include "../stadium_test_support.h"

#include <gtest/gtest.h>

namespace kovrat {
namespace {

// Sheets seen from the pitch must show whichever goal or end they belong to: the +x goal's net, the blue
// end's tifo banner and its flags are mirror images of the red end's, and mirroring turns a winding around.
struct FacingScene : ::testing::Test {
    Viewport3D viewport{QStringLiteral("Facing"), QSize(200, 150)};
    Camera3D *camera = viewport.add_new<Camera3D>();

    void SetUp() override {
        ASSERT_TRUE(OffscreenRenderer::instance().available()) << "GL tests need a display (xvfb-run -a)";
        auto environment = Environment::create();
        environment->background_color = Qt::black;
        environment->ambient_color = Qt::white;
        environment->ambient_energy = 1.0f;
        viewport.add_new<WorldEnvironment>(QStringLiteral("Atmosphere"), environment);
        camera->fov = 60;
        camera->make_current();
    }
    // Pixels brighter than the black background, seen from `from` toward `to`.
    int lit_pixels(const QVector3D &from, const QVector3D &to) {
        camera->look_at_from_position(from, to);
        EXPECT_TRUE(OffscreenRenderer::instance().render_now(viewport));
        const QImage image = viewport.image();
        int lit = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) lit += image.pixelColor(x, y).value() > 40 ? 1 : 0;
        return lit;
    }
};

TEST_F(FacingScene, BothGoalNetsShowFromThePitch) {
    const QVector2D field(32, 20);
    for (int side : {-1, 1}) {
        MeshNode *net = ArenaGeometry::goal(&viewport, field, 7.0f, side);
        // Only the net: the posts and supports would be seen either way.
        for (int i = 0; i < net->parent()->child_count(); ++i) {
            if (net->parent()->child(i) != net) net->parent()->child(i)->hide();
        }
        const float goal_x = float(side) * 16.0f;
        EXPECT_GT(lit_pixels({goal_x - float(side) * 5.0f, 1.2f, 0}, {goal_x + float(side) * 2.0f, 0.9f, 0}), 1500)
            << "net of side " << side;
        net->parent()->hide();
    }
}

TEST_F(FacingScene, TifoBannersAndFlagsOfBothEndsShowFromThePitch) {
    RemoteMarket market;
    const QString tifo = CosmeticCatalog::builtin_ids(QStringLiteral("tifo")).value(1);
    auto *choreography = viewport.add_new<CrowdTifo>(market);
    choreography->build(QVector2D(32, 20));
    MatchSimulation sim;
    sim.tick = 120;
    testing::add_player(sim, QStringLiteral("red"), 0);
    testing::add_player(sim, QStringLiteral("blue"), 1);
    const QVariantMap styles{{QStringLiteral("red"), QVariantMap{{QStringLiteral("tifo"), tifo}}},
                             {QStringLiteral("blue"), QVariantMap{{QStringLiteral("tifo"), tifo}}}};
    choreography->update_match(sim, styles);
    ASSERT_EQ(choreography->panels.size(), 2u);
    for (int team : {0, 1}) {
        const float end = team == 0 ? -19.0f : 19.0f;
        const int banners = lit_pixels({0, 4, 0}, {end, 4.0f, 0});
        EXPECT_GT(banners, 800) << "banner of team " << team;
    }
    // The flags alone, hidden banners, from in front of each end.
    for (int i = 0; i < choreography->child_count(); ++i) {
        if (choreography->child(i)->name().startsWith(u"Tifo_")) choreography->child(i)->hide();
    }
    for (int team : {0, 1}) {
        const float end = team == 0 ? -19.65f : 19.65f;
        EXPECT_GT(lit_pixels({end * 0.7f, 2.2f, 0}, {end, 2.2f, 0}), 300) << "flags of team " << team;
    }
}

}  // namespace
}  // namespace kovrat

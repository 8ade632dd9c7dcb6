/*
 * Checks where the overview, player and rear cameras stand and what they look at. Tests change a
 * setting or the simulation, then call present(0.0), which brings the cameras up to date without
 * letting time pass. A position edited by hand comes with a raised tick, because the stadium draws
 * what its tick-based buffer holds. A camera looks along its negative z axis, so the view
 * direction is read as the negated third basis column.
 */
#include "stadium_fixture.h"

#include "engine/scene/camera3d.h"
#include "engine/scene/viewport3d.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kovrat {
namespace {

using testing::StadiumScene;

TEST(StadiumCamerasTest, OverviewMountFollowsTheAngleSetting) {
    struct Case {
        double angle;
        Vec2 field;
        QVector3D mount;
    };
    // The distance of the default mount (0, 19, 8), about 20.6. An angle setting moves the camera
    // along this circle: 50 degrees gives a height of about 15.8 and a z of about 13.3.
    const double r = std::hypot(19.0, 8.0);
    auto at = [&](double degrees) {
        const double a = degrees * M_PI / 180.0;
        return QVector3D(0, float(r * std::sin(a)), float(r * std::cos(a)));
    };
    // Negative and NaN angles mean the default mount, and others are held within 35 to 80 degrees.
    // The default mount grows with a larger field but does not come closer for a smaller one.
    const Case cases[] = {
        {-1.0, Vec2(32, 20), QVector3D(0, 19, 8)},
        {-1.0, Vec2(24, 16), QVector3D(0, 19, 8)},
        {-1.0, Vec2(48, 30), QVector3D(0, 25.92f, 12)},
        {90.0, Vec2(32, 20), at(80)},
        {10.0, Vec2(32, 20), at(35)},
        {50.0, Vec2(32, 20), at(50)},
        {std::nan(""), Vec2(32, 20), QVector3D(0, 19, 8)},
    };
    for (const Case &c : cases) {
        StadiumScene scene(QStringLiteral("classic"), 1, [&](Stadium &s) {
            s.set_overview_angle(c.angle);
            s.set_overview(true);
        });
        // Changed after the build on purpose: the mount is worked out from the field as it is now.
        scene.sim.field = c.field;
        SCOPED_TRACE(c.angle);
        const QVector3D mount = scene.stadium->overview_mount();
        EXPECT_NEAR(mount.y(), c.mount.y(), 1e-3);
        EXPECT_NEAR(mount.z(), c.mount.z(), 1e-3);
        scene.stadium->present(0.0);
        EXPECT_LT((scene.stadium->camera()->global_position() - mount).length(), 1e-3f);
    }
}

TEST(StadiumCamerasTest, PlayerCameraRidesBehindTheDiscLookingAlongTheYaw) {
    StadiumScene scene(QStringLiteral("classic"), 1, [](Stadium &s) { s.set_followed(QStringLiteral("local")); });
    scene.sim.players.find(QStringLiteral("local"))->position = Vec2(-4, 2);
    scene.sim.tick += 1;
    for (const double yaw : {-M_PI / 2, 0.0, 2.0}) {
        scene.stadium->set_yaw(yaw);
        scene.stadium->present(0.0);
        const Camera3D &camera = *scene.stadium->camera();
        const Vec2 f = GameConfig::aim(yaw);
        // The camera is tied to the smoothed position that is drawn, not to the simulation's own.
        const QVector3D disc = scene.stadium->smooth_positions().value(QStringLiteral("local"));
        const QVector3D expected = disc + QVector3D(-f.x * 0.45f, 0.84f, -f.y * 0.45f);
        EXPECT_LT((camera.global_position() - expected).length(), 1e-4f) << yaw;
        const QVector3D look = -camera.global_transform().basis.column(2).normalized();
        // The view is tilted down by 0.12 radians, which leaves cos(0.12), about 0.993, of its
        // length along the heading.
        EXPECT_NEAR(look.x(), f.x * std::cos(0.12), 1e-4);
        EXPECT_NEAR(look.z(), f.y * std::cos(0.12), 1e-4);
        EXPECT_NEAR(look.y(), -std::sin(0.12), 1e-4);
    }
    // Team 0's start heading looks toward +x, the goal it attacks.
    scene.stadium->set_yaw(-M_PI / 2);
    scene.stadium->present(0.0);
    EXPECT_GT(-scene.stadium->camera()->global_transform().basis.column(2).x(), 0.99f);
}

TEST(StadiumCamerasTest, SpectatorFollowingNobodySeesTheOverview) {
    // No player has this id. The camera must stand at the overview mount straight after the build,
    // without a present() call.
    StadiumScene scene(QStringLiteral("classic"), 1, [](Stadium &s) { s.set_followed(QStringLiteral("spectator")); });
    EXPECT_LT((scene.stadium->camera()->global_position() - scene.stadium->overview_mount()).length(), 1e-4f);
}

TEST(StadiumCamerasTest, RearViewRendersOnlyWhileWantedAndIsMadeOnce) {
    StadiumScene scene;
    EXPECT_EQ(scene.stadium->rear_viewport(), nullptr);
    // Asking for it to be hidden must not create it; the first request to show it does.
    scene.stadium->set_rear_visible(false);
    EXPECT_EQ(scene.stadium->rear_viewport(), nullptr);
    scene.stadium->set_rear_visible(true);
    Viewport3D *rear = scene.stadium->rear_viewport();
    ASSERT_NE(rear, nullptr);
    EXPECT_EQ(rear->size(), QSize(384, 192));
    // It shares the main world, so it shows the same stadium instead of an empty scene.
    EXPECT_FALSE(rear->has_own_world());
    EXPECT_EQ(rear->update_mode(), Viewport3D::Update::ALWAYS);
    scene.sim.ball = Vec2(5, 5);
    scene.sim.tick += 1;
    scene.stadium->present(0.0);
    const Camera3D &camera = *scene.stadium->rear_camera();
    const QVector3D toward = (scene.stadium->ball_mesh()->global_position() - camera.global_position()).normalized();
    // A dot product of 0.999 allows about 2.6 degrees between the view and the ball.
    EXPECT_GT(QVector3D::dotProduct(-camera.global_transform().basis.column(2).normalized(), toward), 0.999f);
    scene.stadium->set_rear_visible(false);
    // Hiding stops the rendering but keeps the viewport, so showing it again gives back the same
    // pointer.
    EXPECT_EQ(rear->update_mode(), Viewport3D::Update::DISABLED);
    scene.stadium->set_rear_visible(true);
    EXPECT_EQ(scene.stadium->rear_viewport(), rear);
    EXPECT_EQ(scene.named(QStringLiteral("RearViewport")), 1);
}

}  // namespace
}  // namespace kovrat

/*
 * Renders a whole stadium from a match simulation and checks that discs, ball and pitch have the
 * right colours at the pixels where the camera projects them. Each fixture test starts from a
 * fixed layout of ten players; data runs from the simulation through Stadium::present into the
 * viewport, then through the renderer into an image that at() samples. Present has to come before
 * the render, since it carries the simulation's state into the scene. The last test drives the
 * stadium warm-up without the fixture and looks at its frames, its log line and what the renderer
 * still holds.
 */
#include "core/base/log.h"
#include "core/base/monotonic_clock.h"
#include "core/bots/training_bot.h"
#include "core/catalog/remote_market.h"
#include "core/sim/match_simulation.h"
#include "engine/render/offscreen_renderer.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/viewport3d.h"
#include "match/stadium/stadium.h"
#include "match/stadium/stadium_warmup.h"

#include <gtest/gtest.h>

#include <memory>

namespace kovrat {
namespace {

constexpr int W = 640;
constexpr int H = 360;

// A 5v5 classic match drawn by the real renderer into an offscreen picture of its own world.
class StadiumFrameGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(OffscreenRenderer::instance().available()) << "GL tests need a display (xvfb-run -a)";
        for (int i = 0; i < 5; ++i) {
            sim.add_player(i == 0 ? QStringLiteral("local") : QStringLiteral("red%1").arg(i), 0);
            sim.add_player(QStringLiteral("blue%1").arg(i), 1);
        }
        // Spread the discs out of each other's way; the three probed ones stand in open pitch.
        int slot = 0;
        for (auto &[id, player] : sim.players) {
            // Ten players fill slots 0 to 9, so x runs from -12 to -12 + 2.6 * 9 = 11.4 along one
            // line at y = -7.5. The modulo would start the line again for an eleventh.
            player.position = Vec2(float(-12 + 2.6 * (slot % 10)), -7.5f);
            ++slot;
        }
        place(QStringLiteral("local"), Vec2(-8, 2));
        place(QStringLiteral("red1"), Vec2(-2, 1));
        place(QStringLiteral("blue0"), Vec2(3, 1));
        sim.ball = Vec2(0.5f, 3.5f);
        viewport.make_tree_root();
        auto built = std::make_unique<Stadium>(market);
        built->set_sim(&sim);
        built->set_local_actor(QStringLiteral("local"));
        built->set_followed(QStringLiteral("local"));
        stadium = viewport.add_child(std::move(built));
    }

    // The id must belong to a player already added, because the result of find is dereferenced
    // unchecked.
    void place(const QString &id, Vec2 at) { sim.players.find(id)->position = at; }

    QImage render() {
        // Raising the tick by hand gives the stadium a new tick to present without a simulation
        // step, so the discs stay where they were placed.
        sim.tick += 1;
        stadium->present(0.0);
        EXPECT_TRUE(OffscreenRenderer::instance().render_now(viewport));
        return viewport.image().convertToFormat(QImage::Format_RGB32);
    }

    // The colour the picture shows where the projection puts a world point.
    QColor at(const QImage &image, const QVector3D &point) {
        const std::optional<QPointF> p = stadium->camera()->project(point, QSize(W, H));
        EXPECT_TRUE(p.has_value());
        // The picture covers 0 up to but not including W and H, so 639.9 reads column 639 and 640
        // is refused. The failure is recorded here because the invalid colour returned reads as
        // black, which would pass a check that a point is not red, blue or white.
        if (!p || p->x() < 0 || p->y() < 0 || p->x() >= W || p->y() >= H) {
            ADD_FAILURE() << "off screen: " << point.x() << "," << point.y() << "," << point.z();
            return QColor();
        }
        return image.pixelColor(int(p->x()), int(p->y()));
    }

    // The ratios test hue and the floor rejects dark pixels. Red 0.6, green 0.4, blue 0.3 passes,
    // as 0.6 exceeds 0.45, 1.5 * 0.3 = 0.45 and 1.4 * 0.4 = 0.56.
    static bool reddish(const QColor &c) { return c.redF() > 0.45 && c.redF() > 1.5 * c.blueF() && c.redF() > 1.4 * c.greenF(); }
    static bool bluish(const QColor &c) {
        return c.blueF() > 0.45 && c.blueF() > 1.4 * c.redF() && c.blueF() > c.greenF();
    }
    static bool whitish(const QColor &c) { return c.redF() > 0.6 && c.greenF() > 0.6 && c.blueF() > 0.55; }

    // Starts from the smoothed position the stadium shows, not the simulation's own, and lifts it
    // by 0.12 to probe the upper side of the disc.
    QVector3D top(const QString &id) { return stadium->smooth_positions().value(id) + QVector3D(0, 0.12f, 0); }

    // The market and the simulation come before the viewport because the stadium inside it is
    // given both; members are destroyed in reverse order, so the stadium goes first. The raw
    // stadium pointer is only a handle, as add_child took over the unique_ptr.
    RemoteMarket market;
    MatchSimulation sim;
    Viewport3D viewport{QStringLiteral("World"), QSize(W, H), true};
    Stadium *stadium = nullptr;
};

TEST_F(StadiumFrameGlTest, OverviewShowsDiscsAndBallWhereTheProjectionPutsThem) {
    stadium->set_overview(true);
    const QImage image = render();
    const QColor red = at(image, top(QStringLiteral("red1")));
    const QColor blue = at(image, top(QStringLiteral("blue0")));
    const QColor ball = at(image, stadium->ball_mesh()->global_position() + QVector3D(0, 0.08f, 0));
    EXPECT_TRUE(reddish(red)) << red.name().toStdString();
    EXPECT_TRUE(bluish(blue)) << blue.name().toStdString();
    EXPECT_TRUE(whitish(ball)) << ball.name().toStdString();
    // Off the discs the pitch is neither.
    const QColor turf = at(image, QVector3D(-5, 0, -3));
    // The probed spot is at least 4.5 units from each disc that SetUp placed.
    EXPECT_FALSE(reddish(turf) || bluish(turf) || whitish(turf)) << turf.name().toStdString();
}

TEST_F(StadiumFrameGlTest, PlayerViewLooksAlongTheYawAtTheDiscsAhead) {
    stadium->set_overview(false);
    stadium->set_yaw(-M_PI / 2);  // toward +x
    const QImage image = render();
    for (const char *id : {"red1", "blue0"}) {
        ASSERT_TRUE(stadium->camera()->is_position_in_view(top(QString::fromLatin1(id)), QSize(W, H))) << id;
    }
    // The camera looks toward +x and so sees the near side of each disc. The probe moves 0.3 back
    // toward the camera to land on that side.
    const QColor red = at(image, stadium->smooth_positions().value(QStringLiteral("red1")) + QVector3D(-0.3f, 0.1f, 0));
    const QColor blue = at(image, stadium->smooth_positions().value(QStringLiteral("blue0")) + QVector3D(-0.3f, 0.1f, 0));
    const QColor ball = at(image, stadium->ball_mesh()->global_position() + QVector3D(-0.2f, 0, 0));
    EXPECT_TRUE(reddish(red)) << red.name().toStdString();
    EXPECT_TRUE(bluish(blue)) << blue.name().toStdString();
    EXPECT_TRUE(whitish(ball)) << ball.name().toStdString();
}

TEST_F(StadiumFrameGlTest, RearViewRendersOnlyWhileEnabled) {
    render();
    stadium->set_rear_visible(true);
    Viewport3D *rear = stadium->rear_viewport();
    render();
    OffscreenRenderer::instance().render_pending();
    // This count is the baseline: hidden, the rear view must keep it through a full frame and a
    // pending pass; shown again, it must exceed it.
    const int drawn = rear->frames_drawn();
    EXPECT_GT(drawn, 0);
    EXPECT_EQ(rear->image().size(), QSize(384, 192));
    stadium->set_rear_visible(false);
    render();
    OffscreenRenderer::instance().render_pending();
    EXPECT_EQ(rear->frames_drawn(), drawn);
    stadium->set_rear_visible(true);
    OffscreenRenderer::instance().render_pending();
    EXPECT_GT(rear->frames_drawn(), drawn);
}

// Five seconds of a 5v5 bot match in the stadium, rendered once a second: every disc standing clear of the
// others shows its team's colour where the projection puts it, and the discs never trail the simulation.
TEST_F(StadiumFrameGlTest, BotMatchPlaysInTheStadium) {
    ManualClock clock(10000);
    std::vector<std::pair<QString, TrainingBot>> bots;
    for (const auto &[id, player] : sim.players) {
        bots.emplace_back(id, TrainingBot(3));
    }
    // Drops the layout from SetUp, so the match starts from the simulation's own positions.
    sim.reset_positions();
    stadium->set_overview(true);
    qint64 seq = 0;
    const qint64 start_effects = sim.effect_sequence;
    int checked = 0;
    for (int tick = 1; tick <= 5 * 60; ++tick) {
        ++seq;
        for (auto &[id, bot] : bots) {
            const QVariantMap command = bot.command(sim, id, seq);
            if (!command.isEmpty()) {
                sim.command(id, command);
            }
        }
        sim.step();
        // Steps of 17, 17 and 16 ms make 50 ms for three ticks, so 60 ticks take exactly 1000 ms
        // in whole milliseconds.
        clock.advance(tick % 3 == 0 ? 16 : 17);
        stadium->present(1.0 / 60.0);
        for (const auto &[id, player] : sim.players) {
            if (sim.celebration <= 0.0) {
                // The fallback (99, 99) lies far off the pitch, so an actor the stadium has no
                // position for fails the distance check instead of passing unseen.
                ASSERT_LE(stadium->visual_position(id, Vec2(99, 99)).distance_to(player.position), 0.35f) << tick;
            }
        }
        if (tick % 60 != 0 || !stadium->cinematic_phase().isEmpty()) {
            continue;
        }
        ASSERT_TRUE(OffscreenRenderer::instance().render_now(viewport));
        const QImage image = viewport.image().convertToFormat(QImage::Format_RGB32);
        for (const auto &[id, player] : sim.players) {
            // A disc is probed only if it is visible and more than 2.5 from each other player, so
            // that no neighbour covers the sampled pixel.
            bool clear = stadium->discs().value(id)->is_visible();
            for (const auto &[other, rival] : sim.players) {
                clear = clear && (other == id || rival.position.distance_to(player.position) > 2.5f);
            }
            if (!clear) {
                continue;
            }
            // Shade varies with the light; the hue tells the teams apart.
            const QColor c = at(image, top(id));
            const bool red = c.redF() > 1.3 * c.greenF() && c.redF() > 1.3 * c.blueF();
            const bool blue = c.blueF() > 1.3 * c.redF() && c.blueF() > c.greenF();
            EXPECT_TRUE(player.team == 0 ? red : blue) << id.toStdString() << " " << c.name().toStdString();
            ++checked;
        }
    }
    // Crowded discs and cinematic phases are skipped, so this makes sure that at least seven
    // probes really took place.
    EXPECT_GT(checked, 6);
    EXPECT_GT(sim.effect_sequence, start_effects);  // the ball was played
}

TEST(StadiumWarmupGlTest, RendersBothCamerasAndLogsTheLine) {
    RemoteMarket market;
    ASSERT_TRUE(OffscreenRenderer::instance().available()) << "GL tests need a display (xvfb-run -a)";
    QStringList lines;
    Log::set_sink([&](const QString &line) { lines.append(line); });
    StadiumWarmup warmup(market);
    warmup.prepare();
    // The sink holds a reference to the local list, so it is removed before the assertions, one of
    // which can leave the test early.
    Log::set_sink({});
    EXPECT_TRUE(warmup.rendered);
    EXPECT_EQ(warmup.frames_drawn(), 2);
    EXPECT_TRUE(warmup.stadium->overview());
    ASSERT_EQ(lines.filter(QStringLiteral("KOVRAT warmup complete rendered=true build_ms=")).size(), 1);
    // Its pictures drawn, the warm-up keeps no GPU copies of its stadium.
    const Renderer::Resident left = OffscreenRenderer::instance().resident();
    // The warm-up object is still alive here, so the copies must already have been released by
    // prepare, not by its destructor.
    EXPECT_EQ(left.meshes, 0);
    EXPECT_EQ(left.textures, 0);
    EXPECT_EQ(left.programs, 0);
    EXPECT_FALSE(left.shadow_atlas);
}

}  // namespace
}  // namespace kovrat

// The cosmetic showcase as a scene tree, without GL: what each kind stages, how it renders (still, animated,
// hidden), the stills of the effect kinds, the viewer's camera and the per-product accent.
#include "core/catalog/cosmetic_catalog.h"
#include "core/base/monotonic_clock.h"
#include "core/sim/game_config.h"
#include "engine/loop/frame_loop.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/instanced_mesh.h"
#include "engine/scene/instanced_mesh_node.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/point_light.h"
#include "engine/scene/shader_material.h"
#include "engine/scene/viewport3d.h"
#include "kit/stadium/crowd_tifo.h"
#include "kit/ui/color_shade.h"
#include "kit/ui/showroom_badge.h"
#include "kit/ui/ui_motion.h"
#include "market/cosmetic_showcase.h"
#include "market_test_market.h"
#include "match/fx/match_cosmetic_fx.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace kovrat {
namespace {

using testing::TestMarket;

// Gives the first built-in style that is not "none", so that the kind has something to stage. If
// there is no such style it falls back to the first id, or to an empty string for an empty list.
QString first_style(const QString &kind) {
    const QStringList ids = CosmeticCatalog::builtin_ids(kind);
    for (const QString &id : ids) {
        if (id != u"none") return id;
    }
    return ids.value(0);
}

class CosmeticShowcaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        shop.add_product("ball:bench_red", "Kırmızı", "classic", {"ff0000", "ff0000"});
        shop.install();
        host.resize(480, 320);
        host.show();
        showcase = new CosmeticShowcase(shop.market, &host);
        showcase->resize(480, 320);
    }
    // The flag is static and outlives the fixture, so it is put back here to keep reduced motion
    // from leaking into later tests.
    void TearDown() override { UiMotion::reduced = false; }

    // Declared before the host, so the market is destroyed only after the host has deleted the
    // showcase that was built on it.
    TestMarket shop;
    QWidget host;
    CosmeticShowcase *showcase = nullptr;
};

TEST_F(CosmeticShowcaseTest, EachKindStagesItsOwnPiecesAndStadiumsHideTheShowcase) {
    struct Case {
        const char *kind;
        bool pedestal, stand, badge, disc, ball, banner;
    };
    const Case cases[] = {
        {"disk", true, false, false, true, false, false},        {"ball", true, false, false, false, true, false},
        {"badge", true, false, true, false, false, false},       {"celebration", false, false, false, true, false, false},
        {"trail", false, false, false, true, false, false},      {"impact", false, false, false, true, true, false},
        {"goal", false, false, false, true, true, false},        {"tifo", false, true, false, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        // Without the third argument the showcase animates, which is why every staged kind must
        // report ALWAYS below.
        showcase->choose(c.kind, first_style(c.kind));
        EXPECT_FALSE(showcase->isHidden());
        EXPECT_EQ(showcase->plinth->is_visible(), c.pedestal);
        EXPECT_EQ(showcase->tribune->is_visible(), c.stand);
        EXPECT_EQ(showcase->badge->is_visible(), c.badge);
        EXPECT_EQ(showcase->actor->is_visible(), c.disc);
        EXPECT_EQ(showcase->ball->is_visible(), c.ball);
        EXPECT_EQ(showcase->tifo_banner->is_visible(), c.banner);
        EXPECT_EQ(showcase->viewport()->update_mode(), Viewport3D::Update::ALWAYS);
        EXPECT_TRUE(showcase->animating());
    }
    // Both values differ from the defaults of 0 and 1, so the checks can tell a kept view from a
    // reset one. The stadium keeps the angle, while the next staged product starts from the
    // default view.
    showcase->set_view(1.0, 1.3);
    showcase->choose("arena", "classic");
    EXPECT_TRUE(showcase->isHidden()) << "the caller's flat art shows instead";
    EXPECT_EQ(showcase->viewport()->update_mode(), Viewport3D::Update::DISABLED);
    EXPECT_FALSE(showcase->animating());
    EXPECT_DOUBLE_EQ(showcase->orbit(), 1.0) << "hiding keeps the viewer's angle";
    showcase->choose("ball", "classic");
    EXPECT_DOUBLE_EQ(showcase->orbit(), 0.0);
    EXPECT_DOUBLE_EQ(showcase->magnification(), 1.0);
}

TEST_F(CosmeticShowcaseTest, AStillRendersOnceAndReducedMotionPosesEveryKindStill) {
    showcase->choose("disk", "aurora", true);
    EXPECT_FALSE(showcase->animating());
    EXPECT_EQ(showcase->viewport()->update_mode(), Viewport3D::Update::ONCE);
    UiMotion::reduced = true;
    for (const QString &kind : CosmeticShowcase::KINDS) {
        SCOPED_TRACE(kind.toStdString());
        // Asks for animation explicitly, so the still pose can only come from the reduced motion
        // flag.
        showcase->choose(kind, first_style(kind), false);
        EXPECT_FALSE(showcase->animating());
        EXPECT_EQ(showcase->viewport()->update_mode(), Viewport3D::Update::ONCE);
    }
    showcase->pause_preview(false);
    EXPECT_TRUE(showcase->animating()) << "resuming by hand animates even under reduced motion";
    EXPECT_EQ(showcase->viewport()->update_mode(), Viewport3D::Update::ALWAYS);
    showcase->pause_preview(true);
    EXPECT_FALSE(showcase->animating());
    EXPECT_EQ(showcase->viewport()->update_mode(), Viewport3D::Update::ONCE);
}

TEST_F(CosmeticShowcaseTest, TheStillsOfTheEffectKindsStopAtTheirMoment) {
    // Goal: fired by the first step, aged 0.45 s by the second; every particle of the burst still lives.
    showcase->choose("goal", first_style("goal"), true);
    EXPECT_EQ(showcase->fx->particles.size(), 68u);
    EXPECT_EQ(showcase->last_burst(), 0);
    // Impact: the disc at contact, the ball a little into its roll, the 0.35 s burst and the ring both over.
    showcase->choose("impact", first_style("impact"), true);
    // At contact the two centres are one disc radius plus one ball radius apart. The ball rests at
    // x -0.7 and the disc comes from the left, so both radii are subtracted.
    const double touching = -0.7 - GameConfig::PLAYER_RADIUS - GameConfig::BALL_RADIUS;
    EXPECT_NEAR(showcase->actor->position().x(), touching, 1e-4);
    EXPECT_NEAR(showcase->ball->position().x(), -0.7 + 0.11, 0.02);
    EXPECT_TRUE(showcase->fx->particles.empty());
    EXPECT_FALSE(showcase->fx->hit_wave->is_visible());
    EXPECT_NEAR(showcase->ball->scale().y(), 1.0, 1e-5) << "unsquashed";
    EXPECT_NEAR(showcase->actor->scale().y(), 1.0, 1e-5);
    // Trail: 22 steps, each long enough for one pair.
    showcase->choose("trail", first_style("trail"), true);
    EXPECT_EQ(showcase->fx->particles.size(), 44u);
    // A style of "none" emits nothing.
    showcase->choose("trail", "none", true);
    // The previous still left 44 particles, so an empty list also shows that choosing a product
    // clears the effects of the one before.
    EXPECT_TRUE(showcase->fx->particles.empty());
    showcase->choose("goal", "none", true);
    EXPECT_TRUE(showcase->fx->particles.empty());
}

TEST_F(CosmeticShowcaseTest, AnAnimatedGoalBurstsOnItsFirstUpdateAndAnImpactAtContact) {
    showcase->choose("goal", first_style("goal"));
    EXPECT_EQ(showcase->fx->particles.size(), 68u) << "floor(0 / 2.1) differs from -1";
    showcase->choose("impact", first_style("impact"));
    // The clock runs 0.6, 0.65, 1.65, 1.75, 2.37, 2.97. Contact lies between 0.6 and 0.65 of each
    // 2.3 s cycle, so the burst appears at the second step. At 2.37 the second cycle is only 0.07
    // s old and has not fired; at 2.97 it is 0.67 s old and has, which raises last_burst to 1.
    showcase->advance(0.6);
    EXPECT_TRUE(showcase->fx->particles.empty());
    showcase->advance(0.05);
    EXPECT_EQ(showcase->fx->particles.size(), 12u);
    EXPECT_GT(showcase->fx->hit_time, 0.0);
    showcase->advance(1.0);
    showcase->advance(0.1);
    EXPECT_EQ(showcase->last_burst(), 0) << "one burst per 2.3 s cycle";
    showcase->advance(0.62);
    EXPECT_EQ(showcase->last_burst(), 0) << "the next cycle fires only at its contact";
    showcase->advance(0.6);
    EXPECT_EQ(showcase->last_burst(), 1);
}

TEST_F(CosmeticShowcaseTest, TheViewerTurnsAndZoomsTheCameraWithinItsLimits) {
    showcase->choose("ball", "classic");
    // The field of view is 45 divided by the zoom, with the zoom held between 0.8 and 1.4. So 1.3
    // gives 34.615, while 0.5 is treated as 0.8 and gives 56.25, and 2.0 is treated as 1.4 and
    // gives 32.143.
    const struct {
        double zoom;
        double fov;
    } zooms[] = {{1.0, 45.0}, {1.3, 34.615}, {0.5, 56.25}, {2.0, 32.143}};
    for (const auto &z : zooms) {
        showcase->set_view(0.0, z.zoom);
        EXPECT_NEAR(showcase->camera->fov, z.fov, 0.01) << z.zoom;
    }
    // Ball framing: 4.3 away, 0.8 above the target, offset -0.22 from the viewer's angle.
    showcase->set_view(0.5, 1.0);
    const QVector3D target = showcase->pose_target();
    EXPECT_EQ(target, QVector3D(0.0f, 1.18f, 0.0f));
    // The angle is 0.5 - 0.22 = 0.28 radians, which puts the camera about 1.19 to the side and
    // 4.13 in front of the target. The 4.3 is the horizontal distance; the 0.8 of height comes on
    // top of it.
    const QVector3D expected = target + QVector3D(float(4.3 * std::sin(0.28)), 0.8f, float(4.3 * std::cos(0.28)));
    EXPECT_LT((showcase->camera->position() - expected).length(), 1e-4);
    showcase->pause_preview(true);
    // A paused showcase has no running updates, so a changed view must ask for a new render itself
    // or the picture would keep the old angle.
    showcase->set_view(1.0, 1.0);
    EXPECT_EQ(showcase->viewport()->update_mode(), Viewport3D::Update::ONCE) << "idle: one render per change";
    // A disc is framed from straight ahead of its own angle.
    showcase->choose("disk", "aurora", true);
    // An x of 0 also shows that choosing the disc dropped the turn of 1.0 set just before.
    EXPECT_LT((showcase->camera->position() - QVector3D(0.0f, 0.58f + 3.8f, 2.85f)).length(), 1e-4);
}

TEST_F(CosmeticShowcaseTest, TheAccentTintsTheFloorAndTheRimLightPerProduct) {
    const QColor base(0x10, 0x29, 0x39);
    // Moves linearly from the floor's base colour towards the accent: t of 0 keeps the base and 1
    // gives the accent. For the plain accent at 0.28 the red channel goes from 0.063 to about
    // 0.167.
    auto mixed = [&](const QColor &to, double t) {
        return QColor::fromRgbF(float(base.redF() + (to.redF() - base.redF()) * t),
                                float(base.greenF() + (to.greenF() - base.greenF()) * t),
                                float(base.blueF() + (to.blueF() - base.blueF()) * t));
    };
    const QColor plain(0x6f, 0xa0, 0xd9);
    // The product's pure red moved 48 percent of the way to the plain accent, about (0.73, 0.30,
    // 0.41). Green and blue start at 0, so for them the mix shrinks to a multiplication.
    const QColor red_ball = QColor::fromRgbF(float(1.0 + (plain.redF() - 1.0) * 0.48), float(plain.greenF() * 0.48),
                                             float(plain.blueF() * 0.48));
    const CosmeticCatalog catalog(shop.market);
    const struct {
        const char *kind;
        QString id;
        QColor accent;
    } cases[] = {
        {"disk", "aurora", plain},
        {"badge", "victor", QColor(0xb9, 0x92, 0x59)},
        {"ball", "bench_red", red_ball},
        {"goal", first_style("goal"), catalog.fx_color(first_style("goal"), "goal")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        showcase->choose(c.kind, c.id, true);
        const QColor tint = *showcase->floor_material->parameter_as<QColor>("tint");
        const QColor want = mixed(c.accent, 0.28);
        EXPECT_NEAR(tint.redF(), want.redF(), 0.01);
        EXPECT_NEAR(tint.greenF(), want.greenF(), 0.01);
        EXPECT_NEAR(tint.blueF(), want.blueF(), 0.01);
        // rgb() leaves the alpha out, so the comparison covers the three 8-bit colour channels
        // exactly.
        EXPECT_EQ(showcase->rim_light->color.rgb(), ColorShade::lightened(c.accent, 0.29).rgb());
    }
}

TEST_F(CosmeticShowcaseTest, TheDiscFaceIsReplacedInPlaceAndATifoPaintsTheStand) {
    showcase->choose("disk", "aurora", true);
    showcase->choose("disk", "royal", true);
    // Checked without running the event loop, so the old face has to be gone by the time choose
    // returns; a deferred deletion would still leave two children.
    ASSERT_EQ(showcase->actor->child_count(), 1) << "the old face is freed";
    EXPECT_EQ(showcase->actor->child(0)->meta("skin").toString(), "royal");
    showcase->choose("trail", first_style("trail"), true);
    // The trail's disc has a fixed skin and takes neither the trail's id nor the skin of the disc
    // shown before.
    EXPECT_EQ(showcase->actor->child(0)->meta("skin").toString(), "nova");

    showcase->choose("tifo", "none", true);
    EXPECT_FALSE(showcase->tifo_banner->is_visible());
    EXPECT_TRUE(showcase->tribune->is_visible()) << "the stand shows without a banner";
    const QColor tint = CrowdTifo::tint(shop.market, "none", 0);
    const auto &fans = showcase->tribune_fans->instances();
    ASSERT_EQ(fans->instance_count(), 168);
    for (int i : {0, 1, 10, 167}) {
        // The shade steps through 11 levels by index, so neighbouring fans differ. For 0, 1, 10
        // and 167 the remainders are 0, 7, 4 and 3, which lighten the tint by 0, 0.224, 0.128 and
        // 0.096.
        const QColor want = ColorShade::lightened(tint, double((7 * i) % 11) * 0.032);
        EXPECT_NEAR(fans->instance_color(i).x(), want.redF(), 0.01) << i;
    }
    EXPECT_EQ(showcase->tribune_flags->instances()->instance_count(), 8);
    const QString tifo = first_style("tifo");
    showcase->choose("tifo", tifo, true);
    EXPECT_TRUE(showcase->tifo_banner->is_visible());
    const QColor flag = CrowdTifo::flag_color(shop.market, tifo, 0, 3);
    // The flag's alpha travels in the fourth component of the instance's custom data, so flag 3 is
    // compared with the colour computed for index 3.
    EXPECT_NEAR(showcase->tribune_flags->instances()->instance_custom(3).w(), flag.alphaF(), 1e-4);
}

}  // namespace
}  // namespace kovrat

namespace kovrat {
namespace {

// The application's frame loop drives an animated showcase and leaves a still or paused one alone.
TEST(CosmeticShowcaseLoopTest, TheFrameLoopAdvancesOnlyAnAnimatedShowcase) {
    testing::TestMarket shop;
    shop.install();
    // The clock counts milliseconds and moves only when told to, so 50 here is exactly 0.05 s on
    // the showcase's clock.
    ManualClock clock{1000};
    FrameLoop loop;
    QWidget host;
    host.resize(480, 320);
    host.show();
    CosmeticShowcase showcase(shop.market, &host);
    showcase.choose("trail", "comet");
    // The first frame only gives the loop its starting time. Without it the next frame would have
    // no earlier reading to measure the 50 ms from.
    loop.run_frame();
    clock.advance(50);
    loop.run_frame();
    EXPECT_NEAR(showcase.clock(), 0.05, 1e-9);
    showcase.pause_preview(true);
    clock.advance(50);
    loop.run_frame();
    EXPECT_NEAR(showcase.clock(), 0.05, 1e-9) << "paused";
    // The loop is paused before the showcase resumes, so an unchanged clock can be due only to the
    // loop's own pause.
    loop.set_paused(true);
    showcase.pause_preview(false);
    clock.advance(50);
    loop.run_frame();
    EXPECT_NEAR(showcase.clock(), 0.05, 1e-9) << "the program is paused";
}

}  // namespace
}  // namespace kovrat

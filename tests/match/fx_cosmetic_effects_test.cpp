/*
 * Exercises the particles, hit ring and squash that decorate kicks, goals and moving discs.
 * Simulation events and a presented tick go in through step, which starts bursts once the screen
 * has caught up with the event; spawn, burst and advance are also called directly to test the
 * fixed pool and the ageing. Random numbers play no part in the expected values: shapes, speeds
 * and lifetimes follow from a particle's index. The last test runs the same effects through a
 * whole stadium.
 */
#include "match/fx/match_cosmetic_fx.h"

#include "core/catalog/remote_market.h"
#include "core/sim/match_simulation.h"
#include "engine/scene/instanced_mesh.h"
#include "engine/scene/instanced_mesh_node.h"
#include "engine/scene/mesh_node.h"
#include "kit/ui/ui_motion.h"
#include "stadium_fixture.h"

#include <gtest/gtest.h>

#include <QHash>

namespace kovrat {
namespace {

// A live effects node over a real simulation with two disc nodes; styles come from a table.
struct FxScene {
    // Members are destroyed in reverse order, so the market outlives the root and the effects node
    // that was created with it.
    RemoteMarket market;
    Node3D root{QStringLiteral("Root")};
    MatchCosmeticFX *fx = nullptr;
    MatchSimulation sim;
    MeshNode red{QStringLiteral("red")};
    MeshNode blue{QStringLiteral("blue")};
    QHash<QString, MeshNode *> discs;
    QHash<QString, QString> styles;  // "actor/kind" -> style
    // The tick the screen is showing, set by hand in the tests. It may lag behind or run ahead of
    // sim.tick, and effects are timed against it.
    double presented = 0.0;

    FxScene() {
        root.make_tree_root();
        fx = root.add_new<MatchCosmeticFX>(market);
        sim.add_player(QStringLiteral("red"), 0);
        sim.add_player(QStringLiteral("blue"), 1);
        discs.insert(QStringLiteral("red"), &red);
        discs.insert(QStringLiteral("blue"), &blue);
    }
    // Builds a fresh view for each call, pointing at this scene's own simulation and discs. An
    // actor and kind without a table entry get the style none.
    void step(double dt) {
        MatchCosmeticFX::View view;
        view.sim = &sim;
        view.discs = &discs;
        view.style = [this](const QString &actor, const QString &kind) {
            return styles.value(actor + u'/' + kind, QStringLiteral("none"));
        };
        view.presented_tick = presented;
        fx->step(dt, view);
    }
    // The tick is set before the effect is emitted, because the effect belongs to the tick that is
    // current at that moment. The ball is at (1, 0) and the kicker at the origin.
    void kick(qint64 tick, const QString &actor = QStringLiteral("red")) {
        sim.tick = tick;
        sim.emit_effect(EffectKind::KICK, Vec2(1, 0), 1.0, actor, Vec2(0, 0));
    }
    // Counts the instances on display, not the particles held. Tests that spawn directly call
    // advance before reading it.
    int drawn() const { return fx->pool->instances()->visible_count(); }
};

TEST(MatchCosmeticFxTest, BuildsOnePoolOfFixedInstancesAndAHiddenRing) {
    FxScene scene;
    ASSERT_NE(scene.fx->pool, nullptr);
    EXPECT_EQ(scene.fx->pool->name(), QStringLiteral("CosmeticParticlePool"));
    // The pool has all its instances from the start; drawing more or fewer changes the visible
    // count, not the allocation.
    EXPECT_EQ(scene.fx->pool->instances()->instance_count(), MatchCosmeticFX::CAPACITY);
    EXPECT_EQ(scene.drawn(), 0);
    EXPECT_FALSE(scene.fx->pool->casts_shadow());
    EXPECT_FALSE(scene.fx->hit_wave->is_visible());
}

TEST(MatchCosmeticFxTest, PoolNeverExceedsCapacityAndDropsNewParticlesWhenFull) {
    FxScene scene;
    // Each particle gets a different lifetime, from 5.0 to 154.0, so the first and last entries
    // can be identified below.
    for (int i = 0; i < 150; ++i) {
        scene.fx->spawn(QVector3D(0, 0, 0), QVector3D(), Qt::white, 5.0 + i);
    }
    scene.fx->burst(QVector3D(), QStringLiteral("spark"), 36, true);
    ASSERT_EQ(scene.fx->particles.size(), 160u);
    // The ten that fit are the burst's first ten; the older particles were kept.
    EXPECT_DOUBLE_EQ(scene.fx->particles.front().max, 5.0);
    // The burst asks for 36 but 160 - 150 leaves room for ten, so the last one kept has index 9
    // and lives 0.75 + 4 * 0.14 = 1.31 seconds.
    EXPECT_NEAR(scene.fx->particles.back().max, 0.75 + (9 % 5) * 0.14, 1e-9);
    scene.fx->burst(QVector3D(), QStringLiteral("spark"), 12);
    EXPECT_EQ(scene.fx->particles.size(), 160u);
    // A step of zero seconds refreshes the drawn instances without ageing anything.
    scene.fx->advance(0.0);
    EXPECT_EQ(scene.drawn(), 160);
}

TEST(MatchCosmeticFxTest, BurstShapesAndLifetimesFollowTheTemplate) {
    struct Case {
        const char *style;
        bool goal;
        QVector3D shape;
        float second_direction_y;  // y of particle 1's direction, as velocity / speed
        double lifetime;
    };
    // Values are for the particle with index 1. A goal gives it a lifetime of 0.75 + 0.14 = 0.89
    // seconds. An unknown style still bursts, with the same shape and direction as spark, whereas
    // none produces nothing.
    const Case cases[] = {
        {"spark", false, {1, 1, 1}, 0.2f, 0.35},
        {"lightning", false, {0.28f, 0.28f, 4.8f}, 0.2f, 0.35},
        {"star", true, {0.48f, 0.45f, 2.0f}, 0.75f, 0.89},
        {"shatter", true, {0.6f, 2.4f, 0.6f}, 1.0f, 0.89},
        {"fireworks", true, {0.34f, 0.32f, 1.8f}, 0.72f, 0.89},
        {"unknown_id", true, {1, 1, 1}, 0.2f, 0.89},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style);
        FxScene scene;
        scene.fx->burst(QVector3D(), QString::fromLatin1(c.style), 4, c.goal);
        ASSERT_EQ(scene.fx->particles.size(), 4u);
        const auto &second = scene.fx->particles[1];
        EXPECT_TRUE(qFuzzyCompare(second.shape, c.shape));
        // Dividing by the speed leaves the direction alone. The index term is 0.6 + 7 * 0.085 =
        // 1.195, so the speed is 3.346 for a kick and 4.541 for a goal.
        const double speed = (c.goal ? 3.8 : 2.8) * (0.6 + (7 % 11) * 0.085);
        EXPECT_NEAR(second.velocity.y() / speed, c.second_direction_y, 1e-5);
        EXPECT_NEAR(second.life, c.lifetime, 1e-9);
    }
    FxScene none;
    none.fx->burst(QVector3D(), QStringLiteral("none"), 12);
    EXPECT_TRUE(none.fx->particles.empty());
}

TEST(MatchCosmeticFxTest, GoalBurstOnlyForAMatchFinishedNormally) {
    for (const char *reason : {"normal", "forfeit"}) {
        SCOPED_TRACE(reason);
        FxScene scene;
        scene.styles.insert(QStringLiteral("red/goal"), QStringLiteral("spark"));
        // A step before the score changes, so that the goal appears as a change between two steps.
        scene.step(0.0);
        scene.sim.finish_reason = QString::fromLatin1(reason);
        scene.sim.score = {1, 0};
        // The goal's place is a point on the pitch: its second coordinate becomes z in the scene,
        // and the burst starts 0.3 above the ground, at (14, 0.3, 2).
        scene.sim.goal_show = GoalShow{QStringLiteral("red"), Vec2(14, 2), 10.0};
        scene.sim.celebration = 2.0;
        scene.step(0.0);
        // A goal makes 36 particles, against 12 for a kick. The forfeit has the same score and
        // celebration but gets none.
        const size_t expected = QLatin1String(reason) == QLatin1String("normal") ? 36u : 0u;
        ASSERT_EQ(scene.fx->particles.size(), expected);
        if (expected) {
            EXPECT_TRUE(qFuzzyCompare(scene.fx->particles[0].at, QVector3D(14, 0.3f, 2)));
        }
    }
}

TEST(MatchCosmeticFxTest, KicksWaitForTheScreenAndLateOnesShowNothing) {
    FxScene scene;
    scene.styles.insert(QStringLiteral("red/impact"), QStringLiteral("spark"));
    scene.step(0.0);
    scene.kick(100);
    // Half a tick before the kick is on screen, neither particles nor the hit timer may start.
    scene.presented = 99.5;
    scene.step(0.0);
    EXPECT_TRUE(scene.fx->particles.empty());
    EXPECT_DOUBLE_EQ(scene.fx->hit_time, 0.0);
    scene.presented = 100.0;
    scene.step(0.0);
    EXPECT_EQ(scene.fx->particles.size(), 12u);
    EXPECT_EQ(scene.fx->hit_actor, QStringLiteral("red"));
    EXPECT_TRUE(scene.fx->hit_wave->is_visible());
    // The ring lies at the ball's edge facing the kicker.
    EXPECT_NEAR(scene.fx->hit_wave->position().x(), 1.0 - GameConfig::BALL_RADIUS, 1e-5);

    scene.kick(200, QStringLiteral("blue"));
    // The kick belongs to tick 200 and the screen is already at 209.
    scene.presented = 209.0;  // nine ticks late
    scene.step(0.0);
    EXPECT_NE(scene.fx->hit_actor, QStringLiteral("blue"));
    // The late kick still counts as handled. Were the sequence left behind, the same kick would be
    // looked at again on later steps.
    EXPECT_EQ(scene.fx->sequence, scene.sim.effect_sequence);
}

TEST(MatchCosmeticFxTest, ImpactStyleNoneStillRunsRingAndSquash) {
    FxScene scene;
    // No styles are set in this scene, so the lookup answers none for the kick below.
    scene.step(0.0);
    scene.kick(10);
    scene.presented = 10.0;
    scene.step(0.0);
    EXPECT_TRUE(scene.fx->particles.empty());
    // No time has passed since the hit began, so its weight is still at the full value.
    EXPECT_DOUBLE_EQ(scene.fx->hit_weight(), 1.0);
    EXPECT_LT(scene.fx->ball_squash().y(), 1.0f);
}

TEST(MatchCosmeticFxTest, ReducedMotionDampsTheSquashToAThird) {
    FxScene scene;
    // Starts the hit directly, with no simulation event. No time passes between the two
    // measurements, so the reduced motion setting is the sole difference.
    scene.fx->begin_hit(Vec2(1, 0), Vec2(0, 0), QStringLiteral("red"));
    const float full = 1.0f - scene.fx->disc_squash().y();
    UiMotion::reduced = true;
    const float damped = 1.0f - scene.fx->disc_squash().y();
    // The setting is static and shared by the whole process, so it is put back before the
    // expectation runs and cannot leak into other tests.
    UiMotion::reduced = false;
    EXPECT_NEAR(damped / full, 0.35, 1e-4);
}

TEST(MatchCosmeticFxTest, ARestoredMatchWithALowerSequenceClearsEverything) {
    FxScene scene;
    scene.styles.insert(QStringLiteral("red/impact"), QStringLiteral("spark"));
    scene.step(0.0);
    scene.kick(5);
    scene.kick(6);
    scene.presented = 6.0;
    scene.step(0.0);
    ASSERT_FALSE(scene.fx->particles.empty());
    // Two kicks have raised the sequence above 1, so this value lies below what the effects node
    // has already handled. That is how it recognises a restored match and drops its particles, hit
    // and ring.
    scene.sim.effect_sequence = 1;
    scene.sim.effects.clear();
    scene.step(0.0);
    EXPECT_TRUE(scene.fx->particles.empty());
    EXPECT_DOUBLE_EQ(scene.fx->hit_time, 0.0);
    EXPECT_FALSE(scene.fx->hit_wave->is_visible());
    EXPECT_EQ(scene.drawn(), 0);
}

TEST(MatchCosmeticFxTest, TrailsNeedSpeedAndIonLeavesTwoParticlesApart) {
    FxScene scene;
    scene.styles.insert(QStringLiteral("red/trail"), QStringLiteral("ion"));
    scene.styles.insert(QStringLiteral("blue/trail"), QStringLiteral("comet"));
    scene.red.set_position(QVector3D(2, 0.12f, 3));
    // The speeds straddle the threshold: 1.5 leaves a trail and 1.4 does not, so both particles
    // below come from red.
    scene.sim.players.find(QStringLiteral("red"))->velocity = Vec2(1.5f, 0);
    scene.sim.players.find(QStringLiteral("blue"))->velocity = Vec2(1.4f, 0);
    scene.step(0.0);
    scene.step(0.05);
    EXPECT_TRUE(scene.fx->particles.empty());  // not yet a sample period
    // The two steps add up to 0.10 seconds and 0.01 is carried over, which makes the sample period
    // 0.09.
    scene.step(0.05);
    ASSERT_EQ(scene.fx->particles.size(), 2u);
    EXPECT_NEAR(scene.fx->particles[0].at.z() - scene.fx->particles[1].at.z(), 0.6f, 1e-3);
    EXPECT_NEAR(scene.fx->sample_time, 0.01, 1e-9);

    scene.sim.celebration = 1.0;
    // With the 0.01 carried over, another sample would be due in this step, but no trail is added
    // during a celebration.
    scene.step(0.09);
    EXPECT_EQ(scene.fx->particles.size(), 2u);
}

TEST(MatchCosmeticFxTest, ParticlesAgeFadeAndAreRemoved) {
    FxScene scene;
    scene.fx->spawn(QVector3D(), QVector3D(2, 0, 0), QColor(0xff, 0, 0), 0.5);
    scene.fx->advance(0.25);
    ASSERT_EQ(scene.drawn(), 1);
    const auto &instances = *scene.fx->pool->instances();
    // Half its life: scaled by sqrt(0.5) along its axes, coloured 0.5 x 0.65 toward 263a47.
    EXPECT_NEAR(instances.instance_transform(0).basis.scale().z(), std::sqrt(0.5), 1e-4);
    // Half of its life is gone, so the mix is 0.5 * 0.65 = 0.325 and the red channel falls from
    // 1.0 to about 0.723.
    EXPECT_NEAR(instances.instance_color(0).x(), 1.0 + (0x26 / 255.0 - 1.0) * 0.325, 2e-3);
    EXPECT_NEAR(scene.fx->particles[0].at.x(), 0.5, 1e-5);
    // The remaining life reaches exactly zero here, and a particle at zero is removed, not drawn
    // once more.
    scene.fx->advance(0.25);
    EXPECT_TRUE(scene.fx->particles.empty());
    EXPECT_EQ(scene.drawn(), 0);
}

TEST(MatchCosmeticFxTest, TheStadiumMakesItAndSquashesTheKickingDisc) {
    testing::StadiumScene scene;
    // Presented once before the kick, so that the effects node exists and has seen the state
    // without it.
    scene.stadium->present(0.0);
    ASSERT_NE(scene.stadium->cosmetic_fx(), nullptr);
    const Vec2 ball = scene.sim.ball;
    // The kicker is placed one unit from the ball along x. The actor name is also the key of the
    // disc that must be squashed.
    scene.sim.emit_effect(EffectKind::KICK, ball, 1.0, QStringLiteral("local"), ball - Vec2(1, 0));
    scene.stadium->present(0.0);
    EXPECT_EQ(scene.stadium->cosmetic_fx()->hit_actor, QStringLiteral("local"));
    MeshNode *disc = scene.stadium->discs().value(QStringLiteral("local"));
    ASSERT_NE(disc, nullptr);
    EXPECT_LT(disc->scale().y(), 0.9f);
}

}  // namespace
}  // namespace kovrat

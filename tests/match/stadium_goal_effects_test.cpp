/*
 * Puts goals into a StadiumScene and checks what the stadium then draws: the hit net, the ball's
 * travel, the rings, the celebration film, the replay and the camera. Tests write straight into
 * the scene's MatchSimulation, call present with a frame length and read the outcome from the
 * stadium's nodes. No test steps the simulation itself, so film time comes from the frame lengths,
 * and ending a celebration means setting its fields by hand before another present. Where a net
 * hit is wanted, the GOAL effect goes in before score_goal. The rules that need no scene are
 * checked through static functions with tables of cases.
 */
#include "stadium_fixture.h"

#include "core/base/monotonic_clock.h"

#include "core/sim/effect_event.h"
#include "core/view/match_moments.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/shader_material.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace kovrat {
namespace {

using testing::StadiumScene;

// A goal by team 0 at `tick`, celebrating with `left` seconds to go, its scorer "local".
void score_goal(MatchSimulation &sim, double left, double distance = 3.0) {
    // The score goes up before the record is built, because the record copies the score after the
    // goal. From 0:0 at tick 7 the record holds tick 7, team 0 and 1:0.
    sim.score[0] += 1;
    sim.goal_record = GoalRecord{sim.tick, 0, QStringLiteral("local"), false, sim.score[0], sim.score[1]};
    sim.goal_show = GoalShow{QStringLiteral("local"), Vec2(14, 0), distance};
    sim.celebration = left;
    // When the stadium next draws, the goal is one tick old. Tests that emit a GOAL effect do so
    // before this step, while sim.tick still equals the tick the record gets.
    sim.tick += 1;
}

// Reads the ripple's current strength from the net's own material override. Nothing is checked on
// the way: the net must not be null, its override must be a ShaderMaterial, and impact_strength
// must be set as a float.
float impact_strength(const MeshNode *net) {
    return *static_cast<const ShaderMaterial *>(net->material_override().get())->parameter_as<float>(
        QStringLiteral("impact_strength"));
}

TEST(StadiumGoalEffectsTest, FilmClockRunsAtFrameRateWithinTheSimulationsBounds) {
    struct Case {
        double clock, dt, elapsed, duration, next;
    };
    // The next time is clock plus dt, with dt cut to 0.1, then raised to elapsed if that is later,
    // then cut to duration. In the third case 1.0 + 0.1 = 1.1 gives way to 2.2; in the fourth 3.45
    // + 0.1 = 3.55 is cut to 3.5.
    for (const Case &c : {Case{1.0, 0.016, 1.0, 3.5, 1.016},   // ordinary frame
                          Case{1.0, 0.5, 1.0, 3.5, 1.1},       // long frame: at most 0.1 s
                          Case{1.0, 0.5, 2.2, 3.5, 2.2},       // the simulation is further ahead: catch up
                          Case{3.45, 0.1, 3.4, 3.5, 3.5},      // never past the film's end
                          Case{0.0, 0.0, 0.0, 6.5, 0.0}}) {
        EXPECT_NEAR(Stadium::next_cinematic_clock(c.clock, c.dt, c.elapsed, c.duration), c.next, 1e-9);
    }
}

TEST(StadiumGoalEffectsTest, RingsFollowOneGoalStepsOrTheGoalRecord) {
    struct Case {
        std::array<qint64, 2> before, after;
        bool cinematic;
        bool record;
        const char *reason;
        int team;
    };
    // The score alone names a team only if one side gained exactly one goal and the other none.
    // The result -1 means no team gets rings. The forfeit row has a valid single step, 0:0 to 1:0,
    // and still gives -1 because of the finish reason.
    const Case cases[] = {
        {{0, 0}, {1, 0}, false, false, "normal", 0},
        {{2, 3}, {2, 4}, false, false, "normal", 1},
        {{0, 0}, {2, 0}, false, false, "normal", -1},  // a late snapshot with two goals
        {{0, 0}, {1, 1}, false, false, "normal", -1},
        {{1, 0}, {0, 0}, false, false, "normal", -1},  // a reset
        {{0, 0}, {2, 0}, true, true, "normal", 0},     // a cinematic for a complete record decides
        {{0, 0}, {1, 0}, false, false, "forfeit", -1},
    };
    for (const Case &c : cases) {
        MatchSimulation sim;
        sim.score = c.after;
        sim.finish_reason = QString::fromLatin1(c.reason);
        // The record repeats the score after the goal, so the two agree. The step 0:0 to 2:0 gives
        // -1 on its own, but here the record's team 0 is taken.
        if (c.record) {
            sim.goal_record = GoalRecord{5, 0, QString(), false, c.after[0], c.after[1]};
        }
        EXPECT_EQ(Stadium::decide_celebration_team(c.before, sim, c.cinematic), c.team)
            << c.after[0] << ":" << c.after[1] << " " << c.reason;
    }
}

TEST(StadiumGoalEffectsTest, NetTravelTimeHasAFloorSpeedAndBounds) {
    struct Case {
        double remaining, speed, seconds;
    };
    // A 32-long pitch, goal point x = 16.5: the back of the net is 17.5667 - 16.5 away.
    const double remaining = 16.0 + GameConfig::GOAL_DEPTH - GameConfig::BALL_RADIUS - 16.5;
    // The time is distance over speed, with the sign of the speed ignored, the speed at least 4.5
    // and the result kept between 0.07 and 0.27 s. With 1.0667 to go, speed 20 gives 0.053, raised
    // to 0.07; speed 2 counts as 4.5 and gives 0.237. A distance of 5 at 4.5 would take 1.11 s and
    // is cut to 0.27.
    for (const Case &c : {Case{remaining, 20.0, 0.07}, Case{remaining, -20.0, 0.07},
                          Case{remaining, 2.0, remaining / 4.5}, Case{remaining, 0.0, remaining / 4.5},
                          Case{5.0, 4.5, 0.27}, Case{0.0, 10.0, 0.07}}) {
        EXPECT_NEAR(Stadium::goal_net_travel_time(c.remaining, c.speed), c.seconds, 1e-9) << c.speed;
    }
}

TEST(StadiumGoalEffectsTest, TheGoalEventHitsTheNetWhoseMouthHoldsIt) {
    struct Case {
        const char *gameplay;
        Vec2 at;
        int net;  // index in goal_nets, -1 none
    };
    // This is 5.7, the y of a sniper lane; the two sniper hits use it with opposite signs at
    // opposite ends.
    const double lane = 0.285 * 20;
    const Case cases[] = {
        {"classic", Vec2(16.5f, 1.0f), 1},
        {"classic", Vec2(-16.2f, -3.0f), 0},
        {"classic", Vec2(16.5f, 4.0f), -1},   // beside the mouth
        {"classic", Vec2(15.0f, 0.0f), -1},   // short of the line
        {"sniper", Vec2(16.3f, float(lane)), 5},
        {"sniper", Vec2(-16.3f, float(-lane)), 0},
        {"sniper", Vec2(16.3f, 3.0f), -1},    // on the wall between two lanes
        {"split", Vec2(16.5f, 3.2f), 5},      // only the visible (unchanged) end
    };
    for (const Case &c : cases) {
        StadiumScene scene(QString::fromLatin1(c.gameplay));
        SCOPED_TRACE(std::string(c.gameplay) + " " + std::to_string(c.at.x) + "," + std::to_string(c.at.y));
        scene.sim.emit_effect(EffectKind::GOAL, c.at);
        score_goal(scene.sim, 3.5);
        scene.stadium->present(0.016);
        const MeshNode *active = scene.stadium->active_net();
        // A miss must leave no active net at all, and the checks below would dereference null, so
        // the case ends here.
        if (c.net < 0) {
            EXPECT_EQ(active, nullptr);
            continue;
        }
        ASSERT_NE(active, nullptr);
        const std::vector<MeshNode *> &nets = scene.stadium->goal_nets();
        // If the active net were not in the list, index would equal nets.size() and match no
        // expected entry.
        const auto index = std::find(nets.begin(), nets.end(), active) - nets.begin();
        // On split the net is identified by the name of the end two levels above it and by being
        // visible. The number in the table only has to be non-negative there.
        if (scene.sim.gameplay == QLatin1String("split")) {
            EXPECT_TRUE(active->is_visible_in_tree());
            EXPECT_EQ(active->parent()->parent()->name(), QStringLiteral("SplitEnd_1_0"));
        } else {
            EXPECT_EQ(index, c.net);
        }
        EXPECT_NEAR(impact_strength(active), 0.48f, 1e-6);
    }
}

// The ball moves at 2.0, below the 4.5 floor, so the travel takes 1.0667 / 4.5, about 0.237 s. The
// manual clock is never advanced; the test moves time only through present.
TEST(StadiumGoalEffectsTest, BallTravelsIntoTheNetThenRestsUntilTheCelebrationEnds) {
    ManualClock clock(1000);
    StadiumScene scene;
    scene.sim.ball_velocity = Vec2(2.0f, 0.0f);
    scene.sim.emit_effect(EffectKind::GOAL, Vec2(16.5f, 0.5f));
    score_goal(scene.sim, 3.5);
    scene.stadium->present(0.016);
    const double travel = scene.stadium->net_travel_time();
    EXPECT_NEAR(travel, (17.5667 - 16.5) / 4.5, 1e-3);
    // Adds 1.5 s, far beyond the travel time, so both the ball's rest position and the end of the
    // ripple can be checked.
    for (int frame = 0; frame < 30; ++frame) {
        scene.stadium->present(0.05);
    }
    const float back = float(16.0 + GameConfig::GOAL_DEPTH - GameConfig::BALL_RADIUS);
    EXPECT_NEAR(scene.stadium->ball_mesh()->position().x(), back, 1e-4);
    EXPECT_EQ(impact_strength(scene.stadium->active_net()), 0.0f);  // the ripple is over
    scene.sim.celebration = 0.0;
    // The pointer is taken before present, since active_net() is null afterwards. It is needed to
    // check that the released net is left without a ripple.
    MeshNode *net = scene.stadium->active_net();
    scene.stadium->present(0.016);
    EXPECT_EQ(scene.stadium->active_net(), nullptr);
    EXPECT_EQ(impact_strength(net), 0.0f);
}

// The strength is read after 0.166 s of frames and must be 0.18, where the undamped hit above
// starts at 0.48.
TEST(StadiumGoalEffectsTest, ReducedMotionDampsTheRipple) {
    StadiumScene scene(QStringLiteral("classic"), 1, [](Stadium &s) { s.set_reduce_motion(true); });
    scene.sim.emit_effect(EffectKind::GOAL, Vec2(16.5f, 0.0f));
    score_goal(scene.sim, 3.5);
    scene.stadium->present(0.016);
    scene.stadium->present(0.05);
    scene.stadium->present(0.05);
    scene.stadium->present(0.05);
    EXPECT_NEAR(impact_strength(scene.stadium->active_net()), 0.18f, 1e-6);
}

// With 3.4 of 3.5 s left the film is 0.1 s in. It narrows the field of view to 64, shows the
// scoring team's rings and hides the self marker; when it ends, the view must be back at 82.
TEST(StadiumGoalEffectsTest, CelebrationFilmMovesTheLeadAndTheCameraThenResets) {
    StadiumScene scene(QStringLiteral("classic"), 2);
    score_goal(scene.sim, 3.4);
    scene.stadium->present(0.016);
    EXPECT_EQ(scene.stadium->cinematic_phase(), QStringLiteral("celebration"));
    EXPECT_FLOAT_EQ(scene.stadium->camera()->fov, 64.0f);
    EXPECT_EQ(scene.stadium->celebration_team(), 0);
    EXPECT_TRUE(scene.stadium->celebration_fx()->is_visible());
    EXPECT_EQ(scene.stadium->celebration_fx()->child_count(), 2);  // both red discs
    EXPECT_FALSE(scene.stadium->self_marker()->is_visible());
    EXPECT_FALSE(scene.stadium->rear_visible());
    scene.sim.celebration = 0.0;
    scene.sim.goal_show.reset();
    scene.stadium->present(0.016);
    EXPECT_TRUE(scene.stadium->cinematic_phase().isEmpty());
    // isNull tests for exact zero without a tolerance, so the discs' rotation has to be reset, not
    // merely eased close to upright.
    for (MeshNode *disc : std::as_const(scene.stadium->discs())) {
        EXPECT_TRUE(disc->rotation().isNull());
    }
    EXPECT_FLOAT_EQ(scene.stadium->camera()->fov, 82.0f);
}

// The scorer's celebration as the film shows it after `frames` frames: a market product ("golden_spin", drawn
// from the tornado at `speed`) when `speed` is given, else the style as it stands.
QVector3D film_lead(const QString &style, std::optional<double> speed, int frames) {
    StadiumScene scene(QStringLiteral("classic"), 1, [&style](Stadium &s) {
        s.set_actor_style(QStringLiteral("local"), QVariantMap{{QStringLiteral("celebration"), style}});
    });
    // The market lists the product under the prefixed key, while the actor's style is the bare
    // name. Without a speed the product is not added and the style stays unknown to the market.
    if (speed) {
        const QString key = QStringLiteral("celebration:golden_spin");
        scene.market.product_keys.append(key);
        MarketProduct product;
        product.id = key;
        product.name = QStringLiteral("Altın dönüş");
        product.template_id = QStringLiteral("tornado");
        product.speed = *speed;
        scene.market.products.insert(key, product);
    }
    score_goal(scene.sim, 3.4);
    for (int i = 0; i < frames; ++i) scene.stadium->present(0.05);
    return scene.stadium->discs().value(QStringLiteral("local"))->position();
}

TEST(StadiumGoalEffectsTest, MarketCelebrationMovesLikeItsTemplateAtItsOwnSpeed) {
    // The film starts where the simulation is (0.1 s in) and runs 0.05 s a frame: 1.1 s after 21 frames, 0.55 s
    // after 10.
    const QVector3D tornado = film_lead(QStringLiteral("tornado"), std::nullopt, 21);
    // Compared exactly: at speed 1.0 the product has to follow the same path as its template, with
    // no rounding of its own.
    EXPECT_EQ(film_lead(QStringLiteral("golden_spin"), 1.0, 21), tornado);
    const QVector3D doubled = film_lead(QStringLiteral("golden_spin"), 2.0, 10);
    // 0.55 s at double speed is template time 1.1 s, reached by a different sum than in the plain
    // tornado, hence the tolerance.
    EXPECT_NEAR((doubled - tornado).length(), 0.0f, 1e-4f) << "twice as fast: there in half the time";
    // After 21 frames the doubled film is at template time 2.2 s, so an ignored speed would show
    // up here as an equal position.
    EXPECT_NE(film_lead(QStringLiteral("golden_spin"), 2.0, 21), tornado);
    // Unknown to this market, the style is the catalogue's default celebration, not the tornado.
    EXPECT_NE(film_lead(QStringLiteral("golden_spin"), std::nullopt, 21), tornado);
}

TEST(StadiumGoalEffectsTest, LongGoalReplaysFromTheOverviewOnlyWithAClip) {
    for (const bool with_moments : {true, false}) {
        // Declared before the scene, so it is destroyed after the stadium that holds its address.
        MatchMoments moments;
        StadiumScene scene(QStringLiteral("classic"), 1, [&](Stadium &s) {
            s.set_overview_angle(40.0);
            if (with_moments) {
                s.set_moments(&moments);
            }
        });
        score_goal(scene.sim, 2.0, 20.0);  // long range: 6.5 s, 2.0 left is in the replay
        GoalClip clip;
        // The clip carries the tick of the goal record, which ties it to this goal. Its three
        // frames lie at 10, 5 and 0 ticks before the goal.
        clip.tick = scene.sim.goal_record->tick;
        for (int i = 0; i < 3; ++i) {
            ClipFrame frame;
            frame.tick = clip.tick - 10 + 5 * i;
            frame.ball = Vec2(float(i), 0);
            frame.actors.push_back(ClipActor{QStringLiteral("local"), Vec2(float(i) - 2, 1), 0});
            clip.frames.push_back(frame);
        }
        moments.clips.push_back(clip);
        scene.stadium->present(0.016);
        SCOPED_TRACE(with_moments);
        EXPECT_EQ(scene.stadium->cinematic_phase(), with_moments ? QStringLiteral("replay") : QStringLiteral("celebration"));
        if (with_moments) {
            // The replay uses the standard mount, whatever the angle setting says.
            EXPECT_LT((scene.stadium->camera()->global_position() - QVector3D(0, 19, 8)).length(), 1e-4f);
            EXPECT_FALSE(scene.stadium->celebration_fx()->is_visible());
        }
    }
}

TEST(StadiumGoalEffectsTest, PracticeGoalShowsRingsForTwoSecondsWithoutFilm) {
    StadiumScene scene;
    scene.sim.practice = true;
    score_goal(scene.sim, 1.5);
    scene.stadium->present(0.016);
    EXPECT_TRUE(scene.stadium->cinematic_phase().isEmpty());
    EXPECT_TRUE(scene.stadium->celebration_fx()->is_visible());
    // Together with the first frame this makes 2.016 s, just over the two seconds. sim.celebration
    // is still set to 1.5 by the test, so the rings have to run out on frame time.
    for (int i = 0; i < 20; ++i) {
        scene.stadium->present(0.1);
    }
    EXPECT_FALSE(scene.stadium->celebration_fx()->is_visible());
}

TEST(StadiumGoalEffectsTest, EventVariantsHaveNoFilm) {
    for (const char *gameplay : {"dodgeball", "penalty", "arena"}) {
        StadiumScene scene(QString::fromLatin1(gameplay));
        score_goal(scene.sim, 3.0);
        scene.stadium->present(0.016);
        EXPECT_TRUE(scene.stadium->cinematic_phase().isEmpty()) << gameplay;
    }
}

TEST(StadiumGoalEffectsTest, PowerRingGrowsWithTheCharge) {
    StadiumScene classic;
    EXPECT_EQ(classic.stadium->power_ring(), nullptr);
    StadiumScene scene(QStringLiteral("power"));
    ASSERT_NE(scene.stadium->power_ring(), nullptr);
    EXPECT_FALSE(scene.stadium->power_ring()->is_visible());
    // The ring exists only on the power variant and stays hidden until a charge is presented.
    // Going from 45 to 90 adds 0.15 to its scale.
    for (const auto &[charge, scale] : {std::pair{45, 0.95f}, std::pair{90, 1.1f}}) {
        scene.sim.event_state.insert(QStringLiteral("charge"), charge);
        scene.stadium->present(0.016);
        EXPECT_TRUE(scene.stadium->power_ring()->is_visible());
        EXPECT_NEAR(scene.stadium->power_ring()->scale().x(), scale, 1e-5);
    }
}

}  // namespace
}  // namespace kovrat

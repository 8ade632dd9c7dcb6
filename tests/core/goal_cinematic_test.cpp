/*
 * Checks the timing, poses, camera and replay sampling of the show that follows a goal. The
 * GoalCinematic calls take their inputs as arguments, so the tests build a simulation, a clip or a
 * vector by hand and compare the result at chosen moments. One helper sets the shot distance and
 * the time left, another makes clips whose positions spell out their tick, and a shared list of
 * styles drives the sweeps. The last test installs a market catalogue and compares a product's
 * motion with its built-in template.
 */
#include "core/sim/game_config.h"
#include "core/sim/match_math.h"
#include "core/sim/match_simulation.h"
#include "core/view/goal_cinematic.h"
#include "market_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

using kovrat::CelebrationPose;
using kovrat::CinematicVector;
using kovrat::ClipActor;
using kovrat::ClipFrame;
using kovrat::GameConfig;
using kovrat::GoalCinematic;
using kovrat::GoalClip;
using kovrat::GoalShow;
using kovrat::MatchSimulation;
using kovrat::Vec2;

namespace {

// The last entry names no style, so the sweeps also cover the fallback to the default motion.
const QStringList STYLES{"pulse", "rays", "confetti", "tornado", "moonwalk", "slalom",
                         "somersault", "victorylap", "dance", "unknown-style"};

// A simulation paused after a goal whose shot was taken `distance` from the goal line.
MatchSimulation stopped_after_goal(double distance, double celebration, bool practice = false) {
    MatchSimulation simulation;
    simulation.practice = practice;
    simulation.goal_show = GoalShow{QStringLiteral("a"), Vec2(10.0f, 0.0f), distance};
    // This is the time left, not the time passed, which is why 2.5 left of 6.5 reads as 4.0
    // elapsed.
    simulation.celebration = celebration;
    return simulation;
}

// The threshold is inclusive. The pitch is 32 m long, so a shot from 12.8 m earns 6.5 s in all and
// one from 12.799 m only 3.5 s.
TEST(GoalCinematicTest, ShotOfExactlyFourTenthsOfThePitchGetsTheReplay) {
    const double length = GameConfig::FIELD.x;
    struct Case {
        double distance;
        double celebration;
        double duration;
        const char *phase;
    };
    // The long show spends its first 3.5 s on the celebration and its last 3.0 s on the replay:
    // with 3.01 s left it is still celebrating, at exactly 3.0 the replay has begun, and at 0 the
    // phase is empty. In the short show 3.0 s left is still celebration, so the phase depends on
    // the distance as well as on the time.
    const Case cases[] = {
        {0.4 * length, 6.5, 6.5, "celebration"}, {0.4 * length, 3.01, 6.5, "celebration"},
        {0.4 * length, 3.0, 6.5, "replay"},      {0.4 * length, 0.01, 6.5, "replay"},
        {0.4 * length, 0.0, 6.5, ""},            {0.4 * length - 0.001, 3.0, 3.5, "celebration"},
        {-1.0, 2.0, 3.5, "celebration"},         {-1.0, 0.0, 3.5, ""},
    };
    for (const Case &c : cases) {
        const MatchSimulation simulation = stopped_after_goal(c.distance, c.celebration);
        EXPECT_DOUBLE_EQ(GoalCinematic::duration(simulation), c.duration) << c.distance;
        EXPECT_EQ(GoalCinematic::phase(simulation), QString::fromLatin1(c.phase)) << c.distance << " " << c.celebration;
    }
    // Elapsed is the duration minus the time left, held between 0 and the duration: 3.5 - 9.0 =
    // -5.5 gives 0, and 3.5 - (-1.0) = 4.5 gives 3.5.
    EXPECT_DOUBLE_EQ(GoalCinematic::elapsed(stopped_after_goal(0.4 * length, 2.5)), 4.0);
    EXPECT_DOUBLE_EQ(GoalCinematic::elapsed(stopped_after_goal(-1.0, 9.0)), 0.0);
    EXPECT_DOUBLE_EQ(GoalCinematic::elapsed(stopped_after_goal(-1.0, -1.0)), 3.5);
}

TEST(GoalCinematicTest, PracticeAndMissingGoalShowHaveNoCinematic) {
    // A 20 m shot with 1.0 s left would otherwise be in its replay, so it is practice alone that
    // empties the phase.
    EXPECT_EQ(GoalCinematic::phase(stopped_after_goal(20.0, 1.0, true)), QString());
    MatchSimulation simulation;
    simulation.celebration = 2.0;
    EXPECT_EQ(GoalCinematic::phase(simulation), QString());
    EXPECT_DOUBLE_EQ(GoalCinematic::duration(simulation), 3.5);
}

TEST(GoalCinematicTest, PoseHoldsItsEndAfterThreeAndAHalfSeconds) {
    const Vec2 origin(10.0f, 2.0f);
    for (const QString &style : STYLES) {
        for (qint64 team : {0, 1}) {
            const CelebrationPose end = GoalCinematic::pose(origin, 3.5, GameConfig::FIELD, team, style);
            EXPECT_EQ(GoalCinematic::pose(origin, 3.6, GameConfig::FIELD, team, style), end) << style.toStdString();
            EXPECT_EQ(GoalCinematic::pose(origin, 60.0, GameConfig::FIELD, team, style), end) << style.toStdString();
            EXPECT_EQ(GoalCinematic::pose(origin, -1.0, GameConfig::FIELD, team, style),
                      GoalCinematic::pose(origin, 0.0, GameConfig::FIELD, team, style));
        }
    }
}

TEST(GoalCinematicTest, DefaultMotionDashesAwayFromTheGoalAndTurns) {
    const Vec2 origin(8.0f, 0.0f);
    const CelebrationPose start = GoalCinematic::pose(origin, 0.0, GameConfig::FIELD, 0);
    EXPECT_EQ(start.at, origin);
    EXPECT_DOUBLE_EQ(start.height, 0.2);
    // Team 0 scored at +x: after the dash it stands 2.8 m back toward its own half, having turned once.
    const CelebrationPose dashed = GoalCinematic::pose(origin, 1.6, GameConfig::FIELD, 0);
    EXPECT_NEAR(dashed.at.x, 8.0 - 2.8, 1e-5);
    EXPECT_NEAR(dashed.at.y, 1.25 * std::sin(6.4), 1e-5);
    EXPECT_NEAR(dashed.rotation.y, 2.0 * kovrat::MatchMath::PI, 1e-9);
    // From 1.6 s to the end the disc moves a further 1.8 m and adds half a turn, finishing 4.6 m
    // from the origin with its sideways sway back at zero.
    const CelebrationPose end = GoalCinematic::pose(origin, 3.5, GameConfig::FIELD, 0);
    EXPECT_NEAR(end.at.x, 8.0 - 4.6, 1e-5);
    EXPECT_NEAR(end.at.y, 0.0, 1e-6);
    EXPECT_NEAR(end.rotation.y, 3.0 * kovrat::MatchMath::PI, 1e-9);
    // Team 1 mirrors it.
    const CelebrationPose blue = GoalCinematic::pose(Vec2(-8.0f, 0.0f), 3.5, GameConfig::FIELD, 1);
    EXPECT_NEAR(blue.at.x, -8.0 + 4.6, 1e-5);
    EXPECT_NEAR(blue.rotation.y, -3.0 * kovrat::MatchMath::PI, 1e-9);
    // "rays" and an unknown style move like the default.
    EXPECT_EQ(GoalCinematic::pose(origin, 2.0, GameConfig::FIELD, 0, "rays"),
              GoalCinematic::pose(origin, 2.0, GameConfig::FIELD, 0, "pulse"));
}

TEST(GoalCinematicTest, StylesFollowTheirOwnChoreography) {
    const Vec2 origin(0.0f, 0.0f);
    const double t = 1.0;
    const CelebrationPose tornado = GoalCinematic::pose(origin, t, GameConfig::FIELD, 0, "tornado");
    EXPECT_NEAR(tornado.at.x, 1.1 * std::sin(2.5), 1e-5);
    // Subtracting 1 from the cosine puts the start of the circle on the origin: at angle 0 both
    // offsets are 0, so the disc does not jump when the spin begins.
    EXPECT_NEAR(tornado.at.y, 1.1 * (std::cos(2.5) - 1.0), 1e-5);
    EXPECT_NEAR(tornado.rotation.y, 11.0, 1e-12);
    const CelebrationPose moonwalk = GoalCinematic::pose(origin, t, GameConfig::FIELD, 1, "moonwalk");
    EXPECT_NEAR(moonwalk.at.x, 1.1, 1e-5);
    EXPECT_NEAR(moonwalk.rotation.y, kovrat::MatchMath::PI / 2.0, 1e-12);
    const CelebrationPose lap = GoalCinematic::pose(origin, t, GameConfig::FIELD, 0, "victorylap");
    EXPECT_NEAR(lap.at.x, 2.0 * std::sin(1.7), 1e-5);
    EXPECT_NEAR(lap.rotation.z, 0.25, 1e-12);
    // The somersault lifts the disc by up to PLAYER_RADIUS + 0.56 at the top of its arc.
    const double top = 0.18 + 1.05 / 2.0;
    // The flip starts at 0.18 s and lasts 1.05 s, so its top is at 0.705 s, where half a turn is
    // done and the disc is 1.21 above its resting height of 0.2.
    const CelebrationPose flip = GoalCinematic::pose(origin, top, GameConfig::FIELD, 0, "somersault");
    EXPECT_NEAR(flip.height, 0.2 + 1.21, 1e-9);
    EXPECT_NEAR(flip.rotation.x, kovrat::MatchMath::PI, 1e-9);
    // At 0.1 s the flip has not begun, so the disc is still at its resting height.
    EXPECT_DOUBLE_EQ(GoalCinematic::pose(origin, 0.1, GameConfig::FIELD, 0, "somersault").height, 0.2);
    const CelebrationPose dance = GoalCinematic::pose(origin, t, GameConfig::FIELD, 0, "dance");
    EXPECT_NEAR(dance.at.y, 0.5 * std::sin(3.0), 1e-5);
    const CelebrationPose slalom = GoalCinematic::pose(origin, t, GameConfig::FIELD, 0, "slalom");
    EXPECT_NEAR(slalom.at.x, -1.4, 1e-5);
    EXPECT_NEAR(slalom.at.y, 1.4 * std::sin(5.0), 1e-5);
}

// The field passed here is 24 by 16, not the usual pitch, which shows that the limits follow the
// argument: half of each side less 1.2 m, so 10.8 and 6.8. The origin already lies outside them,
// so the clamp acts from t = 0.
TEST(GoalCinematicTest, PoseNearACornerIsHeldInsideTheField) {
    const Vec2 field(24.0f, 16.0f);
    for (const QString &style : STYLES) {
        for (double t = 0.0; t <= 3.5; t += 0.25) {
            const CelebrationPose pose = GoalCinematic::pose(Vec2(-11.9f, 7.9f), t, field, 1, style);
            EXPECT_LE(std::fabs(pose.at.x), 12.0 - 1.2 + 1e-6) << style.toStdString();
            EXPECT_LE(std::fabs(pose.at.y), 8.0 - 1.2 + 1e-6) << style.toStdString();
        }
    }
    const CelebrationPose corner = GoalCinematic::pose(Vec2(15.9f, 9.9f), 0.0, GameConfig::FIELD, 0, "pulse");
    EXPECT_FLOAT_EQ(corner.at.x, 14.8f);
    EXPECT_FLOAT_EQ(corner.at.y, 8.8f);
}

TEST(GoalCinematicTest, CameraOrbitsTheFocusInsideThePitch) {
    const CinematicVector focus{4.0, 0.5, 6.0};
    const CinematicVector start = GoalCinematic::celebration_camera(focus, 0.0, GameConfig::FIELD);
    // The orbit starts 0.35 rad to one side and follows only 0.82 of the focus's x: 3.28 - 3.09 is
    // about 0.19.
    EXPECT_NEAR(start.x, 0.82 * 4.0 + 9.0 * std::sin(-0.35), 1e-9);
    EXPECT_NEAR(start.z, 8.5 * std::cos(-0.35) - 3.0, 1e-9);
    EXPECT_DOUBLE_EQ(start.y, 7.0);
    // The camera stands still once 3.5 s have passed.
    EXPECT_EQ(GoalCinematic::celebration_camera(focus, 9.0, GameConfig::FIELD),
              GoalCinematic::celebration_camera(focus, 3.5, GameConfig::FIELD));
    // Limits: half the field minus 2.3 m on each axis.
    const CinematicVector far = GoalCinematic::celebration_camera({20.0, 0.0, -20.0}, 3.5, GameConfig::FIELD);
    EXPECT_DOUBLE_EQ(far.x, 16.0 - 2.3);
    EXPECT_DOUBLE_EQ(far.z, 10.0 - 2.3);
}

// Positions equal the tick, so an interpolated pose shows directly which tick was sampled: at tick
// 23 "a" stands at x = 23.
GoalClip clip_of(std::initializer_list<qint64> ticks) {
    GoalClip clip;
    for (qint64 tick : ticks) {
        const float at = static_cast<float>(tick);
        ClipFrame frame;
        frame.tick = tick;
        frame.ball = Vec2(at, -at);
        frame.actors = {ClipActor{"a", Vec2(at, 0.0f), 0}, ClipActor{"b", Vec2(0.0f, at), 1}};
        if (tick >= 20) {
            frame.actors.push_back(ClipActor{"late", Vec2(1.0f, 1.0f), 1});
        }
        clip.frames.push_back(frame);
    }
    return clip;
}

TEST(GoalCinematicTest, ReplayFrameSamplesTheClipByTick) {
    // Sampling needs two frames to work between, so an empty clip and a clip of one frame both
    // give nothing.
    EXPECT_FALSE(GoalCinematic::replay_frame(GoalClip(), 0.5));
    EXPECT_FALSE(GoalCinematic::replay_frame(clip_of({10}), 0.5));

    // The uneven gaps tell ticks from frame numbers: 0.65 counted in frames would be 1.95 frames
    // in, at tick 19.75 instead of 23.
    const GoalClip clip = clip_of({10, 15, 20, 30});
    const auto first = GoalCinematic::replay_frame(clip, 0.0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->poses.value("a"), Vec2(10.0f, 0.0f));
    EXPECT_EQ(first->ball, Vec2(10.0f, -10.0f));
    const auto last = GoalCinematic::replay_frame(clip, 1.0);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->poses.value("b"), Vec2(0.0f, 30.0f));
    EXPECT_EQ(last->poses.size(), 3);
    EXPECT_EQ(GoalCinematic::replay_frame(clip, 7.0)->ball, last->ball);
    EXPECT_EQ(GoalCinematic::replay_frame(clip, -7.0)->ball, first->ball);

    // Fraction 0.65 of ticks 10..30 is tick 23: between the frames at 20 and 30, 30 % of the way.
    const auto middle = GoalCinematic::replay_frame(clip, 0.65);
    ASSERT_TRUE(middle);
    EXPECT_NEAR(middle->poses.value("a").x, 23.0f, 1e-4);
    EXPECT_NEAR(middle->ball.y, -23.0f, 1e-4);
    // Fraction 0.4 is tick 18, between 15 and 20; "late" is not in the left frame and is not shown.
    const auto earlier = GoalCinematic::replay_frame(clip, 0.4);
    EXPECT_NEAR(earlier->poses.value("b").y, 18.0f, 1e-4);
    EXPECT_FALSE(earlier->poses.contains("late"));
}

}  // namespace

namespace {

class GoalCinematicMarketTest : public kovrat::testing::MarketFixture {};

TEST_F(GoalCinematicMarketTest, MarketCelebrationMovesLikeItsTemplateAtItsOwnSpeed) {
    QVariantMap spin = product("celebration:golden_spin", "tornado");
    spin["speed"] = 1.5;
    ASSERT_TRUE(market.install(envelope(catalog(2, {spin}))));
    const Vec2 origin(2.0f, 1.0f);
    // At speed 1.5 the product reaches the template's end pose after 3.5 / 1.5 = 2.33 s.
    EXPECT_EQ(GoalCinematic::pose(origin, 1.0, GameConfig::FIELD, 0, market.celebration_motion("golden_spin")),
              GoalCinematic::pose(origin, 1.5, GameConfig::FIELD, 0, "tornado"));
    EXPECT_EQ(GoalCinematic::pose(origin, 3.5 / 1.5, GameConfig::FIELD, 1, market.celebration_motion("golden_spin")),
              GoalCinematic::pose(origin, 3.5, GameConfig::FIELD, 1, "tornado"));
    // 2.4 s at speed 1.5 is 3.6 s of the template, past its end, so the end pose is held.
    EXPECT_EQ(GoalCinematic::pose(origin, 2.4, GameConfig::FIELD, 1, market.celebration_motion("golden_spin")),
              GoalCinematic::pose(origin, 3.5, GameConfig::FIELD, 1, "tornado"));
    // A built-in style keeps its own clock, through the market or by name.
    EXPECT_EQ(GoalCinematic::pose(origin, 1.0, GameConfig::FIELD, 0, market.celebration_motion("tornado")),
              GoalCinematic::pose(origin, 1.0, GameConfig::FIELD, 0, "tornado"));
    // This gives the checks above their weight: if the tornado looked the same at 1.0 and 1.5 s,
    // they would pass with the speed ignored.
    EXPECT_NE(GoalCinematic::pose(origin, 1.0, GameConfig::FIELD, 0, "tornado"),
              GoalCinematic::pose(origin, 1.5, GameConfig::FIELD, 0, "tornado"));
}

}  // namespace

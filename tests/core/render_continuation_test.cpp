/*
 * Checks how far, and by which rules, a render sample is carried on past the newest snapshot. A
 * match's state goes through a fresh snapshot buffer into one sample, or a sample is filled in
 * directly, and the continuation turns it and a number of seconds into an end step plus, on
 * request, the path leading there. The path opens with the sample itself, so a length of one means
 * that nothing was continued. Tests with a match write their positions and velocities after its
 * last step, so no tick alters them before they are sampled.
 */
#include "core/sim/game_config.h"
#include "core/view/render_continuation.h"
#include "core/view/snapshot_interpolation.h"
#include "presentation_match.h"

#include <gtest/gtest.h>

#include <cmath>

using kovrat::ContinuationStep;
using kovrat::GameConfig;
using kovrat::PoseMap;
using kovrat::RenderContinuation;
using kovrat::RenderSample;
using kovrat::SnapshotInterpolation;
using kovrat::Vec2;
using kovrat::testing::PresentationMatch;

namespace {

// The render buffer's newest sample for the match as it stands.
RenderSample newest_sample(const PresentationMatch &match) {
    // A new buffer for each call keeps nothing from an earlier one, so a test can change the match
    // and sample the same tick again.
    SnapshotInterpolation buffer;
    buffer.reset(match.sim.room_id, match.sim.epoch);
    // ASSERT needs a function returning void, so a refused push is only recorded here and the
    // empty buffer is handled by the line below.
    EXPECT_TRUE(buffer.push(match.sim.snapshot()));
    return buffer.samples.empty() ? RenderSample() : buffer.samples.back();
}

class RenderContinuationTest : public ::testing::Test {
protected:
    RenderContinuationTest() {
        match.add("a", 0);
        match.add("b", 1);
        match.sim.step();
    }
    PresentationMatch match;
};

TEST_F(RenderContinuationTest, FullRequestGivesTheStartAndTwelveTicks) {
    match.sim.players.find("a")->velocity = Vec2(3.0f, 0.0f);
    const RenderSample sample = newest_sample(match);
    std::vector<ContinuationStep> path;
    // The expected 12 ticks in 0.2 s make a tick 1/60 s; with the start in front the path has 13
    // steps.
    const ContinuationStep end = RenderContinuation::frame(sample, 0.2, &path);
    ASSERT_EQ(path.size(), 13u);
    EXPECT_EQ(path.front().poses, sample.poses);
    EXPECT_EQ(path.front().ball, sample.ball);
    EXPECT_EQ(path.back().poses, end.poses);
    // Discs keep their velocity: 12 ticks at 3 m/s.
    EXPECT_NEAR(end.poses.value("a").x - sample.poses.value("a").x, 0.6, 1e-4);
    EXPECT_EQ(end.poses.value("b"), sample.poses.value("b"));

    // Five seconds would be 300 ticks, but the path grows no longer than for 0.2 s: 12 ticks is
    // the cap.
    std::vector<ContinuationStep> longer;
    RenderContinuation::frame(sample, 5.0, &longer);
    EXPECT_EQ(longer.size(), 13u);
    // Zero and negative times run no tick and give back the start alone.
    for (double seconds : {0.0, -1.0}) {
        std::vector<ContinuationStep> none;
        const ContinuationStep same = RenderContinuation::frame(sample, seconds, &none);
        EXPECT_EQ(none.size(), 1u);
        EXPECT_EQ(same.poses, sample.poses);
    }
    // 0.05 s is 3 ticks, so the path has 4 steps.
    std::vector<ContinuationStep> part;
    RenderContinuation::frame(sample, 0.05, &part);
    EXPECT_EQ(part.size(), 4u);
}

TEST_F(RenderContinuationTest, StoppagesAndKickoffsAreNotContinued) {
    struct Case {
        const char *name;
        std::function<void(PresentationMatch &)> prepare;
        // Cases that give only a name and a prepare function are played as classic.
        const char *gameplay = "classic";
    };
    const auto play = [](PresentationMatch &m) {
        for (int i = 0; i < 20; ++i) {
            m.sim.step();
        }
    };
    const std::vector<Case> cases = {
        {"penalty", play, "penalty"},
        {"arena", play, "arena"},
        {"celebration", [](PresentationMatch &m) { ASSERT_TRUE(kovrat::testing::score_goal(m, "a")); }},
        {"kickoff window",
         [](PresentationMatch &m) {
             // A failed ASSERT leaves only this lambda; the loop below goes on with the same case.
             ASSERT_TRUE(kovrat::testing::score_goal(m, "a"));
             kovrat::testing::finish_stoppage(m);
             // The window must still be open when the sample is taken, or this case would not be
             // testing it.
             ASSERT_GT(m.sim.kickoff_until, m.sim.tick);
         }},
        {"finished",
         [](PresentationMatch &m) {
             // With a limit of one, the single goal below decides the match.
             m.sim.goal_limit = 1;
             ASSERT_TRUE(kovrat::testing::score_goal(m, "a"));
             kovrat::testing::finish_stoppage(m);
             ASSERT_TRUE(m.sim.finished);
         }},
    };
    for (const Case &c : cases) {
        PresentationMatch local(QString::fromLatin1(c.gameplay));
        local.add("a", 0);
        local.add("b", 1);
        local.add("c", 0);
        local.add("d", 1);
        local.sim.step();
        c.prepare(local);
        // Set after prepare, so the sample holds a moving ball and a moving disc. Had any tick
        // been run on them, the comparisons below would show the shift.
        local.sim.ball_velocity = Vec2(5.0f, 1.0f);
        local.sim.players.find("b")->velocity = Vec2(-4.0f, 0.0f);
        const RenderSample sample = newest_sample(local);
        std::vector<ContinuationStep> path;
        const ContinuationStep end = RenderContinuation::frame(sample, 0.2, &path);
        EXPECT_EQ(path.size(), 1u) << c.name;
        EXPECT_EQ(end.poses, sample.poses) << c.name;
        EXPECT_EQ(end.ball, sample.ball) << c.name;
    }
}

TEST_F(RenderContinuationTest, BallRollingIntoTheGoalMouthStopsAtTheLine) {
    match.sim.ball = Vec2(15.0f, 0.5f);
    // At a constant 20 m/s the ball would cover 4 m in 0.2 s, and the line is less than 1 m away,
    // so it has ample time to arrive.
    match.sim.ball_velocity = Vec2(20.0f, 0.0f);
    const RenderSample sample = newest_sample(match);
    std::vector<ContinuationStep> path;
    const ContinuationStep end = RenderContinuation::frame(sample, 0.2, &path);
    // The ball's centre stops one radius short of x = 16, where its edge meets the goal line.
    const float line = 16.0f - static_cast<float>(GameConfig::BALL_RADIUS);
    EXPECT_FLOAT_EQ(end.ball.x, line);
    for (const ContinuationStep &step : path) {
        EXPECT_LE(step.ball.x, line);
    }
    // A ball already deeper in the goal is held at its own depth, never pulled back nor pushed on.
    match.sim.ball = Vec2(16.3f, 0.5f);
    // The velocity of 20 m/s from above still applies, so the depth of 16.3 is held against a ball
    // that is moving outward.
    const RenderSample deeper = newest_sample(match);
    EXPECT_FLOAT_EQ(RenderContinuation::frame(deeper, 0.2).ball.x, 16.3f);
    // Beside the goal the end wall bounces the ball back.
    match.sim.ball = Vec2(15.0f, 6.0f);
    match.sim.ball_velocity = Vec2(20.0f, 0.0f);
    const ContinuationStep wall = RenderContinuation::frame(newest_sample(match), 0.2);
    // Strictly less, because a ball that merely stopped at the wall would sit exactly on this
    // value.
    EXPECT_LT(wall.ball.x, line);
}

TEST_F(RenderContinuationTest, DiscsMovingIntoEachOtherEndEveryTickSeparated) {
    // The centres start 3 m apart and close at 12 m/s. Over 0.2 s that is 2.4 m, which would leave
    // them 0.6 m apart if nothing separated them.
    match.sim.players.find("a")->position = Vec2(-1.5f, 0.0f);
    match.sim.players.find("b")->position = Vec2(1.5f, 0.0f);
    match.sim.players.find("a")->velocity = Vec2(6.0f, 0.0f);
    match.sim.players.find("b")->velocity = Vec2(-6.0f, 0.0f);
    // Parked at y = 6, off the line on which the two discs meet.
    match.sim.ball = Vec2(0.0f, 6.0f);
    const RenderSample sample = newest_sample(match);
    std::vector<ContinuationStep> path;
    RenderContinuation::frame(sample, 0.2, &path);
    ASSERT_EQ(path.size(), 13u);
    // Starts at 1 because path[0] is the sample as given, not the outcome of a tick.
    for (size_t i = 1; i < path.size(); ++i) {
        const float gap = path[i].poses.value("a").distance_to(path[i].poses.value("b"));
        EXPECT_GE(gap, 2.0f * GameConfig::PLAYER_RADIUS - 1e-4) << "tick " << i;
    }
    // Ball and disc too: after the step the disc is kept a disc and a ball radius away.
    match.sim.players.find("a")->position = Vec2(-2.0f, 6.0f);
    match.sim.players.find("a")->velocity = Vec2(6.0f, 0.0f);
    // The disc starts 2 m to the left of the ball at the same y. With the ball at rest, whatever
    // it gains in x comes from the contact.
    match.sim.ball_velocity = Vec2();
    std::vector<ContinuationStep> ball_path;
    RenderContinuation::frame(newest_sample(match), 0.2, &ball_path);
    for (const ContinuationStep &step : ball_path) {
        EXPECT_GE(step.poses.value("a").distance_to(step.ball),
                  GameConfig::PLAYER_RADIUS + GameConfig::BALL_RADIUS - 1e-4);
    }
    EXPECT_GT(ball_path.back().ball.x, 0.0f);  // the disc pushed the ball on
}

}  // namespace

namespace {

TEST(RenderContinuationSplitTest, SplitSamplesCarryThePerEndGoalWidths) {
    PresentationMatch match(QStringLiteral("split"));
    match.add("a", 0);
    match.add("b", 1);
    for (int i = 0; i < 5; ++i) {
        match.sim.step();
    }
    const RenderSample sample = newest_sample(match);
    // Has to be an ASSERT, since the next lines dereference the optional.
    ASSERT_TRUE(sample.motion.goal_ends.has_value());
    EXPECT_EQ(*sample.motion.goal_ends, match.sim.goal_end_widths());
    // Keeps the equality above from passing on two widths that are both zero.
    EXPECT_GT(sample.motion.goal_ends->x, 0.0f);
    // A ball rolling into a split goal mouth stops at the line like any other.
    match.sim.ball = Vec2(15.0f, 0.0f);
    match.sim.ball_velocity = Vec2(20.0f, 0.0f);
    EXPECT_FLOAT_EQ(RenderContinuation::frame(newest_sample(match), 0.2).ball.x,
                    16.0f - static_cast<float>(GameConfig::BALL_RADIUS));
    // Other variants carry none.
    PresentationMatch classic;
    classic.add("a", 0);
    classic.sim.step();
    EXPECT_FALSE(newest_sample(classic).motion.goal_ends.has_value());
}

}  // namespace

namespace {

// Three discs squeezed together, so the order in which they are separated shows in the result.
RenderSample crowded_sample(const QStringList &ids) {
    // Filled in by hand, without a match or buffer, so that the ids are the only thing that
    // differs between two samples.
    RenderSample sample;
    sample.tick = 100.0;
    // Far enough up the field to stay apart from the crowd around the origin.
    sample.ball = Vec2(0.0f, 7.0f);
    sample.motion.field = GameConfig::FIELD;
    sample.motion.goal_width = GameConfig::GOAL_WIDTH;
    sample.motion.gameplay = QStringLiteral("classic");
    // Indexed by place in the id list, which may therefore hold at most three ids.
    const Vec2 at[] = {Vec2(0.0f, 0.0f), Vec2(0.7f, 0.2f), Vec2(1.3f, -0.3f)};
    const Vec2 moving[] = {Vec2(2.0f, 0.0f), Vec2(-1.0f, 1.0f), Vec2(-3.0f, 0.0f)};
    for (qsizetype i = 0; i < ids.size(); ++i) {
        sample.poses.append(ids[i], at[i]);
        sample.motion.velocities.append(ids[i], moving[i]);
        sample.motion.teams.emplace_back(ids[i], i % 2);
    }
    return sample;
}

TEST(RenderContinuationOrderTest, DiscsAreTakenInCodePointOrderOfTheirIds) {
    // U+FF21 comes before U+1F600 and U+1F601 by code point, but after them by UTF-16 unit (surrogates).
    const QStringList wide{QStringLiteral("\uFF21"), QString::fromUtf8("\xF0\x9F\x98\x80"),
                           QString::fromUtf8("\xF0\x9F\x98\x81")};
    const QStringList plain{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    // U+1F600 is stored as the units D83D DE00, and D83D is below FF21, so sorting by unit would
    // take the first disc last. Both lists are already in code point order and give each index the
    // same position and velocity, so the two runs must separate the same pairs in the same order
    // and agree exactly.
    const ContinuationStep expected = RenderContinuation::frame(crowded_sample(plain), 0.2);
    const ContinuationStep actual = RenderContinuation::frame(crowded_sample(wide), 0.2);
    for (qsizetype i = 0; i < wide.size(); ++i) {
        EXPECT_EQ(actual.poses.value(wide[i]), expected.poses.value(plain[i])) << i;
    }
    EXPECT_EQ(actual.ball, expected.ball);
}

}  // namespace

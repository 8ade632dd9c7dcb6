/*
 * Plays short matches and feeds each tick to MatchMoments, which samples the play and cuts a clip
 * when the score rises. The helpers step the simulation and call observe after each step, because
 * the sampling and the goal detection compare one observation with the next. Some tests score
 * through real kicks; others write the score, the goal record or the clips directly to reach cases
 * that play rarely gives. GoalCinematic is checked beside it, since a long goal's replay has to
 * fit the simulation's stoppage.
 */
#include "core/sim/game_config.h"
#include "core/view/goal_cinematic.h"
#include "core/view/match_moments.h"
#include "presentation_match.h"

#include <gtest/gtest.h>

using kovrat::GameConfig;
using kovrat::GoalCinematic;
using kovrat::GoalClip;
using kovrat::GoalRecord;
using kovrat::MatchMoments;
using kovrat::MatchSimulation;
using kovrat::Vec2;
using kovrat::testing::PresentationMatch;
using kovrat::testing::finish_stoppage;
using kovrat::testing::score_goal;

namespace {

// One match with "a" in team 0 and "b" in team 1, and the moments that watch it.
class MatchMomentsTest : public ::testing::Test {
protected:
    MatchMomentsTest() {
        // Some tests score up to seven goals in one match, so the goal limit is set to zero before
        // play.
        match.sim.goal_limit = 0;
        match.add("a", 0);
        match.add("b", 1);
    }
    // Observes after every step, so no tick is skipped and a goal shows up at the tick it
    // happened.
    void idle(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            match.sim.step();
            moments.observe(match.sim);
        }
    }
    // Scores and then plays the stoppage to its end, observing throughout, so the next goal can
    // start from normal play. The stoppage is finished even if the shot missed; the result tells
    // which it was.
    bool goal(const QString &id, float distance = 3.0f) {
        const bool scored = score_goal(match, id, 0.0f, distance, [this] { moments.observe(match.sim); });
        finish_stoppage(match, [this] { moments.observe(match.sim); });
        return scored;
    }

    PresentationMatch match;
    MatchMoments moments;
};

TEST_F(MatchMomentsTest, TenSecondsOfPlayKeepSeventyThreeSamplesFiveTicksApart) {
    idle(600);
    // 73 samples have 72 gaps of 5 ticks, 360 ticks or 6 seconds at 60 ticks a second. Older
    // samples were dropped from the 600 ticks played.
    ASSERT_EQ(moments.samples.size(), 73u);
    for (size_t i = 1; i < moments.samples.size(); ++i) {
        EXPECT_EQ(moments.samples[i].tick - moments.samples[i - 1].tick, 5);
    }
    // Samples fall on ticks 1, 6, 11 and so on. At tick 600 the remainder of 599 by 5 is 4, so the
    // latest sample is from tick 596.
    EXPECT_EQ(moments.samples.back().tick, match.sim.tick - (match.sim.tick - 1) % 5);
    const kovrat::ClipFrame &last = moments.samples.back();
    ASSERT_EQ(last.actors.size(), 2u);
    EXPECT_EQ(last.actors[0].id, "a");
    EXPECT_EQ(last.actors[1].team, 1);
    EXPECT_TRUE(moments.clips.empty());
}

TEST_F(MatchMomentsTest, GoalIsCutIntoAClipWithItsScorerAndShotDistance) {
    idle(30);
    ASSERT_TRUE(goal("a"));
    ASSERT_EQ(moments.clips.size(), 1u);
    const GoalClip &clip = moments.clips.front();
    EXPECT_EQ(clip.team, 0);
    EXPECT_EQ(clip.score, (std::array<qint64, 2>{1, 0}));
    EXPECT_EQ(clip.scorer, "a");
    EXPECT_FALSE(clip.own_goal);
    EXPECT_EQ(clip.tick, match.sim.goal_record->tick);
    EXPECT_EQ(clip.field, match.sim.field);
    EXPECT_EQ(clip.gameplay, "classic");
    // The clip ends exactly at the goal, even when that tick is not one of the regular five-tick
    // steps.
    EXPECT_EQ(clip.frames.back().tick, clip.tick);
    EXPECT_GE(clip.frames.size(), 2u);
    EXPECT_LE(clip.frames.size(), 73u);
    // The kick was 3 m before the line.
    EXPECT_NEAR(clip.distance, 3.0, 0.05);
    EXPECT_FALSE(clip.long_goal);
    // The history starts over after the goal.
    EXPECT_LT(moments.samples.front().tick, match.sim.tick);
    // goal() also ran the stoppage, so these samples were gathered after the goal.
    EXPECT_GT(moments.samples.front().tick, clip.tick);
    // Forgotten with the goal, so that an old kick cannot give the next goal its distance.
    EXPECT_FALSE(moments.last_kick.has_value());
}

TEST_F(MatchMomentsTest, LongGoalClipMatchesTheSimulationsReplayStoppage) {
    idle(10);
    double duration = 0.0;
    double stoppage = 0.0;
    const bool scored = score_goal(match, "b", 0.0f, 13.5f, [&] {
        moments.observe(match.sim);
        // Takes the first tick of the celebration only, when the full length of the stoppage is
        // still on the clock.
        if (match.sim.celebration > 0.0 && stoppage == 0.0) {
            stoppage = match.sim.celebration;
            duration = GoalCinematic::duration(match.sim);
            EXPECT_EQ(GoalCinematic::phase(match.sim), "celebration");
        }
    });
    ASSERT_TRUE(scored);
    ASSERT_EQ(moments.clips.size(), 1u);
    EXPECT_TRUE(moments.clips.front().long_goal);
    // A long goal starts at 0.4 of the 32 m field, 12.8 m; the shot from 13.5 m is beyond it.
    EXPECT_GE(moments.clips.front().distance, 0.4 * 32.0);
    EXPECT_DOUBLE_EQ(stoppage, 6.5);
    EXPECT_DOUBLE_EQ(duration, stoppage);
    // The stoppage ends with the replay: its last 3 s.
    int replay_ticks = 0;
    finish_stoppage(match, [&] { replay_ticks += GoalCinematic::phase(match.sim) == "replay" ? 1 : 0; });
    EXPECT_EQ(replay_ticks, 180);
}

TEST_F(MatchMomentsTest, AKickMoreThanSixSecondsOldGivesNoDistance) {
    // "a" kicks the ball away in midfield, then a long while later "b" walks it into the goal without a kick.
    moments.observe(match.sim);
    match.sim.ball = Vec2(-3.0f, 5.0f);
    // Just behind the ball and facing along +x, so the kick sends it away from "a".
    match.sim.players.find("a")->position = Vec2(-4.05f, 5.0f);
    match.send("a", Vec2(), kovrat::testing::yaw_toward(Vec2(1.0f, 0.0f)), true);
    // 400 ticks are more than the 360 that make six seconds.
    idle(400);
    // The kick is still remembered; its age is judged when the goal falls.
    ASSERT_TRUE(moments.last_kick.has_value());
    match.sim.ball = Vec2(-14.6f, 0.0f);
    match.sim.ball_velocity = Vec2();
    match.sim.players.find("b")->position = Vec2(-13.2f, 0.0f);
    const double west = kovrat::testing::yaw_toward(Vec2(-1.0f, 0.0f));
    // Ends at the goal, or after 120 ticks so that a failed walk cannot loop forever.
    for (int i = 0; i < 120 && match.sim.score[1] == 0; ++i) {
        match.send("b", Vec2(0.0f, -1.0f), west);
        match.sim.step();
        moments.observe(match.sim);
    }
    ASSERT_EQ(match.sim.score[1], 1);
    ASSERT_EQ(moments.clips.size(), 1u);
    // -1 stands for an unknown distance, which also keeps the goal from counting as long.
    EXPECT_DOUBLE_EQ(moments.clips.front().distance, -1.0);
    EXPECT_FALSE(moments.clips.front().long_goal);
    EXPECT_EQ(moments.clips.front().scorer, "b");
}

TEST_F(MatchMomentsTest, SixGoalsKeepTheLatestFourAndTheOpeningGoal) {
    idle(5);
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(goal(i % 2 == 0 ? "a" : "b")) << i;
        idle(3);
    }
    ASSERT_EQ(moments.clips.size(), 5u);
    std::vector<qint64> goals;
    for (const GoalClip &clip : moments.clips) {
        // The sum of both scores numbers the goals of a match: 2-1 is the third.
        goals.push_back(clip.score[0] + clip.score[1]);
    }
    // Newest first. The second goal made room, not the first, which stays at the end of the list.
    EXPECT_EQ(goals, (std::vector<qint64>{6, 5, 4, 3, 1}));
    // A seventh keeps the opening goal again.
    ASSERT_TRUE(goal("a"));
    goals.clear();
    for (const GoalClip &clip : moments.clips) {
        goals.push_back(clip.score[0] + clip.score[1]);
    }
    EXPECT_EQ(goals, (std::vector<qint64>{7, 6, 5, 4, 1}));
}

TEST_F(MatchMomentsTest, WithoutAnOpeningGoalTheOldestClipMakesRoom) {
    moments.clips.resize(5);
    for (size_t i = 0; i < 5; ++i) {
        // Scores 6-1 down to 2-1: none has a total of one, so no clip is the opening goal and the
        // last, 2-1, is dropped.
        moments.clips[i].score = {static_cast<qint64>(6 - i), 1};
    }
    idle(5);
    ASSERT_TRUE(goal("a"));
    ASSERT_EQ(moments.clips.size(), 5u);
    EXPECT_EQ(moments.clips.front().score, (std::array<qint64, 2>{1, 0}));
    EXPECT_EQ(moments.clips.back().score, (std::array<qint64, 2>{3, 1}));
}

TEST_F(MatchMomentsTest, OnlyClearSingleGoalsWithEnoughHistoryGiveClips) {
    idle(20);
    // Two goals between two observations (1-0 to 2-1): no clip.
    ASSERT_TRUE(goal("a"));
    ASSERT_EQ(moments.clips.size(), 1u);
    idle(2);
    MatchSimulation &sim = match.sim;
    sim.score = {2, 1};
    // Dated one tick ahead, because idle steps the simulation before observing it.
    sim.goal_record = GoalRecord{sim.tick + 1, 1, "b", false, 2, 1};
    idle(1);
    EXPECT_EQ(moments.clips.size(), 1u);
    // The history is emptied even though no clip was cut, so a later clip cannot reach back across
    // this goal.
    EXPECT_TRUE(moments.samples.empty());
    // A goal at the very next observation has only its own sample since the previous goal: no clip.
    sim.score = {3, 1};
    sim.goal_record = GoalRecord{sim.tick + 1, 0, "a", false, 3, 1};
    idle(1);
    EXPECT_EQ(moments.clips.size(), 1u);
    // With two samples it is clipped; an unconfirmed goal record leaves the scorer out.
    idle(1);
    sim.score = {4, 1};
    // The score rose for team 0 while the record names team 1. The clip trusts the score for its
    // team and leaves out the scorer the record cannot confirm.
    sim.goal_record = GoalRecord{sim.tick + 1, 1, "b", false, 4, 1};
    idle(1);
    ASSERT_EQ(moments.clips.size(), 2u);
    EXPECT_EQ(moments.clips.front().team, 0);
    EXPECT_EQ(moments.clips.front().scorer, "");
    EXPECT_EQ(moments.clips.front().tick, sim.tick);
}

TEST_F(MatchMomentsTest, OpeningGoalIsClippedFromItsFirstTick) {
    // A client that starts observing its restored copy exactly at the opening goal still gets the clip.
    idle(10);
    PresentationMatch host;
    host.add("a", 0);
    host.add("b", 1);
    for (int i = 0; i < 10; ++i) {
        host.sim.step();
    }
    ASSERT_TRUE(score_goal(host, "a"));
    MatchSimulation client;
    client.room_id = host.sim.room_id;
    client.epoch = host.sim.epoch;
    ASSERT_TRUE(client.restore(host.sim.snapshot()));
    MatchMoments fresh;
    fresh.observe(client);
    ASSERT_EQ(fresh.clips.size(), 1u);
    // A single frame is enough here, unlike for a goal in a running stream, which needs two
    // samples.
    EXPECT_EQ(fresh.clips.front().frames.size(), 1u);
    EXPECT_EQ(fresh.clips.front().scorer, "a");
    EXPECT_EQ(fresh.clips.front().score, (std::array<qint64, 2>{1, 0}));

    // Observed one tick after the goal, it is an ordinary score met at the start of a stream: no clip.
    host.sim.step();
    MatchSimulation late;
    late.room_id = host.sim.room_id;
    late.epoch = host.sim.epoch;
    ASSERT_TRUE(late.restore(host.sim.snapshot()));
    MatchMoments later;
    later.observe(late);
    EXPECT_TRUE(later.clips.empty());

    // A resumed stream (new epoch) empties the history but keeps the clips.
    fresh.observe(client);
    client.epoch += 1;
    client.tick += 1;
    fresh.observe(client);
    EXPECT_EQ(fresh.clips.size(), 1u);
    // Only the sample taken under the new epoch remains.
    EXPECT_EQ(fresh.samples.size(), 1u);
    EXPECT_EQ(fresh.epoch, client.epoch);
}

}  // namespace

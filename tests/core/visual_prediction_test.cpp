/*
 * Checks that a disc predicted on the client moves as the real simulation moves it. Most match
 * tests load limits, contacts and player state into the prediction through refresh, then drive
 * prediction and simulation with the same input, or the prediction alone against a known wall,
 * line or circle. A prediction learns of changes in the match at the next refresh, not before.
 * Another group calls the static contact helpers directly with values worked out by hand.
 */
#include "core/sim/event_rules.h"
#include "core/sim/game_config.h"
#include "core/sim/match_math.h"
#include "core/view/visual_prediction.h"
#include "presentation_match.h"
#include "variant_script.h"

#include <gtest/gtest.h>

#include <QVariantList>

#include <cmath>
#include <deque>

using kovrat::EventRules;
using kovrat::GameConfig;
using kovrat::InputCommand;
using kovrat::MatchSimulation;
using kovrat::PendingInput;
using kovrat::PoseMap;
using kovrat::Vec2;
using kovrat::VisualPrediction;
using kovrat::testing::PresentationMatch;
using kovrat::testing::yaw_toward;

namespace {

// A varied stick: turning, stopping, running and holding the button, all within length 1.
struct Stick {
    // Relative to yaw: (0, -1) runs straight ahead in the facing direction.
    Vec2 move;
    double yaw;
    bool down;
};
// Depends on nothing but the tick, so a run repeats exactly. At tick 35 the stick rests, being
// past the first 30 ticks of its 40-tick cycle; at tick 45 it is pushed again and the button is
// down, as it is in ticks 41 to 49 of each 50.
Stick stick_at(int tick) {
    const double phase = tick * 0.07;
    const float strength = tick % 40 < 30 ? 1.0f : 0.0f;
    return {Vec2(static_cast<float>(std::sin(phase)) * 0.6f * strength, -0.8f * strength),
            kovrat::MatchMath::wrap_angle(-kovrat::MatchMath::PI / 2.0 + std::sin(tick * 0.03) * 1.2),
            tick % 50 > 40};
}

// The prediction as an online authority keeps it: configured and reconciled from the local copy.
void refresh(VisualPrediction &prediction, const MatchSimulation &copy, const QString &actor) {
    // configure_kickoff comes first: reconcile replays the commands not yet acknowledged, and that
    // replay has to run under the limits and contacts of the same copy. The actor must be in the
    // copy, because the pointer from find is dereferenced below.
    prediction.configure_kickoff(copy, actor);
    const kovrat::PlayerState *player = copy.players.find(actor);
    prediction.reconcile(player->position, player->velocity, player->sequence);
}

// b is parked far from a, so contact does not disturb tests about something else; the obstacle
// test moves it close again.
class VisualPredictionTest : public ::testing::Test {
protected:
    VisualPredictionTest() {
        match.add("a", 0);
        match.add("b", 1);
        match.sim.players.find("b")->position = Vec2(9.0f, 7.0f);
    }
    PresentationMatch match;
};

TEST(VisualPredictionFollowTest, OpenFieldFollowsTheSimulationStepForStepInEveryMovementModel) {
    for (const char *gameplay : {"classic", "turbo", "ice", "spacebounce", "power", "split", "futsal"}) {
        PresentationMatch match{QString::fromLatin1(gameplay)};
        if (match.sim.gameplay == "futsal") {
            match.sim.field = GameConfig::FUTSAL_FIELD;
            match.sim.goal_width = GameConfig::FUTSAL_GOAL_WIDTH;
        }
        match.add("a", 0);
        match.add("b", 1);
        match.sim.players.find("b")->position = Vec2(9.0f, 6.5f);
        // One step first, so that a gameplay with its own rule state has created it before the
        // prediction reads the match.
        match.sim.step();
        VisualPrediction prediction;
        // The sole refresh of the run. Nothing corrects the prediction afterwards, so an error in
        // a movement model adds up over 120 ticks instead of being hidden.
        refresh(prediction, match.sim, "a");
        ASSERT_TRUE(prediction.initialized);
        double worst = 0.0;
        for (int tick = 0; tick < 120; ++tick) {
            const Stick stick = stick_at(tick);
            const qint64 seq = tick + 1;
            ASSERT_TRUE(match.sim.command("a", InputCommand::make(seq, stick.move, stick.yaw, stick.down)));
            prediction.step(stick.move, stick.yaw, GameConfig::DT, match.sim.field, seq, stick.down);
            match.sim.step();
            const kovrat::PlayerState &player = *match.sim.players.find("a");
            worst = std::max(worst, static_cast<double>(player.position.distance_to(prediction.position)));
            EXPECT_LT(player.velocity.distance_to(prediction.velocity), 1e-3f) << gameplay << " " << tick;
        }
        EXPECT_LT(worst, 1e-4) << gameplay;
        // (-7, -2) is where a starts. A disc that stood still on both sides would agree perfectly,
        // so real movement is demanded too.
        EXPECT_GT(match.sim.players.find("a")->position.distance_to(Vec2(-7.0f, -2.0f)), 3.0f) << gameplay;
        // Nothing was acknowledged, so all 120 commands are kept, which is exactly what the log
        // can hold.
        EXPECT_EQ(prediction.unacknowledged.size(), 120u);
    }
}

TEST_F(VisualPredictionTest, LaggingAuthorityIsReplayedToThePresent) {
    // The authority applies each command four ticks after the prediction did; every third tick a snapshot
    // comes back and is restored into the client's copy.
    match.sim.step();
    MatchSimulation copy;
    copy.room_id = match.sim.room_id;
    copy.epoch = match.sim.epoch;
    ASSERT_TRUE(copy.restore(match.sim.snapshot()));
    VisualPrediction prediction;
    refresh(prediction, copy, "a");
    std::deque<QVariantMap> in_flight;
    int checked = 0;
    for (int tick = 0; tick < 150; ++tick) {
        const Stick stick = stick_at(tick);
        const qint64 seq = tick + 1;
        prediction.step(stick.move, stick.yaw, GameConfig::DT, match.sim.field, seq, stick.down);
        in_flight.push_back(InputCommand::make(seq, stick.move, stick.yaw, stick.down));
        // Commands 1 to 4 just queue up. Command 5 brings the size to 5 and command 1 is
        // delivered, so from then on four are under way.
        if (in_flight.size() > 4) {
            ASSERT_TRUE(match.sim.command("a", in_flight.front()));
            in_flight.pop_front();
        }
        match.sim.step();
        if (match.sim.tick % 3 != 0) {
            continue;
        }
        ASSERT_TRUE(copy.restore(match.sim.snapshot()));
        refresh(prediction, copy, "a");
        const qint64 acknowledged = copy.players.find("a")->sequence;
        ASSERT_EQ(prediction.last_sequence, acknowledged);
        // Acknowledged commands are gone; the later ones stay, in order.
        ASSERT_EQ(prediction.unacknowledged.size(), in_flight.size());
        // The log must mirror the queue in length and order, with nothing at or below the
        // acknowledged number, or the replay would apply a command the authority has already used.
        for (size_t i = 0; i < in_flight.size(); ++i) {
            EXPECT_EQ(prediction.unacknowledged[i].seq, in_flight[i].value("seq").toLongLong());
            EXPECT_GT(prediction.unacknowledged[i].seq, acknowledged);
        }
        // The replay puts the disc where the authority will have it once those commands arrive.
        MatchSimulation future = match.sim;
        // Runs on a copy, one command per step as they will be delivered, so the real match is
        // untouched for the next tick.
        for (const QVariantMap &command : in_flight) {
            ASSERT_TRUE(future.command("a", command));
            future.step();
        }
        EXPECT_LT(future.players.find("a")->position.distance_to(prediction.position), 1e-4f) << tick;
        // With equal rules on both sides the replay ends almost where the prediction already
        // stood, which leaves next to nothing to correct.
        EXPECT_LT(prediction.last_correction.length(), 0.05f) << tick;
        EXPECT_FALSE(prediction.last_reconcile_reset);
        ++checked;
    }
    // The match ticked once before the loop, so it ends at tick 151 and snapshots fall on 3, 6 and
    // so on to 150, fifty in all. The extra reconcile counted below is the refresh before the
    // loop.
    EXPECT_GT(checked, 40);
    EXPECT_EQ(prediction.reconcile_count, checked + 1);
}

TEST_F(VisualPredictionTest, OlderSequenceIsIgnoredAndTheSameOneReplayedAgain) {
    VisualPrediction prediction;
    refresh(prediction, match.sim, "a");
    for (qint64 seq = 1; seq <= 5; ++seq) {
        prediction.step(Vec2(0.0f, -1.0f), yaw_toward(Vec2(1.0f, 0.0f)), GameConfig::DT, match.sim.field, seq);
    }
    // Acknowledging 3 drops commands 1 to 3; 4 and 5 are replayed from the given position.
    prediction.reconcile(Vec2(-7.0f, -2.0f), Vec2(), 3);
    ASSERT_EQ(prediction.unacknowledged.size(), 2u);
    const Vec2 after = prediction.position;
    const qint64 count = prediction.reconcile_count;
    // Sequence 2 is older than the 3 already taken, so its very different position must change
    // nothing, not even the counter.
    prediction.reconcile(Vec2(0.0f, 0.0f), Vec2(), 2);
    EXPECT_EQ(prediction.position, after);
    EXPECT_EQ(prediction.reconcile_count, count);
    EXPECT_EQ(prediction.last_sequence, 3);
    // An equal sequence is not stale. From the same state the replay of 4 and 5 must give the same
    // position again, which shows that replaying does not use up the log.
    prediction.reconcile(Vec2(-7.0f, -2.0f), Vec2(), 3);
    EXPECT_EQ(prediction.reconcile_count, count + 1);
    EXPECT_EQ(prediction.position, after);
    EXPECT_EQ(prediction.unacknowledged.size(), 2u);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Sequence 4 is newer, so it is the non-finite value that gets these two refused. The number
    // must not be taken without the state, or command 4 would count as acknowledged.
    prediction.reconcile(Vec2(nan, 0.0f), Vec2(), 4);
    prediction.reconcile(Vec2(), Vec2(0.0f, std::numeric_limits<float>::infinity()), 4);
    EXPECT_EQ(prediction.reconcile_count, count + 1);
    EXPECT_EQ(prediction.last_sequence, 3);
}

TEST_F(VisualPredictionTest, ThreeMetresAreSmoothedAndMoreSnaps) {
    VisualPrediction prediction;
    refresh(prediction, match.sim, "a");
    EXPECT_TRUE(prediction.last_reconcile_reset);  // the first reconcile always snaps
    const Vec2 start = prediction.position;
    EXPECT_EQ(prediction.sample_render(1.0, 0.0), start);

    // Exactly 3 m is still smoothed; the limit is inclusive, and the 3.01 m further down snaps.
    prediction.reconcile(start + Vec2(3.0f, 0.0f), Vec2(), 0);
    EXPECT_FALSE(prediction.last_reconcile_reset);
    EXPECT_EQ(prediction.last_correction, Vec2(3.0f, 0.0f));
    // Drawn where it was; the hidden offset then fades at 14 per second.
    EXPECT_EQ(prediction.sample_render(1.0, 0.0), start);
    const Vec2 faded = prediction.sample_render(1.0, 0.1);
    // After 0.1 s a share of exp(-1.4), about 0.247, of the 3 m is left, so the disc is drawn
    // about 2.26 m along.
    EXPECT_NEAR(faded.x, start.x + 3.0 - 3.0 * std::exp(-1.4), 1e-4);
    // A frame time beyond a quarter second fades like a quarter second.
    VisualPrediction copy = prediction;
    // sample_render shrinks the offset it draws with, so the two calls need separate objects that
    // start from the same state.
    EXPECT_EQ(copy.sample_render(1.0, 5.0), prediction.sample_render(1.0, 0.25));

    VisualPrediction snapping;
    refresh(snapping, match.sim, "a");
    snapping.reconcile(start + Vec2(3.01f, 0.0f), Vec2(), 0);
    EXPECT_TRUE(snapping.last_reconcile_reset);
    EXPECT_EQ(snapping.render_offset, Vec2());
    EXPECT_EQ(snapping.sample_render(0.0, 0.0), start + Vec2(3.01f, 0.0f));

    // Offsets pile up to at most 3 m.
    VisualPrediction piling;
    refresh(piling, match.sim, "a");
    piling.reconcile(start + Vec2(2.5f, 0.0f), Vec2(), 0);
    // Each correction is 2.5 m, below the snap limit, and no frame is drawn between them. Their
    // sum of 5 m is cut to 3.
    piling.reconcile(start + Vec2(5.0f, 0.0f), Vec2(), 0);
    EXPECT_FALSE(piling.last_reconcile_reset);
    EXPECT_NEAR(piling.render_offset.length(), 3.0f, 1e-5);
}

TEST_F(VisualPredictionTest, CommandLogKeepsTheLatestHundredAndTwenty) {
    VisualPrediction prediction;
    prediction.step(Vec2(0.0f, -1.0f), 0.0, GameConfig::DT, GameConfig::FIELD, 1);
    EXPECT_TRUE(prediction.unacknowledged.empty());  // not initialized: nothing predicted, nothing kept
    EXPECT_EQ(prediction.position, Vec2());
    refresh(prediction, match.sim, "a");
    for (qint64 seq = 1; seq <= 130; ++seq) {
        prediction.step(Vec2(0.1f, 0.0f), 0.0, GameConfig::DT, GameConfig::FIELD, seq);
    }
    prediction.step(Vec2(0.1f, 0.0f), 0.0, GameConfig::DT, GameConfig::FIELD);  // no sequence: not kept
    ASSERT_EQ(prediction.unacknowledged.size(), 120u);
    // 130 commands less the 120 kept: 1 to 10 were dropped, the oldest first.
    EXPECT_EQ(prediction.unacknowledged.front().seq, 11);
    EXPECT_EQ(prediction.unacknowledged.back().seq, 130);
}

TEST_F(VisualPredictionTest, OtherDiscsAreSolidObstacles) {
    match.sim.players.find("b")->position = Vec2(-4.0f, -2.0f);
    match.sim.players.find("a")->position = Vec2(-7.0f, -2.0f);
    VisualPrediction prediction;
    // Called after both discs are placed, since contacts is filled from the positions at that
    // moment and does not follow b later.
    refresh(prediction, match.sim, "a");
    ASSERT_EQ(prediction.contacts.size(), 1u);
    for (qint64 seq = 1; seq <= 60; ++seq) {
        prediction.step(Vec2(0.0f, -1.0f), yaw_toward(Vec2(1.0f, 0.0f)), GameConfig::DT, match.sim.field, seq);
        // The centres start 3 m apart and may come no closer than two radii. Checking at each tick
        // also catches a disc that passes through b and ends up beyond it.
        EXPECT_GE(prediction.position.distance_to(prediction.contacts[0]), 2.0f * GameConfig::PLAYER_RADIUS - 1e-4f);
    }
    // Pressed against it, the disc does not keep a velocity into it.
    EXPECT_LT(prediction.velocity.x, 0.1f);
}

// A match of a gameplay with its own rules, with the local disc "a" predicted.
struct VariantMatch {
    // players may be at most 4, the length of ids. Pitch and goal width are set before the players
    // are added, and the closing step creates the rule state that a refresh needs.
    explicit VariantMatch(const QString &gameplay, int players = 2) : match(gameplay) {
        if (gameplay == "sniper") {
            match.sim.field = GameConfig::SNIPER_FIELD;
            match.sim.goal_width = GameConfig::SNIPER_GOAL_WIDTH;
        }
        const char *ids[] = {"a", "b", "c", "d"};
        for (int i = 0; i < players; ++i) {
            match.add(ids[i], i % 2);
        }
        match.sim.step();
    }
    // Runs the predicted disc `ticks` ticks in `direction` and returns the predicted positions.
    std::vector<Vec2> drive(VisualPrediction &prediction, Vec2 direction, int ticks) {
        std::vector<Vec2> path;
        for (int i = 0; i < ticks; ++i) {
            // Only the prediction moves; the match is not stepped, so its rule state stays as the
            // last refresh saw it. seq goes on counting over several calls.
            prediction.step(Vec2(0.0f, -1.0f), yaw_toward(direction), GameConfig::DT, match.sim.field, ++seq);
            path.push_back(prediction.position);
        }
        return path;
    }
    PresentationMatch match;
    qint64 seq = 0;
};

TEST_F(VisualPredictionTest, SniperAndDodgeballLinesHoldWithoutAKickoff) {
    for (const char *gameplay : {"sniper", "dodgeball"}) {
        VariantMatch variant(gameplay);
        VisualPrediction prediction;
        refresh(prediction, variant.match.sim, "a");
        EXPECT_FALSE(prediction.kickoff_restricted) << gameplay;
        float furthest = -100.0f;
        for (const Vec2 &at : variant.drive(prediction, Vec2(1.0f, 0.0f), 150)) {
            furthest = std::max(furthest, at.x);
        }
        // The edge of the disc stops at the line, so its centre stays one radius short of it.
        EXPECT_NEAR(furthest, GameConfig::SNIPER_LINE - GameConfig::PLAYER_RADIUS, 1e-5) << gameplay;
        EXPECT_LE(prediction.velocity.x, 0.0f) << gameplay;
    }
}

TEST_F(VisualPredictionTest, PenaltyDiscsAreHeldByThePenaltyConstraint) {
    VariantMatch variant("penalty");
    MatchSimulation &sim = variant.match.sim;
    VisualPrediction prediction;
    refresh(prediction, sim, "a");
    // During the preparation the disc is inactive: stepping only stops it.
    ASSERT_TRUE(EventRules::preparing(sim));
    EXPECT_FALSE(prediction.actor_active);
    const Vec2 before = prediction.position;
    variant.drive(prediction, Vec2(-1.0f, 0.0f), 10);
    EXPECT_EQ(prediction.position, before);
    // Steps of an inactive disc are not logged, so a later reconcile does not replay them.
    EXPECT_TRUE(prediction.unacknowledged.empty());

    while (EventRules::preparing(sim)) {
        sim.step();
    }
    // actor_active is set at refresh, so the prediction does not learn by itself that the
    // preparation is over.
    refresh(prediction, sim, "a");
    ASSERT_TRUE(prediction.actor_active);
    // The striker runs back, away from the ball: held at 11 m before the goal line.
    float nearest = 100.0f;
    for (const Vec2 &at : variant.drive(prediction, Vec2(-1.0f, 0.0f), 180)) {
        nearest = std::min(nearest, at.x);
    }
    EXPECT_NEAR(nearest, sim.field.x * 0.5f - 11.0f, 1e-5);

    // The keeper stays on its line, whatever it does.
    VisualPrediction keeper;
    refresh(keeper, sim, "b");
    // The direction pushes the keeper off its line and sideways at once: x must hold still, while
    // y may change up to half the goal width less one radius.
    for (const Vec2 &at : variant.drive(keeper, Vec2(-1.0f, 0.3f), 60)) {
        EXPECT_FLOAT_EQ(at.x, sim.field.x * 0.5f - 1.1f);
        EXPECT_LE(std::fabs(at.y), sim.goal_width * 0.5 - GameConfig::PLAYER_RADIUS + 1e-5);
    }
}

TEST_F(VisualPredictionTest, ArenaDiscCannotEnterTheGoalOfAnEliminatedPlayer) {
    VariantMatch variant("arena", 4);
    MatchSimulation &sim = variant.match.sim;
    // Slot 0 ("a") loses its three lives to real goals at (-16, -4.6).
    for (int goal = 0; goal < 3; ++goal) {
        // The next goal is set up after the pause of the last one, since discs are held during a
        // pause and a restart may place them anew.
        kovrat::testing::finish_stoppage(variant.match);
        kovrat::PlayerState *shooter = sim.players.find("d");
        sim.players.find("a")->position = Vec2(-8.0f, 7.0f);  // the keeper is drawn out of its goal
        sim.ball = Vec2(-13.0f, -4.6f);
        sim.ball_velocity = Vec2();
        shooter->position = Vec2(-11.95f, -4.6f);
        shooter->velocity = Vec2();
        const double west = yaw_toward(Vec2(-1.0f, 0.0f));
        variant.match.send("d", Vec2(), west, true);
        const qint64 lives_before = sim.event_state.value("lives").toMap().value("a").toLongLong();
        for (int i = 0; i < 120 && sim.event_state.value("lives").toMap().value("a").toLongLong() == lives_before; ++i) {
            sim.step();
            // Sends the button up again, so that the press for the next goal counts as a new one.
            variant.match.send("d", Vec2(), west);
        }
    }
    kovrat::testing::finish_stoppage(variant.match);
    ASSERT_FALSE(EventRules::active(sim, "a"));
    ASSERT_TRUE(EventRules::active(sim, "b"));

    // "b" (slot 1) runs into the closed goal of slot 0: the end wall holds.
    VisualPrediction prediction;
    sim.players.find("b")->position = Vec2(-12.0f, -4.6f);
    sim.players.find("b")->velocity = Vec2();
    refresh(prediction, sim, "b");
    float deepest = 0.0f;
    for (const Vec2 &at : variant.drive(prediction, Vec2(-1.0f, 0.0f), 120)) {
        deepest = std::min(deepest, at.x);
    }
    // The centre stops one radius before the end line, just as at a plain wall.
    EXPECT_NEAR(deepest, -sim.field.x * 0.5f + GameConfig::PLAYER_RADIUS, 1e-4);

    // Its own goal, still defended, lets the disc into the pocket.
    sim.players.find("b")->position = Vec2(-12.0f, 4.6f);
    // Slots 0 and 1 share the -x end, so the two runs differ in y: -4.6 for the closed goal, 4.6
    // for b's own. The new prediction brings no commands from the first run to replay.
    VisualPrediction own;
    refresh(own, sim, "b");
    deepest = 0.0f;
    for (const Vec2 &at : variant.drive(own, Vec2(-1.0f, 0.0f), 120)) {
        deepest = std::min(deepest, at.x);
    }
    EXPECT_LT(deepest, -sim.field.x * 0.5f);
}

TEST_F(VisualPredictionTest, KickoffRestrictionKeepsTheConcedingSideOutOfTheCircle) {
    ASSERT_TRUE(kovrat::testing::score_goal(match, "a"));
    kovrat::testing::finish_stoppage(match);
    ASSERT_TRUE(match.sim.kickoff_active());
    VisualPrediction scorer;
    refresh(scorer, match.sim, "a");
    EXPECT_TRUE(scorer.kickoff_restricted);
    EXPECT_TRUE(scorer.kickoff_center_restricted);  // team 1 kicks off after team 0 scored
    // Used for its drive method; its own match is replaced by a copy of the state after the goal.
    VariantMatch driver("classic");
    driver.match.sim = match.sim;
    for (const Vec2 &at : driver.drive(scorer, Vec2(1.0f, 0.05f), 120)) {
        // Two limits hold together: the edge of the disc must stay in its own half and also
        // outside the centre circle.
        EXPECT_LE(at.x, -GameConfig::PLAYER_RADIUS + 1e-5);
        EXPECT_GE(at.length(), GameConfig::CENTER_RADIUS + GameConfig::PLAYER_RADIUS - 1e-4);
    }
    VisualPrediction taker;
    refresh(taker, match.sim, "b");
    EXPECT_TRUE(taker.kickoff_restricted);
    EXPECT_FALSE(taker.kickoff_center_restricted);
    float furthest = 100.0f;
    for (const Vec2 &at : driver.drive(taker, Vec2(-1.0f, 0.0f), 200)) {
        furthest = std::min(furthest, at.x);
    }
    // The side that kicks off may enter the circle, but coming from +x it still stops with its
    // edge at the halfway line.
    EXPECT_NEAR(furthest, GameConfig::PLAYER_RADIUS, 1e-5);
}

// The first argument is the mover's position relative to the other disc, the second its shift, the
// third the clearance; the result is the share of the shift that can be made. Head on, 3 - 4f = 1
// gives f = 0.5. The grazing path comes as near as 1, equal to the clearance, and does not count
// as a hit.
TEST(VisualPredictionContactTest, SafeFractionStopsAtTheClearance) {
    // Moving away or not at all: the whole shift is safe.
    EXPECT_DOUBLE_EQ(VisualPrediction::contact_safe_fraction(Vec2(2.0f, 0.0f), Vec2(1.0f, 0.0f), 1.3), 1.0);
    EXPECT_DOUBLE_EQ(VisualPrediction::contact_safe_fraction(Vec2(2.0f, 0.0f), Vec2(), 1.3), 1.0);
    // A path that grazes the clearance circle exactly (d = 0).
    EXPECT_DOUBLE_EQ(VisualPrediction::contact_safe_fraction(Vec2(2.0f, 1.0f), Vec2(-4.0f, 0.0f), 1.0), 1.0);
    // Head on from 3 m with a clearance of 1 m: 2 m of the 4 m shift.
    EXPECT_DOUBLE_EQ(VisualPrediction::contact_safe_fraction(Vec2(3.0f, 0.0f), Vec2(-4.0f, 0.0f), 1.0), 0.5);
    // Already inside and moving in.
    EXPECT_DOUBLE_EQ(VisualPrediction::contact_safe_fraction(Vec2(0.5f, 0.0f), Vec2(-1.0f, 0.0f), 1.0), 0.0);
    // A short shift that stops before the circle.
    EXPECT_DOUBLE_EQ(VisualPrediction::contact_safe_fraction(Vec2(3.0f, 0.0f), Vec2(-1.0f, 0.0f), 1.0), 1.0);
}

// The weight rises while the flag is set and falls otherwise, by a rate times the frame time: 16 *
// 0.01 = 0.16, 0.5 * 0.1 = 0.05, and falling 1 - 2 * 0.1 = 0.8.
TEST(VisualPredictionContactTest, WeightRisesAtMostAtSixteenAndFallsAtTwo) {
    const Vec2 predicted(0.0f, 0.0f);
    // A fast disc with nearly no gap asks for a huge rate: capped at 16 per second.
    EXPECT_NEAR(VisualPrediction::contact_weight(0.0, true, predicted, Vec2(0.0001f, 0.0f), Vec2(6.0f, 0.0f), 0.01),
                0.16, 1e-12);
    // Slow, with a wide gap: at least 0.5 per second.
    EXPECT_NEAR(VisualPrediction::contact_weight(0.0, true, predicted, Vec2(5.0f, 0.0f), Vec2(0.1f, 0.0f), 0.1), 0.05,
                1e-9);
    EXPECT_NEAR(VisualPrediction::contact_weight(1.0, false, predicted, Vec2(5.0f, 0.0f), Vec2(6.0f, 0.0f), 0.1), 0.8,
                1e-12);
    // Long frames run into the ends: 0.1 - 2 is held at 0, and the rise from 0.9 stops at 1. A
    // negative frame time changes nothing.
    EXPECT_DOUBLE_EQ(VisualPrediction::contact_weight(0.1, false, predicted, predicted, Vec2(), 1.0), 0.0);
    EXPECT_DOUBLE_EQ(VisualPrediction::contact_weight(0.9, true, predicted, predicted, Vec2(6.0f, 0.0f), 1.0), 1.0);
    EXPECT_DOUBLE_EQ(VisualPrediction::contact_weight(0.4, true, predicted, predicted, Vec2(6.0f, 0.0f), -1.0), 0.4);
}

TEST(VisualPredictionContactTest, PresentationEasesTowardTheBlendWithASpeedLimit) {
    const Vec2 prior(0.0f, 0.0f);
    // A far target is reached at no more than max(0.04, 1.1 x top speed x dt) per frame.
    const Vec2 step = VisualPrediction::contact_presentation(prior, Vec2(10.0f, 0.0f), Vec2(10.0f, 0.0f), 0.0, 0.016);
    // Easing at 20 per second would cover 1 - exp(-0.32), about 27 percent, or 2.7 m of the 10 m,
    // so the speed limit decides the step. In the 1 ms frame below that limit is under 0.04 m, and
    // the floor takes over.
    EXPECT_NEAR(step.x, GameConfig::PLAYER_SPEED * 0.016 * 1.1, 1e-5);
    const Vec2 tiny = VisualPrediction::contact_presentation(prior, Vec2(10.0f, 0.0f), Vec2(10.0f, 0.0f), 0.0, 0.001);
    EXPECT_NEAR(tiny.x, 0.04, 1e-6);
    // Weight 1 aims at the buffered pose; a near target is eased, not jumped to.
    const Vec2 eased = VisualPrediction::contact_presentation(prior, Vec2(1.0f, 0.0f), Vec2(0.0f, 0.05f), 1.0, 0.016);
    // About 0.0137 m, below the 0.04 m floor of the limit, so here the easing alone sets the step.
    EXPECT_NEAR(eased.y, 0.05 * (1.0 - std::exp(-0.32)), 1e-6);
    EXPECT_NEAR(eased.x, 0.0, 1e-6);

    PoseMap buffered;
    buffered.set("me", Vec2(1.0f, 1.0f));
    buffered.set("other", Vec2(3.0f, 3.0f));
    const PoseMap shown = VisualPrediction::network_contact_poses(buffered, "me", Vec2(1.0f, 1.0f), Vec2(1.0f, 1.0f), 0.5, 0.016);
    EXPECT_EQ(shown.value("other"), Vec2(3.0f, 3.0f));
    EXPECT_EQ(shown.value("me"), Vec2(1.0f, 1.0f));
    // An id that is not in the buffer must not be added to the result.
    EXPECT_EQ(VisualPrediction::network_contact_poses(buffered, "nobody", Vec2(), Vec2(), 1.0, 0.1), buffered);
}

TEST(VisualPredictionContactTest, NearnessSafePosesAndFirstPersonShift) {
    PoseMap poses;
    poses.set("me", Vec2(0.0f, 0.0f));
    poses.set("other", Vec2(2.0f, 0.0f));
    // The stored poses are exactly 2 m apart while the point (5, 5) is far from both, so the
    // stored distance alone is enough and the limit itself counts as near.
    EXPECT_TRUE(VisualPrediction::contact_near(poses, "me", Vec2(5.0f, 5.0f), 2.0));
    EXPECT_FALSE(VisualPrediction::contact_near(poses, "me", Vec2(5.0f, 5.0f), 1.99));
    // The other way round: the given point is 0.5 m from other, though the stored pose of me is 2
    // m away.
    EXPECT_TRUE(VisualPrediction::contact_near(poses, "me", Vec2(2.5f, 0.0f), 0.5));
    EXPECT_FALSE(VisualPrediction::contact_near(poses, "ghost", Vec2(2.0f, 0.0f), 5.0));

    PoseMap overlapping;
    overlapping.set("zed", Vec2(0.0f, 0.0f));
    overlapping.set("amy", Vec2(0.5f, 0.0f));
    const PoseMap free = VisualPrediction::contact_safe_poses(overlapping, GameConfig::FIELD);
    EXPECT_NEAR(free.value("amy").distance_to(free.value("zed")), 1.3f, 1e-4);
    // With zed fixed, amy makes the whole correction alone, from 0.5 to 1.3.
    const PoseMap pinned = VisualPrediction::contact_safe_poses(overlapping, GameConfig::FIELD, 7.0, "zed");
    EXPECT_EQ(pinned.value("zed"), Vec2(0.0f, 0.0f));
    EXPECT_NEAR(pinned.value("amy").x, 1.3f, 1e-4);

    // Same speeds: the whole (limited) difference; very different speeds: none.
    const Vec2 shift = VisualPrediction::shared_fps_shift(Vec2(3.0f, 0.0f), Vec2(0.0f, 0.0f), Vec2(2.0f, 0.0f),
                                                          Vec2(2.0f, 0.0f));
    // The poses differ by 3 m in both cases. The cap is higher for faster discs: 1.25 m at 2 m/s
    // against 1.8 m at 6 m/s.
    EXPECT_NEAR(shift.x, 1.25f, 1e-6);
    const Vec2 fast = VisualPrediction::shared_fps_shift(Vec2(3.0f, 0.0f), Vec2(0.0f, 0.0f), Vec2(6.0f, 0.0f),
                                                         Vec2(6.0f, 0.0f));
    EXPECT_NEAR(fast.x, 1.8f, 1e-5);
    EXPECT_EQ(VisualPrediction::shared_fps_shift(Vec2(3.0f, 0.0f), Vec2(), Vec2(6.0f, 0.0f), Vec2()), Vec2());
}

}  // namespace

namespace {

// U+FF21 comes before U+1F600 and U+1F601 by code point, but after them by UTF-16 unit (surrogates).
const QStringList WIDE_IDS{QStringLiteral("\uFF21"), QString::fromUtf8("\xF0\x9F\x98\x80"),
                           QString::fromUtf8("\xF0\x9F\x98\x81")};
// These sort the same by code point and by UTF-16 unit, so they give the reference result.
const QStringList PLAIN_IDS{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};

// Overlaps settle one after another, so the order of the discs affects where they end. U+1F600
// begins with the unit D83D, which is less than FF21, so an ordinary QString comparison would put
// it first and could give other positions.
TEST(VisualPredictionOrderTest, SafePosesSettleInCodePointOrderOfTheIds) {
    const Vec2 at[] = {Vec2(0.0f, 0.0f), Vec2(0.7f, 0.2f), Vec2(1.3f, -0.3f)};
    PoseMap wide;
    PoseMap plain;
    for (qsizetype i = 0; i < WIDE_IDS.size(); ++i) {
        wide.set(WIDE_IDS[i], at[i]);
        plain.set(PLAIN_IDS[i], at[i]);
    }
    const PoseMap expected = VisualPrediction::contact_safe_poses(plain, GameConfig::FIELD);
    const PoseMap actual = VisualPrediction::contact_safe_poses(wide, GameConfig::FIELD);
    for (qsizetype i = 0; i < WIDE_IDS.size(); ++i) {
        EXPECT_EQ(actual.value(WIDE_IDS[i]), expected.value(PLAIN_IDS[i])) << i;
    }
}

TEST(VisualPredictionOrderTest, ContactsFollowTheCodePointOrderOfTheIds) {
    MatchSimulation sim;
    sim.add_player(QStringLiteral("me"), 0);
    // Added in reverse, so contacts kept in insertion order would fail the check.
    for (qsizetype i = WIDE_IDS.size() - 1; i >= 0; --i) {
        sim.add_player(WIDE_IDS[i], 1);
        // x is 2, 4 and 6 by place in WIDE_IDS, so a contact's position tells which id it came
        // from.
        sim.players.find(WIDE_IDS[i])->position = Vec2(2.0f * static_cast<float>(i + 1), 3.0f);
    }
    VisualPrediction prediction;
    prediction.configure_kickoff(sim, QStringLiteral("me"));
    ASSERT_EQ(prediction.contacts.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(prediction.contacts[i], Vec2(2.0f * static_cast<float>(i + 1), 3.0f)) << i;
    }
}

}  // namespace

// During a goal or penalty-round pause the simulation holds every disc where it stands. The prediction,
// reconciled from such a snapshot as the authority does it, must stand there too: neither the stick nor the
// next round's penalty role (keeper on the line, striker behind the spot) may move it.
TEST(VisualPredictionStoppageTest, PausedPlayHoldsThePredictedDiscOnTheAuthority) {
    for (const char *gameplay : {"classic", "penalty", "futsal"}) {
        SCOPED_TRACE(gameplay);
        MatchSimulation sim = kovrat::testing::scripted_match(QString::fromUtf8(gameplay), 2, 120.0);
        kovrat::testing::ScriptedPlayers script;
        qint64 paused_ticks = 0;
        // Covers the whole 120 s at 60 ticks per second, or stops once 400 paused ticks have been
        // checked.
        for (int i = 0; i < 60 * 120 && paused_ticks < 400; ++i) {
            script.feed(sim);
            sim.step();
            // Ticks after the end count as paused too, since a finished match also holds its
            // discs.
            if (sim.celebration <= 0.0 && !sim.finished) {
                continue;
            }
            ++paused_ticks;
            for (const QString &id : sim.players.ids()) {
                const kovrat::PlayerState *player = sim.players.find(id);
                // A new prediction has no commands to replay, so a wrong position here must come
                // from the limits applied during refresh. The comparison is exact, because a held
                // disc may not be nudged at all.
                VisualPrediction prediction;
                refresh(prediction, sim, id);
                ASSERT_EQ(prediction.position, player->position) << id.toStdString() << " at tick " << sim.tick;
                EXPECT_FALSE(prediction.actor_active);
                // The sequence is one above the acknowledged one, so the step is not old; the disc
                // has to stay put because it is inactive.
                prediction.step(Vec2(0.6f, -0.8f), player->yaw, GameConfig::DT, sim.field, player->sequence + 1);
                EXPECT_EQ(prediction.position, player->position) << id.toStdString() << " at tick " << sim.tick;
            }
        }
        // Without a pause none of the checks above would have run, and the test would pass without
        // testing anything.
        EXPECT_GT(paused_ticks, 0);
    }
}

/*
 * Drives MatchSimulation with input commands and single steps, then checks the players, ball,
 * goals, clock, effects and statistics that result. The fixture holds players a and b in team 0
 * and c in team 1, while the table tests build a new simulation for each row so that nothing
 * carries over. Many tests write the ball, its velocity or the tick straight into the simulation
 * to set up a situation, and the next step() then works from those values. A command has to be
 * sent before the step that is to use it. The last test leaves the simulation aside and compares
 * two ways of checking one command.
 */
#include "core/base/strict.h"
#include "core/sim/game_config.h"
#include "core/sim/input_command.h"
#include "core/sim/match_math.h"
#include "core/sim/match_simulation.h"
#include "core/wire/input_command_codec.h"

#include "match_script.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using kovrat::EffectEvent;
using kovrat::EffectKind;
using kovrat::GameConfig;
using kovrat::InputCommand;
using kovrat::MatchMath;
using kovrat::MatchSimulation;
using kovrat::PlayerState;
using kovrat::Vec2;
using kovrat::testing::count_effects;

namespace {

// The optional kick and skill serials are left out here, so a command from this helper works by
// the button alone until with() adds a counter.
QVariantMap cmd(qint64 seq, Vec2 move = Vec2(), double yaw = 0.0, bool down = false) {
    return InputCommand::make(seq, move, yaw, down);
}

// The map is taken by value, so a shared base such as `good` stays unchanged from row to row.
// insert() replaces an existing key, which lets the same helper overwrite a field or add an
// optional one.
QVariantMap with(QVariantMap map, const char *key, const QVariant &value) {
    map.insert(QLatin1String(key), value);
    return map;
}

QVariantMap without(QVariantMap map, const char *key) {
    map.remove(QLatin1String(key));
    return map;
}

class MatchTickTest : public ::testing::Test {
protected:
    void SetUp() override {
        sim.add_player(QStringLiteral("a"), 0);
        sim.add_player(QStringLiteral("b"), 0);
        sim.add_player(QStringLiteral("c"), 1);
    }
    // The result of find() is dereferenced unchecked, so the id must be one that SetUp added.
    PlayerState &player(const char *id) { return *sim.players.find(QString::fromLatin1(id)); }
    // Steps until the ball is reset after a goal pause; returns the number of steps.
    int steps_until_kickoff() {
        // The reset shows only as a change of the kickoff counter, so the old value is taken
        // before the first step. The limit of 1000 ends the loop if no reset comes, and then 1000
        // is returned.
        const qint64 before = sim.kickoff;
        int steps = 0;
        while (sim.kickoff == before && steps < 1000) {
            sim.step();
            ++steps;
        }
        return steps;
    }
    // Places the ball just short of team 1's goal line, rolling in; the next step scores.
    void roll_into_right_goal(float y = 0.0f) {
        // At 60 ticks a second a speed of 10 carries the ball about 0.17 in one step, from 16.3 to
        // about 16.47, and that crossing is what counts as the goal. The goal at positive x gives
        // the point to team 0.
        sim.ball = Vec2(16.3f, y);
        sim.ball_velocity = Vec2(10.0f, 0.0f);
    }

    MatchSimulation sim;
};

TEST_F(MatchTickTest, AddPlayerPlacesDiscsAtTheirStartSpots) {
    EXPECT_EQ(sim.players.ids(), (QStringList{"a", "b", "c"}));
    // Spots go by the order of joining within a team: the first player gets y -2 and the second y
    // 0. Team 1 mirrors them in x, and c gets y -2 again because it is the first of its own team.
    EXPECT_EQ(player("a").position, Vec2(-7, -2));
    EXPECT_EQ(player("b").position, Vec2(-7, 0));
    EXPECT_EQ(player("c").position, Vec2(7, -2));
    EXPECT_EQ(player("a").yaw, -MatchMath::PI / 2.0);
    EXPECT_EQ(player("c").yaw, MatchMath::PI / 2.0);
    // Both teams start facing the opponent.
    EXPECT_TRUE(GameConfig::aim(player("a").yaw).is_equal_approx(Vec2(1, 0)));
    EXPECT_TRUE(GameConfig::aim(player("c").yaw).is_equal_approx(Vec2(-1, 0)));
}

// Checks each reason for refusing a command on its own, by changing one thing in a command that is
// otherwise accepted.
TEST_F(MatchTickTest, CommandIntakeRefusals) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const QVariantMap good = cmd(5, Vec2(0, -1), 0.5, false);
    // The four fields of `good` plus kick, extra and more make seven keys.
    QVariantMap seven = with(with(good, "kick", 1), "extra", 1);
    seven.insert(QStringLiteral("more"), 2);
    struct Case {
        const char *name;
        const char *actor;
        QVariantMap command;
        bool accepted;
    };
    // Numbers are judged by value and type: 5.0 passes as a whole seq, but 5.5, the text "5", true
    // and 1e300 do not. The largest kick is 2147483647, and one more is refused. A skill serial is
    // refused here because the gameplay is not "split".
    const Case cases[] = {
        {"valid", "a", good, true},
        {"only seq", "a", QVariantMap{{"seq", 5}}, true},
        {"seq as integral real", "a", with(good, "seq", 5.0), true},
        {"unknown actor", "z", good, false},
        {"seven keys", "a", seven, false},
        {"no seq", "a", without(good, "seq"), false},
        {"seq -1", "a", with(good, "seq", -1), false},
        {"seq fractional", "a", with(good, "seq", 5.5), false},
        {"seq text", "a", with(good, "seq", "5"), false},
        {"seq bool", "a", with(good, "seq", true), false},
        {"seq huge real", "a", with(good, "seq", 1e300), false},
        {"move list", "a", with(good, "move", QVariantList{0, 1}), false},
        {"move nan", "a", with(good, "move", Vec2(static_cast<float>(nan), 0).to_variant()), false},
        {"yaw inf", "a", with(good, "yaw", inf), false},
        {"yaw text", "a", with(good, "yaw", "0.5"), false},
        {"down number", "a", with(good, "down", 1), false},
        {"kick negative", "a", with(good, "kick", -1), false},
        {"kick too large", "a", with(good, "kick", qint64(2147483648)), false},
        {"kick fractional", "a", with(good, "kick", 1.5), false},
        {"kick largest", "a", with(good, "kick", qint64(2147483647)), true},
        {"skill outside split", "a", with(good, "skill", 1), false},
    };
    for (const Case &c : cases) {
        // A new simulation per row is needed because the rows share seq 5: once accepted, it would
        // make the same number stale for the rows after it.
        MatchSimulation fresh;
        fresh.add_player(QStringLiteral("a"), 0);
        EXPECT_EQ(fresh.command(QString::fromLatin1(c.actor), c.command), c.accepted) << c.name;
        // A refused command must leave no trace. The sequence stays at its starting -1, no input
        // is stored and no press waits, so a later good command with the same seq can still be
        // taken. For the unknown actor this shows that a was not touched either.
        if (!c.accepted && fresh.players.contains(QStringLiteral("a"))) {
            const PlayerState &state = *fresh.players.find(QStringLiteral("a"));
            EXPECT_EQ(state.sequence, -1) << c.name;
            EXPECT_FALSE(state.input.has_value()) << c.name;
            EXPECT_FALSE(state.press_pending) << c.name;
        }
    }
}

TEST_F(MatchTickTest, SkillSerialsOnlyInSplit) {
    // A skill serial must lie between 0 and the command's own seq: with seq 3, both 4 and -1 are
    // refused and 3 is taken. The two refusals do not use up seq 3, or the third command would be
    // refused as a repeat.
    sim.gameplay = QStringLiteral("split");
    EXPECT_FALSE(sim.command(QStringLiteral("a"), with(cmd(3), "skill", 4)));
    EXPECT_FALSE(sim.command(QStringLiteral("a"), with(cmd(3), "skill", -1)));
    EXPECT_TRUE(sim.command(QStringLiteral("a"), with(cmd(3), "skill", 3)));
    EXPECT_EQ(player("a").skill_serial, 3);
    EXPECT_TRUE(player("a").skill_pending);
}

// Two commands per player are accepted between steps. The repeated seq 1 does not count towards
// the two, since seq 2 is still taken after it, and the refused seq 3 leaves the sequence at 2, so
// it can be sent again once step() has run.
TEST_F(MatchTickTest, SequenceBudgetAndStoredInput) {
    EXPECT_TRUE(sim.command(QStringLiteral("a"), cmd(1, Vec2(3, 4), 4.0)));
    EXPECT_FALSE(sim.command(QStringLiteral("a"), cmd(1)));  // same seq
    EXPECT_TRUE(sim.command(QStringLiteral("a"), cmd(2, Vec2(3, 4), 4.0)));
    EXPECT_FALSE(sim.command(QStringLiteral("a"), cmd(3)));  // third between two steps
    EXPECT_EQ(player("a").sequence, 2);
    ASSERT_TRUE(player("a").input);
    // The move (3, 4) has length 5 and is cut to length 1, giving (0.6, 0.8). The yaw 4.0 is
    // brought into one turn around zero: 4.0 - TAU is about -2.28.
    EXPECT_TRUE(player("a").input->move.is_equal_approx(Vec2(0.6f, 0.8f)));
    EXPECT_TRUE(MatchMath::is_equal_approx(player("a").input->yaw, 4.0 - MatchMath::TAU));
    // Neither command had a kick key, so presses are read from the button and not from a counter.
    EXPECT_FALSE(player("a").input->counter_driven);
    sim.step();
    EXPECT_TRUE(sim.command(QStringLiteral("a"), cmd(3)));
}

TEST_F(MatchTickTest, SilentPlayerCoastsAfterTwentyNineTicks) {
    // The command is stored at tick 0 and nothing follows it, so its age equals the tick number.
    // It still drives the player at tick 29.
    sim.command(QStringLiteral("a"), cmd(1, Vec2(0, -1), 1.0));
    for (int i = 0; i < 29; ++i) sim.step();
    const Vec2 moving = player("a").velocity;
    EXPECT_GT(moving.length(), 5.0f);
    sim.step();  // tick 30: the input is 30 ticks old
    EXPECT_LT(player("a").velocity.length(), moving.length() - 0.1f);
    // Coasting has to end in a velocity of exactly zero, not just a small one. The yaw stays at
    // the last one commanded.
    for (int i = 0; i < 80; ++i) sim.step();
    EXPECT_EQ(player("a").velocity, Vec2());
    EXPECT_EQ(player("a").yaw, 1.0);
}

TEST_F(MatchTickTest, BufferedPressFiresWhenTheBallArrives) {
    // The ball rolls toward a still player; the press arrives while it is out of reach.
    sim.ball = Vec2(-4.5f, -2.0f);
    // The ball starts 2.5 from the disc at (-7, -2) and covers about 0.1 a tick, so it needs well
    // over one step to arrive but still gets there before the press runs out.
    sim.ball_velocity = Vec2(-6.0f, 0.0f);
    ASSERT_TRUE(sim.command(QStringLiteral("a"), with(cmd(1), "kick", 1)));
    EXPECT_TRUE(player("a").press_pending);
    // The press arrived at tick 0, so its last tick equals the buffer length itself.
    EXPECT_EQ(player("a").press_until, GameConfig::SHOT_BUFFER_TICKS);
    int kicked_at = -1;
    for (int i = 1; i <= 18 && kicked_at < 0; ++i) {
        sim.step();
        if (count_effects(sim, EffectKind::KICK) > 0) kicked_at = i;
    }
    // A kick in step 1 would mean that the ball had been in reach from the start and the buffer
    // had not been tested.
    EXPECT_GT(kicked_at, 1);
    // The ball came in with x velocity -6, so a positive value shows that it was sent back.
    EXPECT_GT(sim.ball_velocity.x, 0.0f);
    ASSERT_TRUE(sim.last_shot);
    EXPECT_EQ(sim.last_shot->actor, QStringLiteral("a"));
    EXPECT_EQ(sim.effects.last().actor, QStringLiteral("a"));
    EXPECT_TRUE(sim.effects.last().with_actor);
}

TEST_F(MatchTickTest, PressThatNeverMeetsTheBallExpires) {
    // The ball must start far from a, or the press would be used at once instead of growing old.
    sim.ball = Vec2(0, 5);
    ASSERT_TRUE(sim.command(QStringLiteral("a"), with(cmd(1), "kick", 1)));
    for (int i = 0; i < 19; ++i) sim.step();
    // Bring the ball into reach: the press is too old to fire.
    sim.ball = player("a").position + Vec2(1.0f, 0.0f);
    sim.ball_velocity = Vec2();
    sim.step();
    EXPECT_EQ(count_effects(sim, EffectKind::KICK), 0);
}

// Covers what must not cause a kick: a press made during the cooldown, even when the ball is in
// reach later, and a button held down by a player whose presses are read from a counter.
TEST_F(MatchTickTest, PressDuringCooldownIsLostAndCounterHoldingNeverKicks) {
    sim.ball = player("a").position + Vec2(1.0f, 0.0f);
    ASSERT_TRUE(sim.command(QStringLiteral("a"), with(cmd(1), "kick", 1)));
    sim.step();
    ASSERT_EQ(count_effects(sim, EffectKind::KICK), 1);
    // The next press comes while the cooldown still holds one tick: it is dropped.
    ASSERT_TRUE(sim.command(QStringLiteral("a"), with(cmd(2), "kick", 2)));
    sim.ball = player("a").position + Vec2(1.0f, 0.0f);
    sim.ball_velocity = Vec2();
    sim.step();
    // The value -1 means that no press is waiting. Had the press been kept, it would fire in one
    // of the five steps below, where the ball is in reach again and the cooldown runs down.
    EXPECT_EQ(player("a").press_until, -1);
    sim.ball = player("a").position + Vec2(1.0f, 0.0f);
    sim.ball_velocity = Vec2();
    for (int i = 0; i < 5; ++i) sim.step();
    EXPECT_EQ(count_effects(sim, EffectKind::KICK), 1);
    // The serial of the dropped press is still remembered, so sending 2 again would not count as a
    // new press.
    EXPECT_EQ(player("a").charge.serial, 2);

    // Holding the button with an unchanged counter never kicks; a button-driven player kicks on the edge.
    MatchSimulation held;
    held.add_player(QStringLiteral("h"), 0);
    held.add_player(QStringLiteral("e"), 1);
    held.ball = Vec2(-6.0f, -2.0f);
    held.players.find(QStringLiteral("e"))->position = Vec2(6.0f, -2.0f);
    // Each command carries kick 0 and the button down. The kick key makes h counter-driven, and
    // since the counter never rises there is no press. The ball goes back to distance 1 after each
    // step because the disc may push it away.
    for (int i = 1; i < 20; ++i) {
        held.command(QStringLiteral("h"), with(cmd(i, Vec2(), -MatchMath::PI / 2, true), "kick", 0));
        held.step();
        held.ball = Vec2(-6.0f, -2.0f);
        held.ball_velocity = Vec2();
    }
    EXPECT_EQ(count_effects(held, EffectKind::KICK), 0);
    held.ball = Vec2(6.0f + 1.0f, -2.0f);
    // Without a kick key a press is the change from button up to button down. This command and its
    // step establish the released state, and seq 2 then makes the edge. The ball lies at x 7
    // behind e, whose yaw of PI / 2 aims at (-1, 0), so a kick does not depend on facing the ball.
    held.command(QStringLiteral("e"), cmd(1, Vec2(), MatchMath::PI / 2, false));
    held.step();
    held.command(QStringLiteral("e"), cmd(2, Vec2(), MatchMath::PI / 2, true));
    held.step();
    EXPECT_EQ(count_effects(held, EffectKind::KICK), 1);
}

TEST_F(MatchTickTest, SecondKickPassReachesFartherForADriftingBall) {
    struct Case {
        const char *name;
        Vec2 ball_velocity;
        bool kicks;
    };
    // The ball sits at positive x from the disc, so a negative velocity means that it is
    // approaching. An approach at 0.9 is still kicked from distance 1.2, but one at 1.5 is not and
    // has to come closer first.
    const Case cases[] = {
        {"drifting away", Vec2(0.5f, 0), true},
        {"resting", Vec2(), true},
        {"coming slowly", Vec2(-0.9f, 0), true},
        {"rushing at the disc", Vec2(-1.5f, 0), false},
    };
    for (const Case &c : cases) {
        MatchSimulation fresh;
        fresh.add_player(QStringLiteral("a"), 0);
        PlayerState &p = *fresh.players.find(QStringLiteral("a"));
        // try_player_kick is called directly, without command() or step(), so the waiting press
        // and its last tick have to be written by hand.
        p.press_pending = true;
        p.press_until = fresh.tick + 18;
        kovrat::DiscBody ball{p.position + Vec2(1.2f, 0), c.ball_velocity};
        // A dt of 0 selects the second pass, which judges the ball where it is now and uses the
        // longer reach.
        EXPECT_EQ(fresh.try_player_kick(QStringLiteral("a"), ball, 0.0), c.kicks) << c.name;
        // The first pass (dt > 0) never reaches that far.
        MatchSimulation first;
        first.add_player(QStringLiteral("a"), 0);
        PlayerState &q = *first.players.find(QStringLiteral("a"));
        q.press_pending = true;
        kovrat::DiscBody far_ball{q.position + Vec2(1.2f, 0), c.ball_velocity};
        EXPECT_FALSE(first.try_player_kick(QStringLiteral("a"), far_ball, GameConfig::DT)) << c.name;
    }
}

// The kick passes skip the root for a ball that the squared pre-test puts out of reach: a ball on the last
// float inside either pass's reach still kicks, and the next float beyond it does not.
TEST_F(MatchTickTest, KickReachHoldsToItsLastFloat) {
    struct Case {
        const char *name;
        double dt;
        double reach;
    };
    // The first pass reaches to contact, the two radii plus a margin of 0.0001. The second reaches
    // to KICK_RANGE. The dt passed on decides which one runs.
    const Case cases[] = {
        {"first pass", GameConfig::DT, GameConfig::PLAYER_RADIUS + GameConfig::BALL_RADIUS + 0.0001},
        {"second pass", 0.0, GameConfig::KICK_RANGE},
    };
    // Each probe gets its own simulation, so a kick in one cannot use up the press or start a
    // cooldown for the next.
    const auto kicks = [](float ball_x, float ball_y, double dt) {
        MatchSimulation sim;
        sim.add_player(QStringLiteral("a"), 0);
        PlayerState &player = *sim.players.find(QStringLiteral("a"));
        player.press_pending = true;
        player.press_until = sim.tick + GameConfig::SHOT_BUFFER_TICKS;
        kovrat::DiscBody ball{Vec2(ball_x, ball_y), Vec2()};
        return sim.try_player_kick(QStringLiteral("a"), ball, dt);
    };
    // This is the same spot that add_player gives a, so distances measured from it are those of
    // the disc inside kicks().
    const Vec2 spot = MatchSimulation::start_spot(0, 0);
    // The offset of 0.7 in y makes the distance depend on a real square root. With the ball
    // straight along x, rounding in the root would hardly be put to the test.
    const float ball_y = spot.y + 0.7f;
    for (const Case &c : cases) {
        // The distance as the match takes it, from the disc to a ball at (x, ball_y).
        const auto within = [&](float x) { return spot.distance_to(Vec2(x, ball_y)) <= c.reach; };
        // Solving x² + 0.7² = reach² gives the first guess, where 0.49 is 0.7². Rounding can leave
        // it on either side, so the first loop walks outwards until the ball is out of reach and
        // the second walks back to the first float inside. That is the last one that must kick.
        float x = spot.x + static_cast<float>(std::sqrt(c.reach * c.reach - 0.49));
        while (within(x)) x = std::nextafter(x, std::numeric_limits<float>::infinity());
        while (!within(x)) x = std::nextafter(x, -std::numeric_limits<float>::infinity());
        EXPECT_TRUE(kicks(x, ball_y, c.dt)) << c.name;
        EXPECT_FALSE(kicks(std::nextafter(x, std::numeric_limits<float>::infinity()), ball_y, c.dt)) << c.name;
    }
}

// Checks who is credited with a goal in team 1's net, given the order and age of the touches
// before it.
TEST_F(MatchTickTest, AssistsAndOwnGoals) {
    struct Case {
        const char *name;
        QStringList touches;  // actors touching the ball in order, one tick apart
        qint64 gap_before_last;
        QString scorer;
        bool own_goal;
        QString assist;
    };
    // With a gap of 597, a touches at tick 0, b at 598, and the scoring step ends at tick 600: a
    // still gets the assist. With 598 everything from b's touch on is one tick later and the
    // assist is lost. In the own goal row c is in team 1 and sends the ball into its own net, so
    // team 0 gets the point.
    const Case cases[] = {
        {"assist", {"a", "b"}, 0, "b", false, "a"},
        {"repeat touches keep the candidate", {"a", "b", "b"}, 0, "b", false, "a"},
        {"rival touch clears the candidate", {"a", "c", "b"}, 0, "b", false, ""},
        {"assist too old", {"a", "b"}, 598, "b", false, ""},
        {"assist at the limit", {"a", "b"}, 597, "b", false, "a"},
        {"own goal", {"a", "c"}, 0, "c", true, ""},
        {"nobody touched", {}, 0, "", false, ""},
    };
    for (const Case &c : cases) {
        MatchSimulation fresh;
        fresh.add_player(QStringLiteral("a"), 0);
        fresh.add_player(QStringLiteral("b"), 0);
        fresh.add_player(QStringLiteral("c"), 1);
        for (qsizetype i = 0; i < c.touches.size(); ++i) {
            // The gap goes in just before the last touch, so it ages the assist candidate but not
            // the scorer's touch.
            if (i == c.touches.size() - 1) fresh.tick += c.gap_before_last;
            fresh.record_ball_touch(c.touches[i], fresh.players.find(c.touches[i])->team);
            fresh.tick += 1;
        }
        fresh.ball = Vec2(16.3f, 0);
        fresh.ball_velocity = Vec2(10, 0);
        fresh.step();
        ASSERT_TRUE(fresh.goal_record) << c.name;
        EXPECT_EQ(fresh.goal_record->team, 0) << c.name;
        EXPECT_EQ(fresh.goal_record->scorer, c.scorer) << c.name;
        EXPECT_EQ(fresh.goal_record->own_goal, c.own_goal) << c.name;
        EXPECT_EQ(fresh.goal_assist, c.assist) << c.name;
        EXPECT_EQ(fresh.score, (std::array<qint64, 2>{1, 0})) << c.name;
        // An own goal raises the team score but no player's goal count, and without any touch
        // there is nobody to credit.
        const qint64 expected_goals = (!c.scorer.isEmpty() && !c.own_goal) ? 1 : 0;
        // Index 0 holds goals and index 1 assists. An id without an entry, such as the empty one,
        // reads as zero.
        EXPECT_EQ(fresh.match_stats.of(c.scorer)[0], expected_goals) << c.name;
        EXPECT_EQ(fresh.match_stats.of(c.assist)[1], c.assist.isEmpty() ? 0 : 1) << c.name;
        if (c.own_goal) {
            EXPECT_TRUE(fresh.match_stats.empty()) << c.name;
        }
        EXPECT_EQ(count_effects(fresh, EffectKind::GOAL), 1) << c.name;
    }
}

TEST_F(MatchTickTest, GoalPauseLengths) {
    struct Case {
        const char *name;
        bool practice;
        bool long_shot;
        int stoppage;
        double celebration;
    };
    // Each stoppage is the celebration at 60 ticks a second plus one tick for the reset: 3.5 * 60
    // + 1 = 211, 6.5 * 60 + 1 = 391 and 1.5 * 60 + 1 = 91.
    const Case cases[] = {
        {"goal", false, false, 211, 3.5},
        {"long-range goal", false, true, 391, 6.5},
        {"practice goal", true, false, 91, 1.5},
    };
    for (const Case &c : cases) {
        MatchSimulation fresh;
        fresh.practice = c.practice;
        fresh.add_player(QStringLiteral("a"), 0);
        fresh.add_player(QStringLiteral("c"), 1);
        fresh.record_ball_touch(QStringLiteral("a"), 0);
        // A kick 12.8 m from the goal line at the ball's y is a long-range goal on a 32 m pitch.
        fresh.last_shot = kovrat::LastShot{QStringLiteral("a"), Vec2(c.long_shot ? 3.2f : 3.3f, 0), 0};
        fresh.ball = Vec2(16.3f, 0);
        fresh.ball_velocity = Vec2(10, 0);
        fresh.step();
        ASSERT_TRUE(fresh.goal_show) << c.name;
        EXPECT_EQ(fresh.celebration, c.celebration) << c.name;
        // The goal line is at x 16, so a kick from 3.2 is 12.8 away and one from 3.3 is 12.7. The
        // tolerance is needed because neither start value is exact as a float.
        EXPECT_NEAR(fresh.goal_show->distance, c.long_shot ? 12.8 : 12.7, 1e-5) << c.name;
        EXPECT_EQ(fresh.goal_show->lead, QStringLiteral("a")) << c.name;
        const qint64 goal_tick = fresh.tick;
        const qint64 before = fresh.kickoff;
        int steps = 0;
        while (fresh.kickoff == before && steps < 1000) {
            fresh.step();
            ++steps;
            // The step that resets the positions is left out of this check, since the celebration
            // has run down by then.
            if (fresh.kickoff == before) {
                EXPECT_GT(fresh.celebration, 0.0) << c.name;
            }
        }
        EXPECT_EQ(steps, c.stoppage) << c.name;
        EXPECT_EQ(fresh.stoppage_ticks, c.stoppage) << c.name;
        // The tick goes on during the pause, and stoppage_ticks counts the same steps, so the
        // difference of the two is the time played.
        EXPECT_EQ(fresh.tick, goal_tick + c.stoppage) << c.name;
        EXPECT_EQ(fresh.ball, Vec2()) << c.name;
        EXPECT_EQ(fresh.players.find(QStringLiteral("a"))->position, Vec2(-7, -2)) << c.name;
        // The team that conceded takes the kickoff, here team 1. In practice no team is favoured,
        // shown by -1.
        EXPECT_EQ(fresh.kickoff_team, c.practice ? -1 : 1) << c.name;
        // The touch must be forgotten at the reset, or a goal after the kickoff could be credited
        // to someone who last played the ball before it.
        EXPECT_FALSE(fresh.last_ball_touch) << c.name;
    }
}

TEST_F(MatchTickTest, KickoffRestrictionAfterAGoal) {
    EXPECT_FALSE(sim.kickoff_active());  // the first kickoff is unrestricted
    EXPECT_EQ(sim.kickoff_until, 0);
    sim.record_ball_touch(QStringLiteral("a"), 0);
    roll_into_right_goal();
    sim.step();
    steps_until_kickoff();
    ASSERT_EQ(sim.kickoff_team, 1);
    EXPECT_EQ(sim.kickoff_until, sim.tick + GameConfig::KICKOFF_TICKS);
    EXPECT_TRUE(sim.kickoff_active());
    // Team 0 runs at the ball, team 1 runs into the other half away from the ball: the barriers hold.
    for (qint64 i = 1; i <= 200; ++i) {
        // A move of (0, -1) is forward along the yaw, and forward for a yaw is (-sin, -cos).
        // Negating both parts for atan2 therefore gives the yaw that faces the ball.
        const Vec2 to_ball_a = sim.ball - player("a").position;
        sim.command(QStringLiteral("a"), cmd(i, Vec2(0, -1), MatchMath::atan2(-to_ball_a.x, -to_ball_a.y)));
        sim.command(QStringLiteral("b"), cmd(i, Vec2(0, -1), -MatchMath::PI / 2, true));
        // A yaw of PI / 2 would run straight along negative x. The extra 0.6 turns the path
        // towards positive y, so c comes to the halfway line clear of the ball.
        sim.command(QStringLiteral("c"), cmd(i, Vec2(0, -1), MatchMath::PI / 2 + 0.6));
        sim.step();
        // The limits apply to disc centres with a radius of 0.65: a whole disc stays in its own
        // half at |x| >= 0.65, and the team without the kickoff stays outside a circle of radius 3
        // at 3 + 0.65. The small tolerances allow for float rounding.
        EXPECT_LE(player("a").position.x, -0.65f + 1e-5f);
        EXPECT_GE(player("a").position.length(), 3.65f - 1e-4f);
        EXPECT_GE(player("b").position.length(), 3.65f - 1e-4f);
        EXPECT_GE(player("c").position.x, 0.65f - 1e-5f);
    }
    EXPECT_EQ(sim.ball, Vec2());  // blocked discs never touch the ball
    EXPECT_TRUE(sim.kickoff_active());
    // A team 1 disc reaching the ball ends it.
    for (qint64 i = 201; i <= 400 && sim.kickoff_active(); ++i) {
        const Vec2 to_ball = sim.ball - player("c").position;
        sim.command(QStringLiteral("c"), cmd(i, Vec2(0, -1), MatchMath::atan2(-to_ball.x, -to_ball.y)));
        sim.step();
    }
    EXPECT_FALSE(sim.kickoff_active());
    EXPECT_EQ(sim.kickoff_until, 0);
}

TEST_F(MatchTickTest, KickoffExpiresAfterFourHundredFiftyTicks) {
    sim.record_ball_touch(QStringLiteral("c"), 1);
    // The ball enters the goal at negative x, so team 1 scores and team 0 gets the kickoff. No
    // commands follow, so no disc runs to the ball and time alone ends the restriction.
    sim.ball = Vec2(-16.3f, 0);
    sim.ball_velocity = Vec2(-10, 0);
    sim.step();
    ASSERT_EQ(sim.last_goal, 1);
    steps_until_kickoff();
    EXPECT_EQ(sim.kickoff_team, 0);
    // The end is exclusive: the restriction still holds at until - 1 and is gone as soon as the
    // tick equals until.
    const qint64 until = sim.kickoff_until;
    while (sim.tick < until - 1) sim.step();
    EXPECT_TRUE(sim.kickoff_active());
    sim.step();
    EXPECT_EQ(sim.tick, until);
    EXPECT_FALSE(sim.kickoff_active());
    EXPECT_EQ(sim.kickoff_until, 0);
}

// A long practice resets the positions over and over: the counter keeps changing at every reset, and the
// simulation's own snapshots (which its interpolation buffer validates) stay valid past 200 kickoffs.
TEST_F(MatchTickTest, KickoffCounterChangesAtEveryResetAndStaysInTheSnapshotRange) {
    sim.practice = true;
    qint64 previous = sim.kickoff;
    // With 450 resets the counter has to start again more than twice within 1 to 200. Stopping at
    // 200 would fail the comparison with the previous value, which is how a reset is recognised.
    for (int i = 0; i < 450; ++i) {
        sim.reset_positions();
        sim.step();
        EXPECT_NE(sim.kickoff, previous) << i;
        EXPECT_GE(sim.kickoff, 1) << i;
        EXPECT_LE(sim.kickoff, 200) << i;
        ASSERT_TRUE(MatchSimulation::valid_snapshot(sim.snapshot())) << i;
        previous = sim.kickoff;
    }
}

TEST_F(MatchTickTest, StatisticsCaps) {
    // The ids p0 to p32 are 33 players. Once 32 have an entry, a new one is turned away and no
    // older entry gives up its place.
    for (int i = 0; i < 33; ++i) sim.credit_stat(QStringLiteral("p%1").arg(i), 0);
    EXPECT_EQ(sim.match_stats.entries.size(), 32);
    EXPECT_FALSE(sim.match_stats.entries.contains(QStringLiteral("p32")));
    for (int i = 0; i < 150; ++i) sim.credit_stat(QStringLiteral("p0"), 1);
    EXPECT_EQ(sim.match_stats.of(QStringLiteral("p0"))[1], 99);
    sim.goal_limit = 0;
    // Without a goal limit nobody can have scored more often than there were ticks. p1 has 1 from
    // the first loop and gets 150 more, and 151 is below 500.
    sim.tick = 500;
    for (int i = 0; i < 150; ++i) sim.credit_stat(QStringLiteral("p1"), 0);
    EXPECT_EQ(sim.match_stats.of(QStringLiteral("p1"))[0], 151);
    // Without a goal limit the cap is the tick.
    sim.tick = 1;
    sim.credit_stat(QStringLiteral("p2"), 0);
    EXPECT_EQ(sim.match_stats.of(QStringLiteral("p2"))[0], 1);
}

TEST_F(MatchTickTest, PracticeScoreStopsAtNinetyNineAndNeverFinishes) {
    sim.practice = true;
    sim.goal_limit = 5;
    // One second is 60 play ticks. After the goal, 91 of the 200 steps are the practice pause and
    // 109 are play, so both the clock and the goal limit would have ended an ordinary match.
    sim.duration = 1.0;
    sim.score = {99, 0};
    roll_into_right_goal();
    sim.step();
    EXPECT_EQ(sim.score[0], 99);
    EXPECT_FALSE(sim.finished);
    for (int i = 0; i < 200; ++i) sim.step();
    EXPECT_FALSE(sim.finished);
}

TEST_F(MatchTickTest, GoalLimitFinishesAfterTheCelebration) {
    sim.goal_limit = 1;
    roll_into_right_goal();
    sim.step();
    // finished is set in the scoring step itself, yet later steps still run the celebration down.
    // Only when that reaches 0 does step() leave the tick alone.
    EXPECT_TRUE(sim.finished);
    EXPECT_EQ(sim.effects.last().kind, EffectKind::FINISH);
    // The order matters to anyone reading the effects: the goal comes first and the finish
    // directly after it.
    EXPECT_EQ(sim.effects.at(sim.effects.size() - 2).kind, EffectKind::GOAL);
    const qint64 kickoff = sim.kickoff;
    for (int i = 0; i < 300; ++i) sim.step();
    EXPECT_EQ(sim.kickoff, kickoff);  // no reset after the final goal
    EXPECT_EQ(sim.celebration, 0.0);
    const qint64 tick = sim.tick;
    sim.step();
    EXPECT_EQ(sim.tick, tick);
}

TEST_F(MatchTickTest, ClockEndsAOneHundredEightySecondMatchAtPlayTick10800) {
    sim.duration = 180.0;
    // A goal on the way: its pause does not count.
    for (int i = 0; i < 100; ++i) sim.step();
    roll_into_right_goal();
    sim.step();
    while (!sim.finished && sim.tick < 20000) sim.step();
    EXPECT_TRUE(sim.finished);
    // 180 seconds at 60 ticks are 10800 play ticks. With the pause of 211 added, the match ends at
    // tick 11011, well under the loop's limit of 20000.
    EXPECT_EQ(sim.tick - sim.stoppage_ticks, 10800);
    EXPECT_EQ(sim.stoppage_ticks, 211);
    EXPECT_EQ(sim.effects.last().kind, EffectKind::FINISH);
    EXPECT_EQ(sim.effects.last().at, Vec2());
    const qint64 tick = sim.tick;
    sim.step();
    EXPECT_EQ(sim.tick, tick);
}

TEST_F(MatchTickTest, EffectRingAndTouchThrottle) {
    // The effects are numbered 1 to 20 and the list drops the oldest, so 13 to 20 remain. The gain
    // of 3.0 is cut to 1.0.
    for (int i = 0; i < 20; ++i) sim.emit_effect(EffectKind::WALL, Vec2(), 3.0);
    ASSERT_EQ(sim.effects.size(), MatchSimulation::MAX_EFFECTS);
    for (qsizetype i = 0; i < sim.effects.size(); ++i) {
        EXPECT_EQ(sim.effects[i].sequence, 13 + i);
        EXPECT_EQ(sim.effects[i].gain, 1.0);
    }
    EXPECT_EQ(sim.effect_sequence, 20);
    sim.emit_effect(EffectKind::KICK, Vec2(), 1.0);
    EXPECT_EQ(sim.effects.last().to_list().size(), 5);  // a kick without actor has no origin

    // Discs bumping into each other every tick: touch effects at least 8 ticks apart.
    MatchSimulation bump;
    bump.add_player(QStringLiteral("x"), 0);
    bump.add_player(QStringLiteral("y"), 1);
    QList<qint64> touch_ticks;
    qint64 seen = 0;
    // The discs are put 1.4 apart and close at 12, about 0.2 a tick. Contact is at 1.3, so they
    // meet in each step, and only the throttle can space the touch effects out.
    for (qint64 i = 1; i <= 120; ++i) {
        bump.players.find(QStringLiteral("x"))->position = Vec2(-0.7f, 0);
        bump.players.find(QStringLiteral("y"))->position = Vec2(0.7f, 0);
        bump.players.find(QStringLiteral("x"))->velocity = Vec2(6, 0);
        bump.players.find(QStringLiteral("y"))->velocity = Vec2(-6, 0);
        bump.ball = Vec2(0, 8);
        bump.step();
        // The list still holds effects of earlier steps, so `seen` keeps the highest sequence read
        // and each effect is counted once.
        for (const EffectEvent &event : bump.effects) {
            if (event.sequence > seen && event.kind == EffectKind::TOUCH) touch_ticks.append(event.tick);
            seen = std::max(seen, event.sequence);
        }
    }
    // At least 8 ticks apart, 120 steps allow 15 touches at most. Asking for 10 makes sure that
    // the spacing check below has pairs to compare.
    ASSERT_GE(touch_ticks.size(), 10);
    for (qsizetype i = 1; i < touch_ticks.size(); ++i) EXPECT_GE(touch_ticks[i] - touch_ticks[i - 1], 8);
}

TEST_F(MatchTickTest, SixPlainGameplaysPlayToTheEnd) {
    struct Case {
        const char *gameplay;
        Vec2 field;
        double goal_width;
        qint64 size;
    };
    const Case cases[] = {
        {"classic", GameConfig::FIELD, 7.0, 2},      {"sniper", GameConfig::SNIPER_FIELD, 5.0, 1},
        {"turbo", Vec2(48, 30), 10.0, 3},            {"ice", Vec2(24, 16), 5.0, 2},
        {"spacebounce", GameConfig::FIELD, 7.0, 2},  {"futsal", GameConfig::FUTSAL_FIELD, 4.5, 5},
    };
    for (const Case &c : cases) {
        MatchSimulation match;
        match.gameplay = QString::fromLatin1(c.gameplay);
        match.field = c.field;
        match.goal_width = c.goal_width;
        match.duration = 60.0;
        kovrat::testing::add_teams(match, c.size);
        kovrat::testing::MatchScript script(match);
        int steps = 0;
        // The match must be finished and its last celebration over, since a final goal sets
        // finished while the pause still runs. 60 seconds are 3600 play ticks, and the rest of the
        // 20000 is room for goal pauses.
        while (!(match.finished && match.celebration <= 0.0) && steps < 20000) {
            script.step();
            ++steps;
        }
        EXPECT_TRUE(match.finished) << c.gameplay;
        EXPECT_GT(count_effects(match, EffectKind::FINISH), 0) << c.gameplay;
        // Resets and effects are added up to show that something happened, so a match in which the
        // discs merely stood still until the clock ran out does not pass.
        EXPECT_GT(match.kickoff + match.effect_sequence, 10) << c.gameplay;
        EXPECT_TRUE(MatchSimulation::valid_snapshot(match.snapshot())) << c.gameplay;
        for (const auto &entry : match.players) {
            EXPECT_LE(std::fabs(entry.state.position.y), c.field.y / 2.0f) << c.gameplay;
        }
    }
}

}  // namespace

namespace {

// A command made on this device is checked typed and applied without a record: the typed limits must be the
// record reading's, edge for edge.
TEST(InputCommandLimitsTest, TypedLimitsAgreeWithTheRecordReading) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const qint64 most = kovrat::Strict::MAX_WHOLE;
    const auto command = [](qint64 seq, Vec2 move, double yaw, std::optional<qint64> kick,
                            std::optional<qint64> skill) {
        kovrat::InputCommand c;
        c.seq = seq;
        c.move = move;
        c.yaw = yaw;
        c.down = true;
        c.kick = kick;
        c.skill = skill;
        return c;
    };
    // The rows hold no expected verdict, only commands on and just past each limit, because what
    // counts is that both readings agree. A limit changed in valid() has to be changed in the
    // decoder as well. The split rule for skills is not covered, as neither reading is told the
    // gameplay.
    const std::pair<const char *, kovrat::InputCommand> cases[] = {
        {"plain", command(5, Vec2(0.5f, -1.0f), 0.5, std::nullopt, std::nullopt)},
        {"largest seq", command(most, Vec2(), 0.0, 3, most)},
        {"seq past the exact doubles", command(most + 1, Vec2(), 0.0, std::nullopt, std::nullopt)},
        {"lowest seq", command(-most, Vec2(), 0.0, std::nullopt, std::nullopt)},
        {"move nan", command(5, Vec2(nan, 0.0f), 0.0, std::nullopt, std::nullopt)},
        {"move infinite", command(5, Vec2(0.0f, inf), 0.0, std::nullopt, std::nullopt)},
        {"yaw nan", command(5, Vec2(), static_cast<double>(nan), std::nullopt, std::nullopt)},
        {"kick negative", command(5, Vec2(), 0.0, -1, std::nullopt)},
        {"kick largest", command(5, Vec2(), 0.0, kovrat::InputCommand::MAX_KICK, std::nullopt)},
        {"kick too large", command(5, Vec2(), 0.0, kovrat::InputCommand::MAX_KICK + 1, std::nullopt)},
        {"skill negative", command(5, Vec2(), 0.0, std::nullopt, -1)},
        {"skill at seq", command(5, Vec2(), 0.0, std::nullopt, 5)},
        {"skill past seq", command(5, Vec2(), 0.0, std::nullopt, 6)},
    };
    for (const auto &[name, c] : cases) {
        SCOPED_TRACE(name);
        // The typed command is turned into a record and read back, which is the path that a
        // received command takes.
        const std::optional<kovrat::InputCommand> read = kovrat::InputCommandCodec::decode(
            kovrat::InputCommand::make(c.seq, c.move, c.yaw, c.down, c.kick, c.skill));
        ASSERT_EQ(c.valid(), read.has_value());
        if (read) {
            EXPECT_EQ(read->seq, c.seq);
            EXPECT_EQ(read->kick, c.kick);
            EXPECT_EQ(read->skill, c.skill);
        }
    }
}

}  // namespace

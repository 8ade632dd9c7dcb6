/*
 * Drives the rules of the dodgeball, penalty, arena and power gameplays one hook at a time,
 * without running whole matches. The fixtures build a MatchSimulation, let EventRules::ensure
 * create its event state, and then write state keys, tick and positions by hand to reach the
 * situation under test. A test next calls a hook such as contact, prepare_step, kicked or
 * after_step and reads the outcome back from the same simulation: event state, score, celebration
 * pause and effects. The last part turns to the record form of that state, which must be accepted
 * as built and refused after a single change.
 */
#include "core/base/strict.h"
#include "core/sim/event_rules.h"
#include "core/sim/match_math.h"
#include "core/sim/match_simulation.h"
#include "core/wire/event_state_records.h"

#include "match_script.h"

#include <gtest/gtest.h>

#include <functional>

using kovrat::DiscBody;
using kovrat::EffectKind;
using kovrat::EventRules;
using kovrat::EventState;
using kovrat::GameConfig;
using kovrat::MatchSimulation;
using kovrat::PlayerInput;
using kovrat::Vec2;
using kovrat::testing::count_effects;

namespace {

struct Member {
    const char *id;
    qint64 team;
};

// Adds the players in the order written, which some fixtures leave unsorted on purpose. It creates
// no event state; callers that need one call EventRules::ensure afterwards.
MatchSimulation make_match(const char *gameplay, std::initializer_list<Member> members) {
    MatchSimulation sim;
    sim.gameplay = QString::fromUtf8(gameplay);
    for (const Member &member : members) {
        sim.add_player(QString::fromUtf8(member.id), member.team);
    }
    return sim;
}

// An invalid variant converts to an empty list, so a key that is absent reads here as a list
// without ids.
QStringList ids_of(const QVariant &list) {
    QStringList ids;
    for (const QVariant &item : list.toList()) ids.append(item.toString());
    return ids;
}

// A state record judged as a snapshot judges it: read strictly into the typed state, then the typed rules with
// the snapshot's actor ids.
bool record_valid(const QVariant &record, const QString &mode, const QVariantMap &actors, qint64 tick) {
    // The type has to be checked before toMap, which turns another type into an empty map. An
    // empty map is a valid record at tick 0, so an empty list would otherwise pass there.
    if (record.typeId() != QMetaType::QVariantMap) return false;
    const std::optional<EventState> state = kovrat::EventStateRecords::read(record.toMap());
    if (!state) return false;
    // The rules receive a bare pointer into this list, so it must stay alive until the call has
    // returned.
    const QStringList ids = actors.keys();
    return EventRules::valid(*state, kovrat::gameplay_from_name(mode), ids.constData(), ids.size(), tick);
}

// ---- Ordering ---------------------------------------------------------------------------------------------

TEST(PlayerMapTest, SortsByCodePointNotByUtf16Unit) {
    // U+1F600 is stored as surrogates (0xD83D...), which sort below U+FF21 by code unit but above it by code point.
    QStringList ids{QStringLiteral("b"), QString::fromUtf8("\xF0\x9F\x98\x80"), QString::fromUtf8("\xEF\xBC\xA1"),
                    QStringLiteral("a"), QStringLiteral("ab"), QString()};
    ids = kovrat::PlayerMap::sorted(ids);
    // The empty id comes first and a prefix comes before the longer id, "a" before "ab". The last
    // two entries are the pair that a plain QString comparison would put the other way round.
    const QStringList expected{QString(), QStringLiteral("a"), QStringLiteral("ab"), QStringLiteral("b"),
                               QString::fromUtf8("\xEF\xBC\xA1"), QString::fromUtf8("\xF0\x9F\x98\x80")};
    EXPECT_EQ(ids, expected);
}

// ---- Dodgeball --------------------------------------------------------------------------------------------

class DodgeballTest : public testing::Test {
protected:
    // Table tests also call this between their cases. Assigning a new simulation drops what the
    // last case left behind, but of the ball just the position is rewritten, so a case has to set
    // the velocity itself.
    void SetUp() override {
        sim = make_match("dodgeball", {{"a", 0}, {"b", 1}, {"c", 1}});
        EventRules::ensure(sim);
        sim.tick = 100;
        sim.event_state.insert(QStringLiteral("owner"), QStringLiteral("a"));
        // The shot was made at tick 90 and the match is at tick 100, so it is live. A shot armed
        // at the current tick would not count yet.
        sim.event_state.insert(QStringLiteral("armed"), qint64(90));
        // "b" stands in the ball's way, touching it.
        sim.players.find(QStringLiteral("b"))->position = Vec2(3.0f, 0.0f);
        // Puts the centres exactly the sum of both radii apart, the largest distance that still
        // counts as touching. A gap of 0.01 more is enough to miss.
        ball.position = Vec2(static_cast<float>(3.0 - GameConfig::PLAYER_RADIUS - GameConfig::BALL_RADIUS), 0.0f);
    }
    MatchSimulation sim;
    DiscBody ball;
};

TEST_F(DodgeballTest, EnsureCreatesTheFourKeyStateWithoutKickoff) {
    // The four keys are out, owner, armed and round, as in base_state below.
    EXPECT_EQ(sim.event_state.size(), 4);
    // Three round wins decide a match between two teams, so it lasts five rounds at most: 2-2
    // after four, then the decider.
    EXPECT_EQ(sim.goal_limit, 3);
    EXPECT_EQ(sim.kickoff_team, -1);
    EXPECT_EQ(sim.kickoff_until, 0);
}

// The table starts from a shot that knocks out and then breaks one condition per row. contact
// answers true when the ball should bounce off the disc as usual and false when it should not, so
// a knock-out shows as false.
TEST_F(DodgeballTest, KnockOutNeedsALiveRivalShotAtDodgeSpeed) {
    struct Case {
        const char *name;
        float speed;
        const char *owner;
        qint64 armed;
        float gap;  // extra distance between disc and ball
        bool knocked_out;
    };
    const Case cases[] = {
        {"exactly 4.0 m/s", 4.0f, "a", 90, 0.0f, true},
        {"just below 4.0 m/s", 3.99f, "a", 90, 0.0f, false},
        {"fast", 12.0f, "a", 90, 0.0f, true},
        {"on the kick's own tick", 12.0f, "a", 100, 0.0f, false},
        {"teammate's shot", 12.0f, "c", 90, 0.0f, false},
        {"own shot", 12.0f, "b", 90, 0.0f, false},
        {"no live shot", 12.0f, "", 90, 0.0f, false},
        {"shooter left", 12.0f, "gone", 90, 0.0f, false},
        {"not touching", 12.0f, "a", 90, 0.01f, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        sim.event_state.insert(QStringLiteral("owner"), QString::fromUtf8(c.owner));
        sim.event_state.insert(QStringLiteral("armed"), c.armed);
        // The ball sits on the minus-x side of "b", so subtracting the gap moves it away from the
        // disc.
        ball.position.x -= c.gap;
        ball.velocity = Vec2(c.speed, 0.0f);
        auto &b = *sim.players.find(QStringLiteral("b"));
        // The disc gets a speed and an input first, because clearing them on a knock-out could not
        // be seen on a disc that was already at rest.
        b.velocity = Vec2(1.0f, 1.0f);
        b.input = PlayerInput{Vec2(1.0f, 0.0f), 0.0, true, false};
        const bool applied = EventRules::contact(sim, QStringLiteral("b"), ball);
        EXPECT_EQ(applied, !c.knocked_out);
        EXPECT_EQ(ids_of(sim.event_state.value("out")).contains(QStringLiteral("b")), c.knocked_out);
        EXPECT_EQ(EventRules::active(sim, QStringLiteral("b")), !c.knocked_out);
        if (c.knocked_out) {
            EXPECT_EQ(b.velocity, Vec2());
            EXPECT_FALSE(b.input.has_value());
            // Clearing owner spends the shot, which keeps the same ball from knocking out a second
            // player.
            EXPECT_EQ(sim.event_state.value("owner").toString(), QString());
            EXPECT_EQ(ball.velocity, Vec2(c.speed, 0.0f));  // the ball passes on unaffected
        }
    }
}

TEST_F(DodgeballTest, OneShotKnocksOutOnePlayerAndTheOutNeverTouchTheBall) {
    ball.velocity = Vec2(10.0f, 0.0f);
    // False means that "b" was knocked out, which the rest of the test depends on.
    ASSERT_FALSE(EventRules::contact(sim, QStringLiteral("b"), ball));
    // The same fast ball now meets "c": the shot is spent, a normal contact.
    sim.players.find(QStringLiteral("c"))->position = sim.players.find(QStringLiteral("b"))->position;
    EXPECT_TRUE(EventRules::contact(sim, QStringLiteral("c"), ball));
    EXPECT_TRUE(EventRules::active(sim, QStringLiteral("c")));
    // A knocked-out disc never touches the ball again, even slowly.
    ball.velocity = Vec2();
    EXPECT_FALSE(EventRules::contact(sim, QStringLiteral("b"), ball));
    // Three contact calls leave one TOUCH effect: neither the knock-out nor the later call for the
    // disc that is out may add one.
    EXPECT_EQ(count_effects(sim, EffectKind::TOUCH), 1);
}

TEST_F(DodgeballTest, RoundEndsWhenOneTeamHasNoActiveDisc) {
    // The out list is written directly, so the round end is tested apart from the contact rule
    // that normally fills it.
    sim.event_state.insert(QStringLiteral("out"), QVariantList{QStringLiteral("b")});
    EventRules::after_step(sim);
    EXPECT_EQ(sim.score[0], 0);  // "c" is still in
    sim.event_state.insert(QStringLiteral("out"), QVariantList{QStringLiteral("b"), QStringLiteral("c")});
    EventRules::after_step(sim);
    EXPECT_EQ(sim.score[0], 1);
    // last_goal holds the index of the team that won the round, here team 0.
    EXPECT_EQ(sim.last_goal, 0);
    // ensure starts at round 1, and a won round that does not end the match moves the counter on
    // by one.
    EXPECT_EQ(sim.event_state.value("round").toLongLong(), 2);
    EXPECT_DOUBLE_EQ(sim.celebration, EventRules::ROUND_PAUSE);
    EXPECT_FALSE(sim.finished);
    ASSERT_EQ(sim.effects.size(), 1);
    EXPECT_EQ(sim.effects.last().kind, EffectKind::WALL);
    // Nothing more happens during the pause.
    EventRules::after_step(sim);
    // The out list still names the whole of team 1 at this point. Without the check for the
    // running pause, the same round would be scored again on the next step.
    EXPECT_EQ(sim.score[0], 1);
}

TEST_F(DodgeballTest, ThirdRoundWinFinishesWithAFinishEffect) {
    // Team 0 is one win short of the goal limit of 3, so this round takes it from 2 to 3 and ends
    // the match instead of starting another round.
    sim.score = {2, 1};
    // Round 5 is the highest that the record check accepts for dodgeball; the "round 6" mutation
    // below is refused. A win that ends the match must therefore leave the counter alone.
    sim.event_state.insert(QStringLiteral("round"), qint64(5));
    sim.event_state.insert(QStringLiteral("out"), QVariantList{QStringLiteral("b"), QStringLiteral("c")});
    EventRules::after_step(sim);
    EXPECT_EQ(sim.score[0], 3);
    EXPECT_TRUE(sim.finished);
    EXPECT_EQ(sim.event_state.value("round").toLongLong(), 5);  // never beyond 5
    EXPECT_EQ(sim.effects.last().kind, EffectKind::FINISH);
}

TEST_F(DodgeballTest, AllKnockedOutEndsTheMatchWithoutScore) {
    // With no active disc on either side there is no team to credit. The match still has to end,
    // but without a point and without a FINISH effect.
    sim.event_state.insert(QStringLiteral("out"),
                           QVariantList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    EventRules::after_step(sim);
    EXPECT_TRUE(sim.finished);
    EXPECT_EQ(sim.score, (std::array<qint64, 2>{0, 0}));
    EXPECT_TRUE(sim.effects.isEmpty());
}

TEST_F(DodgeballTest, ResetBringsEveryoneBackAndEndsTheShot) {
    sim.event_state.insert(QStringLiteral("out"), QVariantList{QStringLiteral("b")});
    // A kickoff is set by hand to show that reset removes it, since dodgeball rounds start without
    // one.
    sim.kickoff_team = 1;
    sim.kickoff_until = 500;
    EventRules::reset(sim);
    EXPECT_TRUE(ids_of(sim.event_state.value("out")).isEmpty());
    EXPECT_EQ(sim.event_state.value("owner").toString(), QString());
    // -1 stands for no shot and is also the lowest value the record check allows for armed.
    EXPECT_EQ(sim.event_state.value("armed").toLongLong(), -1);
    EXPECT_EQ(sim.kickoff_team, -1);
    EXPECT_EQ(sim.kickoff_until, 0);
}

TEST(EventRulesTest, DodgeballHalvesKeepDiscsOffTheRivalSide) {
    // Team 0 owns the minus-x half and may pass the centre line by 0.75, so x = 2.0 is pulled back
    // to 0.75. The speed of 3.0 across the line is stopped, while the speed of 1.0 along it is
    // kept.
    DiscBody red{Vec2(2.0f, 1.0f), Vec2(3.0f, 1.0f)};
    EventRules::constrain(red, 0, QStringLiteral("dodgeball"));
    EXPECT_FLOAT_EQ(red.position.x, 0.75f);
    EXPECT_FLOAT_EQ(red.velocity.x, 0.0f);
    EXPECT_FLOAT_EQ(red.velocity.y, 1.0f);
    // The mirrored case for team 1: -0.5 is past the centre line but within the 0.75 allowed, so
    // the disc stays where it is.
    DiscBody blue{Vec2(-0.5f, 0.0f), Vec2(1.0f, 0.0f)};
    EventRules::constrain(blue, 1, QStringLiteral("dodgeball"));
    EXPECT_FLOAT_EQ(blue.position.x, -0.5f);  // may pass the line by 0.75
    // At x = 9 this disc is far beyond the dodgeball limit. That it stays put shows that the clamp
    // depends on the gameplay name.
    DiscBody classic{Vec2(9.0f, 0.0f), Vec2(1.0f, 0.0f)};
    EventRules::constrain(classic, 0, QStringLiteral("classic"));
    EXPECT_EQ(classic.position, Vec2(9.0f, 0.0f));
}

// ---- Penalty ----------------------------------------------------------------------------------------------

class PenaltyTest : public testing::Test {
protected:
    // Leaves the match at tick 0 with the first attempt laid out: turn 0, team 0 striking and team
    // 1 in goal. Table tests call it again to start a case afresh.
    void SetUp() override {
        sim = make_match("penalty", {{"red", 0}, {"blue", 1}});
        EventRules::ensure(sim);
        EventRules::reset(sim);
    }
    MatchSimulation sim;
};

TEST_F(PenaltyTest, ResetPlacesStrikerAndKeeperAtThePlusXGoal) {
    // To the four common keys penalty adds turn, attempts and until.
    EXPECT_EQ(sim.event_state.size(), 7);
    // The matches below end at scores such as 3-0 and 3-2, far below 99, so it is the count of
    // attempts and not this limit that ends them.
    EXPECT_EQ(sim.goal_limit, 99);
    // The attempt starts at tick 0 with 150 ticks of preparation, which leaves 630 - 150 = 480
    // ticks in which to kick.
    EXPECT_EQ(sim.event_state.value("until").toLongLong(), 630);
    EXPECT_EQ(sim.ball, Vec2(9.0f, 0.0f));
    const auto &red = *sim.players.find(QStringLiteral("red"));
    const auto &blue = *sim.players.find(QStringLiteral("blue"));
    // The striker stands behind the ball by both radii plus 0.08, so the two do not touch at the
    // start. The sum is formed in double and then narrowed to float, and the comparison allows for
    // the last bits.
    EXPECT_FLOAT_EQ(red.position.x, static_cast<float>(9.0f - static_cast<float>(
                                                                  GameConfig::PLAYER_RADIUS + GameConfig::BALL_RADIUS + 0.08)));
    EXPECT_FLOAT_EQ(red.position.y, 0.0f);
    EXPECT_EQ(blue.position, Vec2(14.9f, 0.0f));
    // The two yaws are half a turn apart, so striker and keeper face opposite ways.
    EXPECT_DOUBLE_EQ(red.yaw, -kovrat::MatchMath::PI / 2.0);
    EXPECT_DOUBLE_EQ(blue.yaw, kovrat::MatchMath::PI / 2.0);
    // After one attempt the teams swap roles.
    sim.event_state.insert(QStringLiteral("turn"), qint64(1));
    EventRules::reset(sim);
    EXPECT_EQ(sim.players.find(QStringLiteral("red"))->position, Vec2(14.9f, 0.0f));
}

TEST_F(PenaltyTest, PreparationFreezesAndOnlyTheStrikerKicksOnce) {
    sim.tick = 10;
    EXPECT_TRUE(EventRules::preparing(sim));
    EXPECT_FALSE(EventRules::can_kick(sim, QStringLiteral("red")));
    // A reference to the player inside the simulation, so the checks below see what prepare_step
    // writes.
    auto &red = *sim.players.find(QStringLiteral("red"));
    red.velocity = Vec2(2.0f, 0.0f);
    // Movement, a held kick button and a pending press are all set up here because the freeze has
    // to clear them. Left in place, they could turn into a kick the moment play opens.
    red.input = PlayerInput{Vec2(0.0f, -1.0f), 0.0, true, false};
    red.press_pending = true;
    red.press_until = 20;
    sim.ball_velocity = Vec2(1.0f, 0.0f);
    // True means that the step is still frozen; false, from the whistle on, lets play run.
    EXPECT_TRUE(EventRules::prepare_step(sim));
    EXPECT_EQ(red.velocity, Vec2());
    EXPECT_TRUE(red.charge.was_down);  // a held button is no fresh press at the whistle
    EXPECT_FALSE(red.input.has_value());
    EXPECT_FALSE(red.press_pending);
    EXPECT_EQ(red.press_until, -1);
    EXPECT_EQ(sim.ball_velocity, Vec2());
    EXPECT_TRUE(sim.effects.isEmpty());

    // The last frozen tick, as preparation covers ticks 0 to 149.
    sim.tick = 149;
    EXPECT_TRUE(EventRules::prepare_step(sim));
    sim.tick = 150;  // the whistle tick is already free play
    EXPECT_FALSE(EventRules::prepare_step(sim));
    // No whistle sounded during the preparation calls above, so this single effect comes from tick
    // 150.
    ASSERT_EQ(sim.effects.size(), 1);
    EXPECT_EQ(sim.effects.last().kind, EffectKind::WHISTLE);
    EXPECT_TRUE(EventRules::can_kick(sim, QStringLiteral("red")));
    // Free play does not open the kick to the keeper: "blue" stays barred after the whistle.
    EXPECT_FALSE(EventRules::can_kick(sim, QStringLiteral("blue")));
    sim.tick = 151;
    EXPECT_FALSE(EventRules::prepare_step(sim));
    EXPECT_EQ(sim.effects.size(), 1);  // exactly one whistle

    sim.tick = 200;
    EventRules::kicked(sim, QStringLiteral("red"));
    EXPECT_EQ(sim.event_state.value("owner").toString(), QStringLiteral("red"));
    // The window ran to 630 and is cut to 200 + 90 = 290, counted from the tick of the kick.
    EXPECT_EQ(sim.event_state.value("until").toLongLong(), 290);  // at most 90 more play ticks
    // owner now names the striker, which marks the kick of this attempt as used.
    EXPECT_FALSE(EventRules::can_kick(sim, QStringLiteral("red")));
}

TEST_F(PenaltyTest, PlayTicksExcludeStoppage) {
    // The rules count play ticks, that is tick minus stoppage_ticks. At tick 189 that gives 149,
    // still preparation, and at tick 190 it gives 150, the whistle.
    sim.stoppage_ticks = 40;
    sim.tick = 189;
    EXPECT_TRUE(EventRules::preparing(sim));
    sim.tick = 190;
    EXPECT_FALSE(EventRules::preparing(sim));
}

TEST_F(PenaltyTest, AttemptEndsWhenTheStruckBallStopsOrTimeRunsOut) {
    struct Case {
        const char *name;
        const char *owner;
        Vec2 velocity;
        qint64 tick;
        bool ends;
    };
    // Once the ball is struck, its speed toward the goal counts, not its total speed: "turned
    // back" moves at 5 m/s sideways but just 0.25 along x, and ends. A ball at rest that nobody
    // struck ends nothing until the window closes at 630.
    const Case cases[] = {
        {"flying at the goal", "red", Vec2(8.0f, 1.0f), 300, false},
        {"turned back", "red", Vec2(0.25f, 5.0f), 300, true},
        {"stopped", "red", Vec2(0.9f, 0.0f), 300, true},
        {"never struck, window open", "", Vec2(), 629, false},
        {"never struck, window closed", "", Vec2(), 630, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        sim.event_state.insert(QStringLiteral("owner"), QString::fromUtf8(c.owner));
        sim.ball_velocity = c.velocity;
        sim.tick = c.tick;
        EventRules::after_step(sim);
        // An attempt without a goal still uses up a turn, so the other team strikes next, while
        // the score stays 0-0.
        EXPECT_EQ(sim.event_state.value("turn").toLongLong(), c.ends ? 1 : 0);
        EXPECT_EQ(sim.score, (std::array<qint64, 2>{0, 0}));
        if (c.ends) {
            EXPECT_DOUBLE_EQ(sim.celebration, EventRules::ROUND_PAUSE);
        }
    }
}

TEST_F(PenaltyTest, EndRuleOverAttemptSequences) {
    struct Case {
        const char *name;
        std::vector<bool> results;  // attempts in order: team 0, team 1, team 0, ...
        bool finished;
        std::array<qint64, 2> score;
    };
    // The match ends when both teams have had the same number of attempts, at least three, and the
    // scores differ. That is why 3-0 after five attempts goes on, although team 1 can no longer
    // draw level. In the fourth row team 0 scores with attempts 1, 3 and 7 and team 1 with 2 and
    // 6, which makes 3-2 after eight.
    const Case cases[] = {
        {"3-0 with team 1 one attempt short", {true, false, true, false, true}, false, {3, 0}},
        {"3-0 once the pair is complete", {true, false, true, false, true, false}, true, {3, 0}},
        {"2-2 after three each continues", {true, true, true, false, false, true}, false, {2, 2}},
        {"3-2 after the fourth pair", {true, true, true, false, false, true, true, false}, true, {3, 2}},
        {"level fourth pair continues", {true, true, true, false, false, true, true, true}, false, {3, 3}},
        {"1-1 after two pairs", {true, false, false, true}, false, {1, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        for (size_t i = 0; i < c.results.size(); ++i) {
            // Checked before each attempt, so a match that ended too early fails here and not just
            // in the final comparison.
            ASSERT_FALSE(sim.finished) << "attempt " << i;
            // penalty_attempt is called without a kick before it, so the striker's id has to be
            // put into owner by hand. Even indexes belong to team 0.
            sim.event_state.insert(QStringLiteral("owner"),
                                   i % 2 == 0 ? QStringLiteral("red") : QStringLiteral("blue"));
            EventRules::penalty_attempt(sim, c.results[i]);
        }
        EXPECT_EQ(sim.finished, c.finished);
        EXPECT_EQ(sim.score, c.score);
        const qint64 turns = static_cast<qint64>(c.results.size());
        EXPECT_EQ(sim.event_state.value("turn").toLongLong(), turns);
        // A round is a pair of attempts: five attempts are in round 5 / 2 + 1 = 3, and six give
        // round 4. Unlike in dodgeball, the counter also moves on when the last attempt ended the
        // match.
        EXPECT_EQ(sim.event_state.value("round").toLongLong(), turns / 2 + 1);
        EXPECT_EQ(count_effects(sim, EffectKind::FINISH), c.finished ? 1 : 0);
    }
}

TEST_F(PenaltyTest, ScoredAttemptRecordsTheGoal) {
    sim.tick = 400;
    sim.event_state.insert(QStringLiteral("owner"), QStringLiteral("red"));
    EventRules::penalty_attempt(sim, true);
    ASSERT_TRUE(sim.goal_record.has_value());
    // The record holds the tick 400, team 0, the scorer taken from owner, and the score after the
    // goal, 1-0.
    EXPECT_EQ(*sim.goal_record, (kovrat::GoalRecord{400, 0, QStringLiteral("red"), false, 1, 0}));
    EXPECT_EQ(sim.last_goal, 0);
    EXPECT_EQ(sim.effects.last().kind, EffectKind::GOAL);
    // Attempts are counted per team, so the goal of team 0 leaves the count of team 1 at zero.
    const QVariantList attempts = sim.event_state.value("attempts").toList();
    EXPECT_EQ(attempts.at(0).toLongLong(), 1);
    EXPECT_EQ(attempts.at(1).toLongLong(), 0);
}

TEST(EventRulesTest, PenaltyConstrainPinsTheKeeperAndBoundsTheStriker) {
    // A state with nothing but turn is enough here, because turn 0 already settles that team 0
    // strikes and team 1 keeps goal.
    const EventState state = EventState::from_map({{QStringLiteral("turn"), qint64(0)}});
    // The keeper is held on x = 14.9 and can move just along the goal, where 5.0 is cut to 2.85.
    // The speed along x is removed; the speed along y stays, even at the bound.
    DiscBody keeper{Vec2(10.0f, 5.0f), Vec2(3.0f, 2.0f)};
    EventRules::constrain(keeper, 1, QStringLiteral("penalty"), state, Vec2(32.0f, 20.0f), 7.0);
    EXPECT_EQ(keeper.position, Vec2(14.9f, 2.85f));
    EXPECT_EQ(keeper.velocity, Vec2(0.0f, 2.0f));
    // The striker may move between x = 5 and x = 13: this disc at 15 is put back to 13, and the
    // one at -3 below is brought up to 5.
    DiscBody near{Vec2(15.0f, 0.0f), Vec2()};
    EventRules::constrain(near, 0, QStringLiteral("penalty"), state, Vec2(32.0f, 20.0f), 7.0);
    EXPECT_FLOAT_EQ(near.position.x, 13.0f);
    DiscBody far{Vec2(-3.0f, 0.0f), Vec2()};
    EventRules::constrain(far, 0, QStringLiteral("penalty"), state, Vec2(32.0f, 20.0f), 7.0);
    EXPECT_FLOAT_EQ(far.position.x, 5.0f);
}

// ---- Arena ------------------------------------------------------------------------------------------------

class ArenaTest : public testing::Test {
protected:
    void SetUp() override {
        // The ids are added out of order, so slots in the order a, b, c, d prove that they are
        // sorted and not dealt in the order of joining.
        sim = make_match("arena", {{"d", 0}, {"b", 1}, {"a", 0}, {"c", 1}});
        EventRules::ensure(sim);
        EventRules::reset(sim);
    }
    // Sets the lives and rebuilds the out list to match, since a player is out exactly when no
    // lives are left. Writing one without the other would give a state that the record check
    // refuses.
    void set_lives(qint64 a, qint64 b, qint64 c, qint64 d) {
        QVariantMap lives{{"a", a}, {"b", b}, {"c", c}, {"d", d}};
        QVariantList out;
        // QVariantMap iterates in key order, so the out list comes out sorted.
        for (auto it = lives.constBegin(); it != lives.constEnd(); ++it) {
            if (it.value().toLongLong() == 0) out.append(it.key());
        }
        sim.event_state.insert(QStringLiteral("lives"), lives);
        sim.event_state.insert(QStringLiteral("out"), out);
    }
    MatchSimulation sim;
};

TEST_F(ArenaTest, SlotsAreSortedIdsWithThreeLivesAndSpawnBeforeTheirGoals) {
    EXPECT_EQ(ids_of(sim.event_state.value("slots")), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(sim.goal_limit, 99);
    EXPECT_DOUBLE_EQ(sim.goal_width, 4.0);
    // Slots 0 and 1 lie at the minus-x end and slots 2 and 3 at the plus-x end, with negative y
    // first at both. The spawn at 13.5 is 2.5 in front of the end line at 16.
    EXPECT_EQ(sim.players.find("a")->position, Vec2(-13.5f, -4.6f));
    EXPECT_EQ(sim.players.find("b")->position, Vec2(-13.5f, 4.6f));
    EXPECT_EQ(sim.players.find("c")->position, Vec2(13.5f, -4.6f));
    EXPECT_EQ(sim.players.find("d")->position, Vec2(13.5f, 4.6f));
    EXPECT_DOUBLE_EQ(sim.players.find("a")->yaw, -kovrat::MatchMath::PI / 2.0);
    EXPECT_DOUBLE_EQ(sim.players.find("d")->yaw, kovrat::MatchMath::PI / 2.0);
    // A newly dealt state must already pass the check that a snapshot applies to it.
    EXPECT_TRUE(record_valid(sim.event_state.to_map(), "arena", {{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}}, 1));
}

TEST_F(ArenaTest, GoalSlotsAndQuadrants) {
    // Goals lie on the end lines, at half the field length. Their y follows the field width: 0.23
    // × 20 = 4.6 here and 0.23 × 30 = 6.9 on the larger field.
    EXPECT_EQ(EventRules::arena_goal_position(0, Vec2(32.0f, 20.0f)), Vec2(-16.0f, -4.6f));
    EXPECT_EQ(EventRules::arena_goal_position(3, Vec2(48.0f, 30.0f)), Vec2(24.0f, 6.9f));
    // The slot is 2 for the plus-x half plus 1 for the plus-y half. Zero counts as plus on both
    // axes: (-16.5, 0) gives 0 + 1 = 1 and (0, -1) gives 2 + 0 = 2.
    EXPECT_EQ(EventRules::arena_slot(Vec2(-16.5f, -4.0f)), 0);
    EXPECT_EQ(EventRules::arena_slot(Vec2(-16.5f, 0.0f)), 1);
    EXPECT_EQ(EventRules::arena_slot(Vec2(0.0f, -1.0f)), 2);
    EXPECT_EQ(EventRules::arena_slot(Vec2(16.5f, 4.0f)), 3);
}

TEST_F(ArenaTest, GoalCostsALifeAndTheLastOneClosesTheGoal) {
    // x = 16.6 lies behind the end line at 16, and y is the centre of the goal.
    const Vec2 at(16.6f, -4.6f);  // slot 2: "c"
    for (int goal = 1; goal <= 3; ++goal) {
        SCOPED_TRACE(goal);
        ASSERT_TRUE(EventRules::arena_open(sim, at));
        // The ball is set moving again on every pass, so that the stop checked below is the work
        // of this goal.
        sim.ball_velocity = Vec2(5.0f, 0.0f);
        EventRules::arena_goal(sim, at);
        EXPECT_EQ(sim.event_state.value("lives").toMap().value("c").toLongLong(), 3 - goal);
        EXPECT_DOUBLE_EQ(sim.celebration, EventRules::ROUND_PAUSE);
        EXPECT_EQ(sim.ball_velocity, Vec2());
        EXPECT_EQ(sim.effects.last().kind, EffectKind::GOAL);
        // Cleared by hand, because a pause left over from this goal would let the celebration
        // check pass on the next round of the loop without a new one being set.
        sim.celebration = 0.0;
    }
    EXPECT_FALSE(EventRules::active(sim, "c"));
    EXPECT_FALSE(EventRules::arena_open(sim, at));
    // Arena goals cost lives and never count for a team, so the score is untouched after three of
    // them.
    EXPECT_EQ(sim.score, (std::array<qint64, 2>{0, 0}));
    // A disc driving into the closed goal is walled off at the end line.
    DiscBody disc{Vec2(16.2f, -4.6f), Vec2(3.0f, 0.0f)};
    EventRules::arena_player_wall(sim, disc);
    EXPECT_FLOAT_EQ(disc.position.x, static_cast<float>(16.0 - GameConfig::PLAYER_RADIUS));
    EXPECT_LT(disc.velocity.x, 0.0f);
    // An open goal leaves the disc alone.
    DiscBody open{Vec2(16.2f, 4.6f), Vec2(3.0f, 0.0f)};
    EventRules::arena_player_wall(sim, open);
    EXPECT_EQ(open.position, Vec2(16.2f, 4.6f));
}

TEST_F(ArenaTest, LastPlayerStandingWinsAfterThePause) {
    // "a" with two lives and "d" with one are still standing, so the match goes on with or without
    // the pause.
    set_lives(2, 0, 0, 1);
    sim.celebration = 1.0;
    EventRules::after_step(sim);
    EXPECT_FALSE(sim.finished);
    // "d" loses its last life: one rival left.
    EventRules::arena_goal(sim, Vec2(16.6f, 4.6f));
    // Just "a" is left now, but the goal has started a pause, and the end of the match waits for
    // it to run out.
    EventRules::after_step(sim);
    EXPECT_FALSE(sim.finished);  // still in the pause
    sim.celebration = 0.0;
    EventRules::after_step(sim);
    EXPECT_TRUE(sim.finished);
    EXPECT_EQ(sim.event_state.value("winner").toString(), QStringLiteral("a"));
    EXPECT_EQ(count_effects(sim, EffectKind::FINISH), 1);
    // A finished match is stepped once more to show that the winner is not announced a second
    // time.
    EventRules::after_step(sim);
    EXPECT_EQ(count_effects(sim, EffectKind::FINISH), 1);
}

TEST_F(ArenaTest, WinnerAtTimeUp) {
    struct Case {
        std::array<qint64, 4> lives;
        const char *winner;
    };
    // The player with the most lives wins, and a shared first place gives no winner. So {3, 2, 1,
    // 0} goes to "a", while in {1, 2, 0, 2} "b" and "d" are level at 2 and the winner stays empty.
    const Case cases[] = {
        {{3, 3, 1, 0}, ""},
        {{3, 2, 1, 0}, "a"},
        {{1, 2, 0, 2}, ""},
        {{0, 1, 0, 2}, "d"},
        {{1, 1, 1, 1}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.lives[0] << c.lives[1] << c.lives[2] << c.lives[3]);
        SetUp();
        set_lives(c.lives[0], c.lives[1], c.lives[2], c.lives[3]);
        // The match is already finished when after_step runs, yet the winner still has to be
        // filled in on that call.
        sim.finished = true;  // the clock ran out
        EventRules::after_step(sim);
        EXPECT_EQ(sim.event_state.value("winner").toString(), QString::fromUtf8(c.winner));
    }
}

TEST_F(ArenaTest, ALateJoinerWithoutASlotNeitherKeepsTheMatchGoingNorWins) {
    sim.add_player("e", 0);  // joined after the slots were dealt
    // "c" is the last one standing among the slots. "e" has neither a slot nor lives; if it
    // counted as a rival, two players would remain and the match would not end.
    set_lives(0, 0, 1, 0);
    EventRules::after_step(sim);
    EXPECT_TRUE(sim.finished);
    EXPECT_EQ(sim.event_state.value("winner").toString(), QStringLiteral("c"));
    // The actors include "e", so this also shows that a record stays valid when a player in the
    // match holds no slot.
    const QVariantMap actors{{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}, {"e", 1}};
    EXPECT_TRUE(record_valid(sim.event_state.to_map(), "arena", actors, 10));
}

// The arena judges its players' ids with the typed length check; it gives the verdicts of the check on the
// record form, whatever mix of single units, surrogate pairs and lone surrogate halves an id holds.
TEST(EventRulesTest, ArenaIdCheckAgreesWithTheRecordCheck) {
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");  // one character, two units
    const QString lone = QString(QChar(0xD800));                   // one unit, counted as one character
    struct Case {
        const char *name;
        QString id;
        bool valid;
    };
    // The limit is 64 characters, not units: 64 pairs take 128 units and pass, while 64 letters
    // and a lone half make 65 characters and fail. A pair written backwards does not combine, so
    // it counts as two characters.
    const Case cases[] = {
        {"empty", QString(), false},
        {"one letter", QStringLiteral("a"), true},
        {"64 letters", QString(64, u'x'), true},
        {"65 letters", QString(65, u'x'), false},
        {"64 pairs (128 units)", pair.repeated(64), true},
        {"65 pairs", pair.repeated(65), false},
        {"63 letters and a pair", QString(63, u'x') + pair, true},
        {"64 letters and a pair", QString(64, u'x') + pair, false},
        {"a lone half", lone, true},
        {"64 letters and a lone half", QString(64, u'x') + lone, false},
        {"a pair written backwards", QString(pair.at(1)) + pair.at(0), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The last two arguments are the longest and the shortest length allowed, so the empty id
        // is refused by the minimum of 1.
        const bool record = kovrat::Strict::characters(QVariant(c.id), kovrat::PlayerMap::MAX_ID_LENGTH, 1).has_value();
        EXPECT_EQ(record, c.valid);
        EXPECT_EQ(kovrat::Strict::characters_within(c.id, kovrat::PlayerMap::MAX_ID_LENGTH, 1), record);
        MatchSimulation sim;
        sim.gameplay = QStringLiteral("arena");
        sim.add_player(QStringLiteral("a"), 0);
        sim.add_player(QStringLiteral("b"), 1);
        sim.add_player(QStringLiteral("c"), 0);
        sim.add_player(c.id, 1);
        // The player count matters for the row with the id "a". It is a valid id but already
        // taken, which leaves three players, and an arena needs exactly four.
        EXPECT_EQ(EventRules::startable(sim), record && sim.players.size() == EventRules::ARENA_PLAYERS);
    }
}

TEST(EventRulesTest, ArenaStartsOnlyWithFourSlotablePlayers) {
    struct Case {
        const char *name;
        std::vector<const char *> ids;
        bool starts;
    };
    const Case cases[] = {
        {"none", {}, false},
        {"three", {"a", "b", "c"}, false},
        {"four", {"a", "b", "c", "d"}, true},
        {"five", {"a", "b", "c", "d", "e"}, false},
        {"empty id", {"a", "b", "c", ""}, false},
        {"65-character id", {"a", "b", "c", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MatchSimulation sim;
        sim.gameplay = QStringLiteral("arena");
        qint64 team = 0;
        for (const char *id : c.ids) {
            sim.add_player(QString::fromUtf8(id), team);
            // The teams alternate, although the arena start depends on the number of players and
            // their ids.
            team = 1 - team;
        }
        EXPECT_EQ(EventRules::startable(sim), c.starts);
        EventRules::ensure(sim);
        // ensure deals no slots for a line-up that cannot start and leaves the state empty,
        // without any partial record.
        EXPECT_EQ(sim.event_state.empty(), !c.starts);
        EventRules::reset(sim);
        EventRules::after_step(sim);
        // The hooks above also ran for line-ups without a state. An arena that was never dealt
        // must not be mistaken for one in which nobody is left standing.
        EXPECT_FALSE(sim.finished);
        if (c.starts) {
            QVariantMap actors;
            for (const char *id : c.ids) actors.insert(QString::fromUtf8(id), 1);
            EXPECT_TRUE(record_valid(sim.event_state.to_map(), "arena", actors, 1));
        }
    }
}

// ---- Power ------------------------------------------------------------------------------------------------

class PowerTest : public testing::Test {
protected:
    // "a" and "b" stand at the same distance of 1.0 on either side of the ball, so the id has to
    // break the tie. "c" is far out of reach.
    void SetUp() override {
        sim = make_match("power", {{"b", 0}, {"a", 1}, {"c", 1}});
        EventRules::ensure(sim);
        sim.ball = Vec2(0.0f, 0.0f);
        sim.players.find("a")->position = Vec2(-1.0f, 0.0f);
        sim.players.find("b")->position = Vec2(1.0f, 0.0f);
        sim.players.find("c")->position = Vec2(5.0f, 5.0f);
    }
    qint64 charge() const { return sim.event_state.value("charge").toLongLong(); }
    QString owner() const { return sim.event_state.value("owner").toString(); }
    MatchSimulation sim;
};

TEST_F(PowerTest, NearestPlayerChargesAndTiesGoToTheLowerId) {
    // The fifth key is charge, on top of the four common ones.
    EXPECT_EQ(sim.event_state.size(), 5);
    EventRules::after_step(sim);
    EXPECT_EQ(owner(), QStringLiteral("a"));
    EXPECT_EQ(charge(), 1);
    // With the step above this makes 121 steps, but the charge stops at 90, the highest value the
    // record check accepts.
    for (int i = 0; i < 120; ++i) EventRules::after_step(sim);
    EXPECT_EQ(charge(), 90);
    // "b" comes nearer: the charge restarts for it.
    sim.players.find("b")->position = Vec2(0.9f, 0.0f);
    EventRules::after_step(sim);
    EXPECT_EQ(owner(), QStringLiteral("b"));
    // The step in which the owner changes already counts for the new one, so the charge restarts
    // at 1 and not at 0.
    EXPECT_EQ(charge(), 1);
}

TEST_F(PowerTest, ChargeNeedsReachASlowBallAndPlay) {
    struct Case {
        const char *name;
        std::function<void(MatchSimulation &)> change;
    };
    // The rows break one condition at a time. A charge is lost at once and not paused: owner and
    // charge are both empty after a single step.
    const Case cases[] = {
        {"out of reach",
         [](MatchSimulation &s) {
             s.players.find("a")->position = Vec2(-1.36f, 0.0f);
             s.players.find("b")->position = Vec2(1.36f, 0.0f);
         }},
        {"fast ball", [](MatchSimulation &s) { s.ball_velocity = Vec2(7.9f, 0.0f); }},
        {"pause", [](MatchSimulation &s) { s.celebration = 1.0; }},
        {"finished", [](MatchSimulation &s) { s.finished = true; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        EventRules::after_step(sim);
        // The charge has to be running before the change, or the zero checked below would prove
        // nothing.
        ASSERT_EQ(charge(), 1);
        c.change(sim);
        EventRules::after_step(sim);
        EXPECT_EQ(owner(), QString());
        EXPECT_EQ(charge(), 0);
    }
    // The last row left the match finished, which would block the charge, so a new match is needed
    // for the values just inside the limits.
    SetUp();
    sim.players.find("a")->position = Vec2(-1.35f, 0.0f);  // just inside KICK_RANGE + 0.15
    sim.players.find("b")->position = Vec2(3.0f, 0.0f);
    sim.ball_velocity = Vec2(7.79f, 0.0f);  // just below 1.25 × PLAYER_SPEED
    EventRules::after_step(sim);
    EXPECT_EQ(owner(), QStringLiteral("a"));
}

TEST_F(PowerTest, FullChargeBoostsOneKick) {
    // After 89 steps the charge is one short of full and the kick is still normal. There is no
    // partial boost; step 90 switches it on.
    for (int i = 0; i < 89; ++i) EventRules::after_step(sim);
    EXPECT_DOUBLE_EQ(EventRules::kick_scale(sim, "a"), 1.0);
    EventRules::after_step(sim);
    EXPECT_DOUBLE_EQ(EventRules::kick_scale(sim, "a"), GameConfig::POWER_KICK_SCALE);
    // The boost belongs to the owner of the charge, not to whoever happens to kick.
    EXPECT_DOUBLE_EQ(EventRules::kick_scale(sim, "b"), 1.0);
    sim.tick = 300;
    EventRules::kicked(sim, "a");
    EXPECT_EQ(owner(), QString());
    EXPECT_EQ(charge(), 0);
    // armed takes the tick of the kick, while owner and charge go back to empty, so the next boost
    // has to be charged from the start.
    EXPECT_EQ(sim.event_state.value("armed").toLongLong(), 300);
    EXPECT_DOUBLE_EQ(EventRules::kick_scale(sim, "a"), 1.0);
}

TEST(EventRulesTest, NeutralForGameplaysWithoutRules) {
    for (const char *gameplay : {"classic", "sniper", "turbo", "ice", "spacebounce", "futsal", "split"}) {
        SCOPED_TRACE(gameplay);
        MatchSimulation sim = make_match(gameplay, {{"a", 0}, {"b", 1}});
        EventRules::ensure(sim);
        EXPECT_TRUE(sim.event_state.empty());
        EXPECT_TRUE(EventRules::startable(sim));
        EXPECT_TRUE(EventRules::active(sim, "a"));
        // An id that is not in the match is never active, even where the gameplay has no rules of
        // its own.
        EXPECT_FALSE(EventRules::active(sim, "zz"));
        EXPECT_TRUE(EventRules::can_kick(sim, "a"));
        EXPECT_FALSE(EventRules::prepare_step(sim));
        EXPECT_DOUBLE_EQ(EventRules::kick_scale(sim, "a"), 1.0);
        EXPECT_TRUE(EventRules::arena_open(sim, Vec2(16.5f, 0.0f)));
        // At 20 m/s this ball is well above the dodgeball knock-out speed, yet without rules it is
        // an ordinary contact.
        DiscBody ball{Vec2(), Vec2(20.0f, 0.0f)};
        EXPECT_TRUE(EventRules::contact(sim, "a", ball));
        EventRules::kicked(sim, "a");
        EventRules::after_step(sim);
        EventRules::reset(sim);
        // "split" is allowed to hold a state after reset; for the other gameplays it must still be
        // empty.
        EXPECT_TRUE(sim.event_state.empty() || QString::fromUtf8(gameplay) == QStringLiteral("split"));
    }
}

// ---- valid ------------------------------------------------------------------------------------------------

struct Mutation {
    const char *name;
    std::function<void(QVariantMap &)> change;
};

// record_valid uses just the keys as actor ids; the values have no part in it.
const QVariantMap ACTORS{{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}};

// Builds a valid record for a mode: the four common keys plus those the mode adds. The tests judge
// it at tick 100, so armed at 40 lies in the past.
QVariantMap base_state(const char *mode) {
    QVariantMap state{{"out", QVariantList{"b"}}, {"owner", "a"}, {"armed", qint64(40)}, {"round", qint64(2)}};
    const QString m = QString::fromUtf8(mode);
    if (m == "power") {
        state.insert("charge", qint64(30));
    } else if (m == "penalty") {
        state.insert("out", QVariantList());
        // Three attempts, two by team 0 and one by team 1, fit the common round value: 3 / 2 + 1 =
        // 2.
        state.insert("turn", qint64(3));
        state.insert("attempts", QVariantList{qint64(2), qint64(1)});
        // At tick 100 the highest value allowed is 100 + 630 = 730, so 700 is within the bound.
        state.insert("until", qint64(700));
    } else if (m == "arena") {
        state.insert("round", qint64(1));
        state.insert("slots", QVariantList{"a", "b", "c", "d"});
        // "b" has no lives left, which matches the out list set at the top. The two have to agree.
        state.insert("lives", QVariantMap{{"a", qint64(3)}, {"b", qint64(0)}, {"c", qint64(1)}, {"d", qint64(2)}});
        state.insert("winner", "");
    }
    return state;
}

TEST(EventRulesValidTest, BaseStatesAreValid) {
    for (const char *mode : {"dodgeball", "power", "penalty", "arena"}) {
        SCOPED_TRACE(mode);
        EXPECT_TRUE(record_valid(base_state(mode), mode, ACTORS, 100));
        EXPECT_TRUE(record_valid(QVariantMap(), mode, ACTORS, 0));
        // An empty record means that no state has been created yet. These modes accept that at
        // tick 0 but no longer at tick 1.
        EXPECT_FALSE(record_valid(QVariantMap(), mode, ACTORS, 1));
        EXPECT_FALSE(record_valid(QVariantList(), mode, ACTORS, 0));
    }
    // A gameplay without event rules is the opposite case: its record must be an empty map at any
    // tick, so a filled one and a value of another type are both refused.
    EXPECT_TRUE(record_valid(QVariantMap(), "classic", ACTORS, 500));
    EXPECT_FALSE(record_valid(base_state("dodgeball"), "classic", ACTORS, 500));
    EXPECT_FALSE(record_valid(QString(), "classic", ACTORS, 500));
}

TEST(EventRulesValidTest, MutationsAreRefused) {
    struct ModeMutation {
        const char *mode;
        Mutation mutation;
    };
    // Limits that depend on the tick are judged at tick 100: armed may be 100 at most and until
    // 730, so 101 and 731 are the first values refused. The highest round depends on the mode, 5
    // in dodgeball and below 100 in penalty.
    const ModeMutation cases[] = {
        {"dodgeball", {"extra key", [](QVariantMap &s) { s.insert("charge", 0); }}},
        {"dodgeball", {"missing owner", [](QVariantMap &s) { s.remove("owner"); }}},
        {"dodgeball", {"out not a list", [](QVariantMap &s) { s.insert("out", "b"); }}},
        {"dodgeball", {"11 out", [](QVariantMap &s) {
             QVariantList out;
             // The ids differ from one another, so the rule against duplicates cannot be what
             // refuses the list.
             for (int i = 0; i < 11; ++i) out.append(QString::number(i));
             s.insert("out", out);
         }}},
        {"dodgeball", {"duplicate out", [](QVariantMap &s) { s.insert("out", QVariantList{"b", "b"}); }}},
        {"dodgeball", {"out entry not text", [](QVariantMap &s) { s.insert("out", QVariantList{3}); }}},
        {"dodgeball", {"owner too long", [](QVariantMap &s) { s.insert("owner", QString(65, 'x')); }}},
        {"dodgeball", {"owner a number", [](QVariantMap &s) { s.insert("owner", 1); }}},
        {"dodgeball", {"armed beyond tick", [](QVariantMap &s) { s.insert("armed", 101); }}},
        {"dodgeball", {"armed below -1", [](QVariantMap &s) { s.insert("armed", -2); }}},
        {"dodgeball", {"armed fractional", [](QVariantMap &s) { s.insert("armed", 4.5); }}},
        {"dodgeball", {"round 6", [](QVariantMap &s) { s.insert("round", 6); }}},
        {"dodgeball", {"round 0", [](QVariantMap &s) { s.insert("round", 0); }}},
        {"penalty", {"6 keys", [](QVariantMap &s) { s.remove("until"); }}},
        {"penalty", {"turn 200", [](QVariantMap &s) { s.insert("turn", 200); }}},
        {"penalty", {"until beyond tick + 630", [](QVariantMap &s) { s.insert("until", 731); }}},
        {"penalty", {"attempts of 3", [](QVariantMap &s) { s.insert("attempts", QVariantList{1, 1, 1}); }}},
        {"penalty", {"attempts 100", [](QVariantMap &s) { s.insert("attempts", QVariantList{100, 1}); }}},
        {"penalty", {"round 100", [](QVariantMap &s) { s.insert("round", 100); }}},
        {"power", {"charge 91", [](QVariantMap &s) { s.insert("charge", 91); }}},
        {"power", {"owner not an actor", [](QVariantMap &s) { s.insert("owner", "zz"); }}},
        {"power", {"charge without owner", [](QVariantMap &s) {
             s.insert("owner", "");
             // A charge of 5 is within the range of 0 to 90; it is refused because nobody owns it.
             s.insert("charge", 5);
         }}},
        {"arena", {"three slots", [](QVariantMap &s) { s.insert("slots", QVariantList{"a", "b", "c"}); }}},
        {"arena", {"duplicate slot", [](QVariantMap &s) { s.insert("slots", QVariantList{"a", "b", "c", "c"}); }}},
        {"arena", {"empty slot id", [](QVariantMap &s) { s.insert("slots", QVariantList{"a", "b", "c", ""}); }}},
        {"arena", {"slot without lives", [](QVariantMap &s) { s.insert("slots", QVariantList{"a", "b", "c", "e"}); }}},
        {"arena", {"lives 4", [](QVariantMap &s) {
             // toMap returns a copy, so the changed map has to be inserted again to reach the
             // record.
             QVariantMap lives = s.value("lives").toMap();
             lives.insert("a", 4);
             s.insert("lives", lives);
         }}},
        {"arena", {"out player with 1 life", [](QVariantMap &s) { s.insert("out", QVariantList{"b", "c"}); }}},
        {"arena", {"0 lives not out", [](QVariantMap &s) { s.insert("out", QVariantList()); }}},
        {"arena", {"winner not a slot", [](QVariantMap &s) { s.insert("winner", "zz"); }}},
        {"arena", {"five lives entries", [](QVariantMap &s) {
             QVariantMap lives = s.value("lives").toMap();
             lives.insert("e", 1);
             s.insert("lives", lives);
         }}},
    };
    for (const ModeMutation &c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << ": " << c.mutation.name);
        QVariantMap state = base_state(c.mode);
        // The unchanged record must pass first, so that the refusal below can be put down to the
        // mutation alone.
        ASSERT_TRUE(record_valid(state, c.mode, ACTORS, 100));
        c.mutation.change(state);
        EXPECT_FALSE(record_valid(state, c.mode, ACTORS, 100));
    }
}

// Ids are measured in characters as the snapshot's actor map measures them: a player whose id is 64 characters
// outside the basic plane (128 UTF-16 units) may own a power charge, hold an arena slot or be out.
TEST(EventRulesValidTest, IdsAreMeasuredInCharacters) {
    QString wide;
    for (int i = 0; i < 64; ++i) wide += QString::fromUtf8("\xF0\x9F\x98\x80");  // U+1F600
    // 65 characters or 130 units, one character over the limit.
    const QString too_wide = wide + QString::fromUtf8("\xF0\x9F\x98\x80");
    ASSERT_EQ(wide.size(), 128);

    MatchSimulation power = make_match("power", {{"a", 1}});
    power.add_player(wide, 0);
    EventRules::ensure(power);
    power.players.find(wide)->position = Vec2(-1.0f, 0.0f);
    // Moved out of reach, so the charge can go to the wide id alone.
    power.players.find("a")->position = Vec2(5.0f, 5.0f);
    for (int i = 0; i < 3; ++i) {
        // after_step does not advance the tick, so the test does it to give the snapshot a
        // plausible time.
        power.tick += 1;
        EventRules::after_step(power);
    }
    ASSERT_EQ(power.event_state.value("owner").toString(), wide);
    EXPECT_TRUE(MatchSimulation::valid_snapshot(power.snapshot()));

    MatchSimulation arena = make_match("arena", {{"a", 0}, {"b", 1}, {"c", 0}});
    arena.add_player(wide, 1);
    EXPECT_TRUE(EventRules::startable(arena));
    arena.step();
    EXPECT_EQ(arena.tick, 1);
    // ensure was not called for this match. An empty arena record is refused at tick 1, so a valid
    // snapshot shows that step created the state itself.
    EXPECT_TRUE(MatchSimulation::valid_snapshot(arena.snapshot()));
    MatchSimulation crowded = make_match("arena", {{"a", 0}, {"b", 1}, {"c", 0}});
    crowded.add_player(too_wide, 1);
    EXPECT_FALSE(EventRules::startable(crowded));

    const QVariantMap actors{{"a", 1}, {"b", 1}, {"c", 1}, {wide, 1}};
    QVariantMap state = base_state("arena");
    state.insert("slots", QVariantList{"a", "b", "c", wide});
    // The wide id takes the place of "d", with no lives, so the out list below has to name it next
    // to "b".
    state.insert("lives", QVariantMap{{"a", qint64(3)}, {"b", qint64(0)}, {"c", qint64(1)}, {wide, qint64(0)}});
    state.insert("out", QVariantList{"b", wide});
    state.insert("owner", wide);
    // The winner has to be one of the slots; that this player has no lives left does not make the
    // record invalid.
    state.insert("winner", wide);
    EXPECT_TRUE(record_valid(state, "arena", actors, 100));
    // owner is the single value changed since the record passed, so the refusal comes from the id
    // being one character too long.
    state.insert("owner", too_wide);
    EXPECT_FALSE(record_valid(state, "arena", actors, 100));
}

}  // namespace

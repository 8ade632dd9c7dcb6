/*
 * Checks the training bot's decisions piece by piece on match states built by hand: level tuning,
 * decision timing, ball forecasts, shot and kickoff plans, dribbles, team roles and the targets of
 * the special gameplays. Tests set up a simulation, write players, ball, tick and event state
 * straight into it, and then call either one planning method or the whole command(). The pitch is
 * 32 by 20 with its centre at the origin; team 0 attacks toward +x and team 1 toward -x. Small
 * local helpers rebuild the expected aim and rotation, so a change to the bot's formulas has to be
 * matched in them.
 */
#include "core/base/string_hash.h"
#include "core/bots/ball_forecast.h"
#include "core/bots/training_bot.h"
#include "core/sim/event_rules.h"
#include "core/sim/game_config.h"
#include "core/sim/input_command.h"
#include "core/sim/match_math.h"
#include "core/sim/match_simulation.h"
#include "core/sim/split_rules.h"
#include "match_script.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace {

using kovrat::EventRules;
using kovrat::EventState;
using kovrat::GameConfig;
using kovrat::MatchMath;
using kovrat::MatchSimulation;
using kovrat::PlayerState;
using kovrat::SplitRules;
using kovrat::BotIntention;
using kovrat::TrainingBot;
using kovrat::Vec2;
using kovrat::testing::use_required_pitch;

// Distance between the centres of a player and the ball when they touch. Chasing targets are this
// less a small amount such as 0.03 or 0.12, which puts the aim point slightly inside the ball's
// reach so that the bot keeps pushing into it.
constexpr double CONTACT = GameConfig::PLAYER_RADIUS + GameConfig::BALL_RADIUS;

// Tests that leave the tick and the ball alone count on a fresh simulation starting at tick 0 with
// the ball at rest on the centre spot.
MatchSimulation match(const QString &gameplay = QStringLiteral("classic")) {
    MatchSimulation sim;
    sim.gameplay = gameplay;
    use_required_pitch(sim);
    return sim;
}

// Adds the player only when the id is new; for a known id it just moves the disc, and `team` is
// then ignored. Position and velocity are written after add_player(), so they replace whatever
// start spot the simulation chose.
PlayerState &place(MatchSimulation &sim, const QString &id, qint64 team, Vec2 position, Vec2 velocity = {}) {
    if (!sim.players.contains(id)) {
        sim.add_player(id, team);
    }
    PlayerState &player = *sim.players.find(id);
    player.position = position;
    player.velocity = velocity;
    return player;
}

// The cross product and the dot product go into atan2 together, so neither vector has to be
// normalised: (1, 0) and (0, 2) give atan2(2, 0), a quarter turn. Taking the absolute value drops
// the side.
double angle_between(Vec2 a, Vec2 b) {
    return std::abs(MatchMath::atan2(static_cast<double>(a.x) * b.y - static_cast<double>(a.y) * b.x, a.dot(b)));
}

// The wobble a bot applies to its shot direction at a tick.
double wobble(const QString &id, qint64 tick, qint64 level) {
    // Turns the id into a phase below 1000, which the 0.01 below makes an offset of under 10
    // radians. Two bots at the same tick therefore sit at different points of the sine unless
    // their phases happen to agree.
    const qint64 phase = (static_cast<qint64>(kovrat::StringHash::fnv1a(id)) + GameConfig::SEED) % 1000;
    return MatchMath::sin(static_cast<double>(tick) * GameConfig::DT + static_cast<double>(phase) * 0.01) *
           GameConfig::BOT_AIM_ERROR[level] * 0.3;
}

// Turns from +x toward +y for a positive angle: (1, 0) by a quarter turn becomes (0, 1). The
// arithmetic runs in double and is narrowed to float at the end.
Vec2 rotated(Vec2 v, double a) {
    return {static_cast<float>(v.x * MatchMath::cos(a) - v.y * MatchMath::sin(a)),
            static_cast<float>(v.x * MatchMath::sin(a) + v.y * MatchMath::cos(a))};
}

// Compares each component on its own, so the tolerance is not a distance. A tolerance of 0 asks
// for equal values.
void expect_near(Vec2 actual, Vec2 expected, double tolerance = 0.0001) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

TEST(TrainingBotTest, LevelsFollowTheTuningTable) {
    struct Row {
        qint64 level;
        qint64 reaction;
        double wobble;
        double alignment;
        double response;
    };
    // The response column fits reaction / 60 × 1.6 with a floor of 0.18: 18 ticks give 0.48 and 10
    // give 0.26667, while 5 ticks would give 0.133 and 2 ticks less still, so both are lifted to
    // 0.18.
    const Row rows[] = {{0, 18, 0.084, 0.56, 0.48},
                        {1, 10, 0.042, 0.624, 0.26667},
                        {2, 5, 0.021, 0.688, 0.18},
                        {3, 2, 0.0075, 0.728, 0.18}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.level);
        const qint64 reaction = TrainingBot::reaction_ticks(row.level);
        EXPECT_EQ(reaction, row.reaction);
        // The second argument stands for beginner opponents and slows the bot by 6 ticks, a tenth
        // of a second, at each level.
        EXPECT_EQ(TrainingBot::reaction_ticks(row.level, true), row.reaction + 6);
        EXPECT_NEAR(TrainingBot::aim_wobble(row.level), row.wobble, 1e-12);
        EXPECT_NEAR(TrainingBot::shot_alignment(row.level), row.alignment, 1e-12);
        EXPECT_NEAR(TrainingBot::steering_response(reaction), row.response, 0.00001);
    }
    // Creation clamps the level to the four labels.
    EXPECT_EQ(TrainingBot(7).difficulty, 3);
    EXPECT_EQ(TrainingBot(-2).active_difficulty, 0);
    EXPECT_TRUE(TrainingBot(1, true).adaptive);
}

TEST(TrainingBotTest, AdaptiveLevelFollowsTheScoreMargin) {
    struct Row {
        qint64 own;
        qint64 rival;
        bool beginner;
        qint64 level;
        bool protecting;
    };
    // A tied score means level 1, trailing means 2, and leading means 0 with lead protection on.
    // Beginner opponents take one level off, but not below 0: 0:3 gives 2 - 1 = 1, and 1:1 gives 1
    // - 1 = 0. The size of the margin makes no difference, as 2:1 and 4:0 show.
    const Row rows[] = {{0, 1, false, 2, false}, {0, 0, false, 1, false}, {2, 1, false, 0, true},
                        {4, 0, false, 0, true},  {0, 3, true, 1, false},  {1, 1, true, 0, false},
                        {3, 0, true, 0, true}};
    for (qint64 team : {0, 1}) {
        for (const Row &row : rows) {
            SCOPED_TRACE(QStringLiteral("team %1 score %2:%3").arg(team).arg(row.own).arg(row.rival).toStdString());
            MatchSimulation sim = match();
            place(sim, "bot", team, {team == 0 ? -5.0f : 5.0f, 0.0f});
            place(sim, "rival", 1 - team, {team == 0 ? 5.0f : -5.0f, 0.0f});
            sim.score[team] = row.own;
            sim.score[1 - team] = row.rival;
            // Both ends of the configured range must give the same answer, since an adaptive bot
            // takes its level from the score and not from the difficulty it was created with.
            for (qint64 configured : {0, 3}) {
                TrainingBot bot(configured, true);
                bot.beginner_opponents = row.beginner;
                bot.command(sim, "bot", 1);
                EXPECT_EQ(bot.active_difficulty, row.level);
                EXPECT_EQ(bot.protecting_lead, row.protecting);
            }
            // The counterpart without adaption keeps level 3 at each of these scores and does not
            // protect a lead.
            TrainingBot fixed(3, false);
            fixed.command(sim, "bot", 1);
            EXPECT_EQ(fixed.active_difficulty, 3);
            EXPECT_FALSE(fixed.protecting_lead);
        }
    }
}

TEST(TrainingBotTest, ArenaKeepsTheConfiguredLevel) {
    MatchSimulation sim = match("arena");
    const QStringList ids{"a", "b", "c", "d"};
    // The index in `ids` is also the arena slot, so each player starts halfway between the centre
    // and the goal that belongs to him.
    for (qsizetype i = 0; i < ids.size(); ++i) {
        place(sim, ids[i], i % 2, EventRules::arena_goal_position(i, sim.field) * 0.5);
    }
    sim.event_state = EventState::from_map({{"out", QVariantList{}}, {"owner", ""}, {"armed", -1}, {"round", 1},
                       {"slots", ids}, {"lives", QVariantMap{{"a", 3}, {"b", 3}, {"c", 3}, {"d", 3}}},
                       {"winner", ""}});
    // In a team gameplay 0:3 would make an adaptive bot of team 0 play at level 2. Arena has to
    // leave it at the configured 3.
    sim.score = {0, 3};
    TrainingBot bot(3, true);
    bot.command(sim, "a", 1);
    EXPECT_EQ(bot.active_difficulty, 3);
    EXPECT_FALSE(bot.protecting_lead);
}

TEST(TrainingBotTest, DecisionsAreSpacedByTheReactionTime) {
    struct Row {
        qint64 level;
        bool beginner;
        qint64 spacing;
    };
    // The last row is level 0 against beginners: 18 + 6 = 24 ticks.
    for (const Row &row : {Row{0, false, 18}, Row{1, false, 10}, Row{3, false, 2}, Row{0, true, 24}}) {
        SCOPED_TRACE(row.level);
        MatchSimulation sim = match();
        place(sim, "bot", 0, {-6.0f, 1.0f});
        place(sim, "rival", 1, {6.0f, 0.0f});
        TrainingBot bot(row.level);
        bot.beginner_opponents = row.beginner;
        QList<qint64> decisions;
        for (qint64 tick = 0; tick <= 60; ++tick) {
            // The tick is moved by hand and the simulation is not stepped. Ball, players and score
            // stay as they are, which leaves the reaction time as the only reason for a new
            // decision.
            sim.tick = tick;
            bot.command(sim, "bot", tick + 1);
            if (bot.last_decision == tick) decisions.append(tick);
        }
        ASSERT_FALSE(decisions.isEmpty());
        // A new bot starts with last_decision at -1000, so the reaction time has long passed at
        // tick 0 and it decides at once.
        EXPECT_EQ(decisions.first(), 0);
        for (qsizetype i = 1; i < decisions.size(); ++i) {
            EXPECT_EQ(decisions[i] - decisions[i - 1], row.spacing);
        }
    }
}

TEST(TrainingBotTest, AScoreChangeThatChangesTheLevelForcesADecision) {
    MatchSimulation sim = match();
    place(sim, "bot", 0, {-6.0f, 1.0f});
    place(sim, "rival", 1, {6.0f, 0.0f});
    TrainingBot bot(0, true);
    sim.tick = 100;
    bot.command(sim, "bot", 1);
    EXPECT_EQ(bot.last_decision, 100);
    EXPECT_EQ(bot.active_difficulty, 1);

    // Held between decisions...
    const Vec2 held = bot.move;
    // A tied adaptive bot plays at level 1 and waits 10 ticks between decisions, so one tick later
    // it must repeat its old move even though the ball has jumped.
    sim.tick = 101;
    sim.ball = {3.0f, 3.0f};
    bot.command(sim, "bot", 2);
    EXPECT_EQ(bot.last_decision, 100);
    EXPECT_EQ(bot.move, held);

    // ...until the rival scores: trailing, the bot plays at level 2 at once.
    sim.tick = 102;
    sim.score = {0, 1};
    bot.command(sim, "bot", 3);
    EXPECT_EQ(bot.last_decision, 102);
    EXPECT_EQ(bot.active_difficulty, 2);
    EXPECT_FALSE(bot.protecting_lead);

    // A lead changes both level and protection.
    sim.tick = 103;
    sim.score = {2, 1};
    bot.command(sim, "bot", 4);
    EXPECT_EQ(bot.last_decision, 103);
    EXPECT_EQ(bot.active_difficulty, 0);
    EXPECT_TRUE(bot.protecting_lead);
}

TEST(TrainingBotTest, ForecastLooksAtMostThirtyTicksAhead) {
    MatchSimulation sim = match();
    sim.ball = {-2.0f, 1.0f};
    sim.ball_velocity = {6.0f, -1.5f};
    // A horizon of zero or less returns the ball's position unchanged, hence the tolerance of 0.
    expect_near(TrainingBot::forecast(sim, 0.0), sim.ball, 0.0);
    expect_near(TrainingBot::forecast(sim, -1.0), sim.ball, 0.0);

    // The ball alone, damped per tick, with no speed cap.
    Vec2 position = sim.ball;
    Vec2 velocity = sim.ball_velocity;
    // Position moves first and damping follows, in the same order as the forecast. The results are
    // compared exactly, so swapping the two lines would fail: the first step would then already
    // use the damped speed.
    for (int i = 0; i < 30; ++i) {
        position += velocity * GameConfig::DT;
        velocity *= GameConfig::mode_ball_damping("classic");
        if (i == 14) {
            EXPECT_EQ(TrainingBot::forecast(sim, 0.25), position);  // 15 ticks
        }
    }
    EXPECT_EQ(TrainingBot::forecast(sim, 0.5), position);
    // Two seconds would be 120 ticks; the cap of 30 makes the answer the same as for half a
    // second.
    EXPECT_EQ(TrainingBot::forecast(sim, 2.0), position);
    // Halves round away from zero: 0.125 s is 7.5 ticks, so 8.
    EXPECT_NE(TrainingBot::forecast(sim, 0.125), TrainingBot::forecast(sim, 7.0 / 60.0));
    EXPECT_EQ(TrainingBot::forecast(sim, 0.125), TrainingBot::forecast(sim, 8.0 / 60.0));

    // The discs do not stop it.
    place(sim, "wall", 1, {0.0f, 0.6f});
    EXPECT_EQ(TrainingBot::forecast(sim, 0.5), position);
}

// One team forecast asked in any order, across changing balls and matches, answers what a fresh one does: its
// memo is keyed by everything the flight reads.
TEST(TrainingBotTest, ATeamForecastAnswersAsAFreshOne) {
    struct Case {
        const char *name;
        std::function<void(MatchSimulation &)> change;
    };
    // The changes add up, because one simulation runs through the whole list. The last entry
    // rebuilds the first situation, which the shared forecast has already answered and then left
    // behind.
    const Case cases[] = {
        {"as it is", [](MatchSimulation &) {}},
        {"ball moved", [](MatchSimulation &sim) { sim.ball = {3.0f, -2.0f}; }},
        {"ball faster", [](MatchSimulation &sim) { sim.ball_velocity = {14.0f, 9.0f}; }},
        {"velocity the least float more", [](MatchSimulation &sim) {
             // nextafter gives the neighbouring float, the smallest change there is. A memo key
             // that rounds or compares with a tolerance would hand back the flight of the previous
             // case.
             sim.ball_velocity.x = std::nextafter(sim.ball_velocity.x, 100.0f);
         }},
        {"narrower goal", [](MatchSimulation &sim) { sim.goal_width = 3.0; }},
        {"another gameplay", [](MatchSimulation &sim) { sim.gameplay = QStringLiteral("futsal"); }},
        {"a NaN velocity", [](MatchSimulation &sim) { sim.ball_velocity.y = std::numeric_limits<float>::quiet_NaN(); }},
        {"back to the first", [](MatchSimulation &sim) { sim = match(); sim.ball = {-2.0f, 1.0f}; sim.ball_velocity = {6.0f, -1.5f}; }},
    };
    MatchSimulation sim = match();
    sim.ball = {-2.0f, 1.0f};
    sim.ball_velocity = {6.0f, -1.5f};
    kovrat::BallForecast team;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.change(sim);
        // The order is deliberately uneven: a long horizon is asked before shorter ones, 2.0 lies
        // beyond the cap, and 1/60 is a single tick. An answer must not depend on what was asked
        // before it.
        for (const double seconds : {0.5, 0.1, 0.25, 0.0, 2.0, 1.0 / 60.0}) {
            const Vec2 shared = team.at(sim, seconds);
            const Vec2 fresh = TrainingBot::forecast(sim, seconds);
            // Compares bytes, because a NaN is not equal to itself and a plain comparison would
            // fail on two identical NaN results.
            EXPECT_EQ(std::memcmp(&shared, &fresh, sizeof shared), 0) << seconds;
        }
    }
    // A bot handed the team's forecast decides as one working it out afresh.
    MatchSimulation play = match();
    play.add_player(QStringLiteral("bot"), 0);
    play.add_player(QStringLiteral("rival"), 1);
    TrainingBot with_team(3);
    TrainingBot alone(3);
    // Neither bot's command is fed back into the match. Both therefore see the same state on each
    // tick, and a difference can only come from the way they got the forecast.
    for (qint64 tick = 1; tick <= 120; ++tick) {
        EXPECT_EQ(with_team.command(play, "bot", tick, team), alone.command(play, "bot", tick)) << tick;
        play.step();
    }
}

TEST(TrainingBotTest, ForecastBouncesOffTheSideWall) {
    MatchSimulation sim = match();
    sim.ball = {0.0f, 9.0f};
    sim.ball_velocity = {0.0f, 12.0f};
    const Vec2 later = TrainingBot::forecast(sim, 0.5);
    // The side wall is at y = 10, so the ball's centre can get no further than 10 less its radius.
    // Flying freely at 12 for half a second it would reach 15; ending below 9 shows that it turned
    // round and came back past its starting point.
    EXPECT_LE(later.y, sim.field.y / 2.0 - GameConfig::BALL_RADIUS + 1e-4);
    EXPECT_LT(later.y, 9.0f);
}

TEST(TrainingBotTest, CorridorMeasuresTheFreeWidthAgainstOtherTeams) {
    MatchSimulation sim = match();
    // 1000 is the answer when no opponent stands on the pitch. The teammate added next sits right
    // on the line and must not change it.
    EXPECT_EQ(TrainingBot::corridor(sim, {0.0f, 0.0f}, {10.0f, 0.0f}, 0), 1000.0);
    place(sim, "mate", 0, {5.0f, 0.0f});
    EXPECT_EQ(TrainingBot::corridor(sim, {0.0f, 0.0f}, {10.0f, 0.0f}, 0), 1000.0);
    place(sim, "far", 1, {5.0f, 3.0f});
    // The result is the distance from the nearest opponent to the line, less the contact distance:
    // 3 m off the line leaves 3 - CONTACT.
    EXPECT_NEAR(TrainingBot::corridor(sim, {0.0f, 0.0f}, {10.0f, 0.0f}, 0), 3.0 - CONTACT, 1e-5);
    // Beyond the end of the segment the distance is to the end point.
    place(sim, "beyond", 1, {13.0f, 0.0f});
    EXPECT_NEAR(TrainingBot::corridor(sim, {0.0f, 0.0f}, {10.0f, 0.0f}, 0), 3.0 - CONTACT, 1e-5);
    place(sim, "block", 1, {2.0f, 0.5f});
    // The nearest opponent decides, so this one takes over from the two standing 3 m away. At 0.5
    // m the width turns negative, which means the ball cannot pass without touching him.
    EXPECT_NEAR(TrainingBot::corridor(sim, {0.0f, 0.0f}, {10.0f, 0.0f}, 0), 0.5 - CONTACT, 1e-5);
    EXPECT_LT(TrainingBot::corridor(sim, {0.0f, 0.0f}, {10.0f, 0.0f}, 0), 0.0);
}

TEST(TrainingBotTest, CentreLaneWinsATie) {
    for (qint64 team : {0, 1}) {
        MatchSimulation sim = match();
        // A tick other than 0 makes the expected wobble depend on the match clock and not on the
        // id's phase alone.
        sim.tick = 321;
        const double attack = team == 0 ? 1.0 : -1.0;
        // With no opponent on the pitch the three lanes are equally free, so this is a pure tie,
        // checked for both attack directions.
        place(sim, "bot", team, {static_cast<float>(-attack * 2.0), 0.0f});
        TrainingBot bot(2);
        bot.active_difficulty = 2;
        const Vec2 direction = bot.plan_shot(sim, "bot");
        EXPECT_EQ(TrainingBot::intention_name(bot.intention), "shoot");
        const Vec2 centre(static_cast<float>(attack), 0.0f);
        expect_near(direction, rotated(centre, wobble("bot", 321, 2)), 1e-5);
    }
}

TEST(TrainingBotTest, BlockedCentreLaneGivesTheFreerSideLane) {
    MatchSimulation sim = match();
    place(sim, "bot", 0, {-2.0f, 0.0f});
    // The side lanes end at y = ±1.69 on x = 16.43 and pass x = 6 at about ±0.62. The rival at y =
    // 0.3 is then some 0.92 from the -y lane, but only 0.32 from the +y lane and 0.3 from the
    // centre one.
    place(sim, "rival", 1, {6.0f, 0.3f});
    TrainingBot bot(3);
    bot.active_difficulty = 3;
    const Vec2 direction = bot.plan_shot(sim, "bot");
    // The outermost y at which the ball's centre still clears the edge of the goal mouth; the side
    // lanes aim at 0.55 of it.
    const double half = sim.goal_width / 2.0 - GameConfig::BALL_RADIUS;
    // The rival stands slightly on the +y side, so the -y lane is the free one.
    const Vec2 lane = (Vec2(static_cast<float>(16.0 + GameConfig::BALL_RADIUS), static_cast<float>(-0.55 * half)) -
                       sim.ball).normalized();
    expect_near(direction, rotated(lane, wobble("bot", 0, 3)), 1e-5);
}

// A rival right in front of the ball blocks all three lanes; a teammate stands free ahead on the left.
MatchSimulation blocked_lanes() {
    MatchSimulation sim = match();
    sim.ball = {0.0f, 0.0f};
    place(sim, "bot", 0, {-1.2f, 0.0f});
    place(sim, "mate", 0, {5.0f, 6.5f});
    // So close to the ball the lanes have hardly spread: at x = 2 the side ones are only about 0.2
    // from the centre, and one disc covers all three.
    place(sim, "r1", 1, {2.0f, 0.0f});
    return sim;
}

TEST(TrainingBotTest, PassesOnlyFromLevelOne) {
    for (qint64 level = 0; level <= 3; ++level) {
        SCOPED_TRACE(level);
        MatchSimulation sim = blocked_lanes();
        TrainingBot bot(level);
        bot.active_difficulty = level;
        const Vec2 direction = bot.plan_shot(sim, "bot");
        // A level 0 bot shoots into the blocked lane, since passing is not among its options.
        if (level == 0) {
            EXPECT_EQ(TrainingBot::intention_name(bot.intention), "shoot");
        } else {
            EXPECT_EQ(TrainingBot::intention_name(bot.intention), "pass");
            const Vec2 mate = (Vec2(5.0f, 6.5f) - sim.ball).normalized();
            // The pass goes straight at the mate's position, and only the aim wobble may turn it
            // away from there.
            EXPECT_LT(angle_between(direction, mate), TrainingBot::aim_wobble(level) + 1e-5);
        }
    }
}

TEST(TrainingBotTest, ClearancesNearTheWalls) {
    MatchSimulation sim = match();
    place(sim, "bot", 0, {-3.0f, 8.0f});
    TrainingBot bot(0);
    bot.active_difficulty = 0;
    // One metre from the side wall the usual lanes are dropped for a kick forward and slightly
    // into the wall, (1, 0.35). The 0.084 in the check below is the wobble bound of level 0.
    sim.ball = {0.0f, 9.0f};
    Vec2 direction = bot.plan_shot(sim, "bot");
    EXPECT_EQ(TrainingBot::intention_name(bot.intention), "side-wall-clear");
    EXPECT_LT(angle_between(direction, Vec2(1.0f, 0.35f).normalized()), 0.084 + 1e-5);

    // In the own corner the clearance goes back off the end wall, overriding the side-wall rule.
    sim.ball = {-15.0f, 9.0f};
    direction = bot.plan_shot(sim, "bot");
    EXPECT_EQ(TrainingBot::intention_name(bot.intention), "own-wall-clear");
    EXPECT_LT(angle_between(direction, Vec2(-1.0f, 0.45f).normalized()), 0.084 + 1e-5);
}

TEST(TrainingBotTest, AimWobbleIsDeterministicPerIdAndBounded) {
    MatchSimulation sim = match();
    place(sim, "bot0", 0, {-2.0f, 0.0f});
    place(sim, "bot1", 0, {-2.0f, 3.0f});
    // Puts both bots on the same spot, which leaves the id as the only thing that can make their
    // aims differ.
    sim.players.find("bot1")->position = {-2.0f, 0.0f};
    for (qint64 level = 0; level <= 3; ++level) {
        double largest = 0.0;
        bool out_of_phase = false;
        // The sine repeats after about 377 ticks, so 800 ticks cover two full swings. Sampling
        // every 7 ticks lands close enough to a peak for the check at 90 % of the bound.
        for (qint64 tick = 0; tick < 800; tick += 7) {
            sim.tick = tick;
            // New bots for each sample keep earlier plans out of the comparison: `a` and `b` must
            // agree, and `c` asks for the other id.
            TrainingBot a(level), b(level), c(level);
            a.active_difficulty = b.active_difficulty = c.active_difficulty = level;
            const Vec2 first = a.plan_shot(sim, "bot0");
            EXPECT_EQ(first, b.plan_shot(sim, "bot0"));
            const Vec2 other = c.plan_shot(sim, "bot1");
            out_of_phase = out_of_phase || first != other;
            const double off = angle_between(first, Vec2(1.0f, 0.0f));
            EXPECT_LE(off, TrainingBot::aim_wobble(level) + 1e-5);
            largest = std::max(largest, off);
        }
        EXPECT_GT(largest, TrainingBot::aim_wobble(level) * 0.9);
        EXPECT_TRUE(out_of_phase);
    }
}

TEST(TrainingBotTest, KickoffPlansAlternateSides) {
    MatchSimulation sim = match();
    place(sim, "bot", 0, {-1.5f, 0.0f});
    TrainingBot bot(2);
    bot.active_difficulty = 2;
    // At kickoff 0 the sum is 0 or 1, whichever low bit the hash has, so the preferred side comes
    // out as +1 for this first plan.
    const double first_preferred = (0 + (kovrat::StringHash::fnv1a(QStringLiteral("bot")) & 1u)) % 4 < 2 ? 1.0 : -1.0;
    Vec2 first = bot.plan_kickoff(sim, "bot", 1.0);
    EXPECT_EQ(TrainingBot::intention_name(bot.intention), "kickoff-lane");
    EXPECT_EQ(bot.kickoff_index, 0);
    EXPECT_EQ(MatchMath::sign(first.y), first_preferred);
    // The lane runs to 0.26 of the length and 0.3 of the width, (8.32, 6). No aim wobble is added
    // to a kickoff.
    expect_near(first, Vec2(0.26f * 32.0f, static_cast<float>(first_preferred * 0.3 * 20.0)).normalized());

    // One plan per kickoff.
    bot.intention = BotIntention::APPROACH;
    EXPECT_EQ(bot.plan_kickoff(sim, "bot", 1.0), first);
    EXPECT_EQ(TrainingBot::intention_name(bot.intention), "kickoff-lane");

    for (qint64 kickoff = 1; kickoff <= 4; ++kickoff) {
        // The kickoff number is what tells the bot that its plan is out of date. Each new number
        // must flip the side relative to the one before.
        sim.kickoff = kickoff;
        const Vec2 next = bot.plan_kickoff(sim, "bot", 1.0);
        EXPECT_EQ(MatchMath::sign(next.y), -MatchMath::sign(first.y));
        first = next;
    }

    // A rival in the preferred lane sends the plan to the other side.
    TrainingBot fresh(2);
    fresh.active_difficulty = 2;
    sim.kickoff = 0;
    const Vec2 lane(0.26f * 32.0f, static_cast<float>(first_preferred * 6.0));
    // Halfway along the preferred lane, at (4.16, 3) for side +1. A new bot is used, so that the
    // side is chosen with this rival in view.
    place(sim, "rival", 1, lane * 0.5);
    EXPECT_EQ(MatchMath::sign(fresh.plan_kickoff(sim, "bot", 1.0).y), -first_preferred);
}

TEST(TrainingBotTest, KickoffPassNeedsLevelOneAndARunningMate) {
    for (qint64 level : {0, 1}) {
        MatchSimulation sim = match();
        place(sim, "bot", 0, {-1.5f, 0.0f});
        // Running at 3 m/s from x = -2, the mate gets to -1.25 in a quarter of a second, which is
        // the point the plan starts from.
        place(sim, "mate", 0, {-2.0f, 7.0f}, {3.0f, 0.0f});
        // Rivals close both kickoff lanes but leave the run of the mate free.
        place(sim, "r1", 1, {6.0f, 3.9f});
        // The lanes run to (8.32, ±6) and pass x = 6 at y = ±4.33, so each rival stands about 0.43
        // from a lane, too close for the ball to get through.
        place(sim, "r2", 1, {6.0f, -3.9f});
        TrainingBot bot(level);
        bot.active_difficulty = level;
        const Vec2 direction = bot.plan_kickoff(sim, "bot", 1.0);
        if (level == 0) {
            EXPECT_EQ(TrainingBot::intention_name(bot.intention), "kickoff-lane");
        } else {
            // The mate's option (-1.25, 7) is pushed forward into the space ahead: x = max(3.5, 0.78 × 7).
            EXPECT_EQ(TrainingBot::intention_name(bot.intention), "kickoff-pass");
            // The plan remembers its own intention apart from `intention`, which other decisions
            // overwrite during play.
            EXPECT_EQ(TrainingBot::intention_name(bot.kickoff_intention), "kickoff-pass");
            const Vec2 option(static_cast<float>(0.78 * 7.0), 7.0f);
            expect_near(direction, (option - sim.ball).normalized());
        }
    }
}

// A chaser behind the ball in mid-pitch with a rival pressing 2.5 m ahead.
struct DribbleCase {
    const char *name;
    const char *gameplay = "classic";
    qint64 level = 2;
    Vec2 rival{2.5f, 0.0f};
    Vec2 ball{0.0f, 0.0f};
    BotIntention intention = BotIntention::SHOOT;
    // An absolute tick from which the next dribble is allowed. The test runs at tick 1000, so 1001
    // blocks the start by a single tick.
    qint64 next_dribble = 0;
    bool starts = true;
};

TEST(TrainingBotTest, DribbleStartConditions) {
    // The rows close in on the allowed window from several sides: a rival 2.5 m ahead starts the
    // dribble, while 1.7 m is too near, 3.6 m too far and 1.7 m sideways too far off the line.
    const DribbleCase cases[] = {
        {"pressed"},
        {"futsal", "futsal"},
        {"turbo", "turbo", 2, {2.5f, 0.0f}, {0.0f, 0.0f}, BotIntention::SHOOT, 0, false},
        {"level 0", "classic", 0, {2.5f, 0.0f}, {0.0f, 0.0f}, BotIntention::SHOOT, 0, false},
        {"rival too close", "classic", 2, {1.7f, 0.0f}, {0.0f, 0.0f}, BotIntention::SHOOT, 0, false},
        {"rival too far", "classic", 2, {3.6f, 0.0f}, {0.0f, 0.0f}, BotIntention::SHOOT, 0, false},
        {"rival off the line", "classic", 2, {2.5f, 1.7f}, {0.0f, 0.0f}, BotIntention::SHOOT, 0, false},
        {"rival behind", "classic", 2, {-2.5f, 0.0f}, {0.0f, 0.0f}, BotIntention::SHOOT, 0, false},
        {"planned a pass", "classic", 2, {2.5f, 0.0f}, {0.0f, 0.0f}, BotIntention::PASS, 0, false},
        {"cooling down", "classic", 2, {2.5f, 0.0f}, {0.0f, 0.0f}, BotIntention::SHOOT, 1001, false},
        {"deep in own half", "classic", 2, {2.5f, 0.0f}, {-7.5f, 0.0f}, BotIntention::SHOOT, 0, false},
        {"near the side line", "classic", 2, {2.5f, 0.0f}, {0.0f, 7.0f}, BotIntention::SHOOT, 0, false},
    };
    for (const DribbleCase &c : cases) {
        SCOPED_TRACE(c.name);
        MatchSimulation sim = match(c.gameplay);
        sim.tick = 1000;
        sim.ball = c.ball;
        place(sim, "bot", 0, c.ball + Vec2(-1.2f, 0.0f));
        place(sim, "rival", 1, c.ball + c.rival);
        // Fetched after every disc is placed: adding a player may move the others.
        const PlayerState &self = *sim.players.find("bot");
        TrainingBot bot(c.level);
        bot.active_difficulty = c.level;
        bot.intention = c.intention;
        bot.next_dribble = c.next_dribble;
        const bool started = bot.try_dribble(sim, self, 1.0);
        EXPECT_EQ(started, c.starts);
        if (!started) {
            // A refused start leaves no trace; an end tick of -1 means that no dribble is running.
            EXPECT_EQ(bot.dribble_until, -1);
            continue;
        }
        EXPECT_EQ(TrainingBot::intention_name(bot.intention), "feint");
        EXPECT_EQ(bot.dribble_start, 1000);
        EXPECT_EQ(bot.dribble_until, 1000 + GameConfig::BOT_DRIBBLE_TICKS);
        EXPECT_EQ(bot.next_dribble, 1000 + GameConfig::BOT_DRIBBLE_COOLDOWN_TICKS);
        // The first touch goes about 32 degrees off the attack direction, toward the chosen side.
        expect_near(bot.shot_direction, Vec2(1.0f, static_cast<float>(bot.dribble_side * 0.62)).normalized());

        // The feint lasts ten ticks, the dribble runs on to its end without a new start condition.
        sim.tick = 1009;
        // A planned pass would forbid a new start. A dribble already under way ignores it and
        // writes its own intention back.
        bot.intention = BotIntention::PASS;
        EXPECT_TRUE(bot.try_dribble(sim, self, 1.0));
        EXPECT_EQ(TrainingBot::intention_name(bot.intention), "feint");
        sim.tick = 1010;
        EXPECT_TRUE(bot.try_dribble(sim, self, 1.0));
        EXPECT_EQ(TrainingBot::intention_name(bot.intention), "dribble");
        // The end tick no longer belongs to the dribble. The situation would still suit a new one,
        // but next_dribble holds it back.
        sim.tick = 1000 + GameConfig::BOT_DRIBBLE_TICKS;
        bot.intention = BotIntention::SHOOT;
        EXPECT_FALSE(bot.try_dribble(sim, self, 1.0));
    }
}

TEST(TrainingBotTest, DribbleGoesToTheFreerSide) {
    MatchSimulation sim = match();
    sim.tick = 500;
    place(sim, "bot", 0, {-1.2f, 0.0f});
    // The rival leans 0.4 toward +y, which leaves more room on the -y side.
    place(sim, "rival", 1, {2.5f, 0.4f});
    const PlayerState &self = *sim.players.find("bot");
    TrainingBot bot(1);
    bot.active_difficulty = 1;
    bot.intention = BotIntention::SHOOT;
    ASSERT_TRUE(bot.try_dribble(sim, self, 1.0));
    EXPECT_EQ(bot.dribble_side, -1.0);
}

TEST(TrainingBotTest, FeintAndDribbleNeverPress) {
    MatchSimulation sim = match();
    sim.tick = 1000;
    place(sim, "bot", 0, {-1.0f, 0.0f});
    place(sim, "rival", 1, {2.5f, 0.0f});
    TrainingBot bot(2);
    bool feinted = false;
    for (qint64 tick = 1000; tick < 1040; ++tick) {
        // Only the clock moves, so the rival stays in pressing distance for all forty ticks, and
        // the whole of command() runs, including its choice to press.
        sim.tick = tick;
        const QVariantMap command = bot.command(sim, "bot", tick);
        if (bot.intention == BotIntention::FEINT || bot.intention == BotIntention::DRIBBLE) {
            feinted = feinted || bot.intention == BotIntention::FEINT;
            EXPECT_FALSE(command.value("down").toBool()) << tick;
        }
    }
    // Without this the loop could pass by never entering a feint, and the check on pressing would
    // have tested nothing.
    EXPECT_TRUE(feinted);
}

TEST(TrainingBotTest, PenaltyKeeperStandsWhereTheShotCrossesHisLine) {
    MatchSimulation sim = match("penalty");
    // Team 0 strikes on turn 0, which makes the player of team 1 the keeper.
    sim.event_state = EventState::from_map({{"out", QVariantList{}}, {"owner", ""}, {"armed", -1}, {"round", 1},
                       {"turn", 0}, {"attempts", QVariantList{0, 0}}, {"until", 600}});
    // The keeper's line lies 1.1 m in front of the goal line at x = 16.
    const double goal_x = 16.0 - 1.1;
    place(sim, "striker", 0, {9.0f, 0.0f});
    place(sim, "keeper", 1, {static_cast<float>(goal_x), 0.0f});
    TrainingBot keeper;
    struct Row {
        Vec2 ball;
        Vec2 velocity;
        double y;
    };
    // The ball starts 6 m from the keeper's line. At 10 m/s it needs 0.6 s and drifts 2 × 0.6 =
    // 1.2 sideways, giving 1.7. At 0.05 m/s it hardly approaches, so its present y counts. The
    // third would cross at 2 × 9 = 18 and the fourth lies at -4; both are held 0.65 inside the
    // posts, at ±2.85.
    const Row rows[] = {
        {{static_cast<float>(goal_x - 6.0), 0.5f}, {10.0f, 2.0f}, 0.5 + 1.2},
        {{static_cast<float>(goal_x - 6.0), 0.5f}, {0.05f, 2.0f}, 0.5},
        {{static_cast<float>(goal_x - 6.0), 0.0f}, {3.0f, 9.0f}, 3.5 - 0.65},
        {{static_cast<float>(goal_x - 6.0), -4.0f}, {0.0f, 0.0f}, -(3.5 - 0.65)},
    };
    for (const Row &row : rows) {
        sim.ball = row.ball;
        sim.ball_velocity = row.velocity;
        const Vec2 target = keeper.penalty_target(sim, "keeper");
        EXPECT_EQ(TrainingBot::role_name(keeper.role), "keeper");
        EXPECT_EQ(keeper.shot_direction, Vec2(-1.0f, 0.0f));
        EXPECT_NEAR(target.x, goal_x, 1e-5);
        EXPECT_NEAR(target.y, row.y, 1e-4);
    }
}

TEST(TrainingBotTest, PenaltyStrikerAimsAtTheCornerAwayFromTheKeeper) {
    MatchSimulation sim = match("penalty");
    sim.ball = {9.0f, 0.0f};
    // Half the goal width, less the ball's radius, less the post's radius, less a margin of 0.65.
    const double corner = 3.5 - GameConfig::BALL_RADIUS - GameConfig::GOAL_POST_RADIUS - 0.65;
    EXPECT_NEAR(corner, 2.2967, 0.0001);
    // With a centred keeper, turn 0 goes to +y and turn 2 to -y. The row with turn 4 and a keeper
    // at 0.5 still expects +1, so half a metre counts as centred; dodging him would give -1. A
    // full metre off centre overrules the turn in the last two rows.
    struct Row {
        qint64 turn;
        float keeper_y;
        double side;
    };
    // Team 0 strikes on even turns; the keeper off centre decides the side, else the turn does.
    for (const Row &row : {Row{0, 0.0f, 1.0}, Row{2, 0.0f, -1.0}, Row{4, 0.5f, 1.0}, Row{0, 1.0f, -1.0},
                           Row{2, -1.0f, 1.0}}) {
        sim.event_state = EventState::from_map({{"out", QVariantList{}}, {"owner", ""}, {"armed", -1}, {"round", 1},
                           {"turn", row.turn}, {"attempts", QVariantList{0, 0}}, {"until", 600}});
        sim.players.clear();
        place(sim, "striker", 0, {8.0f, 0.0f});
        place(sim, "keeper", 1, {14.9f, row.keeper_y});
        TrainingBot bot;
        const Vec2 target = bot.penalty_target(sim, "striker");
        EXPECT_EQ(TrainingBot::role_name(bot.role), "attack");
        const Vec2 direction = (Vec2(static_cast<float>(16.0 + GameConfig::BALL_RADIUS),
                                     static_cast<float>(row.side * corner)) - sim.ball).normalized();
        expect_near(bot.shot_direction, direction);
        // The striker's place is behind the ball on the shot line, 0.03 inside contact, so that
        // running there strikes the ball.
        expect_near(target, sim.ball - direction * (CONTACT - 0.03));
    }
}

MatchSimulation arena_match() {
    MatchSimulation sim = match("arena");
    sim.goal_width = 4.0;
    const QStringList ids{"a", "b", "c", "d"};
    // Slot order links players to goals: the id at index i defends arena_goal_position(i). Tests
    // depend on "a" owning slot 0 at (-16, -4.6) and "b" owning slot 1 at (-16, 4.6).
    for (qsizetype i = 0; i < ids.size(); ++i) {
        place(sim, ids[i], i % 2, EventRules::arena_goal_position(i, sim.field) * 0.7);
    }
    sim.event_state = EventState::from_map({{"out", QVariantList{}}, {"owner", ""}, {"armed", -1}, {"round", 1},
                       {"slots", ids}, {"lives", QVariantMap{{"a", 3}, {"b", 3}, {"c", 3}, {"d", 3}}},
                       {"winner", ""}});
    return sim;
}

TEST(TrainingBotTest, ArenaKeeperStepsOutToAThreateningBall) {
    MatchSimulation sim = arena_match();
    const Vec2 own = EventRules::arena_goal_position(0, sim.field);  // (-16, -4.6)
    sim.ball = own + Vec2(4.0f, 0.0f);
    // The ball is 4 m in front of the goal and rolling toward it, so the keeper meets it 2.4 m out
    // on the straight line between them.
    sim.ball_velocity = {-2.0f, 0.0f};
    TrainingBot bot;
    expect_near(bot.arena_target(sim, "a"), own + Vec2(2.4f, 0.0f));
    EXPECT_EQ(TrainingBot::role_name(bot.role), "keeper");

    // Moving away, or slowly, the ball is attacked instead.
    sim.ball_velocity = {0.5f, 0.0f};
    const Vec2 target = bot.arena_target(sim, "a");
    EXPECT_EQ(TrainingBot::role_name(bot.role), "attack");
    // The role change also moves the target from between ball and goal to the far side of the
    // ball, behind the planned shot.
    expect_near(target, sim.ball - bot.shot_direction * (CONTACT - 0.03));
}

TEST(TrainingBotTest, ArenaAimsAtTheLiveGoalNearestTheBall) {
    MatchSimulation sim = arena_match();
    // Seen from here, goals 1 and 3 are both 16 away along x and 0.4 along y. The goal in slot 0
    // belongs to the bot itself and is no target.
    sim.ball = {0.0f, 5.0f};
    TrainingBot bot;
    bot.arena_target(sim, "a");
    // Slots 1 (-16, +4.6) and 3 (+16, +4.6) are equally near; the first stays.
    expect_near(bot.shot_direction, (EventRules::arena_goal_position(1, sim.field) - sim.ball).normalized());
    // With "b" out and without lives his goal no longer counts, so the equally near goal of slot 3
    // takes its place.
    sim.event_state.insert("out", QVariantList{"b"});
    sim.event_state.insert("lives", QVariantMap{{"a", 3}, {"b", 0}, {"c", 3}, {"d", 3}});
    bot.arena_target(sim, "a");
    expect_near(bot.shot_direction, (EventRules::arena_goal_position(3, sim.field) - sim.ball).normalized());
    // Never a kick toward the own goal.
    EXPECT_FALSE(TrainingBot::safe_kick(sim, "a", (EventRules::arena_goal_position(0, sim.field) - sim.ball).normalized()));
    // The same ball kicked toward +x moves away from the bot's own goal and is allowed.
    EXPECT_TRUE(TrainingBot::safe_kick(sim, "a", Vec2(1.0f, 0.0f)));
}

TEST(TrainingBotTest, SniperCoversWhereTheBallWillArrive) {
    MatchSimulation sim = match("sniper");
    place(sim, "bot", 0, {-10.0f, 0.0f});
    place(sim, "rival", 1, {10.0f, 0.0f});
    TrainingBot bot;

    // On its own side the bot attacks the ball.
    sim.ball = {-3.0f, 1.0f};
    // The ball at x = -3 is on team 0's half. The target lies 0.12 inside contact, behind the ball
    // as seen along the shot.
    Vec2 target = bot.sniper_target(sim, "bot");
    EXPECT_EQ(TrainingBot::role_name(bot.role), "attack");
    expect_near(target, sim.ball - bot.shot_direction * (CONTACT - 0.12), 1e-4);

    // Beyond the line, coming back fast: cover 3 m in front of the own goal at the arrival y.
    sim.ball = {2.0f, 2.0f};
    sim.ball_velocity = {-20.0f, 4.0f};
    target = bot.sniper_target(sim, "bot");
    EXPECT_EQ(TrainingBot::role_name(bot.role), "cover");
    EXPECT_NEAR(target.x, -13.0f, 1e-5);
    // (-13 - 2) / -20 = 0.75 s, clamped to 0.5 s.
    EXPECT_NEAR(target.y, TrainingBot::forecast(sim, 0.5).y, 1e-5);

    // From x = 2 to the cover line at -13 is 15 m, which at 60 m/s takes 0.25 s, or 15 ticks. This
    // time is below the half-second limit and is used as it is.
    sim.ball_velocity = {-60.0f, 6.0f};
    target = bot.sniper_target(sim, "bot");
    EXPECT_NEAR(target.y, TrainingBot::forecast(sim, 15.0 / 60.0).y, 1e-5);

    // A still ball: the horizon is 0.
    sim.ball_velocity = {0.0f, 0.0f};
    target = bot.sniper_target(sim, "bot");
    // Without a horizon the cover spot takes the ball's present y.
    EXPECT_NEAR(target.y, 2.0f, 1e-5);
}

TEST(TrainingBotTest, DodgeballDefenderStaysHomeAndSidesteps) {
    MatchSimulation sim = match("dodgeball");
    sim.event_state = EventState::from_map({{"out", QVariantList{}}, {"owner", ""}, {"armed", -1}, {"round", 1}});
    place(sim, "bot", 0, {-3.0f, 1.0f});
    place(sim, "rival", 1, {6.0f, -2.0f});
    TrainingBot bot;
    sim.ball = {-2.0f, 0.0f};
    // On its own half the bot lines up for a throw at the rival, who stands at (6, -2), instead of
    // aiming at a goal.
    Vec2 target = bot.dodge_target(sim, "bot");
    EXPECT_EQ(TrainingBot::role_name(bot.role), "attack");
    expect_near(bot.shot_direction, (Vec2(6.0f, -2.0f) - sim.ball).normalized());
    expect_near(target, sim.ball - bot.shot_direction * CONTACT);

    // With the ball across the line the bot waits at x = -2.5 and follows the ball's y, but only
    // as far as 8 and not to its 9.
    sim.ball = {4.0f, 9.0f};
    target = bot.dodge_target(sim, "bot");
    EXPECT_EQ(TrainingBot::role_name(bot.role), "defend");
    expect_near(target, Vec2(-2.5f, 8.0f));

    // A fast ball coming over near the bot: step 2.5 m out of its line.
    sim.ball = {1.5f, 1.0f};
    sim.ball_velocity = {-9.0f, 0.0f};
    target = bot.dodge_target(sim, "bot");
    // The ball flies along y = 1, where the bot stands, so the sidestep ends at 1 + 2.5 = 3.5
    // while x stays on the home line.
    expect_near(target, Vec2(-2.5f, 3.5f));
}

EventState power_state(const QString &owner, qint64 charge) {
    return EventState::from_map(
        {{"out", QVariantList{}}, {"owner", owner}, {"armed", -1}, {"round", 1}, {"charge", charge}});
}

TEST(TrainingBotTest, PowerBotWaitsForAFullCharge) {
    MatchSimulation sim = match("power");
    place(sim, "bot", 0, {-1.0f, 0.0f});
    place(sim, "rival", 1, {8.0f, 0.0f});
    const Vec2 forward(1.0f, 0.0f);
    struct Row {
        QString owner;
        qint64 charge;
        Vec2 rival;
        bool safe;
    };
    // A bot that owns the charge waits at 40 and may kick at 90. A rival closing in at (2.5, 0.5)
    // lets it kick early at 40, and a charge owned by the rival gives it nothing to wait for.
    // While nobody owns the charge it holds back.
    const Row rows[] = {{"bot", 40, {8.0f, 0.0f}, false},  {"", 0, {8.0f, 0.0f}, false},
                        {"bot", 90, {8.0f, 0.0f}, true},   {"bot", 40, {2.5f, 0.5f}, true},
                        {"rival", 10, {8.0f, 0.0f}, true}};
    for (const Row &row : rows) {
        sim.event_state = power_state(row.owner, row.charge);
        sim.players.find("rival")->position = row.rival;
        EXPECT_EQ(TrainingBot::safe_kick(sim, "bot", forward), row.safe)
            << row.owner.toStdString() << " " << row.charge;
    }
    // Even when allowed to shoot, the kick must still go forward.
    sim.event_state = power_state("bot", 90);
    EXPECT_FALSE(TrainingBot::safe_kick(sim, "bot", Vec2(-1.0f, 0.0f)));
}

TEST(TrainingBotTest, SafeKickTable) {
    struct Row {
        const char *gameplay;
        qint64 team;
        Vec2 ball;
        Vec2 radial;
        bool safe;
    };
    // What counts is the forward part of the unit direction. In classic 0.74 passes and 0.20 does
    // not, whereas sniper and dodgeball accept 0.20, and sniper refuses 0.10. The corner clearance
    // fails for a ball at y = 2, inside the goal mouth, and for one at x = -13, 3 m from the end
    // line. In the last row team 1 would be kicking back toward its own end.
    const Row rows[] = {
        {"classic", 0, {0.0f, 0.0f}, Vec2(1.0f, 0.9f).normalized(), true},
        {"classic", 0, {0.0f, 0.0f}, Vec2(0.2f, 1.0f).normalized(), false},
        {"classic", 1, {0.0f, 0.0f}, Vec2(-1.0f, 0.0f), true},
        {"classic", 1, {0.0f, 0.0f}, Vec2(1.0f, 0.0f), false},
        // Own-corner clearance: near the own end line, outside the mouth, back and toward the near wall.
        {"classic", 0, {-15.0f, 6.0f}, Vec2(-0.8f, 0.6f), true},
        {"classic", 0, {-15.0f, 6.0f}, Vec2(-0.8f, -0.6f), false},
        {"classic", 0, {-15.0f, 2.0f}, Vec2(-0.8f, 0.6f), false},
        {"classic", 0, {-13.0f, 6.0f}, Vec2(-0.8f, 0.6f), false},
        {"sniper", 0, {0.0f, 0.0f}, Vec2(0.2f, 1.0f).normalized(), true},
        {"sniper", 0, {0.0f, 0.0f}, Vec2(0.1f, 1.0f).normalized(), false},
        {"dodgeball", 1, {0.0f, 0.0f}, Vec2(-0.2f, 1.0f).normalized(), true},
        {"dodgeball", 1, {-15.0f, 6.0f}, Vec2(0.8f, 0.6f), false},
    };
    for (const Row &row : rows) {
        MatchSimulation sim = match(row.gameplay);
        if (QLatin1String(row.gameplay) == QLatin1String("dodgeball")) {
            sim.event_state = EventState::from_map({{"out", QVariantList{}}, {"owner", ""}, {"armed", -1}, {"round", 1}});
        }
        sim.ball = row.ball;
        // Puts the bot one metre from the ball on the far side, so that `radial` is the direction
        // from player to ball in which a kick would send it.
        place(sim, "bot", row.team, row.ball - row.radial);
        EXPECT_EQ(TrainingBot::safe_kick(sim, "bot", row.radial), row.safe)
            << row.gameplay << " " << row.ball.x << "," << row.ball.y << " " << row.radial.x << "," << row.radial.y;
    }
}

TEST(TrainingBotTest, PenaltyStrikerShootsOnlyInsideThePostsAfterTheWhistle) {
    MatchSimulation sim = match("penalty");
    sim.ball = {9.0f, 0.0f};
    sim.tick = 200;
    place(sim, "striker", 0, {8.0f, 0.0f});
    place(sim, "keeper", 1, {14.9f, 0.0f});
    sim.event_state = EventState::from_map({{"out", QVariantList{}}, {"owner", ""}, {"armed", -1}, {"round", 1},
                       {"turn", 0}, {"attempts", QVariantList{0, 0}}, {"until", 200 + 400}});
    // |y| at the line must stay below 3.5 - 0.433 - 0.12 = 2.947; the line is 7.433 m away.
    EXPECT_TRUE(TrainingBot::safe_kick(sim, "striker", Vec2(7.433f, 2.8f).normalized()));
    EXPECT_FALSE(TrainingBot::safe_kick(sim, "striker", Vec2(7.433f, 3.1f).normalized()));
    EXPECT_FALSE(TrainingBot::safe_kick(sim, "striker", Vec2(-1.0f, 0.0f)));
    // The keeper may never kick.
    EXPECT_FALSE(TrainingBot::safe_kick(sim, "keeper", Vec2(1.0f, 0.0f)));
    // Before the whistle nobody kicks.
    sim.event_state.insert("until", 200 + 480 + 10);
    ASSERT_TRUE(EventRules::preparing(sim));
    EXPECT_FALSE(TrainingBot::safe_kick(sim, "striker", Vec2(1.0f, 0.0f)));
}

TEST(TrainingBotTest, CoverTargetGuardsTheGoalMouth) {
    MatchSimulation sim = match();
    // The last argument of cover_target is the attack direction, so 1.0 means defending x = -16
    // and gives x = -16 + 2.6 = -13.4. The slow ball gives y = 0.55 × 2 = 1.1. For y = 9 the
    // product 4.95 is over the limit of 0.55 × 7 = 3.85 and is cut to it.
    sim.ball = {-5.0f, 2.0f};
    // A slow ball: 55 % of the intercept's y, 2.6 m in front of the goal line.
    expect_near(TrainingBot::cover_target(sim, {-5.0f, 2.0f}, 1.0), Vec2(-13.4f, 1.1f));
    expect_near(TrainingBot::cover_target(sim, {5.0f, 2.0f}, -1.0), Vec2(13.4f, 1.1f));
    // Clamped to 55 % of the goal width.
    expect_near(TrainingBot::cover_target(sim, {-5.0f, 9.0f}, 1.0), Vec2(-13.4f, 3.85f));
    // A fast ball arriving within 0.5 s: where it will be then.
    sim.ball = {-8.0f, 0.0f};
    sim.ball_velocity = {-20.0f, 2.0f};
    // 5.4 m at 20 m/s is 0.27 s, inside the half-second window, so the forecast takes the place of
    // the 55 % rule.
    const double arrival = (-13.4 + 8.0) / -20.0;
    EXPECT_NEAR(TrainingBot::cover_target(sim, sim.ball, 1.0).y, TrainingBot::forecast(sim, arrival).y, 1e-5);
}

TEST(TrainingBotTest, LoneBotAlwaysChasesAndLowerIdWinsATie) {
    MatchSimulation sim = match();
    sim.ball = {0.0f, 0.0f};
    // The bot is more than 10 m away while the rival is next to the ball. It must chase all the
    // same, because it has no teammate to leave the ball to.
    place(sim, "bot", 0, {-9.0f, 5.0f});
    place(sim, "rival", 1, {1.0f, 0.0f});
    TrainingBot bot(2);
    bot.active_difficulty = 2;
    bot.target_position(sim, "bot");
    EXPECT_EQ(TrainingBot::role_name(bot.role), "attack");

    // A human teammate at the same distance: the lower id chases.
    place(sim, "alpha", 0, {-9.0f, -5.0f});
    TrainingBot second(2);
    second.active_difficulty = 2;
    second.target_position(sim, "bot");
    EXPECT_NE(TrainingBot::role_name(second.role), "attack");
    // Now 13 m from the ball against the bot's 10.3. The same bot object changes its role on the
    // next call, so a role is worked out anew from the positions and does not stick.
    sim.players.find("alpha")->position = {-12.0f, -5.0f};
    second.target_position(sim, "bot");
    EXPECT_EQ(TrainingBot::role_name(second.role), "attack");
}

TEST(TrainingBotTest, TeamRolesChaserKeeperAndSupports) {
    MatchSimulation sim = match();
    sim.tick = 600;
    sim.last_goal = 0;  // no opening
    sim.ball = {2.0f, 0.0f};
    place(sim, "b1", 0, {1.0f, 0.0f});    // chaser
    place(sim, "b2", 0, {-12.0f, 1.0f});  // deepest: cover
    place(sim, "b3", 0, {-4.0f, 5.0f});
    place(sim, "b4", 0, {-4.0f, -5.0f});
    place(sim, "r1", 1, {8.0f, 0.0f});
    QMap<QString, QString> roles;
    QMap<QString, Vec2> targets;
    // Each player is asked through a bot of its own, and the bots share nothing but the
    // simulation. That the four roles fit together shows that each one comes to the same split of
    // the team by itself.
    for (const QString &id : QStringList{"b1", "b2", "b3", "b4"}) {
        TrainingBot bot(2);
        bot.active_difficulty = 2;
        targets[id] = bot.target_position(sim, id);
        roles[id] = TrainingBot::role_name(bot.role);
    }
    EXPECT_EQ(roles["b1"], "attack");
    EXPECT_EQ(roles["b2"], "cover");
    EXPECT_EQ(roles["b3"], "support");
    EXPECT_EQ(roles["b4"], "support");
    expect_near(targets["b2"], Vec2(-13.4f, 0.0f), 1e-4);
    // Supports: slot 0 (b3) on the -y lane pushing up, slot 1 (b4) on the +y lane holding back.
    expect_near(targets["b3"], Vec2(2.0f + 3.2f, -20.0f * 0.22f), 1e-4);
    // In numbers the supports go to (5.2, -4.4) and (-1.5, 4.4). b3 stands at y = +5 and is still
    // sent to the -y lane, so the slot picks the lane and not the nearer side.
    expect_near(targets["b4"], Vec2(2.0f - 3.5f, 20.0f * 0.22f), 1e-4);
}

TEST(TrainingBotTest, SplitAbilityUse) {
    MatchSimulation sim = match("split");
    sim.tick = 900;
    place(sim, "bot", 0, {-3.0f, 0.0f});
    place(sim, "rival", 1, {6.0f, 0.0f});
    sim.ball = {5.0f, 5.0f};
    struct Row {
        qint64 held;
        Vec2 rival;
        bool uses;
    };
    // Speed, shrink and enlarge are used as soon as they are held. The shot waits because the ball
    // is 9.4 m away, and the freeze waits with the rival at 9 m but goes off when he is 5 m away.
    const Row rows[] = {{SplitRules::SPEED, {6.0f, 0.0f}, true},     {SplitRules::SHRINK, {6.0f, 0.0f}, true},
                        {SplitRules::ENLARGE, {6.0f, 0.0f}, true},   {SplitRules::SHOT, {6.0f, 0.0f}, false},
                        {SplitRules::FREEZE, {6.0f, 0.0f}, false},   {SplitRules::FREEZE, {2.0f, 0.0f}, true}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.held);
        sim.event_state = SplitRules::initial();
        sim.event_state.insert("held", QVariantMap{{"bot", row.held}});
        sim.players.find("rival")->position = row.rival;
        TrainingBot bot;
        const QVariantMap command = bot.command(sim, "bot", 77);
        EXPECT_EQ(command.contains("skill"), row.uses);
        if (row.uses) {
            // The skill field carries the sequence number of the command that triggers it.
            EXPECT_EQ(command.value("skill").toLongLong(), 77);
        }
    }
    // A shot ability waits until the ball is within 4 m.
    sim.event_state = SplitRules::initial();
    sim.event_state.insert("held", QVariantMap{{"bot", qint64(SplitRules::SHOT)}});
    sim.ball = {0.0f, 0.0f};
    TrainingBot bot;
    EXPECT_TRUE(bot.command(sim, "bot", 78).contains("skill"));
    // Nothing while another ability runs.
    sim.event_state.insert("active", QVariantMap{{"bot", QVariantList{1, 1000}}});
    EXPECT_FALSE(bot.command(sim, "bot", 79).contains("skill"));
}

TEST(TrainingBotTest, SplitBotDetoursForANearBubble) {
    MatchSimulation sim = match("split");
    sim.tick = 900;
    place(sim, "bot", 0, {-3.0f, 0.0f});
    place(sim, "rival", 1, {9.0f, 0.0f});
    sim.ball = {8.0f, 0.0f};
    sim.event_state = SplitRules::initial();
    // One bubble lies 4 m above the bot and the other 3 m below, both far nearer than the ball,
    // which is 11 m away.
    sim.event_state.insert("pickups", QVariantList{QVariantList{Vec2(-3.0f, 4.0f).to_variant(), 1, 1400},
                                              QVariantList{Vec2(-3.0f, -3.0f).to_variant(), 2, 1400}});
    TrainingBot bot(3);
    bot.command(sim, "bot", 1);
    // The nearer bubble (3 m below) is the target: the bot heads for -y.
    const Vec2 forward = GameConfig::aim(bot.yaw);
    // `move` is given in the bot's own frame, where +x is to its right and -y is forward. With the
    // bot facing (1, 0), right is (0, 1), and a move of (0, -1) turns back into the world
    // direction (1, 0).
    const Vec2 right(-forward.y, forward.x);
    const Vec2 steering = right * bot.move.x - forward * bot.move.y;
    EXPECT_LT(steering.y, -0.5f);

    // Holding an ability, it goes for the ball.
    sim.event_state.insert("held", QVariantMap{{"bot", 3}});
    // The tick has not changed, so without this the bot would hold its last decision and keep
    // heading for the bubble.
    bot.last_decision = -1000;
    bot.command(sim, "bot", 2);
    const Vec2 f2 = GameConfig::aim(bot.yaw);
    const Vec2 r2(-f2.y, f2.x);
    EXPECT_GT((r2 * bot.move.x - f2 * bot.move.y).x, 0.5f);
}

TEST(TrainingBotTest, MoveTurnsBackIntoTheSteering) {
    MatchSimulation sim = match();
    place(sim, "bot", 0, {-6.0f, 3.0f});
    sim.ball = {0.0f, 0.0f};
    TrainingBot bot(1);
    const QVariantMap command = bot.command(sim, "bot", 5);
    EXPECT_EQ(command.value("seq").toLongLong(), 5);
    // The ball is 6.7 m away, far out of reach, so there is no press and the kick serial stays at
    // 0.
    EXPECT_FALSE(command.value("down").toBool());
    EXPECT_EQ(command.value("kick").toLongLong(), 0);
    const auto move = Vec2::from_variant(command.value("move"));
    ASSERT_TRUE(move);
    // The small allowance covers float rounding in a stick pushed all the way.
    EXPECT_LE(move->length(), 1.0f + 1e-6f);
    // Facing the ball plus five shot directions; moving toward the ball.
    const Vec2 forward = GameConfig::aim(command.value("yaw").toDouble());
    const Vec2 facing = (sim.ball + bot.shot_direction * 5.0 - Vec2(-6.0f, 3.0f)).normalized();
    expect_near(forward, facing, 1e-5);
    const Vec2 right(-forward.y, forward.x);
    const Vec2 steering = right * move->x - forward * move->y;
    // Only the rough heading is checked: the target lies behind the ball on the shot line, so the
    // steering need not point at the ball exactly.
    EXPECT_GT(steering.dot((sim.ball - Vec2(-6.0f, 3.0f)).normalized()), 0.5f);
}

TEST(TrainingBotTest, EventVariantsWaitForTheirState) {
    for (const char *gameplay : {"arena", "penalty", "dodgeball"}) {
        MatchSimulation sim = match(gameplay);
        PlayerState &self = place(sim, "bot", 0, {-3.0f, 0.0f});
        // A serial other than 0 shows that the idle command repeats the player's own kick serial
        // instead of sending a default.
        self.charge.serial = 4;
        TrainingBot bot;
        const QVariantMap command = bot.command(sim, "bot", 9);
        EXPECT_EQ(command, kovrat::InputCommand::make(9, Vec2(), self.yaw, false, 4)) << gameplay;
        // No decision was spent while waiting, so the bot decides on the first tick that has an
        // event state, without a reaction delay.
        EXPECT_EQ(bot.last_decision, -1000);
    }
}

}  // namespace

namespace {

TEST(TrainingBotTest, FrozenSplitBotDoesNotPress) {
    MatchSimulation sim = match("split");
    sim.tick = 900;
    sim.event_state = SplitRules::initial();
    place(sim, "bot", 0, {-1.0f, 0.0f});
    place(sim, "rival", 1, {12.0f, 5.0f});
    TrainingBot free_bot(3);
    // The control case: from one metre behind the ball the bot presses at once. This shows that
    // the freeze, and not the position, stops the second bot.
    EXPECT_TRUE(free_bot.command(sim, "bot", 1).value("down").toBool());

    sim.event_state.insert("frozen", QVariantMap{{"bot", 950}});
    // A new bot is needed, because one that has just pressed might hold back for that reason
    // alone.
    TrainingBot frozen_bot(3);
    EXPECT_FALSE(frozen_bot.command(sim, "bot", 1).value("down").toBool());
}

}  // namespace

namespace {

TEST(TrainingBotTest, ChaserInFrontOfTheBallRunsRoundIt) {
    MatchSimulation sim = match();
    sim.tick = 600;
    sim.last_goal = 1;
    // The bot is on the goal side of the ball and cannot strike it forward from there, so it has
    // to circle round first.
    place(sim, "bot", 0, {1.2f, 0.2f});
    TrainingBot bot(3);
    bot.active_difficulty = 3;
    const Vec2 target = bot.target_position(sim, "bot");
    EXPECT_EQ(TrainingBot::role_name(bot.role), "attack");
    // relative = (1.2, 0.2) and the shot goes +x: the cross product with -shot_direction is positive.
    EXPECT_EQ(bot.orbit_sign, 1.0);
    const Vec2 relative = Vec2(1.2f, 0.2f).normalized();
    // The next point on a circle a little wider than contact, one orbit step on from the bot's
    // present angle. The extra padding keeps it from nudging the ball the wrong way as it goes
    // round.
    expect_near(target, rotated(relative, GameConfig::BOT_ORBIT_STEP) * (CONTACT + GameConfig::BOT_ORBIT_PADDING),
                1e-5);

    // The direction is kept while the orbit lasts, and dropped once the bot is behind the ball.
    sim.players.find("bot")->position = {0.9f, -0.7f};
    bot.target_position(sim, "bot");
    EXPECT_EQ(bot.orbit_sign, 1.0);
    sim.players.find("bot")->position = {-1.5f, 0.0f};
    const Vec2 behind = bot.target_position(sim, "bot");
    EXPECT_EQ(bot.orbit_sign, 0.0);
    expect_near(behind, sim.ball - bot.shot_direction * (CONTACT - 0.2), 1e-5);
}

TEST(TrainingBotTest, LeadProtectionSendsTheNearestTeammateToCover) {
    MatchSimulation sim = match();
    sim.tick = 2000;
    sim.last_goal = 0;
    sim.ball = {-10.0f, 2.0f};
    sim.ball_velocity = {-5.0f, 0.0f};
    place(sim, "bot", 0, {5.0f, 0.0f});
    place(sim, "rival", 1, {-8.0f, 2.0f});
    TrainingBot bot(1, true);
    bot.active_difficulty = 0;
    bot.protecting_lead = true;
    // The arrival at the cover line is 0.68 s away, beyond 0.5 s: 55 % of the ball's y.
    expect_near(bot.target_position(sim, "bot"), Vec2(-13.4f, 1.1f));
    EXPECT_EQ(TrainingBot::role_name(bot.role), "cover");
    EXPECT_EQ(bot.dribble_until, -1);

    // A teammate nearer to the cover spot takes it; the bot falls back to its team role (support here, as the
    // mate would chase and a third teammate stands deeper).
    place(sim, "mate", 0, {-14.5f, -2.0f});
    // The cover spot is (-13.4, 1.1). "mate" is about 3.3 m from it, "deep" about 10 and the bot
    // about 18, so "mate" is the one to drop back.
    place(sim, "deep", 0, {-9.0f, -8.0f});
    bot.target_position(sim, "bot");
    EXPECT_EQ(TrainingBot::role_name(bot.role), "support");
    TrainingBot mate(1, true);
    mate.active_difficulty = 0;
    mate.protecting_lead = true;
    expect_near(mate.target_position(sim, "mate"), Vec2(-13.4f, 1.1f));
    EXPECT_EQ(TrainingBot::role_name(mate.role), "cover");
    // Without a lead to protect nobody drops back for it.
    sim.players.remove("mate");
    sim.players.remove("deep");
    // Alone again and with no lead to guard, the bot returns to the ordinary roles, where a lone
    // player chases the ball.
    bot.protecting_lead = false;
    bot.target_position(sim, "bot");
    EXPECT_EQ(TrainingBot::role_name(bot.role), "attack");
}

TEST(TrainingBotTest, OpeningKickoffPlanAndSupport) {
    // The start of a 2v2: the rival pair off the middle band, nobody near the centre.
    MatchSimulation sim = match();
    // The players come in through add_player() and keep their start spots, because those very
    // spots decide whether an opening is recognised.
    sim.add_player("a", 0);
    sim.add_player("b", 0);
    sim.add_player("r1", 1);
    sim.add_player("r2", 1);
    TrainingBot first(2), second(2);
    first.active_difficulty = second.active_difficulty = 2;
    EXPECT_TRUE(first.is_opening(sim, 0));
    // "b" starts at (-7, 0), nearer the ball than "a" at (-7, -2): it takes the kickoff.
    const Vec2 support = first.target_position(sim, "a");
    second.target_position(sim, "b");
    EXPECT_EQ(TrainingBot::role_name(second.role), "attack");
    EXPECT_EQ(second.kickoff_index, 0);
    EXPECT_TRUE(second.intention == BotIntention::KICKOFF_LANE || second.intention == BotIntention::KICKOFF_PASS);
    EXPECT_EQ(TrainingBot::role_name(first.role), "support");
    // The other player supports just behind the centre line, on the side where it started: 0.28 of
    // the width gives y = -5.6.
    expect_near(support, Vec2(-1.4f, -0.28f * 20.0f));

    // 1v1 with the rival on its start spot (7, -2) in the middle band: no opening.
    MatchSimulation duel = match();
    duel.add_player("a", 0);
    duel.add_player("r", 1);
    EXPECT_FALSE(first.is_opening(duel, 0));
    // And no opening once the ball has moved, in other gameplays, or later in the match.
    sim.ball = {0.5f, 0.0f};
    EXPECT_FALSE(TrainingBot().is_opening(sim, 0));
    // The ball goes back to the centre, and the tick below to 0, before the next condition is
    // broken, so that each check fails for one reason only.
    sim.ball = {};
    // At 18 ticks, 0.3 s into the match, the opening is already over.
    sim.tick = 18;
    EXPECT_FALSE(TrainingBot().is_opening(sim, 0));
    sim.tick = 0;
    sim.gameplay = "turbo";
    EXPECT_FALSE(TrainingBot().is_opening(sim, 0));
}

}  // namespace

// Whole matches of every gameplay through the real tick: they finish, their snapshots stay valid and
// round-trip, the variant scenarios that need the tick, and golden traces of the variant rules.
#include "core/sim/event_rules.h"
#include "core/sim/input_command.h"
#include "core/sim/match_simulation.h"
#include "core/sim/split_rules.h"
#include "core/wire/match_snapshot.h"

#include "golden_digest.h"
#include "variant_script.h"

#include <gtest/gtest.h>

#include <cstdio>

using kovrat::EffectKind;
using kovrat::EventRules;
using kovrat::GameConfig;
using kovrat::InputCommand;
using kovrat::MatchSimulation;
using kovrat::MatchSnapshot;
using kovrat::SplitRules;
using kovrat::Vec2;
using kovrat::testing::count_effects;
using kovrat::testing::scripted_match;
using kovrat::testing::ScriptedPlayers;

namespace {

// ---- Every gameplay plays to its end -----------------------------------------------------------------------

struct WholeMatch {
    const char *gameplay;
    int players;
};

// googletest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// WholeMatch. Without it a failing case would be shown as raw bytes, including a pointer.
void PrintTo(const WholeMatch &match, std::ostream *out) { *out << match.gameplay << " with " << match.players; }

class WholeMatchTest : public testing::TestWithParam<WholeMatch> {};

// A scripted host plays the match while a bare client sees nothing but its snapshots. The client
// is given just the room_id; gameplay, players and rule state have to arrive through restore, and
// taking a new snapshot of the client shows whether anything got lost on the way.
TEST_P(WholeMatchTest, FinishesWithEverySnapshotValidAndRoundTripping) {
    const WholeMatch param = GetParam();
    MatchSimulation host = scripted_match(QString::fromUtf8(param.gameplay), param.players, 45.0);
    MatchSimulation client;
    client.room_id = host.room_id;
    ScriptedPlayers script;
    ASSERT_TRUE(MatchSimulation::valid_snapshot(host.snapshot()));
    // The duration bounds the play ticks; pauses add at most one celebration per goal or round.
    constexpr qint64 MOST_TICKS = 45 * 60 + 40 * 400;
    // A finished match can still be in its last celebration, so both conditions must hold before
    // the loop ends. The bound is 45 * 60 + 40 * 400 = 18700 ticks; a match that reaches it
    // unfinished fails the check after the loop.
    while (!(host.finished && host.celebration <= 0.0) && host.tick < MOST_TICKS) {
        script.feed(host);
        host.step();
        if (host.tick % 3 == 0) {
            const QVariantMap snapshot = host.snapshot();
            ASSERT_TRUE(MatchSimulation::valid_snapshot(snapshot)) << "tick " << host.tick;
            ASSERT_TRUE(client.restore(snapshot)) << "tick " << host.tick;
            ASSERT_EQ(MatchSnapshot::digest(client.snapshot()), MatchSnapshot::digest(snapshot))
                << "tick " << host.tick;
        }
    }
    EXPECT_TRUE(host.finished);
    EXPECT_LE(host.elapsed_seconds(), 45.0 + 1e-9);
    const qint64 finished_tick = host.tick;
    host.step();
    EXPECT_EQ(host.tick, finished_tick);
    const QVariantMap last = host.snapshot();
    EXPECT_TRUE(MatchSimulation::valid_snapshot(last));
    // Rule state exists for the gameplays EventRules handles and for split, which has its own
    // SplitRules. The rest must leave it empty, so state leaking in from a variant is caught.
    if (EventRules::enabled(host.gameplay) || host.gameplay == QLatin1String("split")) {
        EXPECT_FALSE(host.event_state.empty());
    } else {
        EXPECT_TRUE(host.event_state.empty());
    }
}

// The gameplay alone names the case, and googletest needs unique names within a suite, so a second
// row for one gameplay would need the player count in its name too. The counts matter: arena stays
// at tick zero with three or five players.
INSTANTIATE_TEST_SUITE_P(AllGameplays, WholeMatchTest,
                         testing::Values(WholeMatch{"classic", 4}, WholeMatch{"sniper", 2}, WholeMatch{"turbo", 4},
                                         WholeMatch{"ice", 4}, WholeMatch{"dodgeball", 4},
                                         WholeMatch{"spacebounce", 4}, WholeMatch{"penalty", 2},
                                         WholeMatch{"arena", 4}, WholeMatch{"futsal", 6}, WholeMatch{"power", 4},
                                         WholeMatch{"split", 6}),
                         [](const testing::TestParamInfo<WholeMatch> &info) {
                             return std::string(info.param.gameplay);
                         });

// ---- Arena needs its four players -------------------------------------------------------------------------

TEST(ArenaStartTest, WaitsAtTickZeroUntilFourPlayersAreThere) {
    // The teams of p0, p1 and p2 are 0, 1 and 0. Thirty steps must neither move the tick nor
    // create rule state.
    MatchSimulation sim = scripted_match(QStringLiteral("arena"), 3);
    for (int i = 0; i < 30; ++i) sim.step();
    EXPECT_EQ(sim.tick, 0);
    EXPECT_TRUE(sim.event_state.empty());
    EXPECT_TRUE(MatchSimulation::valid_snapshot(sim.snapshot()));

    // Team 1 is what i % 2 gives for a fourth player, so the match now equals one set up with
    // four. The next step is the first to count; it also fills slots and sets the goal width.
    sim.add_player(QStringLiteral("p3"), 1);
    sim.step();
    EXPECT_EQ(sim.tick, 1);
    EXPECT_EQ(sim.event_state.value("slots").toList().size(), 4);
    EXPECT_DOUBLE_EQ(sim.goal_width, 4.0);
    EXPECT_TRUE(MatchSimulation::valid_snapshot(sim.snapshot()));

    // Five are held back as well: the start needs exactly four players, not at least four.
    MatchSimulation crowded = scripted_match(QStringLiteral("arena"), 5);
    crowded.step();
    EXPECT_EQ(crowded.tick, 0);
    EXPECT_TRUE(MatchSimulation::valid_snapshot(crowded.snapshot()));
}

// ---- Scenarios through the tick ---------------------------------------------------------------------------

TEST(PenaltyMatchTest, WhistleOnceAndAnUnkickedAttemptIsLostAtItsDeadline) {
    MatchSimulation sim = scripted_match(QStringLiteral("penalty"), 2);
    sim.step();  // creates the state and places the first attempt
    // Play starts at 0, so the first deadline is play tick 630. With the whistle at 150 the
    // striker has 480 ticks, or 8 seconds at 60 ticks per second.
    ASSERT_EQ(sim.event_state.value("until").toLongLong(), 630);
    qint64 whistle_tick = -1;
    qint64 whistles = 0;
    // Sequence number of the newest effect already looked at. An effect that stays in the list for
    // more than one step is then still counted once.
    qint64 seen = sim.effect_sequence;
    // turn goes from 0 to 1 when the attempt is closed. No command is sent here, so the deadline
    // has to close it; 2000 ticks bound the wait.
    while (sim.event_state.value("turn").toLongLong() == 0 && sim.tick < 2000) {
        sim.step();
        for (const auto &effect : sim.effects) {
            if (effect.sequence > seen && effect.kind == EffectKind::WHISTLE) {
                ++whistles;
                // tick runs on during pauses and stoppage_ticks counts them, so the difference is
                // the play tick, the unit in which the deadlines are written.
                whistle_tick = sim.tick - sim.stoppage_ticks;
            }
        }
        seen = sim.effect_sequence;
    }
    EXPECT_EQ(whistles, 1);
    EXPECT_EQ(whistle_tick, 150);
    EXPECT_EQ(sim.tick - sim.stoppage_ticks, 630);
    EXPECT_EQ(sim.score, (std::array<qint64, 2>{0, 0}));
    EXPECT_DOUBLE_EQ(sim.celebration, EventRules::ROUND_PAUSE);
    // After the pause the other team strikes, and its preparation is counted in play ticks again.
    while (sim.celebration > 0.0) sim.step();
    // Read once the pause has run out. If the deadline were counted in plain ticks, the pause
    // would eat into the 630 ticks of the second attempt.
    const qint64 reset_play_tick = sim.tick - sim.stoppage_ticks;
    EXPECT_EQ(sim.event_state.value("until").toLongLong(), reset_play_tick + 630);
    // p1, the keeper of the first attempt, is now the striker. Its centre is expected both radii
    // plus 0.08 short of x = 9.
    EXPECT_FLOAT_EQ(sim.players.find("p1")->position.x,
                    static_cast<float>(9.0f - static_cast<float>(GameConfig::PLAYER_RADIUS + GameConfig::BALL_RADIUS +
                                                                 0.08)));
}

TEST(PenaltyMatchTest, StruckShotScoresAndHeldButtonDoesNotFireAtTheWhistle) {
    MatchSimulation sim = scripted_match(QStringLiteral("penalty"), 2);
    sim.players.remove("p1");  // an empty goal
    sim.step();
    qint64 seq = 0;
    // The button is held through the whole preparation (button-driven player): no kick at the whistle.
    while (EventRules::preparing(sim) || sim.tick - sim.stoppage_ticks < 150) {
        // A yaw of -PI / 2 faces +x, toward the goal. No kick count is passed, so a shot has to
        // come from a change of the button.
        sim.command("p0", InputCommand::make(++seq, Vec2(), -kovrat::MatchMath::PI / 2.0, true));
        sim.step();
    }
    sim.command("p0", InputCommand::make(++seq, Vec2(), -kovrat::MatchMath::PI / 2.0, true));
    sim.step();
    // An empty owner shows that no kick was taken: the button has been down since before the
    // whistle, so the simulation has not seen a new press.
    EXPECT_EQ(sim.event_state.value("owner").toString(), QString());
    // Release and press again: the striker shoots into the empty goal.
    sim.command("p0", InputCommand::make(++seq, Vec2(), -kovrat::MatchMath::PI / 2.0, false));
    // This step must run between the two commands. Without it the press would follow the release
    // within one tick, and the simulation could miss that the button had been up.
    sim.step();
    sim.command("p0", InputCommand::make(++seq, Vec2(), -kovrat::MatchMath::PI / 2.0, true));
    sim.step();
    EXPECT_EQ(sim.event_state.value("owner").toString(), QStringLiteral("p0"));
    for (int i = 0; i < 120 && sim.score[0] == 0; ++i) sim.step();
    EXPECT_EQ(sim.score[0], 1);
    ASSERT_TRUE(sim.goal_record.has_value());
    EXPECT_EQ(sim.goal_record->scorer, QStringLiteral("p0"));
    EXPECT_EQ(sim.event_state.value("turn").toLongLong(), 1);
}

TEST(DodgeballMatchTest, AKickedShotKnocksTheRivalOutAndWinsTheRound) {
    MatchSimulation sim = scripted_match(QStringLiteral("dodgeball"), 2);
    sim.step();
    // The first step has created the rule state, so the discs are placed after it. All lies on y =
    // 0: p0 at x = -2, the ball touching its right edge and p1 at 1.5.
    sim.players.find("p0")->position = Vec2(-2.0f, 0.0f);
    sim.players.find("p1")->position = Vec2(1.5f, 0.0f);
    sim.ball = Vec2(static_cast<float>(-2.0 + GameConfig::PLAYER_RADIUS + GameConfig::BALL_RADIUS), 0.0f);
    sim.ball_velocity = Vec2();
    sim.command("p0", InputCommand::make(1, Vec2(), -kovrat::MatchMath::PI / 2.0, false, 1));
    sim.step();
    ASSERT_EQ(sim.event_state.value("owner").toString(), QStringLiteral("p0"));
    for (int i = 0; i < 30 && sim.score[0] == 0; ++i) sim.step();
    // The round is already counted as 2, yet p1 is still on the out list. The list is emptied when
    // the pause is over, not when the point is given.
    EXPECT_EQ(sim.event_state.value("out").toList(), QVariantList{QStringLiteral("p1")});
    EXPECT_EQ(sim.score[0], 1);
    EXPECT_EQ(sim.event_state.value("round").toLongLong(), 2);
    EXPECT_GE(count_effects(sim, EffectKind::TOUCH), 1);
    // After the pause the round restarts with everyone back.
    while (sim.celebration > 0.0) sim.step();
    EXPECT_TRUE(sim.event_state.value("out").toList().isEmpty());
    EXPECT_EQ(sim.ball, Vec2());
    EXPECT_TRUE(EventRules::active(sim, "p1"));
}

// Members come and go during a long online round: each newcomer is knocked out and leaves again, while a
// rival far away keeps the round going. More than ten players are knocked out in one round in all.
TEST(DodgeballMatchTest, KnockedOutPlayersWhoLeftDoNotOverfillTheRoundsOutList) {
    MatchSimulation sim;
    sim.gameplay = QStringLiteral("dodgeball");
    sim.duration = 600.0;
    sim.add_player("p0", 0);
    sim.add_player("k", 1);
    sim.step();
    // k stands far from the shots and remains active, so team 1 is not wiped out when a newcomer
    // is hit. That is why the score must stay 0 through all twelve hits.
    sim.players.find("k")->position = Vec2(12.0f, 8.0f);
    qint64 seq = 0;
    for (int n = 0; n < 12; ++n) {
        const QString rival = QStringLiteral("r%1").arg(n);
        sim.add_player(rival, 1);
        sim.players.find(rival)->position = Vec2(1.5f, 0.0f);
        sim.players.find("p0")->position = Vec2(-2.0f, 0.0f);
        sim.ball = Vec2(static_cast<float>(-2.0 + GameConfig::PLAYER_RADIUS + GameConfig::BALL_RADIUS), 0.0f);
        sim.ball_velocity = Vec2();
        for (int i = 0; i < 6; ++i) sim.step();  // past the kick cooldown
        ++seq;
        // seq serves as command number and as kick count. The count has to rise for each shot,
        // since repeating the old value asks for no new kick.
        ASSERT_TRUE(sim.command("p0", InputCommand::make(seq, Vec2(), -kovrat::MatchMath::PI / 2.0, false, seq)));
        for (int i = 0; i < 30 && EventRules::active(sim, rival); ++i) {
            sim.step();
            ASSERT_TRUE(MatchSimulation::valid_snapshot(sim.snapshot())) << n << " " << i;
        }
        ASSERT_FALSE(EventRules::active(sim, rival)) << n;
        ASSERT_EQ(sim.score[0], 0);
        // Removal happens between steps, and the name need not leave the out list at once: after
        // the loop the list is expected to hold r11, the last one hit, although r11 is removed
        // here too.
        sim.players.remove(rival);
        ASSERT_TRUE(MatchSimulation::valid_snapshot(sim.snapshot())) << n;
    }
    // The ones still in the match stay knocked out for the rest of the round.
    EXPECT_EQ(sim.event_state.value("out").toList(), QVariantList{QStringLiteral("r11")});
}

TEST(PowerMatchTest, AChargedKickAddsSeventyPercentToTheImpulse) {
    // Plays one kick from a given charge and returns the ball's velocity after that step. Owner
    // and charge are written straight into the rule state, so two runs can differ by a single
    // unit: 90 is the threshold, and 89 still gives the plain kick.
    const auto kicked_velocity = [](qint64 charge) {
        MatchSimulation sim = scripted_match(QStringLiteral("power"), 2);
        sim.step();
        sim.players.find("p0")->position = Vec2(-1.0f, 0.0f);
        sim.players.find("p1")->position = Vec2(8.0f, 5.0f);
        sim.ball = Vec2(static_cast<float>(-1.0 + GameConfig::PLAYER_RADIUS + GameConfig::BALL_RADIUS), 0.0f);
        sim.ball_velocity = Vec2();
        sim.event_state.insert("owner", "p0");
        sim.event_state.insert("charge", charge);
        sim.command("p0", InputCommand::make(1, Vec2(), -kovrat::MatchMath::PI / 2.0, false, 1));
        sim.step();
        EXPECT_EQ(sim.event_state.value("armed").toLongLong(), sim.tick);
        return sim.ball_velocity;
    };
    const Vec2 charged = kicked_velocity(90);
    const Vec2 plain = kicked_velocity(89);
    // What both kicks have in common cancels out in the difference. The extra impulse remains,
    // KICK_SPEED times (scale - 1), reduced once by BALL_DAMPING because the step that kicks also
    // damps the ball.
    EXPECT_NEAR((charged - plain).length(),
                GameConfig::KICK_SPEED * (GameConfig::POWER_KICK_SCALE - 1.0) * GameConfig::BALL_DAMPING, 0.01);
    // Over a real run the charge builds to 90 while a player stays on a still ball.
    MatchSimulation sim = scripted_match(QStringLiteral("power"), 1);
    sim.step();
    sim.players.find("p0")->position = Vec2(-1.2f, 0.0f);
    for (int i = 0; i < 100; ++i) sim.step();
    EXPECT_EQ(sim.event_state.value("owner").toString(), QStringLiteral("p0"));
    // A hundred ticks give more time than the charge needs, and it must stop at 90 instead of
    // growing on.
    EXPECT_EQ(sim.event_state.value("charge").toLongLong(), 90);
}

// The room removes a leaving member between steps; the charging player may be the one who left.
TEST(PowerMatchTest, TheChargingPlayerLeavingKeepsTheSnapshotValidAndTheRestoredCopyInStep) {
    MatchSimulation sim = scripted_match(QStringLiteral("power"), 3);
    sim.step();
    sim.players.find("p0")->position = Vec2(-1.2f, 0.0f);
    for (int i = 0; i < 30; ++i) sim.step();
    ASSERT_EQ(sim.event_state.value("owner").toString(), QStringLiteral("p0"));
    sim.players.remove("p0");
    // No step runs between the removal and this call, so the snapshot itself has to leave out the
    // missing owner and the charge.
    const QVariantMap snapshot = sim.snapshot();
    ASSERT_TRUE(MatchSimulation::valid_snapshot(snapshot));
    EXPECT_EQ(snapshot.value("event_state").toMap().value("owner").toString(), QString());
    EXPECT_EQ(snapshot.value("event_state").toMap().value("charge").toLongLong(), 0);

    MatchSimulation copy;
    copy.room_id = sim.room_id;
    copy.add_player("p1", 1);
    copy.add_player("p2", 0);
    copy.tick = -1;
    ASSERT_TRUE(copy.restore(snapshot));
    // p2 takes over the ball: both start its charge from nothing.
    sim.players.find("p2")->position = Vec2(-1.2f, 0.0f);
    copy.players.find("p2")->position = Vec2(-1.2f, 0.0f);
    for (int i = 0; i < 5; ++i) {
        sim.step();
        copy.step();
        // Comparing after each step catches a charge that survived in the original but was written
        // as 0 in the snapshot: p2 would then build up different values in the two matches.
        ASSERT_EQ(MatchSnapshot::digest(sim.snapshot()), MatchSnapshot::digest(copy.snapshot())) << i;
    }
    EXPECT_EQ(sim.event_state.value("owner").toString(), QStringLiteral("p2"));
}

TEST(ArenaMatchTest, AnEliminatedPlayersGoalIsClosedAndTheBallRebounds) {
    MatchSimulation sim = scripted_match(QStringLiteral("arena"), 4);
    sim.step();
    // Slot 3 ("p3", at +x, +y) has lost every life.
    QVariantMap lives = sim.event_state.value("lives").toMap();
    // toMap returns a copy, so the changed lives have to be inserted back. The out list is set to
    // match, since both say who is eliminated.
    lives.insert("p3", qint64(0));
    sim.event_state.insert("lives", lives);
    sim.event_state.insert("out", QVariantList{QStringLiteral("p3")});
    sim.players.find("p2")->position = Vec2(0.0f, -8.0f);
    sim.ball = Vec2(14.0f, 4.6f);
    // The ball starts about 2 m before the end line, level with p3's goal. At 12 m/s it gets there
    // in roughly ten ticks, well within the forty given.
    sim.ball_velocity = Vec2(12.0f, 0.0f);
    const qint64 seen = sim.effect_sequence;
    bool rebounded = false;
    for (int i = 0; i < 40; ++i) {
        sim.step();
        rebounded = rebounded || sim.ball_velocity.x < 0.0f;
    }
    EXPECT_TRUE(rebounded);
    EXPECT_EQ(count_effects(sim, EffectKind::GOAL, seen), 0);
    EXPECT_EQ(sim.event_state.value("lives").toMap().value("p3").toLongLong(), 0);
    // The same shot into an open goal costs its owner a life.
    sim.ball = Vec2(14.0f, -4.6f);
    sim.ball_velocity = Vec2(12.0f, 0.0f);
    sim.players.find("p2")->position = Vec2(0.0f, -8.0f);
    for (int i = 0; i < 40 && sim.celebration <= 0.0; ++i) sim.step();
    // Three lives at the start, less one. Arena keeps its result in lives, so the score stays 0-0
    // although a goal fell.
    EXPECT_EQ(sim.event_state.value("lives").toMap().value("p2").toLongLong(), 2);
    EXPECT_EQ(sim.score, (std::array<qint64, 2>{0, 0}));
}

TEST(SplitMatchTest, AGoalEndsRunningAbilitiesButKeepsTheHeldOne) {
    MatchSimulation sim = scripted_match(QStringLiteral("split"), 2);
    sim.step();
    // held maps a player to one stored ability, active to a pair of ability and end tick. The end
    // lies 240 ticks ahead, so the speed cannot simply run out within the ten steps below; the
    // goal has to end it.
    sim.event_state.insert("held", QVariantMap{{"p0", qint64(SplitRules::FREEZE)}});
    sim.event_state.insert("active", QVariantMap{{"p0", QVariantList{qint64(SplitRules::SPEED), sim.tick + 240}}});
    sim.ball = Vec2(15.0f, 0.0f);
    sim.ball_velocity = Vec2(20.0f, 0.0f);
    for (int i = 0; i < 10 && sim.score[0] == 0; ++i) sim.step();
    ASSERT_EQ(sim.score[0], 1);
    EXPECT_TRUE(sim.event_state.value("active").toMap().isEmpty());
    while (sim.celebration > 0.0) sim.step();
    EXPECT_EQ(sim.event_state.value("held").toMap().value("p0").toLongLong(), SplitRules::FREEZE);
    EXPECT_TRUE(sim.kickoff_active());
    // An ability pressed during the kickoff is consumed without effect.
    sim.command("p0", InputCommand::make(1, Vec2(), 0.0, false, std::nullopt, 1));
    sim.step();
    // The press is used up, not the ability: FREEZE is still held for a later press and nothing
    // became active.
    EXPECT_EQ(sim.event_state.value("held").toMap().value("p0").toLongLong(), SplitRules::FREEZE);
    EXPECT_TRUE(sim.event_state.value("active").toMap().isEmpty());
}

TEST(SplitMatchTest, ShrinkFromTheAbilityButtonChangesTheOwnGoal) {
    MatchSimulation sim = scripted_match(QStringLiteral("split"), 2);
    sim.step();
    sim.event_state.insert("held", QVariantMap{{"p0", qint64(SplitRules::SHRINK)}});
    sim.command("p0", InputCommand::make(1, Vec2(), 0.0, false, std::nullopt, 1));
    sim.step();
    // x is the width of team 0's goal and y that of team 1's. Shrink takes a fifth off the user's
    // own side: 7.0 * 0.8 = 5.6.
    EXPECT_EQ(sim.goal_end_widths(), Vec2(5.6f, 7.0f));
    EXPECT_EQ(SplitRules::time_left(sim.event_state, "p0", sim.tick, SplitRules::SHRINK), 300);
    // A frozen player's ability press is not taken.
    MatchSimulation frozen = scripted_match(QStringLiteral("split"), 2);
    frozen.step();
    frozen.event_state.insert("held", QVariantMap{{"p0", qint64(SplitRules::SHRINK)}});
    frozen.event_state.insert("frozen", QVariantMap{{"p0", frozen.tick + 50}});
    frozen.command("p0", InputCommand::make(1, Vec2(), 0.0, false, std::nullopt, 1));
    frozen.step();
    EXPECT_EQ(frozen.goal_end_widths(), Vec2(7.0f, 7.0f));
}

// ---- Golden traces ----------------------------------------------------------------------------------------

// The running digest of every tick's snapshot (GoldenDigest) of a scripted match, compared after 600, 1500 and
// 2400 ticks, pins each variant's rules (and the tick under them) bit for bit. When a deliberate change moves them, run with KOVRAT_PRINT_GOLDEN=1 to
// print the new rows
// (digests and summaries) to paste into the table below.
QString describe(const QVariant &value) {
    // QVariantMap iterates in key order, so the text does not depend on the order in which the
    // rules inserted their entries.
    if (value.typeId() == QMetaType::QVariantMap) {
        QStringList parts;
        const QVariantMap map = value.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) parts.append(it.key() + ":" + describe(it.value()));
        return "{" + parts.join(",") + "}";
    }
    if (value.typeId() == QMetaType::QVariantList) {
        QStringList parts;
        for (const QVariant &item : value.toList()) parts.append(describe(item));
        return "[" + parts.join(",") + "]";
    }
    if (const auto v = Vec2::from_variant(value)) return QString::asprintf("(%.2f,%.2f)", v->x, v->y);
    return value.toString();
}

struct Golden {
    const char *gameplay;
    int players;
    std::array<const char *, 3> digests;
    const char *summary;  // score and variant state at the last mark, readable
};

// Test names show the gameplay, not the bytes of the record.
void PrintTo(const Golden &golden, std::ostream *out) { *out << golden.gameplay; }

class VariantGoldenTest : public testing::TestWithParam<Golden> {};

TEST_P(VariantGoldenTest, ScriptedMatchIsBitForBit) {
    const Golden golden = GetParam();
    MatchSimulation sim = scripted_match(QString::fromUtf8(golden.gameplay), golden.players, 180.0);
    ScriptedPlayers script;
    // The marks must ascend, because next moves on after an exact match with the current one; a
    // smaller mark placed later would not be met.
    const std::array<qint64, 3> marks{600, 1500, 2400};
    std::array<QString, 3> digests;
    kovrat::testing::GoldenDigest digest;
    size_t next = 0;
    while (next < marks.size()) {
        script.feed(sim);
        sim.step();
        // Folding after each step, not just at the marks, also shows a deviation that has evened
        // out again by the next mark.
        digest.fold(sim);
        if (sim.tick == marks[next]) {
            digests[next++] = digest.checkpoint();
        }
        ASSERT_LT(sim.tick, 10000) << "the match stopped ticking";
    }
    const QString summary = QString::asprintf("%lld-%lld ", static_cast<long long>(sim.score[0]),
                                              static_cast<long long>(sim.score[1])) +
                            describe(sim.event_state.to_map());
    // Printed before the comparisons and in the syntax of the table, so a run with outdated rows
    // still yields the new ones.
    if (qEnvironmentVariableIsSet("KOVRAT_PRINT_GOLDEN")) {
        std::printf("Golden{\"%s\", %d, {\"%s\", \"%s\", \"%s\"},\n       \"%s\"},\n", golden.gameplay,
                    golden.players, qPrintable(digests[0]), qPrintable(digests[1]), qPrintable(digests[2]),
                    qPrintable(summary));
    }
    EXPECT_EQ(summary.toStdString(), golden.summary);
    for (size_t i = 0; i < marks.size(); ++i) {
        // The first failing mark narrows the search: a right digest at 600 and a wrong one at 1500
        // put the first deviation in ticks 601 to 1500.
        EXPECT_EQ(digests[i].toStdString(), golden.digests[i]) << "tick " << marks[i];
    }
}

// A summary gives the score, then the rule state in key order. In the penalty row the attempts 5
// and 4 add up to turn 9; in the arena row p2 is down to 2 lives while the score stays 0-0.
INSTANTIATE_TEST_SUITE_P(
    Variants, VariantGoldenTest,
    testing::Values(
        Golden{"dodgeball", 4, {"5d5ca503b13a84ac", "95ba26106963935f", "85f31505459eea66"},
            "0-1 {armed:2266,out:[p3],owner:p0,round:2}"},
        Golden{"penalty", 2, {"9d2dff1511176aeb", "0b9a859879aa6504", "e4fe9d23269dbfa2"},
            "0-0 {armed:-1,attempts:[5,4],out:[],owner:,round:5,turn:9,until:2224}"},
        Golden{"arena", 4, {"ec5cb83b9e07feae", "85cd0145c0ef3dff", "ce49584b6aa31a5d"},
            "0-0 {armed:2268,lives:{p0:3,p1:3,p2:2,p3:3},out:[],owner:p0,round:1,slots:[p0,p1,p2,p3],winner:}"},
        Golden{"power", 4, {"46cd466288e46b44", "7f6981ac1c365014", "4ee1cdfee898c03d"},
            "0-1 {armed:2385,charge:0,out:[],owner:,round:1}"},
        Golden{"split", 6, {"42607f094f4ec504", "815b4222ef2a3a89", "2171e3e8340a3e77"},
            "0-3 {active:{},frozen:{},goals:[[0,0],[0,0]],held:{},pending:{},pickups:[],wave:2280}"}),
    [](const testing::TestParamInfo<Golden> &info) { return std::string(info.param.gameplay); });

}  // namespace

/*
 * Checks the match snapshot in both its forms, the record of variants that goes over the wire and
 * the typed MatchSnapshot. busy_simulation() supplies one valid state with its optional records
 * filled; the tests damage or vary it, then ask valid_snapshot(), parse() or valid() for a verdict
 * and restore() for the effect. A refused snapshot must leave the target as it was, and an
 * accepted one must reproduce the state. The later tests run the same edits through the typed and
 * the record checks and require both to agree.
 */
#include "core/base/ordered_record.h"
#include "core/sim/game_config.h"
#include "core/sim/match_simulation.h"
#include "core/sim/split_rules.h"
#include "core/wire/match_snapshot.h"

#include "match_script.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>

using kovrat::EffectKind;
using kovrat::GameConfig;
using kovrat::MatchSimulation;
using kovrat::MatchSnapshot;
using kovrat::Vec2;

namespace {

// Non-finite input for the range checks. Comparisons with NaN are false, so a check written only
// as "refuse if above the limit" would let it through.
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();

// Packs a vector in the form that snapshots carry. A plain list of two numbers is not accepted in
// its place, as the "ball not a vector" row shows.
QVariant v2(float x, float y) { return Vec2(x, y).to_variant(); }

// A simulation in the middle of a goal pause, with every record filled.
MatchSimulation busy_simulation() {
    MatchSimulation sim;
    sim.room_id = QStringLiteral("room-1");
    sim.epoch = 2;
    sim.add_player(QStringLiteral("a"), 0);
    sim.add_player(QStringLiteral("b"), 0);
    sim.add_player(QStringLiteral("c"), 1);
    // Values other than the defaults, so that later tests can tell a restored field from one that
    // was never written: serial 7 and the cooldown for b, sequence 44 for c.
    sim.players.find(QStringLiteral("b"))->charge.serial = 7;
    sim.players.find(QStringLiteral("b"))->charge.cooldown = GameConfig::DT;
    sim.players.find(QStringLiteral("c"))->sequence = 44;
    sim.tick = 1000;
    sim.stoppage_ticks = 100;
    sim.score = {2, 1};
    sim.ball = Vec2(16.5f, 0.5f);
    sim.ball_velocity = Vec2(3, 0);
    // The snapshot has no key for this field, so a restored match has to work out the conceding
    // side from what the snapshot does carry.
    sim.last_goal = 0;
    // The parts must agree with each other: the record names the same score of 2:1, its scorer b
    // differs from the assisting a, and the first statistics of a, b and c add up to the three
    // goals.
    sim.goal_record = kovrat::GoalRecord{990, 0, QStringLiteral("b"), false, 2, 1};
    sim.goal_assist = QStringLiteral("a");
    sim.match_stats.entries = {{QStringLiteral("a"), {1, 1}}, {QStringLiteral("b"), {1, 0}}, {QStringLiteral("c"), {1, 0}}};
    sim.last_shot = kovrat::LastShot{QStringLiteral("b"), Vec2(10, 1), 985};
    sim.goal_show = kovrat::GoalShow{QStringLiteral("b"), Vec2(15, 0), 6.0};
    sim.last_ball_touch = kovrat::BallTouch{QStringLiteral("b"), 0, 990};
    sim.assist_touch = kovrat::BallTouch{QStringLiteral("a"), 0, 980};
    sim.celebration = 2.0;
    sim.kickoff = 3;
    sim.kickoff_team = 1;
    sim.kickoff_until = 1200;
    // emit_effect() stamps the current tick, so the clock is set back to 985 and then 990 to place
    // the kick and the goal in the past. They go in rising order and get sequences 1 and 2. The
    // clock must return to 1000 afterwards, because the records above are meant for that tick.
    sim.tick = 985;
    // The kick origin lies 1.1 m from the kick itself. The mutation table moves it to 2 m, which
    // is refused.
    sim.emit_effect(EffectKind::KICK, Vec2(10, 1), 1.0, QStringLiteral("b"), Vec2(8.9f, 1));
    sim.tick = 990;
    sim.emit_effect(EffectKind::GOAL, Vec2(16.5f, 0.5f));
    sim.tick = 1000;
    return sim;
}

// Built afresh on each call, so no test sees the edits of another.
QVariantMap base_snapshot() { return busy_simulation().snapshot(); }

// The snapshot with one nested value replaced: path of keys and list indexes.
QVariantMap edited(const QVariantMap &snapshot, const QStringList &path, const QVariant &value) {
    // Recursive, hence std::function: a lambda held in auto cannot call itself by name. Each level
    // copies its node, replaces one child and hands the copy back, so the snapshot passed in stays
    // as it was.
    std::function<QVariant(const QVariant &, qsizetype)> edit = [&](const QVariant &node, qsizetype depth) -> QVariant {
        if (depth == path.size()) return value;
        const QString step = path.at(depth);
        if (node.typeId() == QMetaType::QVariantMap) {
            QVariantMap map = node.toMap();
            // A key that does not exist yet is added. That is how the tables introduce
            // forfeit_winner, which the base snapshot lacks.
            map.insert(step, edit(map.value(step), depth + 1));
            return map;
        }
        // An ordered record has its own type and must be written back as that type; handled as a
        // plain map it would lose the order of its keys.
        if (node.metaType() == QMetaType::fromType<kovrat::OrderedRecord>()) {
            kovrat::OrderedRecord record = node.value<kovrat::OrderedRecord>();
            record.insert(step, edit(record.value(step), depth + 1));
            return QVariant::fromValue(record);
        }
        QVariantList list = node.toList();
        const qsizetype index = step.toLongLong();
        // The index must already exist, since a list is not extended here. The paths in the tables
        // and in the random walk point at items that are present.
        list[index] = edit(list.value(index), depth + 1);
        return list;
    };
    return edit(snapshot, 0).toMap();
}

// Takes its argument by value, so the caller's snapshot keeps the key.
QVariantMap removed(QVariantMap snapshot, const char *key) {
    snapshot.remove(QLatin1String(key));
    return snapshot;
}

QVariantList list_of(qsizetype count, const QVariant &item) {
    QVariantList list;
    for (qsizetype i = 0; i < count; ++i) list.append(item);
    return list;
}

TEST(MatchSnapshotTest, SnapshotCarriesTheWireKeys) {
    const QVariantMap snapshot = base_snapshot();
    // keys() comes back sorted, so the expected list is alphabetical. forfeit_winner is absent
    // because it is written only for a match that ended by forfeit, as the end of this test shows.
    EXPECT_EQ(snapshot.keys(),
              (QStringList{"actors", "assist_touch", "ball", "celebration", "duration", "effect_seq", "effects", "epoch",
                           "event_state", "field", "finish_reason", "finished", "gameplay", "goal_assist",
                           "goal_record", "goal_show", "goal_width", "kickoff", "kickoff_team", "kickoff_until",
                           "last_ball_touch", "last_shot", "limit", "match_stats", "room", "score", "stoppage",
                           "tick", "velocity"}));
    // An actor is a list of six: position, velocity, team, yaw, the charge pack and the input
    // sequence. The mutation rows address these items by index.
    const QVariantList actor = snapshot.value("actors").toMap().value("b").toList();
    ASSERT_EQ(actor.size(), 6);
    EXPECT_EQ(actor.at(0), v2(-7, 0));
    EXPECT_EQ(actor.at(2), QVariant(qint64(0)));
    // The charge pack has five slots, with the cooldown third and the serial last. Slots 0 and 1
    // carry false and 0.0, and other values there are refused.
    EXPECT_EQ(actor.at(4).toList(), (QVariantList{false, 0.0, GameConfig::DT, false, qint64(7)}));
    const QVariantList effects = snapshot.value("effects").toList();
    ASSERT_EQ(effects.size(), 2);
    // A kick carries seven items, the last two being the actor and the origin. The goal was
    // emitted without either and has five.
    EXPECT_EQ(effects.at(0).toList().size(), 7);
    EXPECT_EQ(effects.at(0).toList().at(5), QStringLiteral("b"));
    EXPECT_EQ(effects.at(1).toList().size(), 5);
    EXPECT_EQ(snapshot.value("goal_record").toList(),
              (QVariantList{qint64(990), qint64(0), "b", false, qint64(2), qint64(1)}));
    EXPECT_TRUE(MatchSimulation::valid_snapshot(snapshot));

    MatchSimulation forfeited = busy_simulation();
    forfeited.finished = true;
    forfeited.finish_reason = QStringLiteral("forfeit");
    forfeited.forfeit_winner = 1;
    EXPECT_EQ(forfeited.snapshot().value("forfeit_winner"), QVariant(qint64(1)));
}

TEST(MatchSnapshotTest, RoundTripIntoAFreshSimulation) {
    MatchSimulation played;
    played.room_id = QStringLiteral("r");
    // With 0 there is no goal limit, so the scripted match is not cut short by its score.
    played.goal_limit = 0;
    kovrat::testing::add_teams(played, 3);
    kovrat::testing::MatchScript script(played);
    for (int i = 0; i < 3000; ++i) script.step();
    const QVariantMap snapshot = played.snapshot();
    ASSERT_TRUE(MatchSimulation::valid_snapshot(snapshot));

    MatchSimulation copy;
    // The room must match, or restore() refuses the snapshot.
    copy.room_id = QStringLiteral("r");
    ASSERT_TRUE(copy.restore(snapshot));
    EXPECT_EQ(MatchSnapshot::digest(copy.snapshot()), MatchSnapshot::digest(snapshot));
    EXPECT_EQ(copy.snapshot(), snapshot);
    EXPECT_TRUE(copy.stats_supported);
    // Input state does not travel in a snapshot. A restored player has no pending command, no
    // press running, and counts the snapshot's tick as its last input.
    for (const auto &entry : copy.players) {
        EXPECT_FALSE(entry.state.input.has_value());
        EXPECT_EQ(entry.state.last_input, played.tick);
        EXPECT_EQ(entry.state.press_until, -1);
    }

    // Later changes to the simulation do not reach a snapshot already taken.
    const QVariantMap before = played.snapshot();
    played.emit_effect(EffectKind::WALL, Vec2(1, 1));
    played.players.begin()->state.position = Vec2(3, 3);
    // snapshot was taken before the two changes and before holds the same state, so equality shows
    // that neither shares data with the live simulation.
    EXPECT_EQ(before, snapshot);
}

TEST(MatchSnapshotTest, MutationTableRefusesEachBrokenRule) {
    const QVariantMap base = base_snapshot();
    ASSERT_TRUE(MatchSimulation::valid_snapshot(base));
    QVariantMap eleven;
    // One more than the ten actors a match may have, with distinct ids and otherwise valid data.
    for (int i = 0; i < 11; ++i) eleven.insert(QStringLiteral("p%1").arg(i), base.value("actors").toMap().value("a"));
    QVariantMap stats33;
    // One more than the 32 statistics entries allowed.
    for (int i = 0; i < 33; ++i) stats33.insert(QStringLiteral("p%1").arg(i), QVariantList{0, 0});
    // Only the gameplay changes, so the default pitch becomes the broken rule. The sniper variant
    // gets its goal width of 5 as well, which leaves the pitch as the only fault in its row.
    QVariantMap futsal = edited(base, {"gameplay"}, "futsal");
    QVariantMap sniper = edited(edited(base, {"gameplay"}, "sniper"), {"goal_width"}, 5.0);
    const QString long_id(65, QLatin1Char('x'));
    // Split needs both the gameplay and its own event state. This pair is valid, so the rows built
    // on it fail for the value they change.
    const QVariantMap split =
        edited(edited(base, {"gameplay"}, "split"), {"event_state"}, kovrat::SplitRules::initial().to_map());
    // Kept as a qint64: a double could round it back into the accepted range, and the rows would
    // then test nothing.
    const QVariant past_exact = qint64(MatchSnapshot::MAX_WHOLE + 1);
    struct Case {
        const char *name;
        QVariantMap snapshot;
    };
    // Rows start from a valid snapshot and break one rule each. Where values depend on each other,
    // the row moves them together, so that the intended rule is the one that fails. The score of
    // 100 is also written into the goal record, and the own goal without a scorer clears the
    // assist, which an own goal may not have. Limits are relative to tick 1000: kickoff_until 1451
    // is 451 ticks ahead, and a shot, touch, effect or goal record at 1001 lies in the future.
    std::vector<Case> cases = {
        {"split tick fractional", edited(split, {"tick"}, 1000.7)},
        {"split without its state", edited(split, {"event_state"}, QVariantMap())},
        {"gameplay unknown", edited(base, {"gameplay"}, "rugby")},
        {"gameplay number", edited(base, {"gameplay"}, 3)},
        {"futsal on the default pitch", futsal},
        {"sniper on a small pitch", edited(sniper, {"field"}, v2(24, 16))},
        {"event state in classic", edited(base, {"event_state"}, QVariantMap{{"round", 1}})},
        {"event state a list", edited(base, {"event_state"}, QVariantList())},
        {"finish reason", edited(base, {"finish_reason"}, "quit")},
        {"forfeit winner without forfeit", edited(base, {"forfeit_winner"}, 1)},
        {"forfeit winner 2", edited(base, {"forfeit_winner"}, 2)},
        {"kickoff 201", edited(base, {"kickoff"}, 201)},
        {"kickoff fractional", edited(base, {"kickoff"}, 1.5)},
        {"tick negative", edited(base, {"tick"}, -1)},
        {"tick nan", edited(base, {"tick"}, NaN)},
        {"tick out of range", edited(base, {"tick"}, 1e300)},
        {"tick text", edited(base, {"tick"}, "1000")},
        // An integer past the exact doubles is not read as the double beside it.
        {"tick an integer past the exact doubles", edited(base, {"tick"}, past_exact)},
        {"split tick an integer past the exact doubles", edited(split, {"tick"}, past_exact)},
        {"epoch an integer past the exact doubles", edited(base, {"epoch"}, past_exact)},
        {"epoch the largest integer", edited(base, {"epoch"}, std::numeric_limits<qint64>::max())},
        {"kickoff team 2", edited(base, {"kickoff_team"}, 2)},
        {"kickoff until too late", edited(base, {"kickoff_until"}, 1451)},
        {"kickoff until without team", edited(base, {"kickoff_team"}, -1)},
        {"nine effects", edited(base, {"effects"}, list_of(9, base.value("effects").toList().at(1)))},
        {"effect seq negative", edited(base, {"effect_seq"}, -1)},
        {"effect sequence beyond effect seq", edited(base, {"effect_seq"}, 1)},
        {"effect sequences not rising", edited(base, {"effects", "1", "0"}, 1)},
        {"effect after the tick", edited(base, {"effects", "1", "1"}, 1001)},
        {"effect kind 8", edited(base, {"effects", "1", "2"}, 8)},
        {"effect kind 0", edited(base, {"effects", "1", "2"}, 0)},
        {"effect far away", edited(base, {"effects", "1", "3"}, v2(100, 10))},
        {"effect gain above 1", edited(base, {"effects", "1", "4"}, 1.5)},
        {"effect gain nan", edited(base, {"effects", "1", "4"}, NaN)},
        {"effect of 6 items", edited(base, {"effects", "1"}, QVariantList{2, 990, 4, v2(0, 0), 1.0, "b"})},
        {"kick origin 2 m away", edited(base, {"effects", "0", "6"}, v2(8.0f, 1))},
        {"7-item effect not a kick", edited(base, {"effects", "0", "2"}, 3)},
        {"kick actor too long", edited(base, {"effects", "0", "5"}, long_id)},
        {"room not text", edited(base, {"room"}, 5)},
        {"actors a list", edited(base, {"actors"}, QVariantList())},
        {"eleven actors", edited(base, {"actors"}, eleven)},
        {"score of three", edited(base, {"score"}, QVariantList{2, 1, 0})},
        {"ball not a vector", edited(base, {"ball"}, QVariantList{1, 2})},
        {"ball nan", edited(base, {"ball"}, v2(static_cast<float>(NaN), 0))},
        {"ball far away", edited(base, {"ball"}, v2(100.5f, 0))},
        {"ball too fast", edited(base, {"velocity"}, v2(1000.1f, 0))},
        {"pitch 20 x 20", edited(base, {"field"}, v2(20, 20))},
        {"pitch too long", edited(base, {"field"}, v2(50, 30))},
        {"epoch 0", edited(base, {"epoch"}, 0)},
        {"epoch out of range", edited(base, {"epoch"}, 1e300)},
        {"duration infinite", edited(base, {"duration"}, INF)},
        {"duration that never ends", edited(base, {"duration"}, 1e300)},
        {"limit out of range", edited(base, {"limit"}, 1e300)},
        {"limit above the score bound", edited(base, {"limit"}, 100)},
        {"celebration that freezes the match", edited(base, {"celebration"}, 1e300)},
        {"celebration negative", edited(base, {"celebration"}, -1.0)},
        {"goal width 0", edited(base, {"goal_width"}, 0.0)},
        {"goal wider than the pitch", edited(base, {"goal_width"}, 25.0)},
        {"finished not a bool", edited(base, {"finished"}, 0)},
        {"score 100 with a limit", edited(edited(base, {"score"}, QVariantList{100, 1}), {"goal_record", "4"}, 100)},
        {"score negative", edited(base, {"score", "1"}, -1)},
        {"score fractional", edited(base, {"score", "1"}, 1.5)},
        {"stoppage beyond the tick", edited(base, {"stoppage"}, 1001)},
        {"last shot of 2", edited(base, {"last_shot"}, QVariantList{"b", v2(1, 1)})},
        {"last shot after the tick", edited(base, {"last_shot", "2"}, 1001)},
        {"goal show distance 151", edited(base, {"goal_show", "2"}, 151.0)},
        {"touch without actor", edited(base, {"last_ball_touch", "0"}, "")},
        {"touch of team 2", edited(base, {"assist_touch", "1"}, 2)},
        {"assist equals the scorer", edited(base, {"goal_assist"}, "b")},
        {"assist of an own goal", edited(base, {"goal_record", "3"}, true)},
        {"assist without a goal", edited(base, {"goal_record"}, QVariantList())},
        {"33 statistics", edited(base, {"match_stats"}, stats33)},
        {"statistic above the bound", edited(base, {"match_stats", "a", "0"}, 100)},
        {"statistic of an empty id", edited(base, {"match_stats"}, QVariantMap{{"", QVariantList{0, 0}}})},
        {"goal record score differs", edited(base, {"goal_record", "5"}, 0)},
        {"goal record team without goals",
         edited(edited(edited(base, {"score", "1"}, 0), {"goal_record", "5"}, 0), {"goal_record", "1"}, 1)},
        {"own goal without scorer",
         edited(edited(edited(base, {"goal_record", "3"}, true), {"goal_record", "2"}, ""), {"goal_assist"}, "")},
        {"actor id too long", edited(base, {"actors", long_id}, base.value("actors").toMap().value("a"))},
        {"actor 51 m out", edited(base, {"actors", "a", "0"}, v2(51, 0))},
        {"actor too fast", edited(base, {"actors", "a", "1"}, v2(1000.5f, 0))},
        {"actor team 2", edited(base, {"actors", "a", "2"}, 2)},
        {"actor yaw nan", edited(base, {"actors", "a", "3"}, NaN)},
        {"actor sequence fractional", edited(base, {"actors", "a", "5"}, 1.5)},
        {"charge slot 0 true", edited(base, {"actors", "a", "4", "0"}, true)},
        {"charge slot 1 not 0", edited(base, {"actors", "a", "4", "1"}, 1.0)},
        {"charge cooldown too long", edited(base, {"actors", "a", "4", "2"}, 0.05)},
        {"charge serial negative", edited(base, {"actors", "a", "4", "4"}, -1)},
        {"charge pack of 4", edited(base, {"actors", "a", "4"}, QVariantList{false, 0.0, 0.0, false})},
        {"actor of 5", edited(base, {"actors", "a"}, QVariantList{v2(0, 0), v2(0, 0), 0, 0.0, QVariantList()})},
        // A real limit is judged before its fraction is dropped; reals below a whole lower bound stay below it.
        {"limit a fraction past the bound", edited(base, {"limit"}, 99.5)},
        {"tick just below zero", edited(base, {"tick"}, -0.5)},
        {"epoch a fraction below 1", edited(base, {"epoch"}, 0.5)},
        {"velocity nan", edited(base, {"velocity"}, v2(0, static_cast<float>(NaN)))},
        {"pitch infinite", edited(base, {"field"}, v2(static_cast<float>(INF), 20))},
        {"goal width nan", edited(base, {"goal_width"}, NaN)},
        {"kickoff until negative", edited(base, {"kickoff_until"}, -1)},
        {"stoppage negative", edited(base, {"stoppage"}, -1)},
        {"effect kind far past any", edited(base, {"effects", "1", "2"}, qint64(1) << 40)},
        {"effect sequence fractional", edited(base, {"effects", "1", "0"}, 1.5)},
        {"effect tick text", edited(base, {"effects", "1", "1"}, "990")},
        {"goal record after the tick", edited(base, {"goal_record", "0"}, 1001)},
        {"goal record team 2", edited(base, {"goal_record", "1"}, 2)},
        {"goal record own goal not a bool", edited(base, {"goal_record", "3"}, 0)},
        {"goal show lead too long", edited(base, {"goal_show", "0"}, long_id)},
        {"goal show far away", edited(base, {"goal_show", "1"}, v2(101, 0))},
        {"last shot far away", edited(base, {"last_shot", "1"}, v2(101, 0))},
        {"touch after the tick", edited(base, {"last_ball_touch", "2"}, 1001)},
        {"assist id too long", edited(base, {"goal_assist"}, long_id)},
        {"statistic not a pair", edited(base, {"match_stats", "a"}, QVariantList{1})},
        {"actor sequence past the exact doubles", edited(base, {"actors", "a", "5"}, past_exact)},
        {"actor velocity nan", edited(base, {"actors", "a", "1"}, v2(static_cast<float>(NaN), 0))},
        {"charge serial past 31 bits", edited(base, {"actors", "a", "4", "4"}, qint64(2147483648LL))},
        {"charge cooldown text", edited(base, {"actors", "a", "4", "2"}, "0")},
        {"split held kind a text", edited(split, {"event_state", "held"}, QVariantMap{{"a", "x"}})},
        {"split bubble of two", edited(split, {"event_state", "pickups"}, QVariantList{QVariantList{v2(1, 1), 2}})},
    };
    // Keys without a default: a snapshot that lacks any of them is refused. gameplay, effects and
    // stoppage may be absent, as AcceptedVariations shows.
    for (const char *key : {"room", "epoch", "tick", "ball", "velocity", "score", "actors", "duration", "limit",
                            "finished", "celebration", "field", "goal_width"}) {
        cases.push_back({key, removed(base, key)});
    }
    for (const Case &c : cases) {
        EXPECT_FALSE(MatchSimulation::valid_snapshot(c.snapshot)) << c.name;
        MatchSimulation target;
        // Same room as the base, so a refusal comes from the broken rule and not from the room
        // check.
        target.room_id = QStringLiteral("room-1");
        const QVariantMap before = target.snapshot();
        EXPECT_FALSE(target.restore(c.snapshot)) << c.name;
        // Refusal must be complete. A restore that failed halfway, after writing some fields,
        // would show up here.
        EXPECT_EQ(target.snapshot(), before) << c.name;
    }
}

TEST(MatchSnapshotTest, AcceptedVariations) {
    const QVariantMap base = base_snapshot();
    // The score bound applies only to a match with a goal limit, so the limit is set to 0. The
    // goal record repeats the score and has to change with it.
    QVariantMap big_score = edited(edited(edited(base, {"limit"}, 0), {"score", "0"}, 100), {"goal_record", "4"}, 100);
    // The winner, the reason and the finished flag go together. The winner alone is refused in the
    // mutation table.
    QVariantMap forfeit = edited(edited(edited(base, {"forfeit_winner"}, 1), {"finish_reason"}, "forfeit"), {"finished"}, true);
    struct Case {
        const char *name;
        QVariantMap snapshot;
    };
    const QVariantMap split =
        edited(edited(base, {"gameplay"}, "split"), {"event_state"}, kovrat::SplitRules::initial().to_map());
    // Counterparts of the refused rows. A real tick of 1000.7 is fine in classic, but split
    // accepts a real tick only when it is whole. A limit of 98.5 passes where 99.5 does not. Keys
    // that no rule knows are ignored, and an empty actor id is allowed, though a touch or a
    // statistic with an empty id is not.
    const Case cases[] = {
        {"split", split},
        {"split tick a whole real", edited(split, {"tick"}, 1000.0)},
        {"score 100 without a limit", big_score},
        {"forfeit", forfeit},
        {"tick as a real", edited(base, {"tick"}, 1000.7)},
        {"unknown keys are ignored", edited(base, {"host_hz"}, 59.5)},
        {"defaults of optional keys", removed(removed(removed(base, "gameplay"), "effects"), "stoppage")},
        {"no statistics", removed(base, "match_stats")},
        {"whole numbers as reals", edited(edited(base, {"kickoff"}, 3.0), {"score", "0"}, 2.0)},
        {"empty actor id", edited(base, {"actors", ""}, base.value("actors").toMap().value("a"))},
        {"limit a fraction within the bound", edited(base, {"limit"}, 98.5)},
        {"epoch as a real", edited(base, {"epoch"}, 2.9)},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(MatchSimulation::valid_snapshot(c.snapshot)) << c.name;
        MatchSimulation target;
        target.room_id = QStringLiteral("room-1");
        EXPECT_TRUE(target.restore(c.snapshot)) << c.name;
    }
    MatchSimulation truncated;
    truncated.room_id = QStringLiteral("room-1");
    ASSERT_TRUE(truncated.restore(edited(base, {"tick"}, 1000.7)));
    // Fractions are dropped, not rounded: 1000.7 becomes 1000, and below 98.5 becomes 98 and 2.9
    // becomes 2.
    EXPECT_EQ(truncated.tick, 1000);
    const std::optional<MatchSnapshot> fractions =
        MatchSnapshot::parse(edited(edited(base, {"limit"}, 98.5), {"epoch"}, 2.9));
    ASSERT_TRUE(fractions.has_value());
    EXPECT_EQ(fractions->limit, 98);
    EXPECT_EQ(fractions->epoch, 2);
    // The largest exact tick and epoch, carried as integers, are read exactly.
    const std::optional<MatchSnapshot> far = MatchSnapshot::parse(
        edited(edited(base, {"tick"}, qint64(MatchSnapshot::MAX_WHOLE)), {"epoch"}, qint64(MatchSnapshot::MAX_WHOLE)));
    ASSERT_TRUE(far.has_value());
    // parse() succeeding is not taken as enough here; the typed field checks must accept the
    // largest values too.
    ASSERT_TRUE(far->valid());
    EXPECT_EQ(far->tick, MatchSnapshot::MAX_WHOLE);
    EXPECT_EQ(far->epoch, MatchSnapshot::MAX_WHOLE);
    MatchSimulation forfeited;
    forfeited.room_id = QStringLiteral("room-1");
    ASSERT_TRUE(forfeited.restore(forfeit));
    EXPECT_EQ(forfeited.forfeit_winner, 1);
    EXPECT_EQ(forfeited.finish_reason, QStringLiteral("forfeit"));
    MatchSimulation statless;
    statless.room_id = QStringLiteral("room-1");
    // A leftover entry in the target. A snapshot without statistics must clear it and mark
    // statistics as unsupported, or old numbers would be shown for the restored match.
    statless.match_stats.entries.insert(QStringLiteral("old"), {1, 1});
    ASSERT_TRUE(statless.restore(removed(base, "match_stats")));
    EXPECT_TRUE(statless.match_stats.empty());
    EXPECT_FALSE(statless.stats_supported);
}

TEST(MatchSnapshotTest, RoomEpochAndTickOrdering) {
    struct Case {
        const char *name;
        const char *room;
        qint64 epoch;
        qint64 tick;
        bool applied;
    };
    // The target stands at room-1, epoch 2, tick 1000. The epoch is compared before the tick:
    // epoch 1 loses even at tick 5000, and epoch 3 wins even at 995. An equal tick is refused, and
    // another room is refused however new its snapshot is.
    const Case cases[] = {
        {"same epoch, same tick", "room-1", 2, 1000, false},
        {"same epoch, older tick", "room-1", 2, 999, false},
        {"same epoch, newer tick", "room-1", 2, 1001, true},
        {"older epoch, newer tick", "room-1", 1, 5000, false},
        {"newer epoch, lower tick", "room-1", 3, 995, true},
        {"other room", "room-2", 3, 2000, false},
    };
    for (const Case &c : cases) {
        MatchSimulation target = busy_simulation();
        const QVariantMap before = target.snapshot();
        // The lower ticks stay at 995 or above because the base holds a goal at tick 990. With a
        // tick before that, the snapshot would be invalid and the ordering rule would not be
        // reached.
        QVariantMap snapshot = edited(edited(edited(base_snapshot(), {"room"}, c.room), {"epoch"}, c.epoch), {"tick"}, c.tick);
        ASSERT_TRUE(MatchSimulation::valid_snapshot(snapshot)) << c.name;
        EXPECT_EQ(target.restore(snapshot), c.applied) << c.name;
        if (c.applied) {
            EXPECT_EQ(target.epoch, c.epoch) << c.name;
            EXPECT_EQ(target.tick, c.tick) << c.name;
        } else {
            EXPECT_EQ(target.snapshot(), before) << c.name;
        }
    }
}

TEST(MatchSnapshotTest, RestoreDropsAndAddsActors) {
    MatchSimulation target;
    target.room_id = QStringLiteral("room-1");
    target.add_player(QStringLiteral("c"), 1);
    // This player is not in the snapshot and must disappear, while b is in the snapshot only and
    // must be added.
    target.add_player(QStringLiteral("gone"), 0);
    target.add_player(QStringLiteral("a"), 0);
    // Leaves a pending command on c, so the check below shows that restore() clears input on a
    // player it keeps, not just on a new one.
    target.command(QStringLiteral("c"), kovrat::InputCommand::make(1, Vec2(0, -1), 0.0, true));
    QVariantMap snapshot = base_snapshot();
    // "c" changed sides in the authority's match.
    snapshot = edited(snapshot, {"actors", "c", "2"}, 0);
    ASSERT_TRUE(target.restore(snapshot));
    // Kept players keep their places; the new one comes last.
    EXPECT_EQ(target.players.ids(), (QStringList{"c", "a", "b"}));
    const kovrat::PlayerState &c = *target.players.find(QStringLiteral("c"));
    EXPECT_FALSE(c.input.has_value());
    // Taken from the snapshot, where busy_simulation() set it to 44.
    EXPECT_EQ(c.sequence, 44);
    EXPECT_EQ(c.team, 0);
    const kovrat::PlayerState &b = *target.players.find(QStringLiteral("b"));
    EXPECT_FALSE(b.input.has_value());
    EXPECT_EQ(b.charge.serial, 7);
    // Compared exactly: the cooldown must come through the record without rounding.
    EXPECT_EQ(b.charge.cooldown, GameConfig::DT);
    EXPECT_EQ(b.last_input, 1000);
}

// A simulation restored in the middle of a goal pause gives the kickoff to the side that conceded.
TEST(MatchSnapshotTest, KickoffAfterARestoredGoalPause) {
    for (const qint64 scorer_team : {0, 1}) {
        MatchSimulation host;
        host.room_id = QStringLiteral("r");
        host.add_player(QStringLiteral("a"), 0);
        host.add_player(QStringLiteral("c"), 1);
        // Gives the goal a scorer of the attacking side before the ball goes in.
        host.record_ball_touch(scorer_team == 0 ? QStringLiteral("a") : QStringLiteral("c"), scorer_team);
        // The ball starts beyond the end line at 16 and moves outward, so one step is enough to
        // score.
        host.ball = Vec2(scorer_team == 0 ? 16.3f : -16.3f, 0);
        host.ball_velocity = Vec2(scorer_team == 0 ? 10.0f : -10.0f, 0);
        host.step();
        ASSERT_GT(host.celebration, 0.0);
        // Part of the pause runs first, so the snapshot is taken in its middle and not at the goal
        // itself.
        for (int i = 0; i < 50; ++i) host.step();

        MatchSimulation client;
        client.room_id = QStringLiteral("r");
        client.last_goal = 1 - scorer_team;  // a stale value of its own
        ASSERT_TRUE(client.restore(host.snapshot()));
        // Both simulations take the same number of steps, with the host deciding when the pause is
        // over. If the client counted the pause differently, the digests below would differ.
        while (host.celebration > 0.0) {
            host.step();
            client.step();
        }
        // The side that did not score kicks off. The client reaches the same answer although its
        // own last_goal named the wrong team before the restore.
        EXPECT_EQ(host.kickoff_team, 1 - scorer_team);
        EXPECT_EQ(client.kickoff_team, host.kickoff_team);
        EXPECT_EQ(client.kickoff_until, host.kickoff_until);
        EXPECT_EQ(MatchSnapshot::digest(client.snapshot()), MatchSnapshot::digest(host.snapshot()));
    }
}

// Random damage to a valid snapshot never crashes: each one is refused or applied, and an applied one steps.
TEST(MatchSnapshotTest, RandomMutationsAreRefusedOrApplied) {
    // The constant seed makes a failing round repeatable.
    std::mt19937 random(7);
    const QVariantMap base = base_snapshot();
    // Mixes wrong types, non-finite and extreme numbers, an overlong text and empty containers
    // with values that are valid in some places, such as 0, 1 and "classic". Without the valid
    // ones hardly any snapshot would be applied.
    const QList<QVariant> values{QVariant(), QVariant(true), QVariant(-1), QVariant(0), QVariant(1), QVariant(7),
                                 QVariant(1e300), QVariant(-1e300), QVariant(NaN), QVariant(INF), QVariant(0.5),
                                 QVariant(qint64(9223372036854775807LL)), QVariant(QStringLiteral("x")),
                                 QVariant(QString(70, QLatin1Char('y'))), v2(0, 0), v2(1e30f, 0),
                                 v2(static_cast<float>(NaN), 1), QVariant(QVariantList()), QVariant(QVariantMap()),
                                 QVariant(QVariantList{1, 2, 3}), QVariant(QStringLiteral("classic"))};
    int applied = 0;
    for (int round = 0; round < 3000; ++round) {
        QVariantMap snapshot = base;
        const int edits = 1 + static_cast<int>(random() % 3);
        for (int e = 0; e < edits; ++e) {
            // Walk down a random path and replace or drop what is there.
            QStringList path;
            // The walk runs on the snapshot as edited so far, so an index or key found here still
            // exists when edited() follows the path.
            QVariant node = snapshot;
            while (true) {
                // Empty containers and plain values end the walk, since there is nothing below
                // them to choose.
                if (node.typeId() == QMetaType::QVariantMap && !node.toMap().isEmpty()) {
                    const QStringList keys = node.toMap().keys();
                    path.append(keys.at(static_cast<qsizetype>(random() % keys.size())));
                    node = node.toMap().value(path.last());
                } else if (node.typeId() == QMetaType::QVariantList && !node.toList().isEmpty()) {
                    const qsizetype index = static_cast<qsizetype>(random() % node.toList().size());
                    path.append(QString::number(index));
                    node = node.toList().at(index);
                } else {
                    break;
                }
                // Stops at each level with a chance of one in three, so whole containers are
                // replaced as well as single values deep inside.
                if (random() % 3 == 0) break;
            }
            // Dropping applies only to top-level keys, and to about a quarter of the paths that
            // end there.
            if (path.size() == 1 && random() % 4 == 0) {
                snapshot.remove(path.first());
            } else {
                snapshot = edited(snapshot, path, values.at(static_cast<qsizetype>(random() % values.size())));
            }
        }
        MatchSimulation target;
        target.room_id = QStringLiteral("room-1");
        const bool valid = MatchSimulation::valid_snapshot(snapshot);
        const bool restored = target.restore(snapshot);
        // Restoring implies being valid. The reverse does not hold, because a valid snapshot may
        // belong to another room or be too old.
        EXPECT_TRUE(valid || !restored);
        // A valid snapshot of the target's room and a newer epoch is always taken.
        if (valid && snapshot.value("room") == target.room_id && snapshot.value("epoch").toDouble() >= 2.0) {
            EXPECT_TRUE(restored);
        }
        if (restored) {
            ++applied;
            // A value that passes the checks but breaks the simulation would show up only when the
            // match goes on, hence the extra steps.
            for (int i = 0; i < 3; ++i) target.step();
            EXPECT_FALSE(MatchSnapshot::digest(target.snapshot()).isEmpty());
        }
    }
    // Guards the test itself: if nearly all rounds were refused, the steps after a restore would
    // hardly be exercised.
    EXPECT_GT(applied, 50);
}

}  // namespace

namespace {

// The typed path: a snapshot captured from the model is the record take() writes, restores alike, and its
// field checks agree with the dictionary's reading rule for rule.
TEST(MatchSnapshotTypedTest, CaptureIsTheRecordTakeWritesAndRestoresAlike) {
    for (const char *gameplay : {"classic", "dodgeball", "penalty", "arena", "power", "split"}) {
        SCOPED_TRACE(gameplay);
        MatchSimulation played;
        played.room_id = QStringLiteral("r");
        // Set before the pitch and the teams, because use_required_pitch() reads the gameplay to
        // decide on field and goal width.
        played.gameplay = QString::fromLatin1(gameplay);
        played.goal_limit = 0;
        kovrat::testing::use_required_pitch(played);
        kovrat::testing::add_teams(played, 2);
        kovrat::testing::MatchScript script(played);
        // Lives across the whole loop, so each restore lands on the state of the previous one and
        // must be newer than it, not merely fit an empty simulation.
        MatchSimulation typed_copy;
        typed_copy.room_id = QStringLiteral("r");
        for (int i = 0; i < 2400; ++i) {
            script.step();
            // Compares after the first step and then every 150 steps, 16 times for each gameplay.
            if (i % 150 != 0) continue;
            const MatchSnapshot captured = MatchSnapshot::capture(played);
            const QVariantMap record = played.snapshot();
            // Captured and recorded from the same state with no step between them, so any
            // difference comes from the two writers.
            ASSERT_EQ(captured.to_map(), record) << "tick " << played.tick;
            ASSERT_TRUE(captured.valid()) << "tick " << played.tick;
            ASSERT_TRUE(typed_copy.restore(captured));
            ASSERT_EQ(MatchSnapshot::digest(typed_copy.snapshot()), MatchSnapshot::digest(record));
            // What parse() reads from the record is the captured snapshot.
            const std::optional<MatchSnapshot> parsed = MatchSnapshot::parse(record);
            ASSERT_TRUE(parsed.has_value());
            // Closes the circle: the record is parsed and written again, and must come out
            // unchanged.
            EXPECT_EQ(parsed->to_map(), record);
        }
        // The same snapshot again (not newer) is refused, as a record is.
        const MatchSnapshot last = MatchSnapshot::capture(played);
        // The expectation first: the two arguments of one call may be evaluated in either order.
        const bool newer = played.tick > typed_copy.tick;
        EXPECT_EQ(typed_copy.restore(last), newer);
        // Refused whatever the call before returned, since the copy now stands at the tick of this
        // snapshot.
        EXPECT_FALSE(typed_copy.restore(last));
    }
}

TEST(MatchSnapshotTypedTest, FieldChecksAgreeWithTheRecordRules) {
    const MatchSnapshot base = MatchSnapshot::capture(busy_simulation());
    ASSERT_TRUE(base.valid());
    using Edit = std::function<void(MatchSnapshot &)>;
    const QString long_id(65, QChar(u'x'));
    // Edits act on typed fields, so only faults that the types can hold appear here. Wrong types
    // and missing required keys are covered by the record table. Several rows sit just past a
    // limit, such as kickoff 201, limit 100 or a kickoff 451 ticks ahead.
    const std::vector<std::pair<const char *, Edit>> cases{
        {"unchanged", [](MatchSnapshot &) {}},
        {"tick negative", [](MatchSnapshot &s) { s.tick = -1; }},
        {"epoch 0", [](MatchSnapshot &s) { s.epoch = 0; }},
        {"duration beyond a day", [](MatchSnapshot &s) { s.duration = MatchSnapshot::MAX_DURATION + 1.0; }},
        {"duration nan", [](MatchSnapshot &s) { s.duration = NaN; }},
        {"limit 100", [](MatchSnapshot &s) { s.limit = 100; }},
        {"celebration too long", [](MatchSnapshot &s) { s.celebration = 6.6; }},
        {"gameplay unknown", [](MatchSnapshot &s) { s.gameplay = QStringLiteral("rugby"); }},
        {"ball far", [](MatchSnapshot &s) { s.ball = Vec2(101, 0); }},
        {"ball infinite", [](MatchSnapshot &s) { s.ball = Vec2(static_cast<float>(INF), 0); }},
        {"velocity too fast", [](MatchSnapshot &s) { s.velocity = Vec2(1001, 0); }},
        {"field too narrow", [](MatchSnapshot &s) { s.field = Vec2(23, 20); }},
        {"goal wider than the end", [](MatchSnapshot &s) { s.goal_width = 17.0; }},
        {"futsal on the classic pitch", [](MatchSnapshot &s) { s.gameplay = QStringLiteral("futsal"); }},
        {"finish reason", [](MatchSnapshot &s) { s.finish_reason = QStringLiteral("quit"); }},
        {"forfeit winner without forfeit", [](MatchSnapshot &s) { s.forfeit_winner = 1; }},
        {"kickoff 201", [](MatchSnapshot &s) { s.kickoff = 201; }},
        {"kickoff until too late", [](MatchSnapshot &s) { s.kickoff_until = s.tick + 451; }},
        {"kickoff until without team", [](MatchSnapshot &s) { s.kickoff_team = -1; }},
        {"stoppage beyond tick", [](MatchSnapshot &s) { s.stoppage = s.tick + 1; }},
        {"effect beyond effect seq", [](MatchSnapshot &s) { s.effect_seq = 1; }},
        {"effects not rising", [](MatchSnapshot &s) { s.effects[1].sequence = s.effects[0].sequence; }},
        {"effect gain above 1", [](MatchSnapshot &s) { s.effects[1].gain = 1.5; }},
        {"kick far from its origin", [](MatchSnapshot &s) { s.effects[0].origin = Vec2(0, 0); }},
        {"nine effects", [](MatchSnapshot &s) { while (s.effects.size() < 9) s.effects.append(s.effects.last()); }},
        {"score beyond the bound", [](MatchSnapshot &s) { s.score[1] = 100; }},
        {"goal record score disagrees", [](MatchSnapshot &s) { s.goal_record->score0 = 1; }},
        {"last shot from the future", [](MatchSnapshot &s) { s.last_shot->tick = s.tick + 1; }},
        {"goal show distance", [](MatchSnapshot &s) { s.goal_show->distance = 151.0; }},
        {"touch without actor", [](MatchSnapshot &s) { s.last_ball_touch->actor.clear(); }},
        {"assist touch team 2", [](MatchSnapshot &s) { s.assist_touch->team = 2; }},
        {"assist is the scorer", [long_id](MatchSnapshot &s) { s.goal_assist = s.goal_record->scorer; }},
        {"assist id too long", [long_id](MatchSnapshot &s) { s.goal_assist = long_id; }},
        {"stats beyond the bound", [](MatchSnapshot &s) { s.match_stats->entries[QStringLiteral("a")] = {100, 0}; }},
        {"actor id too long", [long_id](MatchSnapshot &s) { s.actors[0].first = long_id; }},
        {"actor far", [](MatchSnapshot &s) { s.actors[0].second.position = Vec2(51, 0); }},
        {"actor team 2", [](MatchSnapshot &s) { s.actors[0].second.team = 2; }},
        {"actor yaw nan", [](MatchSnapshot &s) { s.actors[0].second.yaw = NaN; }},
        {"actor cooldown too long", [](MatchSnapshot &s) { s.actors[0].second.charge.cooldown = 1.0; }},
        {"eleven actors",
         [](MatchSnapshot &s) {
             // Adds n0 to n7 to the three actors. The ids must differ, since equal ones would
             // merge into a single key in the record and the typed and record counts would no
             // longer match.
             for (int i = 0; s.actors.size() < 11; ++i) s.actors.append({QStringLiteral("n%1").arg(i), s.actors[0].second});
         }},
        {"event state in classic", [](MatchSnapshot &s) { s.event_state.insert(QStringLiteral("round"), 1); }},
        {"split without its state", [](MatchSnapshot &s) { s.gameplay = QStringLiteral("split"); }},
        {"split with its state",
         [](MatchSnapshot &s) {
             s.gameplay = QStringLiteral("split");
             // Both lines are needed: split without its state is refused by the row above, and a
             // state in classic by the row before that.
             s.event_state = kovrat::SplitRules::initial();
         }},
        {"split ability of kind 9",
         [](MatchSnapshot &s) {
             s.gameplay = QStringLiteral("split");
             s.event_state = kovrat::SplitRules::initial();
             // The state is otherwise complete, so the unknown ability kind is the only reason to
             // refuse it.
             s.event_state.held.set(QStringLiteral("a"), 9);
         }},
    };
    for (const auto &[name, edit] : cases) {
        SCOPED_TRACE(name);
        // A fresh copy for each row, so edits do not add up.
        MatchSnapshot changed = base;
        edit(changed);
        // The typed snapshot is written as a record and read back, which runs the record rules on
        // the very same values.
        const bool record_valid = MatchSnapshot::parse(changed.to_map()).has_value();
        EXPECT_EQ(changed.valid(), record_valid);
        // The expectation goes by the row's name. A new row that should be valid must be added
        // here, or it fails even when both checks accept it.
        EXPECT_EQ(record_valid, std::string(name) == "unchanged" || std::string(name) == "split with its state");
    }
}

TEST(MatchSnapshotTypedTest, VariantStateChecksAgreeWithTheRecordRules) {
    using kovrat::EventState;
    // Supplies tick 1000 and the actors a, b and c, which the event states below refer to.
    MatchSnapshot base = MatchSnapshot::capture(busy_simulation());
    const auto event = [](const char *extra) {
        // The four keys that dodgeball needs. The other gameplays add theirs to them, and split
        // rows replace the whole state with SplitRules::initial().
        QVariantMap record{{"out", QVariantList{}}, {"owner", QString()}, {"armed", qint64(-1)}, {"round", qint64(1)}};
        if (QLatin1String(extra) == QLatin1String("power")) record.insert("charge", qint64(0));
        if (QLatin1String(extra) == QLatin1String("penalty")) {
            record.insert("turn", qint64(0));
            record.insert("attempts", QVariantList{qint64(0), qint64(0)});
            record.insert("until", qint64(0));
        }
        if (QLatin1String(extra) == QLatin1String("arena")) {
            // d is knocked out, so it stands in the out list and has 0 lives. The two must agree,
            // and the row that clears the list is refused. d is not among the actors, yet its slot
            // is accepted.
            record.insert("out", QVariantList{QStringLiteral("d")});
            record.insert("slots", QVariantList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                                QStringLiteral("d")});
            record.insert("lives", QVariantMap{{"a", qint64(3)}, {"b", qint64(2)}, {"c", qint64(1)}, {"d", qint64(0)}});
            record.insert("winner", QString());
        }
        // from_map() also notes which keys were present. The rows that clear ARMED or mark CHARGE
        // change only that note, leaving the values alone.
        return EventState::from_map(record);
    };
    using Edit = std::function<void(EventState &)>;
    struct Case {
        const char *name;
        const char *gameplay;
        Edit edit;
        bool valid;
    };
    // For rows where the state from event() is meant to pass as it is.
    const auto none = [](EventState &) {};
    // Limits depend on the gameplay: round 6 is too high for dodgeball, while penalty accepts
    // round 99. Ticks are measured against 1000, so armed 1001 lies in the future and a penalty
    // deadline of 1631 is too far ahead. The set of keys must fit the gameplay too: one missing,
    // one belonging to another gameplay or an unknown one is refused.
    const std::vector<Case> cases{
        {"dodgeball", "dodgeball", none, true},
        {"dodgeball out twice", "dodgeball",
         [](EventState &e) { e.out = {QStringLiteral("a"), QStringLiteral("a")}; }, false},
        {"dodgeball round 6", "dodgeball", [](EventState &e) { e.round = 6; }, false},
        {"dodgeball armed ahead", "dodgeball", [](EventState &e) { e.armed = 1001; }, false},
        {"dodgeball without armed", "dodgeball", [](EventState &e) { e.keys &= ~quint32(EventState::ARMED); }, false},
        {"dodgeball with a charge", "dodgeball", [](EventState &e) { e.mark(EventState::CHARGE); }, false},
        {"dodgeball with a key of no rule", "dodgeball",
         [](EventState &e) { e.insert(QStringLiteral("note"), 1); }, false},
        {"power charging", "power",
         [](EventState &e) {
             // A charge needs an owner, and the owner must be an actor. a qualifies; the next row
             // uses z, who is not in the match, with the same charge.
             e.owner = QStringLiteral("a");
             e.charge = 30;
         },
         true},
        {"power owner gone", "power",
         [](EventState &e) {
             e.owner = QStringLiteral("z");
             e.charge = 30;
         },
         false},
        {"power charge without owner", "power", [](EventState &e) { e.charge = 3; }, false},
        {"penalty", "penalty", none, true},
        {"penalty attempts 100", "penalty", [](EventState &e) { e.attempts[1] = 100; }, false},
        {"penalty until too late", "penalty", [](EventState &e) { e.until = 1000 + 631; }, false},
        {"penalty round 99", "penalty", [](EventState &e) { e.round = 99; }, true},
        {"arena", "arena", none, true},
        {"arena winner not a slot", "arena", [](EventState &e) { e.winner = QStringLiteral("z"); }, false},
        {"arena lives without knock-out", "arena", [](EventState &e) { e.out.clear(); }, false},
        {"arena slot empty", "arena", [](EventState &e) { e.slot_ids[3] = QString(); }, false},
        {"arena five lives", "arena", [](EventState &e) { e.lives.set(QStringLiteral("e"), 3); }, false},
        {"split", "split", [](EventState &e) { e = kovrat::SplitRules::initial(); }, true},
        {"split in play", "split",
         [](EventState &e) {
             e = kovrat::SplitRules::initial();
             // Fills each part of the split state with an accepted value: wave, bubble, held,
             // active, frozen, pending and goal. The rows after it show what lies outside the
             // limits.
             e.wave = 1800;
             e.pickups.append(kovrat::SplitPickup{Vec2(5, 3), 2, 1500});
             e.held.set(QStringLiteral("a"), 4);
             e.active.set(QStringLiteral("b"), {1, 1240});
             e.frozen.set(QStringLiteral("c"), 1075);
             e.pending.set(QStringLiteral("a"), {3, 1060});
             e.goals[1] = {3, 1300};
         },
         true},
        {"split bubble far", "split",
         [](EventState &e) {
             e = kovrat::SplitRules::initial();
             // Far beyond the end line at 16. The kind and the expiry tick equal those of the
             // accepted bubble, so the position decides.
             e.pickups.append(kovrat::SplitPickup{Vec2(31, 0), 2, 1500});
         },
         false},
        {"split three bubbles", "split",
         [](EventState &e) {
             e = kovrat::SplitRules::initial();
             for (int i = 0; i < 3; ++i) e.pickups.append(kovrat::SplitPickup{Vec2(1, 1), 2, 1500});
         },
         false},
        {"split speed running too long", "split",
         [](EventState &e) {
             e = kovrat::SplitRules::initial();
             // One tick past the 1240 accepted above, so this kind may run for at most 240 ticks
             // from tick 1000.
             e.active.set(QStringLiteral("b"), {1, 1241});
         },
         false},
        {"split goal of kind shot", "split",
         [](EventState &e) {
             e = kovrat::SplitRules::initial();
             // Kind 2 is refused for a goal, whereas the accepted state above has kind 3 there.
             e.goals[0] = {2, 1100};
         },
         false},
        {"split held by an empty id", "split",
         [](EventState &e) {
             e = kovrat::SplitRules::initial();
             // An empty id is refused as a key here, although the actors themselves may include
             // one.
             e.held.set(QString(), 1);
         },
         false},
        {"split wave too late", "split",
         [](EventState &e) {
             e = kovrat::SplitRules::initial();
             // 841 ticks ahead is too far; the accepted state above has its wave 800 ahead.
             e.wave = 1000 + 841;
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MatchSnapshot changed = base;
        changed.gameplay = QString::fromLatin1(c.gameplay);
        changed.event_state = event(c.gameplay);
        // Runs after the default state is in place, because some edits change single fields of it
        // and others replace it entirely.
        c.edit(changed.event_state);
        const bool record_valid = MatchSnapshot::parse(changed.to_map()).has_value();
        EXPECT_EQ(changed.valid(), record_valid);
        // Agreement alone would also hold if both checks were wrong in the same way, so the
        // verdict is compared with the table too.
        EXPECT_EQ(record_valid, c.valid);
    }
}

}  // namespace

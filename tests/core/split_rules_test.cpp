/*
 * Drives the split mode's rules through hand-built states: a small match is placed, entries are
 * written into the simulation's event_state, the clock is set by assigning tick, and one rule call
 * is made and its effect read back. The state is a keyed record shared by the calls: before_step
 * handles leavers, presses, waiting goal changes and expiries, after_step handles waves and
 * collecting, and activate turns a held ability into an active, frozen, pending or goal entry.
 * Times are absolute ticks, so most tests check the last tick on which something holds and the
 * first on which it doesn't. The closing tests mutate a valid record one field at a time and
 * expect the snapshot check to refuse it.
 */
#include "core/sim/match_simulation.h"
#include "core/sim/split_rules.h"
#include "core/wire/event_state_records.h"

#include <gtest/gtest.h>

#include <functional>

using kovrat::EventState;
using kovrat::GameConfig;
using kovrat::MatchSimulation;
using kovrat::SplitPickup;
using kovrat::SplitRules;
using kovrat::Vec2;

namespace {

// A state record judged as a snapshot judges it: read strictly into the typed state, then the typed rules.
bool record_valid(const QVariantMap &record, qint64 tick) {
    // A record of the wrong shape yields no state at all, so the typed rules run only on one that
    // could be read.
    const std::optional<EventState> state = kovrat::EventStateRecords::read(record);
    return state && SplitRules::valid(*state, tick);
}

// A split match with two reds ("a", "c") and two blues ("b", "d") placed away from goals and spawn bands.
class SplitTest : public testing::Test {
public:
    void SetUp() override {
        // Starting from a new simulation lets a test call SetUp again halfway through; the case
        // tables and the wave helper rely on that to keep one case from leaking into the next.
        sim = MatchSimulation();
        sim.gameplay = QStringLiteral("split");
        sim.room_id = QStringLiteral("oda-1");
        sim.add_player("a", 0);
        sim.add_player("b", 1);
        sim.add_player("c", 0);
        sim.add_player("d", 1);
        sim.event_state = SplitRules::initial();
        place("a", -1.0f, 0.0f);
        place("b", 2.0f, 0.0f);
        place("c", -1.0f, 1.5f);
        place("d", 5.0f, 0.0f);
        sim.ball = Vec2(0.0f, -1.5f);
        // The initial state has its first wave due at tick 600, so this clock is already past it.
        // Tests that call after_step and want no new bubbles must move "wave" forward or pause the
        // match.
        sim.tick = 1000;
    }
    // The lookup result is dereferenced without a check, so the id must belong to a player who is
    // still in the match.
    void place(const char *id, float x, float y) { sim.players.find(id)->position = Vec2(x, y); }
    void hold(const char *id, qint64 kind) {
        // toMap returns a copy, so the changed map has to be written back for the rules to see it.
        QVariantMap held = sim.event_state.value("held").toMap();
        held.insert(id, kind);
        sim.event_state.insert("held", held);
    }
    QVariantMap map(const char *key) const { return sim.event_state.value(key).toMap(); }
    qint64 goal_kind(int team) const {
        // Each goal is a pair of kind and end tick, indexed by the team that defends it; kind 0
        // means an unchanged goal.
        return sim.event_state.value("goals").toList().at(team).toList().at(0).toLongLong();
    }
    MatchSimulation sim;
};

TEST_F(SplitTest, InitialStateAndClearLive) {
    EventState state = SplitRules::initial();
    // The keys are wave, pickups, held, active, frozen, goals and pending; the validity tests
    // below refuse a record with one more or one fewer.
    EXPECT_EQ(state.size(), 7);
    EXPECT_EQ(state.value("wave").toLongLong(), 600);
    EXPECT_TRUE(record_valid(state.to_map(), 1));
    state.insert("held", QVariantMap{{"a", qint64(2)}});
    state.insert("active", QVariantMap{{"a", QVariantList{qint64(1), qint64(20)}}});
    state.insert("goals", QVariantList{QVariantList{qint64(3), qint64(10)}, QVariantList{qint64(0), qint64(0)}});
    SplitRules::clear_live(state);
    EXPECT_TRUE(state.value("active").toMap().isEmpty());
    EXPECT_EQ(state.value("held").toMap().size(), 1);  // held abilities survive
    // The x component is team 0's width and y is team 1's: kind 3 on goal 0 gives 7.0 * 0.8 = 5.6,
    // while goal 1 stays at 7.0. The plain clear has therefore left the goals alone.
    EXPECT_EQ(SplitRules::goal_widths(7.0, state), Vec2(5.6f, 7.0f));
    // With the second argument true the goals are reset as well, so both widths return to the base
    // value.
    SplitRules::clear_live(state, true);
    EXPECT_EQ(SplitRules::goal_widths(7.0, state), Vec2(7.0f, 7.0f));
    // An empty state must stay empty rather than gain default keys, and the widths then fall back
    // to the base width.
    EventState empty;
    SplitRules::clear_live(empty, true);
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(SplitRules::goal_widths(7.0, empty), Vec2(7.0f, 7.0f));
}

TEST_F(SplitTest, ChangedWidths) {
    // Shrinking multiplies by 0.8 and enlarging by 1.2, so 7.0 becomes 5.6 or 8.4. A kind that
    // doesn't concern goals, or 0, returns the width untouched.
    EXPECT_DOUBLE_EQ(SplitRules::changed_width(7.0, SplitRules::SHRINK), 5.6);
    EXPECT_DOUBLE_EQ(SplitRules::changed_width(7.0, SplitRules::ENLARGE), 8.4);
    EXPECT_DOUBLE_EQ(SplitRules::changed_width(7.0, SplitRules::SPEED), 7.0);
    EXPECT_DOUBLE_EQ(SplitRules::changed_width(7.0, 0), 7.0);
}

// ---- Waves and pickups ------------------------------------------------------------------------------------

TEST_F(SplitTest, FirstWaveBringsAMirroredPairInTheSpawnBand) {
    // One tick before the wave is due nothing may appear; the next tick brings it.
    sim.tick = 599;
    SplitRules::after_step(sim);
    EXPECT_TRUE(SplitRules::pickups(sim.event_state).isEmpty());
    sim.tick = 600;
    SplitRules::after_step(sim);
    const QList<SplitPickup> pickups = SplitRules::pickups(sim.event_state);
    ASSERT_EQ(pickups.size(), 2);
    // The pair is mirrored through the centre of the pitch, so both halves get an equally placed
    // bubble. The first entry is the one at negative x, an order the pinned test below also
    // depends on.
    EXPECT_EQ(pickups[0].position, -pickups[1].position);
    EXPECT_LT(pickups[0].position.x, 0.0f);
    const Vec2 spot = pickups[1].position;
    // On a pitch of 32 by 20 the band runs from 5.44 to 9.28 in x and from 4.8 to 7.8 in |y|. Y
    // may have either sign, hence the absolute value.
    EXPECT_GE(spot.x, 0.17f * 32.0f);
    EXPECT_LE(spot.x, 0.29f * 32.0f);
    EXPECT_GE(std::fabs(spot.y), 0.24f * 20.0f);
    EXPECT_LE(std::fabs(spot.y), 0.39f * 20.0f);
    for (const SplitPickup &pickup : pickups) {
        EXPECT_GE(pickup.kind, 1);
        EXPECT_LE(pickup.kind, 5);
        // The bubbles live until tick 1140 and the next wave is due at 1440, so an uncollected
        // pair is gone 300 ticks before its successors arrive.
        EXPECT_EQ(pickup.expiry, 600 + 540);
    }
    EXPECT_EQ(sim.event_state.value("wave").toLongLong(), 600 + 840);
    // The new due tick, 600 + 840, sits exactly on the upper bound the validity check allows, so
    // this also proves that the bound is inclusive.
    EXPECT_TRUE(record_valid(sim.event_state.to_map(), sim.tick));
}

TEST_F(SplitTest, WavesAreTheSameForTheSameRoomAndTickAndDifferForAnother) {
    const auto wave = [this](const QString &room, qint64 due) {
        // Resetting inside the helper makes each call start from the same discs and ball, leaving
        // room id and due tick as the only differences between results.
        SetUp();
        sim.room_id = room;
        sim.event_state.insert("wave", due);
        sim.tick = due;
        SplitRules::make_wave(sim);
        return sim.event_state.value("pickups");
    };
    const QVariant first = wave("oda-1", 600);
    // Requiring a real pair first matters: two empty lists would compare equal and the repeat
    // check below would prove nothing.
    ASSERT_EQ(first.toList().size(), 2);
    EXPECT_EQ(wave("oda-1", 600), first);
    EXPECT_NE(wave("oda-2", 600), first);
    EXPECT_NE(wave("oda-1", 1440), first);
    // Pinned: hash("oda-1") + 600 seeds the generator; these are the pair it gives.
    const QList<SplitPickup> pinned = [&] {
        // The reset also restores the room id "oda-1", which the last helper call may have left
        // different and which feeds the seed.
        SetUp();
        sim.event_state.insert("wave", qint64(600));
        sim.tick = 600;
        SplitRules::make_wave(sim);
        return SplitRules::pickups(sim.event_state);
    }();
    ASSERT_EQ(pinned.size(), 2);
    const Vec2 spot = pinned[1].position;
    // Formatting to six decimals pins position and kinds in one comparison. A change to the seed
    // or to the order in which random values are drawn can move these numbers, and peers computing
    // the wave from room and tick would then disagree with older results.
    EXPECT_EQ(QString::asprintf("%.6f %.6f %lld %lld", spot.x, spot.y, static_cast<long long>(pinned[0].kind),
                                static_cast<long long>(pinned[1].kind)),
              QStringLiteral("6.859422 7.077761 2 3"));
}

TEST_F(SplitTest, WaveNeedsClearSpotsAndMayBringNothing) {
    // Every disc parked on the pitch centre line and the ball too: the band is clear, the wave comes.
    sim.event_state.insert("wave", qint64(1000));
    SplitRules::make_wave(sim);
    const QList<SplitPickup> pickups = SplitRules::pickups(sim.event_state);
    ASSERT_EQ(pickups.size(), 2);
    for (const SplitPickup &pickup : pickups) {
        EXPECT_TRUE(SplitRules::spawn_clear(sim, pickup.position));
    }
    // "b" stands at (2, 0), so this spot is 1.99 m away and refused, while the one below is at
    // exactly 2 m. The other discs and the ball are farther off and don't affect either result.
    EXPECT_FALSE(SplitRules::spawn_clear(sim, Vec2(2.0f, 1.99f)));
    EXPECT_TRUE(SplitRules::spawn_clear(sim, Vec2(2.0f, 2.0f)));  // exactly 2 m from "b" is clear
    // A wide pitch covered with discs in every band: no attempt succeeds.
    SetUp();
    sim.event_state.insert("wave", qint64(1000));
    sim.players.clear();
    int n = 0;
    // The grid spacing is 1.5 m, so a point between four discs is at most about 1.06 m from the
    // nearest, well under the 2 m needed. The columns reach x = 9.5 and the rows y = 7, which
    // leaves no gap along the edges of the spawn band either.
    for (float x = -10.0f; x <= 10.0f; x += 1.5f) {
        for (float y = -8.0f; y <= 8.0f; y += 1.5f) {
            sim.add_player(QString::number(n++), 0);
            sim.players.find(QString::number(n - 1))->position = Vec2(x, y);
        }
    }
    SplitRules::make_wave(sim);
    // Failing to find a spot is a normal outcome: the wave passes without bubbles instead of
    // placing them too close to a disc.
    EXPECT_TRUE(SplitRules::pickups(sim.event_state).isEmpty());
}

TEST_F(SplitTest, PickupsExpireAndAreCollectedByTheNearestUnfrozenDisc) {
    const Vec2 bubble(3.0f, 3.0f);
    // The next wave is pushed far ahead so that after_step only collects and expires, and an empty
    // list afterwards means the bubble was taken.
    sim.event_state.insert("wave", qint64(99999));
    sim.event_state.insert("pickups", QVariantList{QVariant(SplitPickup{bubble, 4, 1200}.to_list())});
    place("b", 3.5f, 3.0f);
    place("a", 2.5f, 3.0f);  // equally close: the lower id collects
    // The waiting shrink would run until tick 1030, so its disappearance at tick 1000 comes from
    // collecting and not from a timeout.
    sim.event_state.insert("pending", QVariantMap{{"a", QVariantList{qint64(3), qint64(1030)}}});
    SplitRules::after_step(sim);
    EXPECT_TRUE(SplitRules::pickups(sim.event_state).isEmpty());
    EXPECT_EQ(map("held").value("a").toLongLong(), 4);
    EXPECT_FALSE(map("pending").contains("a"));  // a new bubble cancels a waiting goal ability
    EXPECT_FALSE(map("held").contains("b"));

    // A frozen disc on a bubble does not collect it; the other one in reach does.
    sim.event_state.insert("pickups", QVariantList{QVariant(SplitPickup{bubble, 2, 1200}.to_list())});
    // "a" is now exactly on the bubble and "b" still 0.5 m away, so "b" can win only because the
    // frozen disc is left out of the choice.
    place("a", 3.0f, 3.0f);
    sim.event_state.insert("frozen", QVariantMap{{"a", qint64(1010)}});
    SplitRules::after_step(sim);
    EXPECT_EQ(map("held").value("b").toLongLong(), 2);
    // The value is still the 4 collected in the first part, which shows that the frozen disc's
    // earlier ability wasn't overwritten.
    EXPECT_EQ(map("held").value("a").toLongLong(), 4);

    // Out of reach (disc and bubble do not overlap): the bubble stays until it expires.
    sim.event_state.insert("frozen", QVariantMap());
    sim.event_state.insert("pickups", QVariantList{QVariant(SplitPickup{bubble, 5, 1200}.to_list())});
    // Both discs are 1.18 m from the bubble, one on each side.
    place("a", 4.18f, 3.0f);
    place("b", 1.82f, 3.0f);
    SplitRules::after_step(sim);
    EXPECT_EQ(SplitRules::pickups(sim.event_state).size(), 1);
    // The expiry tick is exclusive: a bubble that expires at 1200 is already gone when the step
    // for tick 1200 ends.
    sim.tick = 1200;
    SplitRules::after_step(sim);
    EXPECT_TRUE(SplitRules::pickups(sim.event_state).isEmpty());
}

// Offline split matches keep the chosen team size, up to 5v5: every one of the ten discs may carry an
// ability at once, and the snapshots the stadium interpolates must still pass.
TEST(SplitRulesTest, EveryDiscOfAFiveASideMatchMayHoldAnAbility) {
    MatchSimulation sim;
    sim.gameplay = QStringLiteral("split");
    for (int i = 0; i < 10; ++i) sim.add_player(QStringLiteral("bot%1").arg(i), i % 2);
    // The first step fills the event state of a split match, so the loop below has a state to
    // insert bubbles into.
    sim.step();
    ASSERT_FALSE(sim.event_state.empty());
    const QStringList ids = sim.players.ids();
    // A valid state carries at most two bubbles, so the ten discs are served in five rounds of
    // two.
    for (qsizetype i = 0; i < ids.size(); i += 2) {
        // A bubble under each of two discs, collected at the end of the next step.
        const qint64 expiry = sim.tick + GameConfig::SPLIT_PICKUP_LIFE;
        const SplitPickup first{sim.players.find(ids.at(i))->position, 2, expiry};
        const SplitPickup second{sim.players.find(ids.at(i + 1))->position, 5, expiry};
        sim.event_state.insert("pickups", QVariantList{QVariant(first.to_list()), QVariant(second.to_list())});
        sim.step();
        // Checking after each round rather than once at the end shows at which number of held
        // abilities a snapshot would first be refused.
        ASSERT_TRUE(MatchSimulation::valid_snapshot(sim.snapshot()))
            << "held " << sim.event_state.value("held").toMap().size();
    }
    EXPECT_EQ(sim.event_state.value("held").toMap().size(), 10);
}

TEST_F(SplitTest, PausesClearLiveStateButKeepHeldAndGoals) {
    hold("a", 1);
    sim.event_state.insert("active", QVariantMap{{"b", QVariantList{qint64(1), qint64(1100)}}});
    sim.event_state.insert("goals", QVariantList{QVariantList{qint64(3), qint64(1200)}, QVariantList{0, 0}});
    // The bubble and the ability above would outlive this tick, with ends at 1300 and 1100, so
    // only the pause can have removed them.
    sim.event_state.insert("pickups", QVariantList{QVariant(SplitPickup{Vec2(6, 6), 1, 1300}.to_list())});
    // A running celebration counts as a pause, during which after_step clears the live entries
    // instead of handling waves and collecting.
    sim.celebration = 2.0;
    SplitRules::after_step(sim);
    EXPECT_TRUE(map("active").isEmpty());
    EXPECT_TRUE(SplitRules::pickups(sim.event_state).isEmpty());
    EXPECT_EQ(map("held").value("a").toLongLong(), 1);
    EXPECT_EQ(goal_kind(0), 3);
}

// ---- Abilities --------------------------------------------------------------------------------------------

TEST_F(SplitTest, ActivationRefusals) {
    struct Case {
        const char *name;
        // Each preparation receives the fixture itself and changes it right after a reset, so it
        // has to state only what differs from the standard placement.
        std::function<void(SplitTest &)> prepare;
        bool activates;
    };
    const Case cases[] = {
        {"nothing held", [](SplitTest &) {}, false},
        {"speed", [](SplitTest &t) { t.hold("a", SplitRules::SPEED); }, true},
        {"already active",
         [](SplitTest &t) {
             t.hold("a", SplitRules::SPEED);
             t.sim.event_state.insert("active", QVariantMap{{"a", QVariantList{qint64(2), qint64(1100)}}});
         },
         false},
        {"goal ability pending",
         [](SplitTest &t) {
             t.hold("a", SplitRules::SPEED);
             t.sim.event_state.insert("pending", QVariantMap{{"a", QVariantList{qint64(3), qint64(1050)}}});
         },
         false},
        {"frozen",
         [](SplitTest &t) {
             t.hold("a", SplitRules::SHOT);
             // Frozen entries hold the first tick on which the disc is free again: 1001 still
             // blocks at tick 1000.
             t.sim.event_state.insert("frozen", QVariantMap{{"a", qint64(1001)}});
         },
         false},
        {"immune but no longer frozen",
         [](SplitTest &t) {
             t.hold("a", SplitRules::SHOT);
             // The entry outlives the freeze because it also times the immunity, so its mere
             // presence must not block an activation.
             t.sim.event_state.insert("frozen", QVariantMap{{"a", qint64(1000)}});
         },
         true},
        {"enlarge on a goal the rival shrank",
         [](SplitTest &t) {
             t.hold("a", SplitRules::ENLARGE);
             // "a" is on team 0 and enlarges the goal of team 1, which is already held at kind 3
             // until tick 1200. The change is refused while the other one runs.
             t.sim.event_state.insert("goals",
                                      QVariantList{QVariantList{0, 0}, QVariantList{qint64(3), qint64(1200)}});
         },
         false},
        {"freeze with nobody in range",
         [](SplitTest &t) {
             t.hold("a", SplitRules::FREEZE);
             // From "a" at (-1, 0) the rivals are now 8 m and 7.01 m away, both just past or well
             // past the 7 m reach.
             t.place("b", -9.0f, 0.0f);
             t.place("d", 6.01f, 0.0f);
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.prepare(*this);
        // The map is copied before the call because a successful activation removes the entry, and
        // the kind is needed afterwards to work out the expected end tick.
        const QVariantMap held_before = map("held");
        EXPECT_EQ(SplitRules::activate(sim, "a"), c.activates);
        if (c.activates) {
            EXPECT_FALSE(map("held").contains("a"));
            const qint64 kind = held_before.value("a").toLongLong();
            // The active entry is the kind and its end tick, the current tick plus the duration
            // for that kind: speed gives 1000 + 240 = 1240.
            EXPECT_EQ(map("active").value("a").toList(),
                      (QVariantList{kind, 1000 + SplitRules::DURATIONS[static_cast<size_t>(kind)]}));
        } else {
            EXPECT_EQ(map("held"), held_before);  // the ability is kept for another press
        }
    }
}

TEST_F(SplitTest, SpeedAndShotAbilities) {
    hold("a", SplitRules::SPEED);
    ASSERT_TRUE(SplitRules::activate(sim, "a"));
    EXPECT_EQ(SplitRules::time_left(sim.event_state, "a", 1000, SplitRules::SPEED), 240);
    EXPECT_EQ(SplitRules::time_left(sim.event_state, "a", 1239, SplitRules::SPEED), 1);
    // The end tick itself counts as over, so an ability lasting 240 ticks from 1000 is last in
    // force at 1239.
    EXPECT_EQ(SplitRules::time_left(sim.event_state, "a", 1240, SplitRules::SPEED), 0);
    // Asking for a kind other than the active one gives 0, so callers can test for one particular
    // ability without reading the entry.
    EXPECT_EQ(SplitRules::time_left(sim.event_state, "a", 1000, SplitRules::SHOT), 0);
    // Top speed 1.25 times: a disc at plain top speed keeps accelerating.
    const Vec2 top(0.0f, static_cast<float>(GameConfig::PLAYER_SPEED));
    const Vec2 desired(0.0f, static_cast<float>(GameConfig::PLAYER_SPEED));
    Vec2 fast = top;
    // Feeding the result back in lets the speed climb step by step and settle at the raised limit;
    // one step would show only part of the acceleration.
    for (int i = 0; i < 200; ++i) {
        fast = SplitRules::velocity(sim.event_state, "a", 1000, fast, desired, GameConfig::DT, false);
    }
    EXPECT_NEAR(fast.length(), GameConfig::PLAYER_SPEED * 1.25, 1e-4);
    // A disc without an ability must get exactly the mode's ordinary movement, compared without a
    // tolerance.
    EXPECT_EQ(SplitRules::velocity(sim.event_state, "b", 1000, top, desired, GameConfig::DT, false),
              GameConfig::mode_velocity(top, desired, GameConfig::DT, false, "split"));
}

TEST_F(SplitTest, FreezeTargetsTheNearestRivalAndRespectsImmunity) {
    place("b", 2.0f, 0.0f);   // 3 m from "a"
    place("d", 5.0f, 0.0f);   // 6 m from "a"
    // A waiting press and a velocity are set up so that the checks below can show the freeze
    // wiping both; otherwise the disc would act on a stale press once it thaws.
    sim.players.find("b")->press_pending = true;
    sim.players.find("b")->press_until = 1010;
    sim.players.find("b")->velocity = Vec2(3.0f, 0.0f);
    hold("a", SplitRules::FREEZE);
    EXPECT_EQ(SplitRules::freeze_target(sim, "a"), QStringLiteral("b"));
    ASSERT_TRUE(SplitRules::activate(sim, "a"));
    // The freeze lasts 75 ticks from 1000, and 1075 is the first tick on which the disc is free.
    EXPECT_EQ(map("frozen").value("b").toLongLong(), 1075);
    EXPECT_TRUE(SplitRules::frozen(sim.event_state, "b", 1074));
    EXPECT_FALSE(SplitRules::frozen(sim.event_state, "b", 1075));
    const auto &b = *sim.players.find("b");
    EXPECT_EQ(b.velocity, Vec2());
    EXPECT_FALSE(b.press_pending);
    EXPECT_EQ(b.press_until, -1);
    // While frozen the result is zero whatever the current and desired velocities are, so the disc
    // can't be moved by input.
    EXPECT_EQ(SplitRules::velocity(sim.event_state, "b", 1050, Vec2(1, 1), Vec2(6, 0), GameConfig::DT, true),
              Vec2());

    // "c" freezes within the immunity window (until tick 1075 + 180): "b" is skipped, "d" is hit.
    place("c", -1.0f, 0.0f);
    hold("c", SplitRules::FREEZE);
    // Immunity ends at 1075 + 180 = 1255, so this is its last tick. One entry in "frozen" serves
    // both periods, and dropping it at thaw would lose the immunity.
    sim.tick = 1254;
    SplitRules::before_step(sim);  // immunity still runs
    EXPECT_TRUE(map("frozen").contains("b"));
    EXPECT_EQ(SplitRules::freeze_target(sim, "c"), QStringLiteral("d"));
    sim.tick = 1255;
    // before_step removes the entry on the tick immunity ends, which makes the nearer "b", 3 m
    // away, the target again instead of "d" at 6 m.
    SplitRules::before_step(sim);
    EXPECT_FALSE(map("frozen").contains("b"));
    EXPECT_EQ(SplitRules::freeze_target(sim, "c"), QStringLiteral("b"));
}

TEST_F(SplitTest, FreezeTargetRules) {
    struct Case {
        const char *name;
        std::function<void(SplitTest &)> prepare;
        const char *target;
    };
    // Distances are measured from "a" at (-1, 0): x = 6.0 is exactly 7 m and still counts, 6.01 is
    // not. "d" is moved to 10 m where it would otherwise be in range. In the last row teammate "c"
    // is only 1.5 m away, yet nobody is chosen.
    const Case cases[] = {
        {"exactly 7 m qualifies", [](SplitTest &t) { t.place("b", 6.0f, 0.0f); t.place("d", 9.0f, 0.0f); }, "b"},
        {"beyond 7 m", [](SplitTest &t) { t.place("b", 6.01f, 0.0f); t.place("d", 9.0f, 0.0f); }, ""},
        {"equal distances keep the lower id",
         [](SplitTest &t) { t.place("b", -1.0f, 3.0f); t.place("d", -1.0f, -3.0f); }, "b"},
        {"a rival using an ability is skipped",
         [](SplitTest &t) {
             t.sim.event_state.insert("active", QVariantMap{{"b", QVariantList{qint64(1), qint64(1100)}}});
         },
         "d"},
        {"teammates are never targets", [](SplitTest &t) { t.place("b", -20.0f, 0.0f); t.place("d", -20.0f, 1.0f); }, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.prepare(*this);
        EXPECT_EQ(SplitRules::freeze_target(sim, "a"), QString::fromUtf8(c.target));
    }
}

TEST_F(SplitTest, ShrinkWaitsForAClearMouthAndTheGoalReturnsOnlyWhenClear) {
    // "c" (team 0) stands in its own goal mouth at -x.
    place("c", -15.5f, 0.0f);
    hold("a", SplitRules::SHRINK);
    // Both abilities help the user's own team: shrinking acts on the goal it defends, here 0, and
    // enlarging on the rival's.
    EXPECT_EQ(SplitRules::goal_target(sim, "a", SplitRules::SHRINK), 0);
    EXPECT_EQ(SplitRules::goal_target(sim, "a", SplitRules::ENLARGE), 1);
    // A false result doesn't mean the press was lost. The change is queued for 60 ticks, to 1060,
    // and the ability stays held until the goal really changes.
    EXPECT_FALSE(SplitRules::activate(sim, "a"));
    EXPECT_EQ(map("pending").value("a").toList(), (QVariantList{qint64(3), qint64(1060)}));
    EXPECT_EQ(map("held").value("a").toLongLong(), 3);
    // before_step tries a queued change again on each tick; "c" is still in the mouth, so the
    // entry remains.
    sim.tick = 1001;
    SplitRules::before_step(sim);
    EXPECT_TRUE(map("pending").contains("a"));
    // The mouth clears: the change happens on that tick.
    place("c", -10.0f, 0.0f);
    sim.tick = 1002;
    SplitRules::before_step(sim);
    EXPECT_FALSE(map("pending").contains("a"));
    EXPECT_EQ(goal_kind(0), 3);
    EXPECT_EQ(SplitRules::goal_widths(sim.goal_width, sim.event_state), Vec2(5.6f, 7.0f));
    // After its 300 ticks the goal waits for a clear mouth before it returns to 7 m.
    sim.ball = Vec2(-15.5f, 3.0f);  // the ball sits in the band where the posts move
    sim.tick = 1302;
    SplitRules::before_step(sim);
    // The end tick has been reached, but the kind stays until the mouth is clear, so a goal can
    // remain changed longer than 300 ticks.
    EXPECT_EQ(goal_kind(0), 3);
    sim.ball = Vec2(0.0f, 0.0f);
    sim.tick = 1303;
    SplitRules::before_step(sim);
    EXPECT_EQ(goal_kind(0), 0);
}

TEST_F(SplitTest, PendingGoalAbilityLapsesAfterItsWait) {
    place("c", -15.5f, 0.0f);
    hold("a", SplitRules::SHRINK);
    EXPECT_FALSE(SplitRules::activate(sim, "a"));
    // The wait runs from 1000 to 1060 and its end is exclusive. "c" hasn't moved, so the entry
    // goes through the timeout and not through a completed change.
    sim.tick = 1060;
    SplitRules::before_step(sim);
    EXPECT_FALSE(map("pending").contains("a"));
    EXPECT_EQ(goal_kind(0), 0);
    EXPECT_EQ(map("held").value("a").toLongLong(), 3);  // kept for another try
}

TEST_F(SplitTest, BeforeStepDropsLeaversAndPressesDuringTheKickoffAreLost) {
    hold("d", SplitRules::SPEED);
    sim.event_state.insert("frozen", QVariantMap{{"d", qint64(1050)}});
    // The player leaves after the entries are written, which leaves "held" and "frozen" naming an
    // id that is no longer in the match.
    sim.players.remove("d");
    hold("a", SplitRules::SPEED);
    sim.players.find("a")->skill_pending = true;
    sim.kickoff_team = 0;
    sim.kickoff_until = 1200;
    SplitRules::before_step(sim);
    EXPECT_FALSE(map("held").contains("d"));
    EXPECT_FALSE(map("frozen").contains("d"));
    EXPECT_FALSE(sim.players.find("a")->skill_pending);
    // These expectations depend on the simulation itself reporting a kickoff, whereas the cleared
    // press above is required in either case.
    if (sim.kickoff_active()) {
        EXPECT_EQ(map("held").value("a").toLongLong(), 1);  // consumed, not used
        EXPECT_FALSE(map("active").contains("a"));
    }
    sim.kickoff_until = 0;
    // The first press was cleared, so a second is needed to show that the ability still works once
    // the kickoff is over.
    sim.players.find("a")->skill_pending = true;
    SplitRules::before_step(sim);
    EXPECT_TRUE(map("active").contains("a"));
}

TEST(SplitRulesTest, NearGoalTransitionTable) {
    // Goal at +x on a 32 m pitch, posts moving between half widths 2.8 and 3.5; a disc of radius 0.65
    // (clearance 0.87).
    struct Case {
        Vec2 at;
        bool blocks;
    };
    // The edges follow from the clearance: 16 - 0.87 = 15.13 for the line, 3.5 + 0.87 = 4.37 for
    // the outer edge and 2.8 - 0.87 = 1.93 for the inner one, which y = 1.9 just misses.
    const Case cases[] = {
        {Vec2(15.13f, 3.0f), true},    // at the line, inside the band
        {Vec2(15.12f, 3.0f), false},   // just short of the line
        {Vec2(15.5f, 4.37f), true},    // on the outer edge of the band
        {Vec2(15.5f, 4.38f), false},   // beyond it
        {Vec2(15.3f, 1.9f), false},    // in front of the mouth, clear of the posts
        {Vec2(15.4f, 0.0f), true},     // inside the mouth itself
        {Vec2(-15.5f, 3.0f), false},   // the other end
        {Vec2(15.5f, -3.0f), true},    // mirrored across the axis
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
        // The fourth argument is the side of the goal, +1 or -1, and the last two are the half
        // widths the posts move between.
        EXPECT_EQ(SplitRules::near_goal_transition(c.at, 0.65, 16.0, 1.0, 2.8, 3.5), c.blocks);
    }
    // The same spot at the other end blocks as soon as the side is -1, so the refusal in the table
    // came from the side alone.
    EXPECT_TRUE(SplitRules::near_goal_transition(Vec2(-15.5f, 3.0f), 0.65, 16.0, -1.0, 2.8, 3.5));
}

// ---- valid ------------------------------------------------------------------------------------------------

QVariantMap valid_state() {
    // A state that is valid at tick 1000 with each key filled in and different players in the
    // player maps. The ticks stay inside their limits, such as a wave at 1400 against 1840, so a
    // single change is enough to make it invalid.
    EventState state = SplitRules::initial();
    state.insert("wave", qint64(1400));
    state.insert("pickups", QVariantList{QVariant(SplitPickup{Vec2(-6, -6), 3, 1100}.to_list()),
                                         QVariant(SplitPickup{Vec2(6, 6), 5, 1100}.to_list())});
    state.insert("held", QVariantMap{{"a", qint64(2)}});
    state.insert("active", QVariantMap{{"b", QVariantList{qint64(2), qint64(1400)}}});
    state.insert("frozen", QVariantMap{{"c", qint64(1050)}});
    state.insert("goals", QVariantList{QVariantList{qint64(4), qint64(1200)}, QVariantList{qint64(0), qint64(0)}});
    state.insert("pending", QVariantMap{{"d", QVariantList{qint64(3), qint64(1040)}}});
    return state.to_map();
}

TEST(SplitRulesValidTest, MutationsAreRefused) {
    constexpr qint64 TICK = 1000;
    // The unchanged record has to pass first, or the refusals below could all have one common
    // cause.
    ASSERT_TRUE(record_valid(valid_state(), TICK));
    // An empty record is accepted at tick 0 only; from tick 1 on the full set of keys is required.
    EXPECT_TRUE(record_valid({}, 0));
    EXPECT_FALSE(record_valid({}, 1));
    const auto set = [](const char *key, QVariant value) {
        // Key and value are captured by copy because the returned function runs later, after the
        // arguments of this call are gone.
        return [key, value](QVariantMap &s) { s.insert(key, value); };
    };
    struct Case {
        const char *name;
        std::function<void(QVariantMap &)> change;
    };
    QVariantList three_pickups = valid_state().value("pickups").toList();
    // The third entry repeats a valid one, so the count is the only thing wrong with the list.
    three_pickups.append(three_pickups.first());
    QVariantMap eleven;
    // One entry more than the ten discs of a five-a-side match.
    for (int i = 0; i < 11; ++i) eleven.insert(QString::number(i), qint64(1));
    // The tick limits are tested one past their bound at tick 1000: 1841 for the wave, 1541 for a
    // bubble, 1241 for speed, 1076 for a freeze, 1061 for a wait and 1301 for a goal.
    const Case cases[] = {
        {"missing key", [](QVariantMap &s) { s.remove("pending"); }},
        {"extra key", set("out", QVariantList())},
        {"wave beyond tick + 840", set("wave", 1841)},
        {"wave negative", set("wave", -1)},
        {"three pickups", set("pickups", three_pickups)},
        {"pickup of 2 items", set("pickups", QVariantList{QVariantList{Vec2(1, 1).to_variant(), 2}})},
        {"pickup far away", set("pickups", QVariantList{QVariant(SplitPickup{Vec2(30.1f, 0), 1, 1100}.to_list())})},
        {"pickup not finite",
         set("pickups", QVariantList{QVariant(SplitPickup{Vec2(std::numeric_limits<float>::quiet_NaN(), 0), 1, 1100}
                                                  .to_list())})},
        {"pickup kind 0", set("pickups", QVariantList{QVariant(SplitPickup{Vec2(1, 1), 0, 1100}.to_list())})},
        {"pickup expiry beyond tick + 540",
         set("pickups", QVariantList{QVariant(SplitPickup{Vec2(1, 1), 1, 1541}.to_list())})},
        {"pickup position not a vector", set("pickups", QVariantList{QVariantList{QVariantList{1, 1}, 1, 1100}})},
        {"held kind 0", set("held", QVariantMap{{"a", 0}})},
        {"held kind 6", set("held", QVariantMap{{"a", 6}})},
        {"held empty id", set("held", QVariantMap{{"", 1}})},
        {"held 65-character id", set("held", QVariantMap{{QString(65, 'x'), 1}})},
        {"held eleven entries", set("held", eleven)},
        {"held not a map", set("held", QVariantList())},
        {"frozen beyond tick + 75", set("frozen", QVariantMap{{"c", 1076}})},
        {"frozen fractional", set("frozen", QVariantMap{{"c", 1050.5}})},
        {"active beyond its duration", set("active", QVariantMap{{"b", QVariantList{1, 1241}}})},
        {"active of 3 items", set("active", QVariantMap{{"b", QVariantList{1, 1100, 0}}})},
        {"active kind 0", set("active", QVariantMap{{"b", QVariantList{0, 1000}}})},
        {"pending beyond tick + 60", set("pending", QVariantMap{{"d", QVariantList{3, 1061}}})},
        {"goal kind 5", set("goals", QVariantList{QVariantList{5, 1200}, QVariantList{0, 0}})},
        {"goal kind 1", set("goals", QVariantList{QVariantList{1, 1200}, QVariantList{0, 0}})},
        {"goal tick beyond tick + 300", set("goals", QVariantList{QVariantList{3, 1301}, QVariantList{0, 0}})},
        {"one goal", set("goals", QVariantList{QVariantList{0, 0}})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new copy for each case keeps an earlier mutation from causing a later refusal.
        QVariantMap state = valid_state();
        c.change(state);
        EXPECT_FALSE(record_valid(state, TICK));
    }
    // Ids count characters, not UTF-16 units.
    QString wide;
    // This makes 64 characters but 128 UTF-16 units, so a limit of 64 applied to units would
    // wrongly refuse it; one more letter below makes 65.
    for (int i = 0; i < 64; ++i) wide += QString::fromUtf8("\xF0\x9F\x98\x80");  // U+1F600
    QVariantMap wide_held = valid_state();
    wide_held.insert("held", QVariantMap{{wide, qint64(2)}});
    EXPECT_TRUE(record_valid(wide_held, TICK));
    wide_held.insert("held", QVariantMap{{wide + QStringLiteral("x"), qint64(2)}});
    EXPECT_FALSE(record_valid(wide_held, TICK));
    // Whole numbers that travel as reals are accepted.
    QVariantMap reals = valid_state();
    // A number that went through JSON may come back as a double. 1400.0 has no fraction and
    // passes, unlike the 1050.5 refused in the table.
    reals.insert("wave", 1400.0);
    EXPECT_TRUE(record_valid(reals, TICK));
}

}  // namespace

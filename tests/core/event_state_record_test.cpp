// The typed variant state against its record form: a record read into the state and written back is the same
// record, key for key and value for value (the canonical bytes the determinism checks hash included).
#include "core/sim/event_state.h"
#include "core/sim/split_pickup.h"
#include "core/sim/split_rules.h"
#include "core/wire/event_state_records.h"
#include "core/wire/match_snapshot.h"

#include <gtest/gtest.h>

namespace {

using kovrat::EventState;
using kovrat::EventStateRecords;
using kovrat::MatchSnapshot;
using kovrat::SplitPickup;
using kovrat::SplitRules;
using kovrat::Vec2;

QVariantList pair(qint64 a, qint64 b) { return QVariantList{a, b}; }

struct RecordCase {
    const char *name;
    QVariantMap record;
};

std::vector<RecordCase> record_cases() {
    const QVariantMap event{{"out", QVariantList{}}, {"owner", QString()}, {"armed", qint64(-1)}, {"round", qint64(1)}};
    QVariantMap dodgeball = event;
    dodgeball.insert("out", QVariantList{QStringLiteral("b2"), QStringLiteral("a1")});  // knock-out order kept
    dodgeball.insert("owner", QStringLiteral("c3"));
    dodgeball.insert("armed", qint64(412));
    dodgeball.insert("round", qint64(3));
    QVariantMap power = event;
    power.insert("owner", QStringLiteral("p0"));
    power.insert("charge", qint64(57));
    QVariantMap penalty = event;
    penalty.insert("turn", qint64(5));
    penalty.insert("attempts", pair(3, 2));
    penalty.insert("until", qint64(1290));
    QVariantMap arena = event;
    arena.insert("out", QVariantList{QStringLiteral("d")});
    arena.insert("slots", QVariantList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
    arena.insert("lives", QVariantMap{{"a", qint64(3)}, {"b", qint64(1)}, {"c", qint64(2)}, {"d", qint64(0)}});
    arena.insert("winner", QString());
    QVariantMap split = SplitRules::initial().to_map();
    split.insert("wave", qint64(1440));
    split.insert("pickups", QVariantList{QVariant(SplitPickup{Vec2(-6.5f, 2.25f), 3, 1100}.to_list()),
                                         QVariant(SplitPickup{Vec2(6.5f, -2.25f), 5, 1100}.to_list())});
    // Per-actor tables are written in key order whatever order the rules set them in.
    split.insert("held", QVariantMap{{"z9", qint64(2)}, {"a1", qint64(4)}, {QString::fromUtf8("çağ"), qint64(1)}});
    split.insert("active", QVariantMap{{"b", pair(2, 1400)}});
    split.insert("frozen", QVariantMap{{"c", qint64(1050)}});
    split.insert("goals", QVariantList{pair(4, 1200), pair(0, 0)});
    split.insert("pending", QVariantMap{{"d", pair(3, 1040)}});
    return {
        {"empty", QVariantMap()},
        {"event variants on their first step", event},
        {"dodgeball", dodgeball},
        {"power", power},
        {"penalty", penalty},
        {"arena", arena},
        {"split fresh", SplitRules::initial().to_map()},
        {"split in play", split},
        {"some keys only", QVariantMap{{"owner", QStringLiteral("x")}, {"goals", QVariantList{pair(3, 9), pair(0, 0)}}}},
        {"a key of no rule", QVariantMap{{"round", qint64(2)}, {"note", QStringLiteral("elle")}}},
    };
}

TEST(EventStateRecordTest, RecordsReadAndWrittenBackAreTheSameRecords) {
    for (const RecordCase &c : record_cases()) {
        SCOPED_TRACE(c.name);
        const EventState state = EventState::from_map(c.record);
        const QVariantMap back = state.to_map();
        EXPECT_EQ(back, c.record);
        EXPECT_EQ(MatchSnapshot::canonical_bytes(back), MatchSnapshot::canonical_bytes(c.record));
        EXPECT_EQ(state.size(), c.record.size());
        EXPECT_EQ(state.empty(), c.record.isEmpty());
        for (auto it = c.record.constBegin(); it != c.record.constEnd(); ++it) {
            EXPECT_TRUE(state.contains(it.key())) << it.key().toStdString();
            EXPECT_EQ(state.value(it.key()), it.value()) << it.key().toStdString();
        }
    }
}

TEST(EventStateRecordTest, AbsentKeysReadAsTheRulesDefaultsAndStayOutOfTheRecord) {
    EventState state;
    EXPECT_FALSE(state.contains(QStringLiteral("round")));
    EXPECT_EQ(state.value(QStringLiteral("round"), qint64(1)), QVariant(qint64(1)));
    EXPECT_FALSE(state.value(QStringLiteral("held")).isValid());
    // A rule reading an absent key sees the field's default.
    EXPECT_EQ(state.round, 1);
    EXPECT_EQ(state.armed, -1);
    EXPECT_TRUE(state.owner.isEmpty());
    // Setting one key brings exactly that key into the record.
    state.insert(QStringLiteral("charge"), 12);
    EXPECT_EQ(state.to_map(), (QVariantMap{{"charge", qint64(12)}}));
    // Tables that the rules empty stay in the record as empty dictionaries.
    EventState split = SplitRules::initial();
    split.held.set(QStringLiteral("a"), SplitRules::SHOT);
    split.mark(EventState::HELD);
    split.held.remove(QStringLiteral("a"));
    EXPECT_EQ(split.to_map().value("held"), QVariant(QVariantMap()));
}

// The strict reading of a record from outside takes every well-formed record to the state the lenient reading
// gives, and refuses a value of the wrong shape under any key of a rule; the ranges are the rules' own.
TEST(EventStateRecordTest, StrictReadingTakesWellFormedRecordsAsTheyStand) {
    for (const RecordCase &c : record_cases()) {
        SCOPED_TRACE(c.name);
        const std::optional<EventState> read = EventStateRecords::read(c.record);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->keys, EventState::from_map(c.record).keys);
        EXPECT_EQ(read->to_map(), c.record);
    }
    // Whole reals and string lists are the shapes JSON and the packet codec hand over.
    const std::optional<EventState> reals = EventStateRecords::read(
        {{"round", 2.0},
         {"out", QStringList{QStringLiteral("a")}},
         {"goals", QVariantList{QVariantList{3.0, 9.0}, pair(0, 0)}}});
    ASSERT_TRUE(reals.has_value());
    EXPECT_EQ(reals->round, 2);
    EXPECT_EQ(reals->out.size(), 1);
    EXPECT_EQ(reals->goals[0], (EventState::KindTick{3, 9}));
    // Out of every rule's range is still a whole number: the rules judge it, not the reading.
    const std::optional<EventState> far = EventStateRecords::read({{"round", qint64(1) << 40}});
    ASSERT_TRUE(far.has_value());
    EXPECT_EQ(far->round, qint64(1) << 40);
}

TEST(EventStateRecordTest, StrictReadingRefusesEachWrongShape) {
    const QVariant bubble = SplitPickup{Vec2(1, 1), 2, 50}.to_list();
    const std::pair<const char *, QVariantMap> cases[] = {
        {"out a text", {{"out", QStringLiteral("a")}}},
        {"out holding a number", {{"out", QVariantList{1}}}},
        {"owner a number", {{"owner", 3}}},
        {"armed fractional", {{"armed", 1.5}}},
        {"armed a text", {{"armed", QStringLiteral("1")}}},
        {"round nan", {{"round", std::numeric_limits<double>::quiet_NaN()}}},
        {"round past 64 bits", {{"round", 1e300}}},
        {"charge a bool", {{"charge", true}}},
        {"turn a list", {{"turn", QVariantList{1}}}},
        {"attempts of three", {{"attempts", QVariantList{0, 0, 0}}}},
        {"attempts holding a text", {{"attempts", QVariantList{0, QStringLiteral("1")}}}},
        {"until a map", {{"until", QVariantMap()}}},
        {"slots a map", {{"slots", QVariantMap{{"a", 1}}}}},
        {"lives a list", {{"lives", QVariantList{3}}}},
        {"lives holding a text", {{"lives", QVariantMap{{"a", QStringLiteral("3")}}}}},
        {"winner a number", {{"winner", 0}}},
        {"wave fractional", {{"wave", 10.5}}},
        {"pickups a map", {{"pickups", QVariantMap()}}},
        {"bubble of two", {{"pickups", QVariantList{QVariantList{Vec2(1, 1).to_variant(), 2}}}}},
        {"bubble at a list", {{"pickups", QVariantList{QVariantList{QVariantList{1, 1}, 2, 50}}}}},
        {"bubble kind fractional", {{"pickups", QVariantList{bubble, QVariantList{Vec2().to_variant(), 2.5, 50}}}}},
        {"held holding a text", {{"held", QVariantMap{{"a", QStringLiteral("x")}}}}},
        {"active entry of one", {{"active", QVariantMap{{"a", QVariantList{1}}}}}},
        {"frozen holding a bool", {{"frozen", QVariantMap{{"a", false}}}}},
        {"goals of one", {{"goals", QVariantList{pair(0, 0)}}}},
        {"goal entry a text", {{"goals", QVariantList{QStringLiteral("x"), pair(0, 0)}}}},
        {"pending tick a text", {{"pending", QVariantMap{{"a", QVariantList{1, QStringLiteral("x")}}}}}},
    };
    for (const auto &[name, record] : cases) {
        EXPECT_FALSE(EventStateRecords::read(record).has_value()) << name;
    }
    // A key of no rule is kept as it came, whatever its shape: the rules refuse it.
    const std::optional<EventState> extra = EventStateRecords::read({{"note", QVariantList{1, QStringLiteral("x")}}});
    ASSERT_TRUE(extra.has_value());
    EXPECT_EQ(extra->extra.size(), 1);
}

}  // namespace

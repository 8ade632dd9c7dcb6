#include "core/base/ordered_record.h"
#include "core/sim/match_simulation.h"
#include "core/wire/match_snapshot.h"
#include "core/wire/json_reader.h"
#include "core/wire/json_writer.h"

#include "match_script.h"

#include <gtest/gtest.h>

using kovrat::MatchSimulation;
using kovrat::MatchSnapshot;
using kovrat::JsonLimits;
using kovrat::JsonReader;
using kovrat::JsonWriter;
using kovrat::OrderedRecord;
using kovrat::testing::MatchScript;

namespace {

// Ids added out of sorted order, two per team, so the collision and kick passes visit them in an order that
// sorting would change.
const QStringList SENDER_ORDER{"zed", "amy", "max", "bob"};

MatchSimulation crowded_sender() {
    MatchSimulation sim;
    sim.room_id = QStringLiteral("room-7");
    for (qsizetype i = 0; i < SENDER_ORDER.size(); ++i) sim.add_player(SENDER_ORDER.at(i), i % 2);
    return sim;
}

// Every disc gets its script command by its place in SENDER_ORDER, whatever order the simulation holds it in.
void step_both(MatchSimulation &sim, MatchScript &script) {
    for (qsizetype i = 0; i < SENDER_ORDER.size(); ++i) {
        sim.command(SENDER_ORDER.at(i), script.command(SENDER_ORDER.at(i), i));
    }
    sim.step();
}

// The snapshot as it travels: ordered JSON text and back.
QVariantMap over_the_wire(const QVariantMap &snapshot) {
    const kovrat::Result<QByteArray> text = JsonWriter::write(snapshot, JsonLimits::document());
    EXPECT_TRUE(text.ok()) << (text.ok() ? QString() : text.reason()).toStdString();
    const kovrat::Result<QVariant> read = JsonReader::read(text.ok() ? *text : QByteArray(), JsonLimits::document());
    EXPECT_TRUE(read.ok()) << (read.ok() ? QString() : read.reason()).toStdString();
    return read.ok() ? read->value<OrderedRecord>().to_map() : QVariantMap();
}

// Steps sender and receiver side by side and returns the first tick whose state differs, or -1.
qint64 first_divergence(MatchSimulation &sender, MatchSimulation &receiver, int ticks) {
    MatchScript sender_script(sender);
    MatchScript receiver_script(receiver);
    for (int i = 0; i < ticks; ++i) {
        step_both(sender, sender_script);
        step_both(receiver, receiver_script);
        if (MatchSnapshot::digest(sender.snapshot()) != MatchSnapshot::digest(receiver.snapshot())) return sender.tick;
    }
    return -1;
}

}  // namespace

TEST(SnapshotActorOrderTest, SnapshotCarriesThePlayerOrder) {
    MatchSimulation sim = crowded_sender();
    const QVariant actors = sim.snapshot().value(QStringLiteral("actors"));
    ASSERT_EQ(actors.metaType(), QMetaType::fromType<OrderedRecord>());
    EXPECT_EQ(actors.value<OrderedRecord>().keys(), SENDER_ORDER);
    // Readers of plain dictionaries still see one.
    EXPECT_EQ(actors.toMap().keys(), (QStringList{"amy", "bob", "max", "zed"}));
}

TEST(SnapshotActorOrderTest, RestoredSimulationStepsExactlyAsTheSender) {
    MatchSimulation sender = crowded_sender();
    MatchScript warm_up(sender);
    for (int i = 0; i < 90; ++i) step_both(sender, warm_up);
    const QVariantMap snapshot = sender.snapshot();

    MatchSimulation receiver;
    receiver.room_id = sender.room_id;
    ASSERT_TRUE(receiver.restore(over_the_wire(snapshot)));
    EXPECT_EQ(receiver.players.ids(), SENDER_ORDER);
    EXPECT_EQ(MatchSnapshot::digest(receiver.snapshot()), MatchSnapshot::digest(snapshot));
    EXPECT_EQ(first_divergence(sender, receiver, 900), -1);
}

// The fixture shows the fault it guards against: the same snapshot with its actors in sorted order restores a
// simulation that parts from the sender.
TEST(SnapshotActorOrderTest, SortedActorsWouldPartFromTheSender) {
    MatchSimulation sender = crowded_sender();
    MatchScript warm_up(sender);
    for (int i = 0; i < 90; ++i) step_both(sender, warm_up);
    QVariantMap sorted = sender.snapshot();
    sorted.insert(QStringLiteral("actors"), sorted.value(QStringLiteral("actors")).toMap());

    MatchSimulation receiver;
    receiver.room_id = sender.room_id;
    ASSERT_TRUE(receiver.restore(sorted));
    EXPECT_EQ(receiver.players.ids(), (QStringList{"amy", "bob", "max", "zed"}));
    EXPECT_NE(first_divergence(sender, receiver, 900), -1);
}

TEST(SnapshotActorOrderTest, KnownPlayersKeepTheirPlacesNewOnesFollowInSnapshotOrder) {
    MatchSimulation sender = crowded_sender();
    sender.tick = 10;
    MatchSimulation receiver;
    receiver.room_id = sender.room_id;
    receiver.add_player(QStringLiteral("max"), 0);
    receiver.add_player(QStringLiteral("gone"), 1);
    ASSERT_TRUE(receiver.restore(over_the_wire(sender.snapshot())));
    EXPECT_EQ(receiver.players.ids(), (QStringList{"max", "zed", "amy", "bob"}));
}

TEST(SnapshotActorOrderTest, ValidationRulesHoldForOrderedActors) {
    MatchSimulation sender = crowded_sender();
    QVariantMap snapshot = over_the_wire(sender.snapshot());
    OrderedRecord actors = snapshot.value(QStringLiteral("actors")).value<OrderedRecord>();
    const QVariant one = actors.value(QStringLiteral("zed"));
    for (int i = 0; i < 7; ++i) actors.insert(QStringLiteral("extra%1").arg(i), one);
    ASSERT_EQ(actors.size(), 11);
    snapshot.insert(QStringLiteral("actors"), QVariant::fromValue(actors));
    EXPECT_FALSE(MatchSimulation::valid_snapshot(snapshot));

    actors = OrderedRecord{{QString(kovrat::PlayerMap::MAX_ID_LENGTH + 1, QLatin1Char('x')), one}};
    snapshot.insert(QStringLiteral("actors"), QVariant::fromValue(actors));
    EXPECT_FALSE(MatchSimulation::valid_snapshot(snapshot));
    actors = OrderedRecord{{QStringLiteral("zed"), QVariantList{1, 2}}};
    snapshot.insert(QStringLiteral("actors"), QVariant::fromValue(actors));
    EXPECT_FALSE(MatchSimulation::valid_snapshot(snapshot));
}

// A client restored from the server's own snapshot frame steps exactly as the server does: the frame keeps the
// discs in the server's processing order (the players' arrival, not their sorted ids), and the decoder reads
// them back in that order.
#include "core/base/ordered_record.h"
#include "core/sim/match_simulation.h"
#include "core/wire/match_snapshot.h"
#include "protocol/dedicated_wire.h"
#include "server/rooms/room_hub.h"

#include "core/match_script.h"

#include <gtest/gtest.h>

namespace kovrat::server {
namespace {

using kovrat::testing::MatchScript;

QString id_of(char digit) { return QString(32, QLatin1Char(digit)); }

// Arrival order, two a team; sorting the ids would change the order of the collision and kick passes.
const QStringList ARRIVAL{id_of('f'), id_of('a'), id_of('d'), id_of('b')};

class SnapshotFrameOrderTest : public ::testing::Test {
protected:
    SnapshotFrameOrderTest() : hub([](const QString &, const QVariantMap &) {}) {
        hub.set_frame_sender([this](const QString &actor, const RoomHub::SnapshotFrames &frames) {
            if (actor == ARRIVAL.first()) last_frame = frames.compact;
        });
    }

    // A 2-a-side room filled in ARRIVAL order and started.
    void start_room() {
        hub.receive(ARRIVAL.first(), {{"type", "create"}, {"options", QVariantMap{{"size", 2}, {"seconds", 600}}}});
        room_id = hub.room_of(ARRIVAL.first());
        for (const QString &actor : ARRIVAL.mid(1)) {
            hub.receive(actor, {{"type", "join"}, {"room", room_id}, {"password", ""}, {"name", "Oyuncu"},
                                {"disk_skin", "plain"}});
        }
        for (const QString &actor : ARRIVAL) hub.receive(actor, {{"type", "ready"}, {"ready", true}});
        hub.receive(ARRIVAL.first(), {{"type", "start"}});
        ASSERT_NE(room(), nullptr);
        ASSERT_TRUE(room()->match);
    }

    RoomHub::Room *room() { return hub.room(room_id); }
    MatchSimulation &server_match() { return *room()->match; }

    // Every disc's command from `script`, sent to the server as its input message and, when given, to the
    // client; then one server step (and one client step).
    void tick(MatchScript &script, MatchSimulation *client = nullptr) {
        for (qsizetype i = 0; i < ARRIVAL.size(); ++i) {
            const QVariantMap command = script.command(ARRIVAL.at(i), i);
            hub.receive(ARRIVAL.at(i), {{"type", "input"}, {"room", room_id}, {"epoch", server_match().epoch},
                                        {"input", command}});
            if (client) client->command(ARRIVAL.at(i), command);
        }
        const qint64 before = server_match().tick;
        hub.advance_to(room()->loop_origin_ms + ((room()->steps + 1) * 1000 + GameConfig::TICK_RATE - 1) /
                                                    GameConfig::TICK_RATE);
        ASSERT_EQ(server_match().tick, before + 1);
        if (client) client->step();
    }

    // A client's simulation of this room, restored from `state` as the server authority sets one up.
    MatchSimulation restored(const QVariantMap &state) {
        MatchSimulation client;
        client.gameplay = server_match().gameplay;
        client.room_id = server_match().room_id;
        client.epoch = server_match().epoch;
        client.duration = server_match().duration;
        client.goal_limit = server_match().goal_limit;
        client.field = server_match().field;
        client.goal_width = server_match().goal_width;
        EXPECT_TRUE(client.restore(state));
        return client;
    }

    // Steps server and client side by side; the first tick whose states differ, or -1.
    qint64 first_divergence(MatchSimulation &client, int ticks) {
        MatchScript script(client);
        for (int i = 0; i < ticks; ++i) {
            tick(script, &client);
            if (MatchSnapshot::digest(client.snapshot()) != MatchSnapshot::digest(server_match().snapshot())) {
                return client.tick;
            }
        }
        return -1;
    }

    RoomHub hub;
    QString room_id;
    QByteArray last_frame;
};

TEST_F(SnapshotFrameOrderTest, ClientRestoredFromAServerFrameStepsWithTheServer) {
    start_room();
    ASSERT_EQ(server_match().players.ids(), ARRIVAL);
    MatchScript warm_up(server_match());
    for (int i = 0; i < 90; ++i) tick(warm_up);

    // The frame as the socket sends it: compressed, read back by the client's decoder.
    ASSERT_FALSE(last_frame.isEmpty());
    ASSERT_EQ(last_frame.left(4), QByteArray("KVS1")) << "a snapshot this size goes compressed";
    const QVariantMap message = DedicatedWire::decode_from_server(last_frame, true);
    ASSERT_EQ(message.value("type").toString(), QStringLiteral("snapshot"));
    const QVariantMap state = message.value("state").toMap();
    ASSERT_EQ(state.value("tick").toLongLong(), server_match().tick) << "the frame of the last step";
    ASSERT_EQ(state.value("actors").metaType(), QMetaType::fromType<OrderedRecord>());
    EXPECT_EQ(state.value("actors").value<OrderedRecord>().keys(), ARRIVAL);

    MatchSimulation client = restored(state);
    EXPECT_EQ(client.players.ids(), ARRIVAL);
    ASSERT_EQ(MatchSnapshot::digest(client.snapshot()), MatchSnapshot::digest(server_match().snapshot()));
    EXPECT_EQ(first_divergence(client, 900), -1);
}

// The fixture tells the orders apart: the same frame read as a sorted dictionary restores the discs in id
// order, and that client drifts from the server.
TEST_F(SnapshotFrameOrderTest, TheSameFrameReadAsASortedDictionaryDrifts) {
    start_room();
    MatchScript warm_up(server_match());
    for (int i = 0; i < 90; ++i) tick(warm_up);
    QVariantMap state = DedicatedWire::decode_from_server(last_frame, true).value("state").toMap();
    state.insert("actors", state.value("actors").toMap());

    MatchSimulation client = restored(state);
    QStringList sorted = ARRIVAL;
    sorted.sort();
    EXPECT_EQ(client.players.ids(), sorted);
    EXPECT_NE(first_divergence(client, 900), -1);
}

}  // namespace
}  // namespace kovrat::server

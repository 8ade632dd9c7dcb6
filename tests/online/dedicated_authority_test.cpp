/*
 * Drives a DedicatedAuthority from both ends without a network. A second simulation plays the
 * server: snapshot() steps it, stamps its state with an epoch and emits that as a packet from
 * "@server", while commands from submit_input wait in the transport's queue until advance() hands
 * them to the "@server" endpoint, which logs them in `sent`. The authority refuses input until a
 * snapshot of its own epoch arrives, so a test that needs input to pass calls snapshot() first.
 * Time stands still unless a test moves the manual clock.
 */
#include "core/base/monotonic_clock.h"
#include "core/sim/input_command.h"
#include "online/server/dedicated_authority.h"
#include "protocol/room_member.h"
#include "online/simulated/simulated_transport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kovrat {
namespace {

const QString OWN = QString(32, QLatin1Char('a'));
const QString OTHER = QString(32, QLatin1Char('b'));
const QString WATCHER = QString(32, QLatin1Char('c'));
const QString ROOM = QString(24, QLatin1Char('0'));

class DedicatedAuthorityTest : public ::testing::Test {
protected:
    void SetUp() override {
        transport.endpoints.insert("@server", [this](const QString &, const QVariantMap &data) { sent.append(data); });
        // No packet may be lost at random, or the exact counts of `sent` would not hold.
        transport.loss = 0.0;
        // The second argument is the team; WATCHER's 2 makes it a spectator, so it is a member of
        // the room but gets no disc.
        QVariantMap members{{OWN, RoomMember::make("A", 0, false, "plain")},
                            {OTHER, RoomMember::make("B", 1, false, "plain")},
                            {WATCHER, RoomMember::make("C", 2, false, "plain")}};
        authority.setup(&transport, OWN, {{"id", ROOM}, {"epoch", 2}, {"members", members}, {"started", true}});
        // The server's own simulation of the same match makes the snapshots.
        server.room_id = ROOM;
        server.epoch = 2;
        server.add_player(OWN, 0);
        server.add_player(OTHER, 1);
        QObject::connect(&authority, &IGameAuthority::recovery_changed, [this](int s) { recovery.append(s); });
        QObject::connect(&authority, &DedicatedAuthority::stalled, [this](const QString &r) { stalls.append(r); });
    }
    void snapshot(qint64 epoch = 2) {
        server.step();
        QVariantMap state = server.snapshot();
        // insert() overwrites whatever epoch the state holds, so a test can pass 3 to play a
        // snapshot of another epoch.
        state.insert("epoch", epoch);
        emit transport.packet_received("@server", {{"type", "snapshot"}, {"state", state}});
    }
    bool input(qint64 seq) { return authority.submit_input(OWN, InputCommand::of(seq, Vec2{1.0f, 0.0f}, 0.0, false)); }

    // Declared first so that it is constructed before the transport and the authority and
    // destroyed after them.
    ManualClock clock{1000};
    SimulatedTransport transport;
    DedicatedAuthority authority;
    MatchSimulation server;
    QList<QVariantMap> sent;
    QList<int> recovery;
    QStringList stalls;
};

TEST_F(DedicatedAuthorityTest, SetupAddsPlayersButNotSpectators) {
    EXPECT_TRUE(authority.simulation->players.contains(OWN));
    EXPECT_TRUE(authority.simulation->players.contains(OTHER));
    EXPECT_FALSE(authority.simulation->players.contains(WATCHER));
    EXPECT_FALSE(authority.is_host());
}

TEST_F(DedicatedAuthorityTest, InputsWaitForTheFirstSnapshotOfThisEpoch) {
    EXPECT_FALSE(input(1));
    EXPECT_TRUE(transport.queue.isEmpty());
    EXPECT_TRUE(authority.prediction.unacknowledged.empty());
    snapshot(3);
    EXPECT_FALSE(authority.received_snapshot) << "another epoch";
    snapshot();
    ASSERT_TRUE(authority.received_snapshot);
    EXPECT_FALSE(authority.submit_input(OTHER, InputCommand::of(1, Vec2(), 0.0, false))) << "not own disc";
    ASSERT_TRUE(input(1));
    transport.advance(1.0);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().value("room").toString(), ROOM);
    EXPECT_EQ(sent.first().value("epoch").toLongLong(), 2);
    EXPECT_EQ(authority.prediction.unacknowledged.size(), 1u);
}

// The command is handed over typed and becomes its record only for the wire; one the server would drop (a
// facing that is not a number, a negative press counter) is neither sent nor predicted.
TEST_F(DedicatedAuthorityTest, CommandsGoUpAsTheirRecordAndInvalidOnesStayHere) {
    snapshot();
    ASSERT_TRUE(authority.submit_input(OWN, InputCommand::of(7, Vec2{0.0f, -1.0f}, 0.5, true, 3)));
    EXPECT_FALSE(authority.submit_input(OWN, InputCommand::of(8, Vec2(), std::nan(""), false)));
    EXPECT_FALSE(authority.submit_input(OWN, InputCommand::of(9, Vec2(), 0.0, false, -1)));
    transport.advance(1.0);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().value("input").toMap(), InputCommand::make(7, Vec2{0.0f, -1.0f}, 0.5, true, 3));
    EXPECT_EQ(authority.prediction.unacknowledged.size(), 1u);
}

TEST_F(DedicatedAuthorityTest, StallsOnceAfterThreeSecondsAndRecoversOnSnapshot) {
    // No snapshot has come yet, so the wait runs from setup. The limit itself still passes: at
    // exactly STALL_MS nothing is reported, one millisecond later it is.
    clock.advance(DedicatedAuthority::STALL_MS);
    authority.update();
    EXPECT_TRUE(stalls.isEmpty());
    clock.advance(1);
    authority.update();
    // A lost connection during a stall adds no second report, so `stalls` keeps its one entry and
    // `recovery` its one FAILED.
    emit transport.connection_lost("SERVER_TIMEOUT");
    authority.update();
    EXPECT_EQ(stalls, QStringList{"SNAPSHOT_TIMEOUT"});
    EXPECT_TRUE(authority.recovering());
    snapshot(3);
    EXPECT_TRUE(authority.recovering()) << "another epoch does not end the loss";
    snapshot();
    EXPECT_FALSE(authority.recovering());
    EXPECT_EQ(recovery, (QList<int>{IGameAuthority::FAILED, IGameAuthority::HEALTHY}));
    EXPECT_TRUE(input(1));

    authority.simulation->finished = true;
    clock.advance(60000);
    authority.update();
    EXPECT_EQ(stalls.size(), 1) << "a finished match never stalls";
}

TEST_F(DedicatedAuthorityTest, KickoffChangeDropsPendingCommands) {
    snapshot();
    input(1);
    input(2);
    // The transport is not advanced and the server simulation is given no input, so neither
    // command can have been acknowledged; the pending list empties because the kickoff changed.
    server.reset_positions();
    snapshot();
    EXPECT_TRUE(authority.prediction.unacknowledged.empty());
}

}  // namespace
}  // namespace kovrat

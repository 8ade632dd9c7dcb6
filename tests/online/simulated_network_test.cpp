/*
 * Checks a message network that runs in process on its own time, then streams a match over it and
 * finally tries out a small room list. A sent message enters a queue with a due time, and advance
 * moves the time on and hands what is due to the callback registered for its target. Loss, delay
 * and duplication come from a repeatable random sequence, so a run can be compared with itself. In
 * the match test ManualClock and the network's time are separate and have to be moved by the same
 * tick, milliseconds for one and seconds for the other.
 */
#include "core/base/monotonic_clock.h"
#include "core/catalog/cosmetic_catalog.h"
#include "core/catalog/remote_market.h"
#include "core/sim/input_command.h"
#include "core/sim/match_simulation.h"
#include "online/server/dedicated_authority.h"
#include "online/server/network_recovery.h"
#include "online/simulated/simulated_lobby_service.h"
#include "online/simulated/simulated_transport.h"
#include "protocol/room_member.h"

#include <gtest/gtest.h>

namespace kovrat {
namespace {

struct Received {
    double at;
    QString sender;
    QVariantMap data;
};

class SimulatedTransportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registering the callback under a name is what makes "peer" a valid target; sending to a
        // name without one is refused.
        transport.endpoints.insert(QStringLiteral("peer"), [this](const QString &sender, const QVariantMap &data) {
            received.append({transport.now, sender, data});
        });
    }
    static QVariantMap message(int n) { return {{QStringLiteral("type"), QStringLiteral("m")}, {"n", n}}; }

    SimulatedTransport transport;
    QList<Received> received;
};

TEST_F(SimulatedTransportTest, UnknownTargetQueuesNothing) {
    EXPECT_EQ(transport.send_packet(QStringLiteral("nobody"), message(1), true), NetError::DOES_NOT_EXIST);
    EXPECT_TRUE(transport.queue.isEmpty());
}

TEST_F(SimulatedTransportTest, ReliableArrivesWithinLatencyAsSentAndStamped) {
    QVariantMap data = message(1);
    ASSERT_EQ(transport.send_packet(QStringLiteral("peer"), data, true), NetError::OK);
    data.insert(QStringLiteral("n"), 99);  // the sender changes its copy afterwards
    // No time has passed on this network yet, so the due time is the same number as the delay, and
    // the bounds below are the latency range in seconds.
    const double at = transport.queue.first().at;
    EXPECT_GE(at, 0.03);
    EXPECT_LE(at, 0.15);
    // The first step stops a nanosecond short of the due time and the second covers the rest, so
    // delivery is tied to the due time and not to the mere call of advance.
    transport.advance(at - 1e-9);
    EXPECT_TRUE(received.isEmpty());
    transport.advance(1e-9);
    ASSERT_EQ(received.size(), 1);
    // The test sets no source, so this is the transport's default sender name; the match test
    // replaces it with "@server".
    EXPECT_EQ(received.first().sender, QStringLiteral("fixture"));
    EXPECT_EQ(received.first().data.value("n").toInt(), 1);
    EXPECT_EQ(transport.get_ping(QStringLiteral("peer")), -1);
}

TEST_F(SimulatedTransportTest, SameSeedSameRunAndLossNearItsRate) {
    // Each call builds a new transport and leaves its seed alone, so two runs with the same loss
    // must give the same order.
    auto run = [](double loss) {
        SimulatedTransport t;
        t.loss = loss;
        QList<int> order;
        t.endpoints.insert("peer", [&order](const QString &, const QVariantMap &d) { order.append(d.value("n").toInt()); });
        for (int i = 0; i < 2000; ++i) {
            // Every tenth message is reliable: 200 of 2000. Loss applies to the other 1800, so
            // about 200 + 1440 = 1640 are expected, and the tolerance accepts 1580 to 1700.
            t.send_packet("peer", {{"type", "m"}, {"n", i}}, i % 10 == 0);
            t.advance(0.01);
        }
        // One more second is longer than the largest delay, so nothing is left in the queue when
        // the order is returned.
        t.advance(1.0);
        return order;
    };
    const QList<int> first = run(0.2);
    EXPECT_EQ(first, run(0.2));
    EXPECT_NEAR(first.size(), 200 + 1800 * 0.8, 60);
    for (int i = 0; i < 2000; i += 10) EXPECT_TRUE(first.contains(i)) << "reliable " << i << " lost";
    // Messages leave 10 ms apart while their delays differ by up to 120 ms, so a later one can
    // overtake an earlier one.
    EXPECT_FALSE(std::is_sorted(first.begin(), first.end())) << "independent delays reorder messages";
}

TEST_F(SimulatedTransportTest, DueTogetherArriveInSendOrderAndGoneEndpointDrops) {
    // Equal bounds give every message the same delay, so all of them fall due at the same moment
    // and only the send order can separate them.
    transport.minimum_latency = transport.maximum_latency = 0.05;
    transport.endpoints.insert("gone", [](const QString &, const QVariantMap &) { FAIL(); });
    for (int i = 0; i < 5; ++i) transport.send_packet("peer", message(i), true);
    transport.send_packet("gone", message(9), true);
    // The target still exists when the message is sent, so it is queued. By delivery its callback
    // is gone: the message must leave the queue without calling anything.
    transport.endpoints.remove("gone");
    transport.advance(1.0);
    ASSERT_EQ(received.size(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(received[i].data.value("n").toInt(), i);
    EXPECT_TRUE(transport.queue.isEmpty());
}

TEST_F(SimulatedTransportTest, DuplicationDeliversCopiesDeterministically) {
    // Half of the 200 messages should arrive twice, about 300 deliveries, and the bounds allow 50
    // either way.
    transport.duplication = 0.5;
    for (int i = 0; i < 200; ++i) transport.send_packet("peer", message(i), true);
    transport.advance(1.0);
    EXPECT_GT(received.size(), 250);
    EXPECT_LT(received.size(), 350);
}

// A match streamed over the simulated network to a player, with a blackout of 35 s in the middle (every
// unreliable message lost, so no snapshot arrives): the player's authority reports FAILED once, stays failed
// (no command goes out, no flicker back to healthy) to the blackout's end, and is healthy again with the first
// snapshot after it. The player's recovery monitor, fed by the same snapshots, reaches FAILED at 30 s of silence.
TEST(SimulatedNetworkMatchTest, ABlackoutOf35SecondsReachesThePlayerAsFailedAndEndsHealthy) {
    const QString own = QString(32, QLatin1Char('a'));
    const QString other = QString(32, QLatin1Char('b'));
    const QString room = QString(24, QLatin1Char('0'));
    ManualClock clock(1000);
    SimulatedTransport network;
    // The player's authority gets its snapshots under this sender name, which is also the target
    // that its commands are sent to.
    network.source = QStringLiteral("@server");
    DedicatedAuthority authority;
    // The player's end of the network: what arrives is handed to its authority as the socket would hand it.
    network.endpoints.insert(QStringLiteral("player"), [&network](const QString &sender, const QVariantMap &data) {
        emit network.packet_received(sender, data);
    });
    qint64 commands_sent = 0;
    // The same network carries both directions: commands from the player end up here and are just
    // counted.
    network.endpoints.insert(QStringLiteral("@server"), [&commands_sent](const QString &, const QVariantMap &) {
        commands_sent += 1;
    });
    const QVariantMap members{{own, RoomMember::make("A", 0, false, "plain")}, {other, RoomMember::make("B", 1, false, "plain")}};
    // The view names the same room and epoch 2 that the server simulation is given below, so the
    // snapshots belong to the match the authority was set up for.
    authority.setup(&network, own, {{"id", room}, {"epoch", 2}, {"members", members}, {"started", true}});
    QList<int> reported;
    QObject::connect(&authority, &IGameAuthority::recovery_changed, [&reported](int state) { reported.append(state); });
    NetworkRecovery monitor;
    // A first receipt at the starting time gives the monitor a point from which to measure silence
    // before the first snapshot lands.
    monitor.received(clock.now());
    // The monitor hears of snapshots the authority has passed on, not of raw packets, so both
    // judge the same stream.
    QObject::connect(&authority, &IGameAuthority::state_received,
                     [&monitor, &clock](const MatchSnapshot &) { monitor.received(clock.now()); });
    MatchSimulation server;
    server.room_id = room;
    server.epoch = 2;
    // 600 s is far beyond the 43 s the loop covers, so the match cannot run out during the test.
    server.duration = 600.0;
    server.add_player(own, 0);
    server.add_player(other, 1);

    constexpr qint64 TICK_MS = 16;
    constexpr qint64 BLACKOUT_FROM_MS = 5000;
    constexpr qint64 BLACKOUT_MS = 35000;
    qint64 monitor_failed_at = -1;
    qint64 refused_in_blackout = 0;
    qint64 accepted_in_blackout = 0;
    qint64 seq = 0;
    for (qint64 elapsed = 0; elapsed < BLACKOUT_FROM_MS + BLACKOUT_MS + 3000; elapsed += TICK_MS) {
        // The window includes its start and excludes its end: 5000 up to but not including 40000
        // ms.
        const bool dark = elapsed >= BLACKOUT_FROM_MS && elapsed < BLACKOUT_FROM_MS + BLACKOUT_MS;
        network.loss = dark ? 1.0 : 0.2;
        clock.advance(TICK_MS);
        server.step();
        // One snapshot for every third step is one every 48 ms of test time.
        if (server.tick % 3 == 0) {
            network.send_packet(QStringLiteral("player"), {{"type", "snapshot"}, {"state", server.snapshot()}});
        }
        // Delivery comes before the authority's update, so its verdict for this tick already
        // includes what has just arrived.
        network.advance(TICK_MS / 1000.0);
        authority.update();
        const bool taken = authority.submit_input(own, InputCommand::of(++seq, Vec2{1.0f, 0.0f}, 0.0, false));
        // A second into the blackout the snapshots in flight have landed; from the stall on nothing goes out.
        if (dark && elapsed >= BLACKOUT_FROM_MS + DedicatedAuthority::STALL_MS + 1000) {
            (taken ? accepted_in_blackout : refused_in_blackout) += 1;
        }
        const QVariantMap verdict = monitor.poll(clock.now());
        // The -1 start value lets just the first FAILED verdict set the time; later ones leave it
        // alone.
        if (verdict.value("state").toInt() == NetworkRecovery::FAILED && monitor_failed_at < 0) {
            monitor_failed_at = elapsed;
        }
        if (dark && elapsed >= BLACKOUT_FROM_MS + NetworkRecovery::FAIL_MS + 1000) {
            EXPECT_TRUE(authority.recovering()) << "still failed at " << elapsed;
        }
    }
    // Comparing the whole list shows that each state was reported once and in this order, with
    // nothing in between.
    EXPECT_EQ(reported, (QList<int>{IGameAuthority::FAILED, IGameAuthority::HEALTHY}));
    EXPECT_FALSE(authority.recovering());
    EXPECT_EQ(accepted_in_blackout, 0);
    EXPECT_GT(refused_in_blackout, 0);
    EXPECT_GT(commands_sent, 0);
    // The last snapshot before the blackout was sent in its first 50 ms: the monitor fails 30 s after it.
    EXPECT_GE(monitor_failed_at, BLACKOUT_FROM_MS + NetworkRecovery::FAIL_MS - 200);
    EXPECT_LT(monitor_failed_at, BLACKOUT_FROM_MS + BLACKOUT_MS);
    EXPECT_EQ(monitor.state, NetworkRecovery::HEALTHY) << "healthy again after the blackout";
}

TEST(SimulatedLobbyServiceTest, DiscoverAndLeave) {
    const RemoteMarket market;
    const CosmeticCatalog catalog(market);
    SimulatedLobbyService lobby(market);
    lobby.create("a", {{"id", "r1"}, {"name", "Bir"}});
    lobby.create("b", {{"id", "r2"}, {"visibility", "private"}});
    // The reference leads to the room kept inside the lobby, so joins and leaves made through it
    // change what discover sees.
    RoomState &third = lobby.create("c", {{"id", "r3"}});
    third.join(catalog, "d", "Dort");
    third.leave("c");
    // Leaving through the room itself empties it but does not take it off the lobby's books, so r3
    // still counts at the end.
    third.leave("d");
    const QVariantList rooms = lobby.discover();
    ASSERT_EQ(rooms.size(), 1) << "private and empty rooms are left out";
    EXPECT_EQ(rooms.first().toMap().value("id").toString(), QStringLiteral("r1"));

    lobby.room("r1")->join(catalog, "e", "Bes");
    // The disconnect turns e from a member into a reservation, and leaving by way of the lobby has
    // to clear that as well.
    lobby.room("r1")->disconnected("e", 0.0);
    lobby.leave("r1", "e");
    EXPECT_TRUE(lobby.room("r1")->reservations.isEmpty()) << "leaving drops the reservation";
    // a is the last one in r1, so here the lobby deletes the room and looking it up gives null.
    lobby.leave("r1", "a");
    EXPECT_EQ(lobby.room("r1"), nullptr);
    // An unknown room id must be ignored. What remains is r2, which is private, and r3, which is
    // empty.
    lobby.leave("nope", "a");
    EXPECT_EQ(lobby.count(), 2);
}

}  // namespace
}  // namespace kovrat

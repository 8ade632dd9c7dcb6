#include "core/catalog/cosmetic_catalog.h"
#include "core/catalog/remote_market.h"
#include "online/simulated/simulated_lobby_service.h"
#include "online/simulated/simulated_transport.h"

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
    const double at = transport.queue.first().at;
    EXPECT_GE(at, 0.03);
    EXPECT_LE(at, 0.15);
    transport.advance(at - 1e-9);
    EXPECT_TRUE(received.isEmpty());
    transport.advance(1e-9);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first().sender, QStringLiteral("fixture"));
    EXPECT_EQ(received.first().data.value("n").toInt(), 1);
    EXPECT_EQ(transport.get_ping(QStringLiteral("peer")), -1);
}

TEST_F(SimulatedTransportTest, SameSeedSameRunAndLossNearItsRate) {
    auto run = [](double loss) {
        SimulatedTransport t;
        t.loss = loss;
        QList<int> order;
        t.endpoints.insert("peer", [&order](const QString &, const QVariantMap &d) { order.append(d.value("n").toInt()); });
        for (int i = 0; i < 2000; ++i) {
            t.send_packet("peer", {{"type", "m"}, {"n", i}}, i % 10 == 0);
            t.advance(0.01);
        }
        t.advance(1.0);
        return order;
    };
    const QList<int> first = run(0.2);
    EXPECT_EQ(first, run(0.2));
    EXPECT_NEAR(first.size(), 200 + 1800 * 0.8, 60);
    for (int i = 0; i < 2000; i += 10) EXPECT_TRUE(first.contains(i)) << "reliable " << i << " lost";
    EXPECT_FALSE(std::is_sorted(first.begin(), first.end())) << "independent delays reorder messages";
}

TEST_F(SimulatedTransportTest, DueTogetherArriveInSendOrderAndGoneEndpointDrops) {
    transport.minimum_latency = transport.maximum_latency = 0.05;
    transport.endpoints.insert("gone", [](const QString &, const QVariantMap &) { FAIL(); });
    for (int i = 0; i < 5; ++i) transport.send_packet("peer", message(i), true);
    transport.send_packet("gone", message(9), true);
    transport.endpoints.remove("gone");
    transport.advance(1.0);
    ASSERT_EQ(received.size(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(received[i].data.value("n").toInt(), i);
    EXPECT_TRUE(transport.queue.isEmpty());
}

TEST_F(SimulatedTransportTest, DuplicationDeliversCopiesDeterministically) {
    transport.duplication = 0.5;
    for (int i = 0; i < 200; ++i) transport.send_packet("peer", message(i), true);
    transport.advance(1.0);
    EXPECT_GT(received.size(), 250);
    EXPECT_LT(received.size(), 350);
}

TEST(SimulatedLobbyServiceTest, DiscoverAndLeave) {
    const RemoteMarket market;
    const CosmeticCatalog catalog(market);
    SimulatedLobbyService lobby(market);
    lobby.create("a", {{"id", "r1"}, {"name", "Bir"}});
    lobby.create("b", {{"id", "r2"}, {"visibility", "private"}});
    RoomState &third = lobby.create("c", {{"id", "r3"}});
    third.join(catalog, "d", "Dort");
    third.leave("c");
    third.leave("d");
    const QVariantList rooms = lobby.discover();
    ASSERT_EQ(rooms.size(), 1) << "private and empty rooms are left out";
    EXPECT_EQ(rooms.first().toMap().value("id").toString(), QStringLiteral("r1"));

    lobby.room("r1")->join(catalog, "e", "Bes");
    lobby.room("r1")->disconnected("e", 0.0);
    lobby.leave("r1", "e");
    EXPECT_TRUE(lobby.room("r1")->reservations.isEmpty()) << "leaving drops the reservation";
    lobby.leave("r1", "a");
    EXPECT_EQ(lobby.room("r1"), nullptr);
    lobby.leave("nope", "a");
    EXPECT_EQ(lobby.count(), 2);
}

}  // namespace
}  // namespace kovrat

#include "online/server/socket_pump.h"

#include "fake_server_socket.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

using namespace kovrat;
using kovrat::testing::FakeServerSocket;

namespace {

// Drains until `count` messages came or the socket stopped answering; returns them in arrival order.
QList<SocketPump::Packet> drain_until(SocketPump &pump, int count, int *largest_drain) {
    QList<SocketPump::Packet> all;
    QElapsedTimer guard;
    guard.start();
    while (all.size() < count && guard.elapsed() < 5000) {
        const QList<SocketPump::Packet> drained = pump.drain();
        *largest_drain = std::max(*largest_drain, int(drained.size()));
        all += drained;
        QThread::yieldCurrentThread();
    }
    return all;
}

}  // namespace

// Run by the ThreadSanitizer build too: the queue, the socket and the stop flag are shared with the pump thread.
TEST(SocketPump, QueuesInOrderNeverBeyondItsBoundAndSendsThroughTheLock) {
    auto script = std::make_shared<FakeServerSocket::Script>();
    script->state = ServerSocket::State::OPEN;
    FakeServerSocket socket(script);
    for (int i = 0; i < 200; ++i) script->arrive(QByteArray::number(i));

    SocketPump pump;
    ASSERT_EQ(pump.start(&socket), NetError::OK);
    EXPECT_EQ(pump.state(), ServerSocket::State::OPEN);
    EXPECT_EQ(pump.send("out"), NetError::OK);

    int largest = 0;
    const QList<SocketPump::Packet> got = drain_until(pump, 200, &largest);
    ASSERT_EQ(got.size(), 200);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(got.at(i).first, QByteArray::number(i));
    EXPECT_LE(largest, SocketPump::MAX_PENDING_PACKETS);
    for (int i = 1; i < got.size(); ++i) EXPECT_LE(got.at(i - 1).second, got.at(i).second);
    EXPECT_EQ(script->take_sent(), QList<QByteArray>{"out"});
    pump.stop();
}

TEST(SocketPump, EndsByItselfOnAClosedSocketAndKeepsWhatCameBefore) {
    auto script = std::make_shared<FakeServerSocket::Script>();
    script->state = ServerSocket::State::OPEN;
    FakeServerSocket socket(script);
    SocketPump pump;
    ASSERT_EQ(pump.start(&socket), NetError::OK);
    script->arrive("last words");
    int largest = 0;
    ASSERT_EQ(drain_until(pump, 1, &largest).size(), 1);
    script->close_from_server(1008, "ACCOUNT_IN_USE");
    EXPECT_EQ(pump.state(), ServerSocket::State::CLOSED);
    EXPECT_EQ(pump.send("late"), NetError::UNAVAILABLE);
    pump.stop();  // the thread has ended or ends now: the join returns
    EXPECT_TRUE(pump.drain().isEmpty());
}

// Inputs over a real socket of the game server: both roads of the socket face reach the hub's checks, and a
// broken input text closes the socket as any broken message does.
#include "core/sim/input_command.h"
#include "protocol/dedicated_wire.h"
#include "platform/connect_token.h"
#include "platform/device_key.h"
#include "server/faces/room_face.h"
#include "server/faces/socket_face.h"
#include "server/game_server.h"
#include "server/in_process_server_test.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <memory>

namespace kovrat::server {
namespace {

class SocketInputTest : public DeviceServerTest {
protected:
    void open() {
        QSignalSpy opened(&socket, &QWebSocket::connected);
        QObject::connect(&socket, &QWebSocket::binaryMessageReceived, &socket,
                         [this](const QByteArray &bytes) { received.append(DedicatedWire::decode_from_server(bytes, true)); });
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(server.port())));
        ASSERT_TRUE(opened.wait(5000));
        socket.sendBinaryMessage(DedicatedWire::encode({{"type", "hello"}, {"protocol", 1}, {"ticket", ticket_for(key)}}));
        ASSERT_TRUE(QTest::qWaitFor([this] { return !received.isEmpty(); }, 5000));
        ASSERT_EQ(received.first().value("type").toString(), "welcome");
    }

    // The actor's room with a bot on the other team, its match started (the hub is driven here directly).
    RoomHub::Room &started_room() {
        RoomHub::Room *room = started_with_a_bot(actor);
        EXPECT_TRUE(room);
        return *room;
    }

    // Sends `text` in a tick of its own (the match takes at most two commands of a disc a tick), then a ping,
    // and waits for the pong: the face handles one socket's messages in order.
    void send_and_settle(const RoomHub::Room &room, const QByteArray &text) {
        const qint64 tick = room.match->tick;
        EXPECT_TRUE(QTest::qWaitFor([&] { return room.match->tick != tick; }, 5000));
        const qsizetype before = received.size();
        socket.sendBinaryMessage(text);
        socket.sendBinaryMessage(DedicatedWire::encode({{"type", "ping"}, {"at", 1}}));
        EXPECT_TRUE(QTest::qWaitFor([&] {
            for (qsizetype i = before; i < received.size(); ++i) {
                if (received.at(i).value("type") == QVariant("pong")) return true;
            }
            return socket.state() != QAbstractSocket::ConnectedState;
        }, 5000));
    }

    QWebSocket socket;
    QList<QVariantMap> received;
};

}  // namespace

TEST_F(SocketInputTest, BothRoadsReachTheHubsChecksAndABrokenInputCloses) {
    open();
    RoomHub::Room &room = started_room();
    const QString id = room.state.id;
    const qint64 epoch = room.state.epoch;
    const auto input = [&](qint64 seq, const QVariant &for_epoch) {
        return DedicatedWire::encode({{"type", "input"}, {"room", id}, {"epoch", for_epoch},
                                      {"input", InputCommand::make(seq, Vec2{1.0f, 0.0f}, 0.0, false)}});
    };
    struct Step {
        const char *name;
        QByteArray text;
        qint64 applied;  // inputs the match has taken after it
    };
    QByteArray escaped = input(2, epoch);
    escaped.replace("\"type\":\"input\"", "\"type\":\"inp\\u0075t\"");
    const std::vector<Step> steps = {
        {"clients' form", input(1, epoch), 1},
        {"escaped form, general road", escaped, 2},
        {"stale sequence", input(2, epoch), 2},
        {"another epoch", input(3, epoch + 1), 2},
        {"epoch as text", input(3, QString::number(epoch)), 2},
        {"next sequence", input(3, epoch), 3},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_FALSE(DedicatedWire::decode(step.text).isEmpty());
        send_and_settle(room, step.text);
        ASSERT_EQ(socket.state(), QAbstractSocket::ConnectedState);
        EXPECT_EQ(room.inputs_applied, step.applied);
    }
    EXPECT_EQ(room.match->players.find(actor)->sequence, 3);

    // A text the wire refuses closes the socket; the match took nothing from it.
    QByteArray broken = input(4, epoch);
    broken.replace("\"yaw\":0", "\"yaw\":NaN");
    ASSERT_TRUE(DedicatedWire::decode(broken).isEmpty());
    send_and_settle(room, broken);
    QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 5000);
    EXPECT_EQ(socket.closeReason(), "INVALID_PACKET");
    EXPECT_EQ(room.inputs_applied, 3);
}

}  // namespace kovrat::server

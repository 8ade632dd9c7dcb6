#include "protocol/dedicated_wire.h"
#include "platform/connect_token.h"
#include "server/faces/admission_face.h"
#include "server/faces/socket_face.h"
#include "server/in_process_server_test.h"
#include "server/raw_client.h"

#include <QSignalSpy>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <memory>

namespace kovrat::server {
namespace {

// What one client can do to the server on its own: each test is an attack that once took the server down or
// let one client harm the others, and what the server now does instead.
class HostileClientTest : public DeviceServerTest {
protected:
    // An admitted socket of this test's device, with every message it receives decoded.
    std::unique_ptr<QWebSocket> admitted() {
        auto socket = std::make_unique<QWebSocket>();
        QObject::connect(socket.get(), &QWebSocket::binaryMessageReceived, socket.get(),
                         [this](const QByteArray &bytes) { received.append(DedicatedWire::decode_from_server(bytes, true)); });
        QSignalSpy opened(socket.get(), &QWebSocket::connected);
        socket->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(server.port())));
        EXPECT_TRUE(opened.wait(5000));
        send(*socket, {{"type", "hello"}, {"protocol", DedicatedWire::VERSION}, {"ticket", ticket_for(key)}});
        EXPECT_TRUE(QTest::qWaitFor([&] { return count("welcome") == 1; }, 5000));
        return socket;
    }
    static void send(QWebSocket &socket, const QVariantMap &message) {
        socket.sendBinaryMessage(DedicatedWire::encode(message));
    }
    int count(const QString &type, const QString &code = QString()) const {
        int n = 0;
        for (const QVariantMap &message : received) {
            if (message.value("type") == QVariant(type) && (code.isEmpty() || message.value("code") == QVariant(code))) ++n;
        }
        return n;
    }

    QList<QVariantMap> received;
};

TEST_F(HostileClientTest, AFloodOfAnyMessageTypeIsRefusedPastItsBudgetThenClosed) {
    struct Case {
        const char *type;
        int burst;  // what fits at once
    };
    // A social request reads and writes the database; a made-up type shares one budget with every other.
    for (const Case &c : {Case{"social_get", 10}, Case{"no_such_type", 30}, Case{"ping", 6}}) {
        SCOPED_TRACE(c.type);
        received.clear();
        std::unique_ptr<QWebSocket> socket = admitted();
        QSignalSpy closed(socket.get(), &QWebSocket::disconnected);
        for (int i = 0; i < 200; ++i) send(*socket, {{"type", c.type}, {"target", ""}, {"name", "x"}, {"at", i}});
        ASSERT_TRUE(closed.wait(5000) || closed.size() == 1);
        EXPECT_EQ(socket->closeCode(), QWebSocketProtocol::CloseCode(SocketFace::CLOSE_POLICY));
        EXPECT_EQ(socket->closeReason(), QStringLiteral("RATE_LIMIT"));
        const int answered = count("social") + count("pong") + count("error", "UNKNOWN_TYPE");
        // Social requests are answered from the database worker: answers it writes after the close are not
        // delivered. The others are answered before the socket reads on.
        if (QLatin1String(c.type) != QLatin1String("social_get")) {
            EXPECT_GE(answered, c.burst);
        }
        EXPECT_LE(answered, c.burst + 2) << "only the budget's messages are served";
        EXPECT_GE(count("error", "RATE_LIMIT"), 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !server.socket_face().client_of(actor); }, 5000));
    }
}

TEST_F(HostileClientTest, ASocketWithinItsBudgetIsServedAndKept) {
    std::unique_ptr<QWebSocket> socket = admitted();
    for (int i = 0; i < 5; ++i) send(*socket, {{"type", "ping"}, {"at", i}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("pong") == 5; }, 5000));
    EXPECT_EQ(count("error"), 0);
    EXPECT_EQ(socket->state(), QAbstractSocket::ConnectedState);
}

TEST_F(HostileClientTest, AFrameAnnouncedPastTheWireLimitClosesBeforeItsPayload) {
    for (const quint64 announced : {quint64(DedicatedWire::MAX_BYTES) + 1, quint64(1) << 40}) {
        SCOPED_TRACE(announced);
        RawClient client(server.port());
        ASSERT_TRUE(client.connected());
        ASSERT_TRUE(client.upgrade());
        // Only the header and a few bytes are sent: the server must not wait for the rest.
        client.write(RawClient::frame(2, QByteArray(16, 'x'), true, announced));
        EXPECT_TRUE(client.closed_by_peer(3000));
    }
}

TEST_F(HostileClientTest, OneTokenGetsAFewTicketsAMinuteNotThousands) {
    const auto auth = [&](const DeviceKey &device) {
        ServerRequest request;
        request.method = "POST";
        request.path = "/auth";
        request.headers.append(
            {"Authorization", "Bearer " + ConnectToken::make(device, QDateTime::currentSecsSinceEpoch()).toLatin1()});
        return server.game_gate().answer(request);
    };
    int issued = 0;
    for (int i = 0; i < 50; ++i) {
        const ServerReply reply = auth(key);
        if (reply.status == 200) {
            ++issued;
        } else {
            EXPECT_EQ(reply.status, 429);
            EXPECT_EQ(reply.error_code(), "RATE_LIMIT");
        }
    }
    EXPECT_EQ(issued, AdmissionFace::TICKET_BURST);
    DeviceKey other;
    ASSERT_TRUE(other.load_or_create(folder.filePath("other.pem")));
    EXPECT_EQ(auth(other).status, 200) << "the limit is the actor's own";
}

}  // namespace
}  // namespace kovrat::server

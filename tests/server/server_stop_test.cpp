#include "platform/connect_token.h"
#include "platform/device_key.h"
#include "protocol/dedicated_wire.h"
#include "server/raw_client.h"
#include "support/server_process.h"

#include <QDateTime>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>

#include <gtest/gtest.h>

namespace kovrat::server {
namespace {

// Builds the raw bytes of a GET without a body, so the blank line ends the request. The token is
// made from the key and the current time at each call, so build the request right before sending
// it.
QByteArray signed_get(const QString &path, const DeviceKey &key) {
    return "GET " + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
           ConnectToken::make(key, QDateTime::currentSecsSinceEpoch()).toLatin1() + "\r\n\r\n";
}

// The body of a whole answer read from `client`.
QVariantMap answer_body(RawClient &client) {
    // Reading ends at the first closing brace, so the answer has to be a flat JSON object. The 4
    // skips the blank line between headers and body. Text that is not JSON gives an empty map,
    // which the caller notices as an empty ticket.
    const QByteArray answer = client.read_until("}");
    return QJsonDocument::fromJson(answer.mid(answer.indexOf("\r\n\r\n") + 4)).object().toVariantMap();
}

// A SIGTERM stops the server cleanly: it listens no more (nor does the online-services stand-in), the write
// that waits on a held database is made once the database is free, the game and voice sockets are closed going
// away, the stand-in's connections are closed, and the process exits 0.
TEST(ServerStopTest, ASigtermFinishesThePendingWriteClosesTheSocketsAndExitsZero) {
    testing::ServerProcess server;
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    QTemporaryDir keys;
    ASSERT_TRUE(keys.isValid());
    // Two devices are needed: player signs in before the database is locked, while newcomer stays
    // unknown to the server, so that its first request has something to write.
    DeviceKey player;
    DeviceKey newcomer;
    ASSERT_TRUE(player.load_or_create(keys.filePath("player.pem")));
    ASSERT_TRUE(newcomer.load_or_create(keys.filePath("newcomer.pem")));

    RawClient auth(server.port());
    ASSERT_TRUE(auth.connected());
    auth.write("POST /auth HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\nAuthorization: Bearer " +
               ConnectToken::make(player, QDateTime::currentSecsSinceEpoch()).toLatin1() + "\r\n\r\n");
    const QString ticket = answer_body(auth).value("ticket").toString();
    ASSERT_FALSE(ticket.isEmpty()) << auth.received.toStdString();
    QWebSocket socket;
    QList<QVariantMap> received;
    QObject::connect(&socket, &QWebSocket::binaryMessageReceived, &socket,
                     [&](const QByteArray &bytes) { received.append(DedicatedWire::decode(bytes)); });
    // The spies and the message handler are connected before open, so no signal can come before
    // something listens for it.
    QSignalSpy opened(&socket, &QWebSocket::connected);
    QSignalSpy closed(&socket, &QWebSocket::disconnected);
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(server.port())));
    ASSERT_TRUE(opened.wait(5000));
    socket.sendBinaryMessage(DedicatedWire::encode({{"type", "hello"}, {"protocol", DedicatedWire::VERSION}, {"ticket", ticket}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, 5000));
    ASSERT_EQ(received.first().value("type"), "welcome");
    const auto services_port = quint16(received.first().value("services_port").toInt());
    // toInt gives 0 when the welcome has no such field, and the later steps need a real port.
    ASSERT_NE(services_port, 0);

    // A voice socket not yet joined, and a connection to the stand-in, both open as the stop comes.
    QWebSocket voice;
    QSignalSpy voice_opened(&voice, &QWebSocket::connected);
    QSignalSpy voice_closed(&voice, &QWebSocket::disconnected);
    voice.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/voice").arg(server.port())));
    ASSERT_TRUE(voice_opened.wait(5000));
    QTcpSocket services;
    QSignalSpy services_closed(&services, &QTcpSocket::disconnected);
    services.connectToHost(QHostAddress::LocalHost, services_port);
    ASSERT_TRUE(services.waitForConnected(5000));

    // A named connection of its own, so that the lock belongs to the test and conflicts with the
    // server's connection to the same file.
    QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("stop-holder"));
    holder.setDatabaseName(server.database_file());
    ASSERT_TRUE(holder.open());
    // Held by pointer so that the query can be destroyed before its connection is closed and
    // removed, as Qt asks for.
    auto lock = std::make_unique<QSqlQuery>(holder);
    // Keeps other connections from writing to the file until the transaction ends.
    ASSERT_TRUE(lock->exec(QStringLiteral("BEGIN EXCLUSIVE")));
    // A device the server has not seen: its first request stores its guest account.
    RawClient first(server.port());
    ASSERT_TRUE(first.connected());
    first.write(signed_get(QStringLiteral("/profile"), newcomer));
    // Gives the request time to reach the locked database. A signal sent at once could come before
    // the server had read the request, and there would be no pending write to wait for.
    QTest::qWait(200);
    server.terminate();
    // Leaves time for the signal to be handled. A server that did not wait for the write could be
    // gone by now, which the next check would show.
    QTest::qWait(500);
    EXPECT_TRUE(server.running()) << "the stop waits for the write";
    RawClient late(server.port());
    EXPECT_FALSE(late.connected(1000)) << "no new connection is taken while stopping";
    RawClient late_services(services_port);
    EXPECT_FALSE(late_services.connected(1000)) << "nor by the stand-in";
    // Ends the transaction without having changed anything, so the waiting write can go on.
    lock->exec(QStringLiteral("ROLLBACK"));
    lock.reset();
    holder.close();
    // Drops the last handle to the connection; removeDatabase at the end expects it to be unused.
    holder = QSqlDatabase();

    EXPECT_TRUE(closed.wait(5000)) << "the game socket is closed";
    EXPECT_EQ(socket.closeCode(), QWebSocketProtocol::CloseCodeGoingAway);
    EXPECT_TRUE(voice_closed.count() > 0 || voice_closed.wait(5000)) << "the voice socket is closed";
    EXPECT_EQ(voice.closeCode(), QWebSocketProtocol::CloseCodeGoingAway);
    EXPECT_TRUE(services_closed.count() > 0 || services_closed.wait(5000)) << "the stand-in's connection is closed";
    EXPECT_EQ(server.wait_for_exit(10000), 0) << server.output().toStdString();
    {
        // Read after the process has exited, so the row comes from the file and not from anything
        // the server still held. The block destroys the query and the handle before removeDatabase
        // is called.
        QSqlDatabase check = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("stop-check"));
        check.setDatabaseName(server.database_file());
        ASSERT_TRUE(check.open());
        QSqlQuery count(check);
        ASSERT_TRUE(count.prepare(QStringLiteral("SELECT COUNT(*) FROM account_actors WHERE actor = ?")));
        count.addBindValue(DeviceKey::actor_of(newcomer.public_der()));
        ASSERT_TRUE(count.exec() && count.next());
        EXPECT_EQ(count.value(0).toInt(), 1) << "the account the pending request made is stored";
        count.finish();
        check.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("stop-check"));
    QSqlDatabase::removeDatabase(QStringLiteral("stop-holder"));
}

}  // namespace
}  // namespace kovrat::server

#include "platform/connect_token.h"
#include "platform/device_key.h"
#include "protocol/dedicated_wire.h"
#include "server/raw_client.h"
#include "support/server_process.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

#include <gtest/gtest.h>

namespace kovrat::server {
namespace {

QByteArray signed_get(const QString &path, const DeviceKey &key) {
    return "GET " + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
           ConnectToken::make(key, QDateTime::currentSecsSinceEpoch()).toLatin1() + "\r\n\r\n";
}

// The body of a whole answer read from `client`.
QVariantMap answer_body(RawClient &client) {
    const QByteArray answer = client.read_until("}");
    return QJsonDocument::fromJson(answer.mid(answer.indexOf("\r\n\r\n") + 4)).object().toVariantMap();
}

// A SIGTERM stops the server cleanly: it listens no more, the write that waits on a held database is made once
// the database is free, the game sockets are closed going away, and the process exits 0.
TEST(ServerStopTest, ASigtermFinishesThePendingWriteClosesTheSocketsAndExitsZero) {
    testing::ServerProcess server;
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    QTemporaryDir keys;
    ASSERT_TRUE(keys.isValid());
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
    QSignalSpy opened(&socket, &QWebSocket::connected);
    QSignalSpy closed(&socket, &QWebSocket::disconnected);
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(server.port())));
    ASSERT_TRUE(opened.wait(5000));
    socket.sendBinaryMessage(DedicatedWire::encode({{"type", "hello"}, {"protocol", DedicatedWire::VERSION}, {"ticket", ticket}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, 5000));
    ASSERT_EQ(received.first().value("type"), "welcome");

    QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("stop-holder"));
    holder.setDatabaseName(server.database_file());
    ASSERT_TRUE(holder.open());
    auto lock = std::make_unique<QSqlQuery>(holder);
    ASSERT_TRUE(lock->exec(QStringLiteral("BEGIN EXCLUSIVE")));
    // A device the server has not seen: its first request stores its guest account.
    RawClient first(server.port());
    ASSERT_TRUE(first.connected());
    first.write(signed_get(QStringLiteral("/profile"), newcomer));
    QTest::qWait(200);
    server.terminate();
    QTest::qWait(500);
    EXPECT_TRUE(server.running()) << "the stop waits for the write";
    RawClient late(server.port());
    EXPECT_FALSE(late.connected(1000)) << "no new connection is taken while stopping";
    lock->exec(QStringLiteral("ROLLBACK"));
    lock.reset();
    holder.close();
    holder = QSqlDatabase();

    EXPECT_TRUE(closed.wait(5000)) << "the game socket is closed";
    EXPECT_EQ(socket.closeCode(), QWebSocketProtocol::CloseCodeGoingAway);
    EXPECT_EQ(server.wait_for_exit(10000), 0) << server.output().toStdString();
    {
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

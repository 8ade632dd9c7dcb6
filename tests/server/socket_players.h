#pragma once

#include "platform/connect_token.h"
#include "platform/device_key.h"
#include "protocol/dedicated_wire.h"
#include "server/accounts/account_face.h"
#include "server/accounts/account_store.h"
#include "server/in_process_server_test.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <memory>

namespace kovrat::server {

// One player on the real socket of a running game server: admitted with its own device key's ticket.
struct Player {
    DeviceKey key;
    QString actor;
    std::unique_ptr<QWebSocket> socket = std::make_unique<QWebSocket>();
    QList<QVariantMap> received;

    void send(const QVariantMap &message) { socket->sendBinaryMessage(DedicatedWire::encode(message)); }
    // Waits for the next message of `type` after those already taken, at most `limit_ms`.
    QVariantMap next(const QString &type, int limit_ms = 5000) {
        QVariantMap found;
        const bool arrived = QTest::qWaitFor(
            [&] {
                for (qsizetype i = 0; i < received.size(); ++i) {
                    if (received.at(i).value("type") == QVariant(type)) {
                        found = received.takeAt(i);
                        return true;
                    }
                }
                return false;
            },
            limit_ms);
        EXPECT_TRUE(arrived) << "no " << type.toStdString();
        return found;
    }
};

// A running game server and players on its real sockets, each admitted with its own device key's ticket.
class SocketPlayersTest : public InProcessServerTest {
protected:
    std::unique_ptr<Player> connect(const QString &key_name) {
        auto player = std::make_unique<Player>();
        EXPECT_TRUE(player->key.load_or_create(folder.filePath(key_name)));
        player->actor = DeviceKey::actor_of(player->key.public_der());
        ServerRequest auth;
        auth.method = "POST";
        auth.path = QStringLiteral("/auth");
        auth.headers.append(
            {"Authorization", "Bearer " + ConnectToken::make(player->key, QDateTime::currentSecsSinceEpoch()).toLatin1()});
        const ServerReply reply = server.game_gate().answer(auth);
        EXPECT_EQ(reply.status, 200);
        const QString ticket = QJsonDocument::fromJson(reply.body).object().value("ticket").toString();
        Player *raw = player.get();
        QObject::connect(raw->socket.get(), &QWebSocket::binaryMessageReceived, raw->socket.get(),
                         [raw](const QByteArray &bytes) { raw->received.append(DedicatedWire::decode_from_server(bytes, true)); });
        QSignalSpy opened(raw->socket.get(), &QWebSocket::connected);
        raw->socket->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(server.port())));
        EXPECT_TRUE(opened.wait(5000));
        raw->send({{"type", "hello"}, {"protocol", DedicatedWire::VERSION}, {"ticket", ticket}});
        welcome = raw->next("welcome");
        EXPECT_FALSE(welcome.isEmpty());
        return player;
    }

    // Two players made friends through the social requests; what those brought is taken.
    static void befriend(Player &a, Player &b) {
        a.send({{"type", "social_request"}, {"target", b.actor}, {"name", "A"}});
        b.next("social");
        b.send({{"type", "social_accept"}, {"target", a.actor}, {"name", "B"}});
        a.next("social");
        b.next("social");
        a.received.clear();
        b.received.clear();
    }

    // Gives the player's account the products (keys such as "disk:nova"), as a purchase would.
    void grant(const Player &player, const QStringList &items) {
        AccountStore &store = server.account_face().store();
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const std::optional<Account> account = store.for_actor(player.actor, now);
        ASSERT_TRUE(account && !account->id.isEmpty());
        for (const QString &item : items) ASSERT_TRUE(store.add_item(account->id, item, now)) << item.toStdString();
        store.release();
    }

    QVariantMap welcome;  // the last admitted player's welcome
};

}  // namespace kovrat::server

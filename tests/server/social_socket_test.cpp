#include "core/catalog/remote_market.h"
#include "online/server/dedicated_lobby_service.h"
#include "protocol/dedicated_wire.h"
#include "platform/connect_token.h"
#include "platform/device_key.h"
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

// One player on the real socket of a running game server: admitted with its own device key's ticket.
struct Player {
    DeviceKey key;
    QString actor;
    std::unique_ptr<QWebSocket> socket = std::make_unique<QWebSocket>();
    QList<QVariantMap> received;

    void send(const QVariantMap &message) { socket->sendBinaryMessage(DedicatedWire::encode(message)); }
    // Waits for the next message of `type` after those already taken.
    QVariantMap next(const QString &type) {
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
            5000);
        EXPECT_TRUE(arrived) << "no " << type.toStdString();
        return found;
    }
};

class SocialSocketTest : public InProcessServerTest {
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
        EXPECT_FALSE(raw->next("welcome").isEmpty());
        return player;
    }

    static QVariantMap friend_row(const QVariantMap &view, const QString &account) {
        for (const QVariant &row : view.value("friends").toList()) {
            if (row.toMap().value("account") == QVariant(account)) return row.toMap();
        }
        return {};
    }

    const RemoteMarket market;
};

TEST_F(SocialSocketTest, FriendsInviteEachOtherOverTheServersSockets) {
    std::unique_ptr<Player> ana = connect("ana.pem");
    std::unique_ptr<Player> bora = connect("bora.pem");

    ana->send({{"type", "social_request"}, {"target", bora->actor}, {"name", "Ana"}});
    const QVariantMap asked = bora->next("social").value("view").toMap();
    EXPECT_TRUE(DedicatedLobbyService::valid_social(market, asked));
    ASSERT_EQ(asked.value("notifications").toList().size(), 1);
    EXPECT_EQ(asked.value("notifications").toList().first().toMap().value("name").toString(), QStringLiteral("Ana"));
    ana->received.clear();
    bora->received.clear();
    bora->send({{"type", "social_accept"}, {"target", ana->actor}, {"name", "Bora"}});
    const QVariantMap befriended = ana->next("social").value("view").toMap();
    bora->next("social");
    EXPECT_EQ(friend_row(befriended, bora->actor).value("online"), QVariant(true)) << "Bora is connected";

    ana->send({{"type", "create"}, {"options", QVariantMap{{"visibility", "private"}, {"player_name", "Ana"}}}});
    const QString room = ana->next("room").value("view").toMap().value("id").toString();
    ana->send({{"type", "social_invite"}, {"target", bora->actor}, {"name", "Ana"}});
    const QVariantMap invite = bora->next("friend_invite");
    EXPECT_EQ(invite.value("room").toString(), room);
    const QVariantMap noticed = bora->next("social").value("view").toMap();
    EXPECT_TRUE(DedicatedLobbyService::valid_social(market, noticed));
    EXPECT_EQ(noticed.value("notifications").toList().first().toMap().value("token"), invite.value("token"));

    bora->send({{"type", "join"}, {"room", room}, {"password", ""}, {"name", "Bora"}, {"disk_skin", "nova"},
                {"invite_token", invite.value("token")}});
    EXPECT_EQ(bora->next("room").value("view").toMap().value("id").toString(), room);
    ana->send({{"type", "social_get"}, {"target", ""}, {"name", "Ana"}});
    const QVariantMap together = ana->next("social").value("view").toMap();
    ASSERT_EQ(together.value("players").toList().size(), 1);
    EXPECT_EQ(together.value("players").toList().first().toMap().value("actor").toString(), bora->actor);
    EXPECT_EQ(friend_row(together, bora->actor).value("skin").toString(), QStringLiteral("nova"));

    // Bora goes: Ana sees it offline and cannot invite it.
    bora->socket->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.socket_face().client_of(bora->actor); }, 5000));
    ana->send({{"type", "social_get"}, {"target", ""}, {"name", "Ana"}});
    EXPECT_EQ(friend_row(ana->next("social").value("view").toMap(), bora->actor).value("online"), QVariant(false));
    ana->send({{"type", "social_invite"}, {"target", bora->actor}, {"name", "Ana"}});
    EXPECT_EQ(ana->next("error").value("code").toString(), QStringLiteral("FRIEND_OFFLINE"));
}

}  // namespace
}  // namespace kovrat::server

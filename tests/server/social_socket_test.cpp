/*
 * Two players on one server's real sockets go from friend request to acceptance, room invitation,
 * joining and disconnect. Each step sends a message from one side and waits for the answer on
 * either side. The steps depend on one another: the invitation needs the friendship and Ana's
 * room, and the join uses the token the invitation brought.
 */
#include "core/catalog/remote_market.h"
#include "online/server/dedicated_lobby_service.h"
#include "protocol/dedicated_wire.h"
#include "platform/connect_token.h"
#include "platform/device_key.h"
#include "server/faces/socket_face.h"
#include "server/game_server.h"
#include "server/in_process_server_test.h"
#include "server/socket_players.h"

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

class SocialSocketTest : public SocketPlayersTest {
protected:

    // An account without a row gives an empty map, so a caller's value() yields an invalid
    // QVariant instead of reading past a list.
    static QVariantMap friend_row(const QVariantMap &view, const QString &account) {
        for (const QVariant &row : view.value("friends").toList()) {
            if (row.toMap().value("account") == QVariant(account)) return row.toMap();
        }
        return {};
    }

    const RemoteMarket market{};
};

TEST_F(SocialSocketTest, FriendsInviteEachOtherOverTheServersSockets) {
    std::unique_ptr<Player> ana = connect("ana.pem");
    std::unique_ptr<Player> bora = connect("bora.pem");

    ana->send({{"type", "social_request"}, {"target", bora->actor}, {"name", "Ana"}});
    const QVariantMap asked = bora->next("social").value("view").toMap();
    EXPECT_TRUE(DedicatedLobbyService::valid_social(market, asked));
    ASSERT_EQ(asked.value("notifications").toList().size(), 1);
    EXPECT_EQ(asked.value("notifications").toList().first().toMap().value("name").toString(), QStringLiteral("Ana"));
    // Drops what both sides have received so far, so that the views read below date from the
    // acceptance and not from the request.
    ana->received.clear();
    bora->received.clear();
    bora->send({{"type", "social_accept"}, {"target", ana->actor}, {"name", "Bora"}});
    const QVariantMap befriended = ana->next("social").value("view").toMap();
    // Takes Bora's own view of the acceptance out of the way; otherwise the wait for "social"
    // after the invitation could be met by it.
    bora->next("social");
    EXPECT_EQ(friend_row(befriended, bora->actor).value("online"), QVariant(true)) << "Bora is connected";
    EXPECT_EQ(friend_row(befriended, bora->actor).value("actors"), QVariant(QVariantList{bora->actor}))
        << "the device Bora is connected on, which a party names its members by";

    // The invitation below names no room: the server fills in the one its sender is in, so Ana has
    // to be in a room first.
    ana->send({{"type", "create"}, {"options", QVariantMap{{"visibility", "private"}, {"player_name", "Ana"}}}});
    const QString room = ana->next("room").value("view").toMap().value("id").toString();
    ana->send({{"type", "social_invite"}, {"target", bora->actor}, {"name", "Ana"}});
    const QVariantMap invite = bora->next("friend_invite");
    EXPECT_EQ(invite.value("room").toString(), room);
    const QVariantMap noticed = bora->next("social").value("view").toMap();
    EXPECT_TRUE(DedicatedLobbyService::valid_social(market, noticed));
    EXPECT_EQ(noticed.value("notifications").toList().first().toMap().value("token"), invite.value("token"));

    // The room is private and the password empty, so the join carries the token from the
    // invitation.
    bora->send({{"type", "join"}, {"room", room}, {"password", ""}, {"name", "Bora"}, {"disk_skin", "nova"},
                {"invite_token", invite.value("token")}});
    EXPECT_EQ(bora->next("room").value("view").toMap().value("id").toString(), room);
    ana->send({{"type", "social_get"}, {"target", ""}, {"name", "Ana"}});
    const QVariantMap together = ana->next("social").value("view").toMap();
    ASSERT_EQ(together.value("players").toList().size(), 1);
    EXPECT_EQ(together.value("players").toList().first().toMap().value("actor").toString(), bora->actor);
    // The row carries the disc Bora wears in its room: the default, since Bora owns no "nova".
    EXPECT_EQ(friend_row(together, bora->actor).value("skin").toString(), QStringLiteral("plain"));

    // Bora goes: Ana sees it offline and cannot invite it.
    bora->socket->close();
    // Closing a socket is asynchronous. Without waiting until the server has dropped the client,
    // the next view could still show Bora online.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.socket_face().client_of(bora->actor); }, 5000));
    ana->send({{"type", "social_get"}, {"target", ""}, {"name", "Ana"}});
    const QVariantMap gone = friend_row(ana->next("social").value("view").toMap(), bora->actor);
    EXPECT_EQ(gone.value("online"), QVariant(false));
    EXPECT_EQ(gone.value("actors"), QVariant(QVariantList{}));
    // The friendship outlasts the connection, so the refusal is about Bora being offline and goes
    // to Ana, the sender.
    ana->send({{"type", "social_invite"}, {"target", bora->actor}, {"name", "Ana"}});
    EXPECT_EQ(ana->next("error").value("code").toString(), QStringLiteral("FRIEND_OFFLINE"));
}

}  // namespace
}  // namespace kovrat::server

/*
 * Takes four players through a whole party match over their own connections, from friendship to
 * the room. Each step sends a message as one player and waits for the answer by its type, so the
 * test sees what a client sees and never looks into the hubs. The steps build on each other:
 * friendship allows the invitation, its token the acceptance, and both members' readiness the
 * search.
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

// Parties over the real sockets of a running game server: invitations between friends, the leader's search,
// one team.

class PartySocketTest : public SocketPlayersTest {
protected:
    // Reads the room view as sent to a client, where members are keyed by actor. A missing actor
    // reads as team 0.
    static int team_of(const QVariantMap &view, const QString &actor) {
        return view.value("members").toMap().value(actor).toMap().value("team").toInt();
    }

    const RemoteMarket market{};
};

TEST_F(PartySocketTest, APartyOfTwoQueuesTogetherOverTheSocketsAndLandsOnOneTeam) {
    std::unique_ptr<Player> ana = connect("ana.pem");
    std::unique_ptr<Player> bora = connect("bora.pem");
    std::unique_ptr<Player> can = connect("can.pem");
    std::unique_ptr<Player> dem = connect("dem.pem");
    befriend(*ana, *bora);

    ana->send({{"type", "party_create"}, {"skin", "plain"}});
    const QVariantMap created = ana->next("party");
    // Pins the number of fields in the party message, so adding or removing one must be matched
    // here.
    EXPECT_EQ(created.size(), 7);
    EXPECT_EQ(created.value("leader").toString(), ana->actor);
    // A stranger cannot be invited; the friend can, and finds the invitation in its social view.
    ana->send({{"type", "party_invite"}, {"target", can->actor}});
    EXPECT_FALSE(ana->next("party_error").isEmpty());
    ana->send({{"type", "party_invite"}, {"target", bora->actor}});
    EXPECT_FALSE(bora->next("party_invite").isEmpty());
    bora->send({{"type", "social_get"}, {"target", ""}, {"name", "Bora"}});
    const QVariantMap view = bora->next("social").value("view").toMap();
    // The view must pass the client's own validation, which ties the server's format to what the
    // lobby service accepts.
    EXPECT_TRUE(DedicatedLobbyService::valid_social(market, view));
    const QVariantList invites = view.value("party_invites").toList();
    ASSERT_EQ(invites.size(), 1);
    bora->send({{"type", "party_accept"}, {"token", invites.first().toMap().value("token")}, {"skin", "nova"}});
    EXPECT_EQ(bora->next("party").value("members").toList().size(), 2);

    // A member may not start the search; the leader may once both are ready.
    bora->send({{"type", "party_search"}});
    EXPECT_EQ(bora->next("party_error").value("code").toString(), QStringLiteral("LEADER_REQUIRED"));
    for (Player *member : {ana.get(), bora.get()}) member->send({{"type", "party_ready"}, {"ready", true}, {"skin", "plain"}});
    can->send({{"type", "queue_join"}, {"size", 2}, {"name", "Can"}, {"disk_skin", "plain"}});
    // Messages on separate connections have no fixed order between them. Waiting for this answer
    // makes sure Can is queued before the party's search is sent.
    EXPECT_EQ(can->next("queue").value("phase").toString(), QStringLiteral("searching"));
    ana->received.clear();
    ana->send({{"type", "party_search"}});
    dem->send({{"type", "queue_join"}, {"size", 2}, {"name", "Dem"}, {"disk_skin", "plain"}});
    for (Player *player : {ana.get(), bora.get(), can.get(), dem.get()}) {
        QVariantMap state;
        // Looks for an offer by phase, newest first, because "queue" messages of other phases
        // arrive under the same type. The wait runs the event loop for up to 5000 ms, so the
        // sockets keep moving meanwhile.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (qsizetype i = player->received.size() - 1; i >= 0; --i) {
                if (player->received.at(i).value("type") == QVariant("queue") &&
                    player->received.at(i).value("phase") == QVariant("offer")) {
                    state = player->received.at(i);
                    return true;
                }
            }
            return false;
        }, 5000));
        // The reply must carry the offer's own value, taken from the message just found.
        player->send({{"type", "queue_reply"}, {"offer", state.value("offer")}, {"accept", true}});
    }
    const QVariantMap room = ana->next("room").value("view").toMap();
    EXPECT_TRUE(room.value("matchmaking").toBool());
    EXPECT_EQ(team_of(room, ana->actor), team_of(room, bora->actor)) << "the party plays on one team";
    EXPECT_EQ(team_of(room, can->actor), team_of(room, dem->actor));
    // Rules out all four on one team, which the two equalities alone would let through.
    EXPECT_NE(team_of(room, ana->actor), team_of(room, can->actor));
}

}  // namespace
}  // namespace kovrat::server

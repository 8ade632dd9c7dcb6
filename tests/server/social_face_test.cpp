#include "core/catalog/remote_market.h"
#include "online/dedicated_lobby_service.h"
#include "server/faces/social_face.h"
#include "server/rooms/room_hub.h"
#include "server/server_database.h"

#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kovrat::server {
namespace {

const QString ANA = QString(32, QLatin1Char('a'));
const QString BORA = QString(32, QLatin1Char('b'));
const QString CEM = QString(32, QLatin1Char('c'));

class SocialFaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(database.open(folder.filePath("kovrat-server.sqlite")));
        social = std::make_unique<SocialFace>(SocialStore(database.connection()), hub,
                                              [this](const QString &actor, const QVariantMap &message) {
                                                  if (!online.contains(actor)) return false;
                                                  inbox[actor].append(message);
                                                  return true;
                                              });
        social->online = [this](const QString &actor) { return online.contains(actor); };
        social->wall_clock = [this] { return now_s; };
    }
    void social_do(const QString &actor, const QString &kind, const QString &target = QString(), const QVariantMap &extra = {}) {
        QVariantMap message{{"type", "social_" + kind}, {"target", target}, {"name", "Ad " + actor.left(1)}};
        for (auto it = extra.cbegin(); it != extra.cend(); ++it) message.insert(it.key(), it.value());
        social->receive(actor, message, now_ms);
    }
    QVariantMap last_view(const QString &actor) {
        for (qsizetype i = inbox[actor].size() - 1; i >= 0; --i) {
            if (inbox[actor][i].value("type") == QVariant("social")) return inbox[actor][i].value("view").toMap();
        }
        return {};
    }
    QString last_error(const QString &actor) {
        for (qsizetype i = inbox[actor].size() - 1; i >= 0; --i) {
            if (inbox[actor][i].value("type") == QVariant("error")) return inbox[actor][i].value("code").toString();
        }
        return {};
    }
    static QStringList accounts(const QVariantMap &view, const char *list) {
        QStringList out;
        for (const QVariant &row : view.value(QString::fromLatin1(list)).toList()) out.append(row.toMap().value("account").toString());
        return out;
    }

    QTemporaryDir folder;
    ServerDatabase database;
    RoomHub hub{[](const QString &, const QVariantMap &) {}};
    std::unique_ptr<SocialFace> social;
    QSet<QString> online{ANA, BORA, CEM};
    QHash<QString, QList<QVariantMap>> inbox;
    qint64 now_ms = 0;
    qint64 now_s = 1'800'000'000;
};

TEST_F(SocialFaceTest, RequestsFriendsAndBlocksKeepTheirRules) {
    social_do(ANA, "request", BORA);
    EXPECT_EQ(accounts(last_view(ANA), "sent"), QStringList{BORA});
    EXPECT_EQ(accounts(last_view(BORA), "requests"), QStringList{ANA}) << "the other side hears of it";
    EXPECT_EQ(last_view(BORA).value("requests").toList().first().toMap().value("name").toString(), QStringLiteral("Ad a"));

    social_do(BORA, "accept", ANA);
    EXPECT_EQ(accounts(last_view(ANA), "friends"), QStringList{BORA});
    EXPECT_EQ(accounts(last_view(BORA), "friends"), QStringList{ANA});
    EXPECT_TRUE(accounts(last_view(BORA), "requests").isEmpty());

    social_do(CEM, "request", ANA);
    social_do(ANA, "request", CEM);
    EXPECT_EQ(accounts(last_view(ANA), "friends"), (QStringList{BORA, CEM})) << "crossed requests make friends";

    struct Refusal { const char *label; QString actor; const char *kind; QString target; };
    const QList<Refusal> refusals{
        {"request to self", ANA, "request", ANA},
        {"request to a friend", ANA, "request", BORA},
        {"request to a malformed code", ANA, "request", "'; DROP TABLE social_friends; --"},
        {"accept without request", CEM, "accept", BORA},
        {"unblock someone not blocked", ANA, "unblock", CEM},
        {"dismiss", ANA, "dismiss", QString(32, QLatin1Char('9'))},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.label);
        inbox.clear();
        social_do(r.actor, r.kind, r.target);
        EXPECT_EQ(last_error(r.actor), SocialStore::REJECTED);
    }
    social_do(ANA, "get");
    EXPECT_EQ(accounts(last_view(ANA), "friends"), (QStringList{BORA, CEM})) << "refusals changed nothing";

    social_do(ANA, "block", CEM);
    EXPECT_EQ(accounts(last_view(ANA), "friends"), QStringList{BORA});
    EXPECT_EQ(accounts(last_view(ANA), "blocked"), QStringList{CEM});
    inbox.clear();
    social_do(CEM, "request", ANA);
    EXPECT_EQ(last_error(CEM), SocialStore::REJECTED) << "a blocked person cannot ask";
    social_do(ANA, "unblock", CEM);
    EXPECT_TRUE(accounts(last_view(ANA), "blocked").isEmpty());
    social_do(ANA, "remove", BORA);
    EXPECT_TRUE(accounts(last_view(BORA), "friends").isEmpty());
    const RemoteMarket market;
    EXPECT_TRUE(DedicatedLobbyService::valid_social(market, last_view(ANA))) << "the client takes the server's view";
}

TEST_F(SocialFaceTest, ReportsAreCheckedAndRateLimited) {
    social_do(ANA, "report", BORA, {{"reason", "spam"}});
    EXPECT_EQ(last_error(ANA), SocialStore::REJECTED);
    inbox.clear();
    for (int i = 0; i < SocialFace::REPORT_BURST; ++i) social_do(ANA, "report", BORA, {{"reason", "afk"}});
    EXPECT_EQ(last_error(ANA), QString());
    social_do(ANA, "report", BORA, {{"reason", "afk"}});
    EXPECT_EQ(last_error(ANA), QStringLiteral("RATE_LIMIT"));
    QSqlQuery count(database.connection());
    ASSERT_TRUE(count.exec("SELECT COUNT(*) FROM social_reports") && count.next());
    EXPECT_EQ(count.value(0).toInt(), SocialFace::REPORT_BURST);
}

TEST_F(SocialFaceTest, FriendInvitesIntoTheSendersRoom) {
    social_do(ANA, "request", BORA);
    social_do(BORA, "accept", ANA);
    inbox.clear();
    social_do(ANA, "invite", BORA);
    EXPECT_EQ(last_error(ANA), QStringLiteral("FRIEND_INVITE_REJECTED")) << "not in a room";
    hub.receive(ANA, {{"type", "create"}, {"options", QVariantMap{{"visibility", "private"}}}});
    social_do(ANA, "invite", CEM);
    EXPECT_EQ(last_error(ANA), QStringLiteral("FRIEND_INVITE_REJECTED")) << "not a friend";
    inbox.clear();
    social_do(ANA, "invite", BORA);
    ASSERT_EQ(inbox[BORA].size(), 2);
    const QVariantMap invite = inbox[BORA].first();
    EXPECT_EQ(invite.value("type").toString(), QStringLiteral("friend_invite"));
    EXPECT_EQ(invite.value("room").toString(), hub.room_of(ANA));
    hub.receive(BORA, {{"type", "join"}, {"room", invite.value("room")}, {"password", ""}, {"name", "B"},
                       {"disk_skin", "plain"}, {"invite_token", invite.value("token")}});
    EXPECT_EQ(hub.room_of(BORA), hub.room_of(ANA)) << "the invitation opens the private room";
    online.remove(BORA);
    hub.receive(BORA, {{"type", "leave"}});
    social_do(ANA, "invite", BORA);
    EXPECT_EQ(last_error(ANA), QStringLiteral("FRIEND_OFFLINE"));
}

}  // namespace
}  // namespace kovrat::server

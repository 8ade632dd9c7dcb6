/*
 * Drives the social face directly, with a real database and room hub behind it but no sockets.
 * Requests enter through social_do(); the send callback files each answer in the receiver's inbox,
 * where last_view(), last_error() and of_type() look for it. Old messages stay there, so a test
 * clears the inbox before it checks that something new came or that nothing did. Online state and
 * both clocks belong to the fixture and change only when a test changes them. SocialInviteTest
 * adds friendships and room set-up, and some checks run the server's views through the client's
 * own validator.
 */
#include "core/catalog/remote_market.h"
#include "online/server/dedicated_lobby_service.h"
#include "server/faces/social_face.h"
#include "server/rooms/room_hub.h"
#include "server/server_database.h"

#include <QSqlQuery>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace kovrat::server {
namespace {

// Ids of one repeated character sort as a, b, c, the order in which the tests walk through the
// actors. social_do() takes the display name from the first letter: "Ad a" for ANA.
const QString ANA = QString(32, QLatin1Char('a'));
const QString BORA = QString(32, QLatin1Char('b'));
const QString CEM = QString(32, QLatin1Char('c'));

class SocialFaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(database.open(folder.filePath("kovrat-server.sqlite")));
        social = std::make_unique<SocialFace>(SocialStore(database.connection()), hub,
                                              [this](const QString &actor, const QVariantMap &message) {
                                                  // False reports that nothing was delivered; an
                                                  // offline actor's inbox gains no message.
                                                  if (!online.contains(actor)) return false;
                                                  inbox[actor].append(message);
                                                  return true;
                                              });
        social->online = [this](const QString &actor) { return online.contains(actor); };
        social->wall_clock = [this] { return now_s; };
        for (const QString &actor : {ANA, BORA, CEM}) social->admitted(actor);
    }
    // The extra values go in last and can replace type, target or name. The request counts as
    // arriving at now_ms, so a series sent without moving that clock falls in one instant.
    void social_do(const QString &actor, const QString &kind, const QString &target = QString(), const QVariantMap &extra = {}) {
        QVariantMap message{{"type", "social_" + kind}, {"target", target}, {"name", "Ad " + actor.left(1)}};
        for (auto it = extra.cbegin(); it != extra.cend(); ++it) message.insert(it.key(), it.value());
        social->receive(actor, message, now_ms);
    }
    // Searches from the newest message back, because one test may leave several views. An empty
    // map means that no view arrived.
    QVariantMap last_view(const QString &actor) {
        for (qsizetype i = inbox[actor].size() - 1; i >= 0; --i) {
            if (inbox[actor][i].value("type") == QVariant("social")) return inbox[actor][i].value("view").toMap();
        }
        return {};
    }
    // An empty string means no error since the inbox was last cleared; a later success does not
    // remove an earlier error.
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

    // Members are destroyed in reverse order: social goes before hub, and the database before the
    // folder that holds its file. Keep this order when adding members.
    QTemporaryDir folder;
    ServerDatabase database;
    QHash<QString, QList<QVariantMap>> room_inbox;
    // Hub messages go to a map of their own, so joins and starts add nothing to inbox, and message
    // counts there concern the social face alone.
    RoomHub hub{[this](const QString &actor, const QVariantMap &message) { room_inbox[actor].append(message); }};
    std::unique_ptr<SocialFace> social;
    QSet<QString> online{ANA, BORA, CEM};
    QHash<QString, QList<QVariantMap>> inbox;
    // now_ms goes in with each request and drives the rate limits; now_s is the wall clock behind
    // expiry and played_at. A test can move one without the other.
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
    // Ana does not accept; her own request meets Cem's and counts as the acceptance.
    social_do(ANA, "request", CEM);
    EXPECT_EQ(accounts(last_view(ANA), "friends"), (QStringList{BORA, CEM})) << "crossed requests make friends";

    struct Refusal { const char *label; QString actor; const char *kind; QString target; };
    // The rows are judged against the friendships built above: Ana has Bora and Cem as friends,
    // nobody is blocked and no request is open. Malformed text gets the same code as a broken
    // rule.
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

    // Blocking also ends the friendship, so Cem moves from one list to the other in a single
    // request.
    social_do(ANA, "block", CEM);
    EXPECT_EQ(accounts(last_view(ANA), "friends"), QStringList{BORA});
    EXPECT_EQ(accounts(last_view(ANA), "blocked"), QStringList{CEM});
    inbox.clear();
    social_do(CEM, "request", ANA);
    EXPECT_EQ(last_error(CEM), SocialStore::REJECTED) << "a blocked person cannot ask";
    social_do(ANA, "unblock", CEM);
    EXPECT_TRUE(accounts(last_view(ANA), "blocked").isEmpty());
    // Only Ana asks, but the check reads Bora's view: removal ends the friendship for both and
    // tells both.
    social_do(ANA, "remove", BORA);
    EXPECT_TRUE(accounts(last_view(BORA), "friends").isEmpty());
    const RemoteMarket market;
    EXPECT_TRUE(DedicatedLobbyService::valid_social(market, last_view(ANA))) << "the client takes the server's view";
}

TEST_F(SocialFaceTest, ReportsAreCheckedAndRateLimited) {
    social_do(ANA, "report", BORA, {{"reason", "spam"}});
    EXPECT_EQ(last_error(ANA), SocialStore::REJECTED);
    inbox.clear();
    // The refused report above did not use up any of the burst; otherwise the last of these would
    // already meet the limit and leave an error.
    for (int i = 0; i < SocialFace::REPORT_BURST; ++i) social_do(ANA, "report", BORA, {{"reason", "afk"}});
    EXPECT_EQ(last_error(ANA), QString());
    social_do(ANA, "report", BORA, {{"reason", "afk"}});
    EXPECT_EQ(last_error(ANA), QStringLiteral("RATE_LIMIT"));
    QSqlQuery count(database.connection());
    ASSERT_TRUE(count.exec("SELECT COUNT(*) FROM social_reports") && count.next());
    EXPECT_EQ(count.value(0).toInt(), 1) << "the same report again replaces the one kept";
}

TEST_F(SocialFaceTest, FriendInvitesIntoTheSendersRoom) {
    social_do(ANA, "request", BORA);
    social_do(BORA, "accept", ANA);
    inbox.clear();
    social_do(ANA, "invite", BORA);
    EXPECT_EQ(last_error(ANA), QStringLiteral("FRIEND_INVITE_REJECTED")) << "not in a room";
    hub.receive(ANA, {{"type", "create"}, {"options", QVariantMap{{"visibility", "private"}}}});
    // Ana has a room now, so the missing friendship is the reason left for the refusal. The code
    // is the same as for having no room.
    social_do(ANA, "invite", CEM);
    EXPECT_EQ(last_error(ANA), QStringLiteral("FRIEND_INVITE_REJECTED")) << "not a friend";
    inbox.clear();
    social_do(ANA, "invite", BORA);
    // The invitation itself comes first, followed by a fresh view that lists it among the
    // notifications.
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

// One scripted conversation through the face: who gets a fresh view after each request, or which code.
TEST_F(SocialFaceTest, EveryRequestAnswersWithViewsOrOneErrorCode) {
    struct Step {
        const char *label;
        QString actor;
        const char *kind;
        QString target;
        QString code;          // empty: done
        QStringList viewers;   // who receives a "social" view
    };
    const QString none;
    // The steps share one state and must run in this order. Repeating an open request succeeds and
    // refreshes both sides, while repeating an acceptance fails because the request is gone.
    // Refusing a request has no kind of its own: it is "remove" sent before a friendship exists.
    const QList<Step> script{
        {"get", ANA, "get", none, none, {ANA}},
        {"request", ANA, "request", BORA, none, {ANA, BORA}},
        {"request again", ANA, "request", BORA, none, {ANA, BORA}},
        {"accept", BORA, "accept", ANA, none, {BORA, ANA}},
        {"accept twice", BORA, "accept", ANA, SocialStore::REJECTED, {}},
        {"read", ANA, "read", none, none, {ANA}},
        {"request to a friend", ANA, "request", BORA, SocialStore::REJECTED, {}},
        {"request without target", ANA, "request", none, SocialStore::REJECTED, {}},
        {"dismiss an unknown id", ANA, "dismiss", QString(32, QLatin1Char('1')), SocialStore::REJECTED, {}},
        {"unknown kind", ANA, "poke", BORA, SocialStore::REJECTED, {}},
        {"request", CEM, "request", ANA, none, {CEM, ANA}},
        {"refuse", ANA, "remove", CEM, none, {ANA, CEM}},
        {"block", ANA, "block", CEM, none, {ANA, CEM}},
        {"blocked asks", CEM, "request", ANA, SocialStore::REJECTED, {}},
        {"unblock", ANA, "unblock", CEM, none, {ANA, CEM}},
    };
    for (const Step &step : script) {
        SCOPED_TRACE(step.label);
        inbox.clear();
        social_do(step.actor, step.kind, step.target);
        EXPECT_EQ(last_error(step.actor), step.code);
        QStringList viewers;
        for (const QString &who : {ANA, BORA, CEM}) {
            // The inbox was cleared before the step, so a view found here belongs to it. Actors
            // who should hear nothing are checked as well, so an unwanted view fails the step too.
            if (!last_view(who).isEmpty()) viewers.append(who);
        }
        QStringList expected = step.viewers;
        // viewers is collected as ANA, BORA, CEM, which is sorted order already. The script lists
        // the sender first, so only the expected list needs sorting.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(viewers, expected);
    }
    // What the script left in the notifications: Bora's request answered, Ana's acceptance read by nobody yet,
    // Cem's refused request settled.
    social_do(ANA, "get");
    const QVariantList ana = last_view(ANA).value("notifications").toList();
    // Newest first, even though now_s did not move during the script, so the order cannot rest on
    // the wall clock alone.
    ASSERT_EQ(ana.size(), 2);
    EXPECT_EQ(ana.at(0).toMap().value("kind").toString(), QStringLiteral("request"));
    EXPECT_EQ(ana.at(0).toMap().value("sender").toString(), CEM);
    EXPECT_EQ(ana.at(0).toMap().value("active"), QVariant(false));
    EXPECT_EQ(ana.at(1).toMap().value("read"), QVariant(true)) << "read before Cem asked";
    EXPECT_EQ(ana.at(1).toMap().value("kind").toString(), QStringLiteral("accepted"));
    EXPECT_EQ(ana.at(1).toMap().value("sender").toString(), BORA);
    social_do(BORA, "get");
    const QVariantList bora = last_view(BORA).value("notifications").toList();
    ASSERT_EQ(bora.size(), 1) << "asked twice, notified once";
    EXPECT_EQ(bora.at(0).toMap().value("kind").toString(), QStringLiteral("request"));
    EXPECT_EQ(bora.at(0).toMap().value("sender").toString(), ANA);
    EXPECT_EQ(bora.at(0).toMap().value("active"), QVariant(false)) << "accepted";
}

// Starts with Ana as a friend of both Bora and Cem, who are not friends with each other, and with
// the inbox emptied of the set-up traffic.
class SocialInviteTest : public SocialFaceTest {
protected:
    void SetUp() override {
        SocialFaceTest::SetUp();
        befriend(ANA, BORA);
        befriend(ANA, CEM);
        inbox.clear();
    }
    void befriend(const QString &a, const QString &b) {
        social_do(a, "request", b);
        social_do(b, "accept", a);
    }
    // Size counts the players of one side, so 2 gives four places. The id is read back from the
    // hub, which names the room.
    QString create_room(const QString &admin, const QString &visibility = "private") {
        hub.receive(admin, {{"type", "create"}, {"options", QVariantMap{{"visibility", visibility}, {"size", 2}}}});
        return hub.room_of(admin);
    }
    QList<QVariantMap> of_type(const QString &actor, const char *type) {
        QList<QVariantMap> out;
        for (const QVariantMap &m : std::as_const(inbox[actor])) {
            if (m.value("type") == QVariant(QString::fromLatin1(type))) out.append(m);
        }
        return out;
    }
};

TEST_F(SocialInviteTest, RefusedInvitationsNameTheReasonAndChangeNothing) {
    const QString dana = QString(32, QLatin1Char('d'));
    online.insert(dana);
    struct Refusal {
        const char *label;
        // Runs just before the invitation; what it changes stays in force for all later rows.
        std::function<void()> arrange;
        QString target;
        const char *code;
    };
    // The order of the rows matters: the first needs Ana without a room, the second creates the
    // one that the rest use, and Bora stays offline until after the loop. A block by the friend
    // gives SOCIAL_REJECTED, the same code as inviting oneself or a malformed account.
    const QList<Refusal> refusals{
        {"not in a room", [] {}, BORA, "FRIEND_INVITE_REJECTED"},
        {"not a friend", [&] { create_room(ANA); }, dana, "FRIEND_INVITE_REJECTED"},
        {"friend offline", [&] { online.remove(BORA); }, BORA, "FRIEND_OFFLINE"},
        {"blocked by the friend", [&] { social_do(CEM, "block", ANA); }, CEM, "SOCIAL_REJECTED"},
        {"self", [] {}, ANA, "SOCIAL_REJECTED"},
        {"not an account", [] {}, QStringLiteral("'; DELETE FROM social_friends; --"), "SOCIAL_REJECTED"},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.label);
        r.arrange();
        // Cleared after arrange(), because a block sends views itself, and they would look like an
        // answer to the invitation.
        inbox.clear();
        social_do(ANA, "invite", r.target);
        EXPECT_EQ(last_error(ANA), QString::fromLatin1(r.code));
        EXPECT_TRUE(of_type(r.target, "friend_invite").isEmpty());
        EXPECT_TRUE(of_type(r.target, "social").isEmpty());
    }
    online.insert(BORA);
    const RoomHub::Room *room = hub.room(hub.room_of(ANA));
    ASSERT_TRUE(room);
    EXPECT_TRUE(room->state.invites.isEmpty()) << "no refusal let anybody in";
    social_do(BORA, "get");
    // The newest notification stands first, so an invitation stored in spite of its refusal would
    // show up here.
    EXPECT_TRUE(last_view(BORA).value("notifications").toList().first().toMap().value("kind") != QVariant("invite"));

    // A member who is not the room's admin cannot hand out its passes either.
    befriend(BORA, dana);
    hub.receive(BORA, {{"type", "join"}, {"room", room->state.id}, {"invite_token", ""}, {"name", "B"}});
    // The admin lets Bora in by name through the hub, so her next join needs neither token nor
    // password.
    hub.receive(ANA, {{"type", "invite"}, {"actor", BORA}});
    hub.receive(BORA, {{"type", "join"}, {"room", room->state.id}, {"name", "B"}, {"disk_skin", "plain"}});
    ASSERT_EQ(hub.room_of(BORA), room->state.id);
    inbox.clear();
    // Bora is in the room, and Dana is her friend and online; only the admin rule is left to
    // refuse this.
    social_do(BORA, "invite", dana);
    EXPECT_EQ(last_error(BORA), QStringLiteral("FRIEND_INVITE_REJECTED"));
}

TEST_F(SocialInviteTest, AnInvitationCarriesAPassIntoTheRoomAndANotification) {
    const QString room = create_room(ANA);
    social_do(ANA, "invite", BORA);
    EXPECT_EQ(last_error(ANA), QString());
    const QList<QVariantMap> invites = of_type(BORA, "friend_invite");
    ASSERT_EQ(invites.size(), 1);
    EXPECT_EQ(invites.first().value("room").toString(), room);
    const QString token = invites.first().value("token").toString();
    EXPECT_TRUE(hub.room(room)->state.valid_share(token, double(hub.now_ms) / 1000.0)) << "a pass of that room";

    const QVariantMap notice = last_view(BORA).value("notifications").toList().first().toMap();
    EXPECT_EQ(notice.value("kind").toString(), QStringLiteral("invite"));
    EXPECT_EQ(notice.value("sender").toString(), ANA);
    EXPECT_EQ(notice.value("room").toString(), room);
    EXPECT_EQ(notice.value("token").toString(), token);
    EXPECT_EQ(notice.value("active"), QVariant(true));
    EXPECT_EQ(notice.value("expires").toLongLong(), now_s + qint64(RoomState::SHARE_SECONDS));

    // Dismissing keeps the entry in the list and only turns it inactive. The token is not
    // withdrawn with it: the join below still works.
    social_do(BORA, "dismiss", notice.value("id").toString());
    EXPECT_EQ(last_error(BORA), QString());
    EXPECT_EQ(last_view(BORA).value("notifications").toList().first().toMap().value("active"), QVariant(false));

    hub.receive(BORA, {{"type", "join"}, {"room", room}, {"password", ""}, {"name", "B"}, {"disk_skin", "plain"},
                       {"invite_token", token}});
    EXPECT_EQ(hub.room_of(BORA), room) << "the pass opens the private room";

    // Invitations are rate-limited per sender; the window passes.
    inbox.clear();
    // Starts at 1 because the invitation to Bora has used one already: with a burst of 5, four
    // more would go through to Cem. The limit counts per sender, whoever is invited.
    for (int i = 1; i < SocialFace::INVITE_BURST; ++i) social_do(ANA, "invite", CEM);
    EXPECT_EQ(of_type(CEM, "friend_invite").size(), SocialFace::INVITE_BURST - 1);
    social_do(ANA, "invite", CEM);
    EXPECT_EQ(last_error(ANA), QStringLiteral("RATE_LIMIT"));
    EXPECT_EQ(of_type(CEM, "friend_invite").size(), SocialFace::INVITE_BURST - 1);
    // Only now_ms moves; the rate window does not depend on the wall clock. A gap of exactly the
    // window is enough.
    now_ms += SocialFace::INVITE_WINDOW_MS;
    inbox.clear();
    social_do(ANA, "invite", CEM);
    EXPECT_EQ(of_type(CEM, "friend_invite").size(), 1);
}

TEST_F(SocialInviteTest, FriendsShowOnlineAndTheirDiscRoomsListPlayersMatchesListRecentPlayers) {
    const QString room = create_room(ANA, "public");
    hub.receive(BORA, {{"type", "join"}, {"room", room}, {"password", ""}, {"name", "Bora"}, {"disk_skin", "nova"}});
    hub.receive(ANA, {{"type", "add_bot"}, {"team", 1}});
    const QString dana = QString(32, QLatin1Char('d'));
    hub.receive(dana, {{"type", "join"}, {"room", room}, {"password", ""}, {"name", "Dana"}, {"disk_skin", "royal"}});
    ASSERT_EQ(hub.room(room)->state.members.size(), 4);
    online.remove(CEM);

    social_do(ANA, "get");
    const QVariantMap view = last_view(ANA);
    QHash<QString, QVariantMap> friends;
    for (const QVariant &row : view.value("friends").toList()) friends.insert(row.toMap().value("account").toString(), row.toMap());
    EXPECT_EQ(friends.value(BORA).value("online"), QVariant(true));
    EXPECT_EQ(friends.value(BORA).value("skin").toString(), QStringLiteral("nova")) << "the disc in its room";
    EXPECT_EQ(friends.value(CEM).value("online"), QVariant(false));
    EXPECT_EQ(friends.value(CEM).value("skin").toString(), QStringLiteral("plain")) << "never played";
    QStringList players;
    for (const QVariant &row : view.value("players").toList()) {
        const QVariantMap p = row.toMap();
        EXPECT_EQ(p.value("actor"), p.value("account"));
        players.append(p.value("account").toString());
    }
    std::sort(players.begin(), players.end());
    EXPECT_EQ(players, (QStringList{BORA, dana})) << "the others in the room, without the bot";

    // Ana and Bora play against the bot; Dana watches.
    hub.receive(ANA, {{"type", "team"}, {"actor", dana}, {"team", 2}});
    for (const QString &who : {ANA, BORA, dana}) hub.receive(who, {{"type", "ready"}, {"ready", true}});
    hub.receive(ANA, {{"type", "start"}});
    ASSERT_TRUE(hub.room(room)->match);
    social_do(ANA, "get");
    const QVariantList recent = last_view(ANA).value("recent").toList();
    ASSERT_EQ(recent.size(), 1) << "a spectator and a bot are no co-players";
    EXPECT_EQ(recent.first().toMap().value("account").toString(), BORA);
    EXPECT_EQ(recent.first().toMap().value("skin").toString(), QStringLiteral("nova"));
    // The match has only just started, so co-players are recorded at the start and not at the
    // final whistle.
    EXPECT_EQ(recent.first().toMap().value("played_at").toLongLong(), now_s);
    social_do(BORA, "get");
    EXPECT_EQ(last_view(BORA).value("recent").toList().first().toMap().value("account").toString(), ANA);
}

// The client's own check takes every view the server builds, whatever the account's state.
TEST_F(SocialInviteTest, EveryServerViewPassesTheClientsCheck) {
    const RemoteMarket market;
    struct State {
        const char *label;
        std::function<void()> arrange;
        QString account;
        const char *filled;  // a list the state must fill, so the check has rows to judge
    };
    // Pads n to 32 lower-case hex digits: code_of(0x40) is thirty zeros followed by 40.
    const auto code_of = [](int n) { return QStringLiteral("%1").arg(n, 32, 16, QLatin1Char('0')); };
    // The rows share one fixture and run in order, so rooms, friendships and the moved clock carry
    // over. A row that needs an untouched state has to come early.
    const QList<State> states{
        {"a stranger with nothing", [] {}, QString(32, QLatin1Char('f')), nullptr},
        {"friends, one online", [] {}, ANA, "friends"},
        {"requests both ways, with long names",
         [&] {
             // Sixty letters that take two bytes each in UTF-8, then a right-to-left override: a
             // name that is both long and carries an invisible control character. The view built
             // from it must still satisfy the client.
             social->receive(code_of(1), {{"type", "social_request"}, {"target", ANA},
                                          {"name", QString(60, QChar(0x015F)) + "\u202e"}}, now_ms);
             social_do(ANA, "request", code_of(2));
         },
         ANA, "requests"},
        {"a full notification list",
         [&] {
             // Three more than the list keeps. Removing each request settles it, so the
             // notifications pile up while none of these requests stays open.
             for (int i = 0; i < SocialNotifications::MAX_KEPT + 3; ++i) {
                 social->receive(code_of(0x40 + i), {{"type", "social_request"}, {"target", CEM}, {"name", "N"}}, now_ms);
                 social_do(CEM, "remove", code_of(0x40 + i));
             }
         },
         CEM, "notifications"},
        {"an expired invitation",
         [&] {
             create_room(ANA);
             social_do(ANA, "invite", BORA);
             // The invitation got its expiry when it was sent; the clock then moves on an hour
             // before the view is built.
             now_s += 3600;
         },
         BORA, "notifications"},
        {"a crowded room with bots and spectators",
         [&] {
             hub.receive(ANA, {{"type", "create"}, {"options", QVariantMap{{"size", 5}}}});
             const QString room = hub.room_of(ANA);
             for (int i = 0; i < 8; ++i) {
                 hub.receive(code_of(0x90 + i), {{"type", "join"}, {"room", room}, {"password", ""},
                                                 {"name", QString(30, QLatin1Char('x'))}, {"disk_skin", "aurora"}});
             }
             hub.receive(ANA, {{"type", "add_bot"}, {"team", 1}});
         },
         ANA, "players"},
        {"more recent players than are kept",
         [&] {
             for (int round = 0; round < 3; ++round) {
                 hub.receive(ANA, {{"type", "create"}, {"options", QVariantMap{{"size", 5}}}});
                 const QString room = hub.room_of(ANA);
                 for (int i = 0; i < 9; ++i) {
                     // Gives each guest a new id over the three rounds, 27 in all: round * 10 + i
                     // runs from 0 to 8, 10 to 18 and 20 to 28.
                     const QString who = code_of(0x100 + round * 10 + i);
                     hub.receive(who, {{"type", "join"}, {"room", room}, {"password", ""}, {"name", "R"}, {"disk_skin", "carbon"}});
                 }
                 for (const QString &member : hub.room(room)->state.members.keys()) {
                     hub.receive(member, {{"type", "ready"}, {"ready", true}});
                 }
                 hub.receive(ANA, {{"type", "start"}});
                 hub.receive(ANA, {{"type", "leave"}});
             }
         },
         ANA, "recent"},
    };
    for (const State &state : states) {
        SCOPED_TRACE(state.label);
        state.arrange();
        // view_of() builds the view without a request, so a stranger who has never sent anything
        // can be examined too.
        const QVariantMap view = social->view_of(state.account);
        if (state.filled) {
            EXPECT_FALSE(view.value(QString::fromLatin1(state.filled)).toList().isEmpty());
        }
        EXPECT_TRUE(DedicatedLobbyService::valid_social(market, view));
    }
}

}  // namespace
}  // namespace kovrat::server

namespace kovrat::server {
namespace {

// A device bound to a server account speaks for that account: its view carries the account code, a request
// may name the account code that the player search and the cards give, and the answer reaches the device of
// the named account; a room's players list each member's account beside its actor.
TEST_F(SocialFaceTest, BoundDevicesSpeakForTheirAccounts) {
    const QString ana_account = QString(32, QLatin1Char('1'));
    const QString bora_account = QString(32, QLatin1Char('2'));
    // The bindings go straight into the table after SetUp has admitted both devices, so the face
    // must find them there when a request comes.
    for (const auto &[actor, account] : {std::pair{ANA, ana_account}, std::pair{BORA, bora_account}}) {
        QSqlQuery bind(database.connection());
        ASSERT_TRUE(bind.prepare("INSERT INTO account_actors (actor, account, bound_at) VALUES (?, ?, 0)"));
        bind.addBindValue(actor);
        bind.addBindValue(account);
        ASSERT_TRUE(bind.exec());
    }
    social_do(ANA, "get");
    EXPECT_EQ(last_view(ANA).value("code").toString(), ana_account);
    social_do(ANA, "request", bora_account);
    EXPECT_TRUE(last_error(ANA).isEmpty()) << last_error(ANA).toStdString();
    EXPECT_EQ(accounts(last_view(BORA), "requests"), QStringList{ana_account}) << "the named account's device hears of it";
    social_do(BORA, "accept", ana_account);
    const QVariantList friends = last_view(ANA).value("friends").toList();
    ASSERT_EQ(friends.size(), 1);
    EXPECT_EQ(friends[0].toMap().value("account").toString(), bora_account);
    // The online set holds actors, not account codes, so looking up bora_account in it directly
    // would say offline.
    EXPECT_TRUE(friends[0].toMap().value("online").toBool()) << "online through its device";
    // Checked before the block as well, so that the change below can only come from it. The block
    // names an account, while both lookups name devices.
    EXPECT_TRUE(social->blocked_either(ANA, BORA) == false);
    social_do(BORA, "block", ana_account);
    EXPECT_TRUE(social->blocked_either(ANA, BORA)) << "a block between accounts holds between their devices";
}

}  // namespace
}  // namespace kovrat::server

/*
 * Drives the party, queue and room hubs by direct calls, with no sockets and on a clock the tests
 * move by hand. The fixture gives the three hubs one sender, which files what they send in an
 * inbox per actor. A test makes a request as some actor, then reads the answer from that inbox or
 * asks a hub for its state. Reading through take(), last() or error() empties that actor's inbox,
 * so the order of the reads matters.
 */
#include "server/rooms/party_hub.h"
#include "server/rooms/queue_hub.h"
#include "server/rooms/room_hub.h"
#include "server/server_database.h"
#include "server/social/social_store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// Parties on the server with a real social store in a temporary database: invitations between friends, the
// leader's rights checked against the sender, and a party's search landing its members on one team.

namespace kovrat::server {
namespace {

// Repeats one character 32 times: 'a' gives "aaa…a". The same shape serves as an invitation token
// that no party issued, as with '9' below.
QString id_of(char digit) { return QString(32, QLatin1Char(digit)); }

const QString ANA = id_of('a');
const QString BORA = id_of('b');
const QString CAN = id_of('c');
const QString DEM = id_of('d');
const QString EFE = id_of('e');
const QString FUNDA = id_of('f');
// Wall-clock seconds for the social store. The hubs run on a separate millisecond count, `now`,
// which starts at 0.
constexpr qint64 NOW_S = 1'800'000'000;

class PartyHubTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test meets hubs that
        // were never built.
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(database.open(folder.filePath("kovrat-server.sqlite")));
        SocialStore store(database.connection());
        for (const QString &actor : {ANA, BORA, CAN, DEM, EFE, FUNDA}) ASSERT_TRUE(store.remember_actor(actor, NOW_S));
        store.remember_name(ANA, QStringLiteral("Ayşe"), NOW_S);
        // ANA is friends with BORA, CAN and DEM; FUNDA is a stranger.
        for (const QString &other : {BORA, CAN, DEM}) {
            // The store answers with an error text, so empty means success. The accepting side
            // comes first in accept(), the one who asked second.
            ASSERT_TRUE(store.request(ANA, other, NOW_S).isEmpty());
            ASSERT_TRUE(store.accept(other, ANA, NOW_S).isEmpty());
        }
        // Captures the fixture by pointer, and operator[] makes an actor's inbox on its first
        // message.
        auto sender = [this](const QString &actor, const QVariantMap &m) { inbox[actor].append(m); };
        rooms = std::make_unique<RoomHub>(sender);
        // Built after the rooms and before the parties, because each constructor dereferences the
        // hubs made before it.
        queues = std::make_unique<QueueHub>(*rooms, sender, QueueTimings{2000, 3000, 500, 0, 60000, 60, 4000});
        parties = std::make_unique<PartyHub>(store, *rooms, *queues, sender);
        // Everyone counts as online until a test puts them into `offline`. The set is looked up at
        // each call, so a change made mid-test takes effect.
        parties->online = [this](const QString &actor) { return !offline.contains(actor); };
        advance(1000);
    }
    // Takes a step but hands the hubs the absolute time: SetUp leaves them at 1000, so
    // advance(500) tells all three 1500.
    void advance(qint64 ms) {
        now += ms;
        rooms->advance_to(now);
        queues->advance_to(now);
        parties->advance_to(now);
    }
    // Adds the "party_" prefix, so "invite" goes out as type "party_invite". `values` is a copy,
    // and the caller's map stays as it was.
    void party(const QString &actor, const QString &kind, QVariantMap values = {}) {
        values.insert("type", "party_" + kind);
        parties->receive(actor, values);
    }
    // Returns the messages of one type in order of arrival but drops the actor's others too. A
    // test that needs two types from the same moment must copy the inbox first and put it back.
    QList<QVariantMap> take(const QString &actor, const QString &type) {
        QList<QVariantMap> out;
        for (const QVariantMap &m : std::as_const(inbox[actor])) {
            if (m.value("type").toString() == type) out.append(m);
        }
        inbox[actor].clear();
        return out;
    }
    // With no such message the result is an empty map, whose values read as empty strings, 0 or
    // false once converted.
    QVariantMap last(const QString &actor, const QString &type) {
        const QList<QVariantMap> all = take(actor, type);
        return all.isEmpty() ? QVariantMap() : all.last();
    }
    // Empty when no refusal arrived. Like last(), it discards whatever else the actor had been
    // sent.
    QString error(const QString &actor) { return last(actor, "party_error").value("code").toString(); }
    // ANA leads a party that `members` joined by invitation.
    void form(const QStringList &members) {
        party(ANA, "create", {{"skin", "plain"}});
        for (const QString &member : members) {
            party(ANA, "invite", {{"target", member}});
            ASSERT_EQ(take(member, "party_invite").size(), 1);
            // The token is read from the hub's list; exactly one entry is expected because the
            // member has not been invited before.
            const QVariantList invites = parties->invitations_of(member);
            ASSERT_EQ(invites.size(), 1);
            party(member, "accept", {{"token", invites.first().toMap().value("token")}, {"skin", "plain"}});
        }
        // Tests start from silence: a party state sent while forming can't be mistaken for an
        // answer to a later request.
        inbox.clear();
    }
    // Keeps the order of the state's list, which tests compare exactly.
    QStringList member_actors(const QVariantMap &state) {
        QStringList out;
        for (const QVariant &m : state.value("members").toList()) out.append(m.toMap().value("actor").toString());
        return out;
    }

    // Members are destroyed in reverse order: the hubs go first, parties before queues before
    // rooms, while the inbox, the database and its folder still exist.
    QTemporaryDir folder;
    ServerDatabase database;
    qint64 now = 0;
    QSet<QString> offline;
    QHash<QString, QList<QVariantMap>> inbox;
    std::unique_ptr<RoomHub> rooms;
    std::unique_ptr<QueueHub> queues;
    std::unique_ptr<PartyHub> parties;
};

TEST_F(PartyHubTest, APartyOfTwoQueuesTogetherAndLandsOnOneTeam) {
    form({BORA});
    party(ANA, "ready", {{"ready", true}, {"skin", "plain"}});
    party(BORA, "ready", {{"ready", true}, {"skin", "plain"}});
    const QVariantMap ready = last(BORA, "party");
    EXPECT_EQ(member_actors(ready), QStringList({ANA, BORA}));
    EXPECT_EQ(ready.value("leader"), ANA);
    EXPECT_EQ(ready.value("members").toList().first().toMap().value("name"), QStringLiteral("Ayşe"));

    // A lone search waits ahead of the party; the party cannot squeeze in beside it, so it takes the other team.
    queues->receive(CAN, {{"type", "queue_join"}, {"size", 2}, {"name", "Can"}, {"disk_skin", "plain"}});
    party(ANA, "search");
    EXPECT_TRUE(error(ANA).isEmpty());
    // Saved because reading the party state below empties the inbox that also holds the queue
    // state.
    const QList<QVariantMap> told = inbox[BORA];
    EXPECT_EQ(last(BORA, "party").value("locked"), true);
    inbox[BORA] = told;
    EXPECT_EQ(last(BORA, "queue").value("phase"), "searching") << "every member's queue client follows the search";
    party(BORA, "ready", {{"ready", false}, {"skin", "plain"}});
    EXPECT_FALSE(error(BORA).isEmpty()) << "a locked party keeps its readiness";

    // DEM is the fourth player. With teams of two, CAN and the party would make three, so DEM
    // joins CAN and both teams are full.
    queues->receive(DEM, {{"type", "queue_join"}, {"size", 2}, {"name", "Dem"}, {"disk_skin", "plain"}});
    for (const QString &player : {ANA, BORA, CAN, DEM}) {
        // Read after the earlier players have accepted: when DEM's turn comes three have agreed,
        // and its newest queue state must still be the offer.
        const QVariantMap offer = last(player, "queue");
        ASSERT_EQ(offer.value("phase"), "offer") << player.left(1).toStdString();
        queues->receive(player, {{"type", "queue_reply"}, {"offer", offer.value("offer")}, {"accept", true}});
    }
    const RoomHub::Room *room = rooms->room(rooms->room_of(ANA));
    ASSERT_TRUE(room);
    auto team_of = [&](const QString &actor) { return room->state.members.value(actor).toMap().value("team").toInt(); };
    EXPECT_EQ(team_of(ANA), team_of(BORA)) << "the party plays on one team";
    EXPECT_EQ(team_of(CAN), team_of(DEM));
    // Without this check the two equalities above would also hold if all four shared a team.
    EXPECT_NE(team_of(ANA), team_of(CAN));
    EXPECT_EQ(last(ANA, "party").value("locked"), false) << "the search is over once the room opens";
}

TEST_F(PartyHubTest, LeaderOnlyRequestsByAMemberAreRefused) {
    form({BORA});
    party(ANA, "ready", {{"ready", true}, {"skin", "plain"}});
    party(BORA, "ready", {{"ready", true}, {"skin", "plain"}});
    // Both members are ready, so a refused search can be due to rank alone. The emptied inbox lets
    // the loop see whether ANA is told of anything.
    inbox.clear();
    const struct {
        const char *kind;
        QVariantMap values;
    } cases[] = {
        {"mode", {{"mode", 3}}},
        {"search", {}},
        {"invite", {{"target", CAN}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        party(BORA, c.kind, c.values);
        EXPECT_EQ(error(BORA), "LEADER_REQUIRED");
        EXPECT_TRUE(inbox[ANA].isEmpty()) << "nothing changed for the party";
        party(FUNDA, c.kind, c.values);
        EXPECT_EQ(error(FUNDA), "PARTY_REJECTED") << "outside any party";
    }
    EXPECT_TRUE(take(CAN, "party_invite").isEmpty());
    EXPECT_TRUE(queues->group_active(parties->party_of(ANA)) == false);
    party(ANA, "mode", {{"mode", 3}});
    EXPECT_EQ(last(BORA, "party").value("mode"), 3) << "the leader may";
}

TEST_F(PartyHubTest, InvitationsGoToOnlineFriendsAndLapse) {
    party(ANA, "create", {{"skin", "plain"}});
    inbox.clear();
    party(ANA, "invite", {{"target", FUNDA}});
    EXPECT_EQ(error(ANA), "PARTY_REJECTED") << "not a friend";
    // CAN is a friend, so being offline is the one thing that differs from a valid invitation.
    offline.insert(CAN);
    party(ANA, "invite", {{"target", CAN}});
    EXPECT_EQ(error(ANA), "PARTY_REJECTED") << "offline";
    EXPECT_TRUE(take(CAN, "party_invite").isEmpty());

    party(ANA, "invite", {{"target", BORA}});
    const QVariantList invites = parties->invitations_of(BORA);
    ASSERT_EQ(invites.size(), 1);
    const QVariantMap invite = invites.first().toMap();
    EXPECT_EQ(invite.value("sender"), ANA);
    EXPECT_EQ(invite.value("token"), invite.value("id"));
    // The clock has not moved since the invitation, so its whole lifetime is left.
    EXPECT_EQ(invite.value("remaining_ms"), PartyHub::INVITE_MS);
    party(BORA, "accept", {{"token", id_of('9')}, {"skin", "plain"}});
    EXPECT_EQ(error(BORA), "INVITE_EXPIRED") << "a token that is not its own";
    party(DEM, "accept", {{"token", invite.value("token")}, {"skin", "plain"}});
    EXPECT_EQ(error(DEM), "INVITE_EXPIRED") << "another player's invitation";
    // Lands exactly on the limit: sent at 1000, the invitation is already gone at 1000 +
    // INVITE_MS.
    advance(PartyHub::INVITE_MS);
    EXPECT_TRUE(parties->invitations_of(BORA).isEmpty());
    party(BORA, "accept", {{"token", invite.value("token")}, {"skin", "plain"}});
    EXPECT_EQ(error(BORA), "INVITE_EXPIRED");
    EXPECT_TRUE(parties->party_of(BORA).isEmpty());
}

TEST_F(PartyHubTest, ModesFollowTheMembersAndTheLeaderPassesOn) {
    form({BORA, CAN});
    const QVariantMap three = last(ANA, "party");
    ASSERT_TRUE(three.isEmpty());  // form() emptied the inbox
    party(ANA, "get");
    const QVariantMap state = last(ANA, "party");
    EXPECT_EQ(member_actors(state).size(), 3);
    EXPECT_EQ(state.value("mode"), 3) << "a third member makes the party 3v3";
    // Three members do not fit a team of two, so the mode can't go below the party's size.
    party(ANA, "mode", {{"mode", 2}});
    EXPECT_EQ(error(ANA), "INVALID_MODE");
    party(ANA, "invite", {{"target", DEM}});
    EXPECT_EQ(error(ANA), "PARTY_REJECTED") << "full";
    party(BORA, "create", {{"skin", "plain"}});
    EXPECT_EQ(error(BORA), "ALREADY_GROUPED");

    party(ANA, "leave");
    EXPECT_EQ(last(ANA, "party").value("id"), "") << "the leaver sees no party";
    // Leadership goes to the next in member order: from ANA, BORA, CAN to BORA, then to CAN.
    const QVariantMap after = last(BORA, "party");
    EXPECT_EQ(after.value("leader"), BORA);
    EXPECT_EQ(member_actors(after), QStringList({BORA, CAN}));
    // A lost connection counts as leaving, and the party lives on with one member.
    parties->disconnected(BORA);
    EXPECT_EQ(last(CAN, "party").value("leader"), CAN);
}

TEST_F(PartyHubTest, AMemberLeavingEndsThePartySearchForAll) {
    form({BORA});
    party(ANA, "ready", {{"ready", true}, {"skin", "plain"}});
    party(BORA, "ready", {{"ready", true}, {"skin", "plain"}});
    party(ANA, "search");
    ASSERT_TRUE(queues->group_active(parties->party_of(ANA)));
    inbox.clear();
    // BORA is not the leader, yet its leaving must end the search, since the group that was queued
    // no longer exists.
    party(BORA, "leave");
    EXPECT_FALSE(queues->group_active(parties->party_of(ANA)));
    const QList<QVariantMap> told = inbox[ANA];
    EXPECT_EQ(last(ANA, "queue").value("phase"), "idle");
    inbox[ANA] = told;
    EXPECT_EQ(last(ANA, "party").value("locked"), false);
}

}  // namespace
}  // namespace kovrat::server

/*
 * Checks club membership rules end to end, with every request sent as a particular device. SetUp
 * gives three devices a username, found_and_join() builds a two-member club through the endpoint
 * itself, and view() reads back what one caller sees. The tests then send refused requests and
 * look at the views again to show that nothing moved. Only the full-club case writes rows straight
 * into the store, to avoid creating 22 more accounts.
 */
#include "server/accounts/account_face.h"
#include "server/account_server_test.h"

// POST /club on a real server in this process with a temporary database: founding, invitations and answers,
// the leader's rights checked against the caller, and the 24-member bound.

namespace kovrat::server {
namespace {

class ClubFaceTest : public AccountServerTest {
protected:
    // A skip in the base SetUp returns only from that function, so IsSkipped() has to be checked
    // before the server is used.
    void SetUp() override {
        AccountServerTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(third_key.load_or_create(folder.filePath("third.pem")));
        for (const auto &[device, name] : {std::pair{&key, "Lider_1"}, {&second_key, "Uye_2"}, {&third_key, "Disari_3"}}) {
            accept_terms(device);
            // The revision is read from the profile right after the terms are accepted, so the
            // username is posted against the current state.
            const ServerReply named = post("/profile", {{"username", name}, {"revision", profile(device).value("revision")}},
                                           device);
            ASSERT_EQ(named.status, 200) << named.body.toStdString();
        }
    }
    ServerReply club(const QVariantMap &body, const DeviceKey *device) { return post("/club", body, device); }
    // Reads the club as this device sees it: its own club, or an empty map without one, and the
    // invitations addressed to it.
    QVariantMap view(const DeviceKey *device) {
        const ServerReply reply = club({{"action", "get"}}, device);
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
        return json(reply);
    }
    QString account_of(const DeviceKey *device) { return profile(device).value("account_id").toString(); }
    // The leader founds "Kartallar" and Uye_2 joins it.
    void found_and_join() {
        ASSERT_EQ(club({{"action", "create"}, {"name", "  Kartallar "}, {"color", "purple"}, {"crest", "star"}}, &key).status,
                  200);
        ASSERT_EQ(club({{"action", "invite"}, {"username", "Uye_2"}}, &key).status, 200);
        const QVariantList invites = view(&second_key).value("invites").toList();
        ASSERT_EQ(invites.size(), 1);
        // The invited device learns the club's id from its own invitation list; the invitation has
        // to exist before accept can work.
        const ServerReply joined = club({{"action", "accept"}, {"club", invites.first().toMap().value("id")}}, &second_key);
        ASSERT_EQ(joined.status, 200) << joined.body.toStdString();
    }

    DeviceKey third_key;
};

TEST_P(ClubFaceTest, FoundingInvitingAndJoiningShowInTheViews) {
    const QVariantMap empty = view(&key);
    EXPECT_EQ(empty.value("schema"), 1);
    EXPECT_EQ(empty.value("account"), account_of(&key));
    EXPECT_TRUE(empty.value("club").toMap().isEmpty());
    found_and_join();
    const QVariantMap seen = view(&second_key);
    const QVariantMap record = seen.value("club").toMap();
    EXPECT_EQ(record.value("name"), "Kartallar") << "the name is trimmed";
    EXPECT_EQ(record.value("color"), "purple");
    EXPECT_EQ(record.value("crest"), "star");
    EXPECT_EQ(record.value("leader"), account_of(&key));
    const QVariantList members = record.value("members").toList();
    ASSERT_EQ(members.size(), 2);
    // Members come in joining order, the founder first.
    EXPECT_EQ(members.at(0).toMap().value("username"), "Lider_1");
    EXPECT_EQ(members.at(1).toMap().value("username"), "Uye_2");
    EXPECT_EQ(members.at(1).toMap().value("account"), account_of(&second_key));
    // Accepting used up the invitation.
    EXPECT_TRUE(seen.value("invites").toList().isEmpty());
}

TEST_P(ClubFaceTest, ClubOperationsByANonLeaderAreRefused) {
    found_and_join();
    const QString leader = account_of(&key);
    const QString member = account_of(&second_key);
    // The second and last rows differ by one extra "leader" key, yet the code changes from
    // CLUB_LEADER_REQUIRED to CLUB_INVALID: the body's shape is judged before the caller's rights,
    // and a leader named in the body has no effect.
    const struct {
        const char *name;
        QVariantMap body;
        const DeviceKey *device;
        const char *code;
    } cases[] = {
        {"member invites", {{"action", "invite"}, {"username", "Disari_3"}}, &second_key, "CLUB_LEADER_REQUIRED"},
        {"member removes the leader", {{"action", "remove"}, {"account", leader}}, &second_key, "CLUB_LEADER_REQUIRED"},
        {"outsider removes a member", {{"action", "remove"}, {"account", member}}, &third_key, "CLUB_LEADER_REQUIRED"},
        {"outsider invites", {{"action", "invite"}, {"username", "Uye_2"}}, &third_key, "CLUB_LEADER_REQUIRED"},
        {"leader removes itself", {{"action", "remove"}, {"account", leader}}, &key, "CLUB_INVALID"},
        {"leader removes an outsider", {{"action", "remove"}, {"account", account_of(&third_key)}}, &key, "CLUB_INVALID"},
        {"a body naming another leader", {{"action", "remove"}, {"account", leader}, {"leader", member}}, &second_key,
         "CLUB_INVALID"},
    };
    for (const auto &c : cases) {
        const ServerReply reply = club(c.body, c.device);
        EXPECT_EQ(reply.error_code(), c.code) << c.name;
        EXPECT_NE(reply.status, 200) << c.name;
    }
    EXPECT_EQ(view(&key).value("club").toMap().value("members").toList().size(), 2) << "nothing changed";
    // The member's attempt to invite this player left no invitation behind.
    EXPECT_TRUE(view(&third_key).value("invites").toList().isEmpty());

    // The same body was refused from the outsider above; only the calling device differs.
    ASSERT_EQ(club({{"action", "remove"}, {"account", member}}, &key).status, 200) << "the leader may";
    EXPECT_TRUE(view(&second_key).value("club").toMap().isEmpty());
}

TEST_P(ClubFaceTest, NamesLimitsAndLeaving) {
    // Each create row has one bad value, so the refusal can be put down to that value. The caller
    // has no club yet when these are sent.
    const struct {
        const char *name;
        QVariantMap body;
        const char *code;
    } refused[] = {
        {"a two-letter name", {{"action", "create"}, {"name", "ab"}, {"color", "gold"}, {"crest", "shield"}}, "CLUB_INVALID"},
        {"a 23-letter name", {{"action", "create"}, {"name", QString(23, 'k')}, {"color", "gold"}, {"crest", "shield"}},
         "CLUB_INVALID"},
        {"an unknown colour", {{"action", "create"}, {"name", "Aslanlar"}, {"color", "pink"}, {"crest", "shield"}},
         "CLUB_INVALID"},
        {"an unknown action", {{"action", "disband"}}, "CLUB_INVALID"},
        {"an extra key", {{"action", "leave"}, {"club", QString(32, 'a')}}, "CLUB_INVALID"},
    };
    for (const auto &c : refused) EXPECT_EQ(club(c.body, &key).error_code(), c.code) << c.name;

    found_and_join();
    // The third player belongs to no club, which leaves the name as the reason for the refusal.
    EXPECT_EQ(club({{"action", "create"}, {"name", "KARTALLAR"}, {"color", "gold"}, {"crest", "shield"}}, &third_key)
                  .error_code(),
              "CLUB_NAME_TAKEN")
        << "names are unique case-folded";
    EXPECT_EQ(club({{"action", "invite"}, {"username", "Kimse_yok"}}, &key).error_code(), "PLAYER_NOT_FOUND");
    EXPECT_EQ(club({{"action", "invite"}, {"username", "Uye_2"}}, &key).error_code(), "ALREADY_IN_CLUB");
    // The id has the right form, but this player holds no invitation to it.
    EXPECT_EQ(club({{"action", "accept"}, {"club", QString(32, 'a')}}, &third_key).error_code(), "CLUB_INVITE_EXPIRED");

    // A full club: 22 more members stored directly make 24.
    auto rows = server.account_face().store().run(QStringLiteral("SELECT id FROM clubs"));
    // Only one club exists, so the first row is the right one. A failed query gives an empty id
    // and stops the test.
    const QString id = rows && rows->next() ? rows->value(0).toString() : QString();
    ASSERT_FALSE(id.isEmpty());
    // The invitation goes out while there is still room. Without it the later accept would end in
    // CLUB_INVITE_EXPIRED and not reach the size check.
    ASSERT_EQ(club({{"action", "invite"}, {"username", "Disari_3"}}, &key).status, 200);
    // Two real members and 22 rows make 24. The accounts are the numbers 1 to 22 as 32 hex digits,
    // and seq runs from 10 to 31 to place them behind the real members when the leader leaves.
    for (int i = 0; i < 22; ++i) {
        ASSERT_TRUE(server.account_face().store().run(
            QStringLiteral("INSERT INTO club_members (account, club, joined_at, seq) VALUES (?, ?, 0, ?)"),
            {QStringLiteral("%1").arg(i + 1, 32, 16, QLatin1Char('0')), id, 10 + i}));
    }
    EXPECT_EQ(view(&key).value("club").toMap().value("members").toList().size(), 24);
    EXPECT_EQ(club({{"action", "accept"}, {"club", id}}, &third_key).error_code(), "CLUB_FULL");
    // The refused accept left no membership behind.
    EXPECT_TRUE(view(&third_key).value("club").toMap().isEmpty());

    // The leader leaves: the longest member leads on.
    ASSERT_EQ(club({{"action", "leave"}}, &key).status, 200);
    EXPECT_EQ(view(&second_key).value("club").toMap().value("leader"), account_of(&second_key));
}

TEST_P(ClubFaceTest, WithoutAUsernameClubsAreClosed) {
    DeviceKey fresh;
    ASSERT_TRUE(fresh.load_or_create(folder.filePath("fresh.pem")));
    EXPECT_EQ(club({{"action", "get"}}, &fresh).error_code(), "PROFILE_REQUIRED");
    // No device at all is an authentication failure, a different case from a known device without
    // a username.
    EXPECT_EQ(call("POST", "/club", {{"action", "get"}}, nullptr).error_code(), "AUTH_INVALID");
}

// Every TEST_P above runs once for each of these two storage names.
INSTANTIATE_TEST_SUITE_P(Storage, ClubFaceTest, ::testing::Values("sqlite", "postgresql"));

}  // namespace
}  // namespace kovrat::server

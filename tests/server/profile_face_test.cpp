/*
 * Sends GET, POST and DELETE requests for /profile to a test server and checks the replies; where
 * a reply cannot show the effect, the tables are read directly. Two device keys stand for two
 * accounts, and reading the profile of a new key creates its account, so tests read profiles
 * before they seed rows or delete. A change carries the revision last read, and another one is
 * refused. State such as rename cards and experience points is written into the accounts row
 * through the server's own store. Each test runs on both storages, so its SQL must suit SQLite and
 * PostgreSQL alike.
 */
#include "server/accounts/account_face.h"
#include "server/account_server_test.h"

#include <QRegularExpression>

namespace kovrat::server {
namespace {

// The server, the two keys and the request helpers come from the base class; only what the profile
// tests need on top of them is added here.
class ProfileFaceTest : public AccountServerTest {
protected:
    // The spend_card key goes into the body only when it is true, so a rename without a card is
    // tested with the key absent and not with an explicit false.
    ServerReply rename(const QString &name, qint64 revision, bool spend_card = false, const DeviceKey *device = nullptr) {
        QVariantMap body{{"username", name}, {"revision", revision}};
        if (spend_card) body.insert("spend_card", true);
        return post("/profile", body, device);
    }
    // Writes one column of the account's row past the endpoint. The column name becomes part of
    // the SQL text, since a placeholder can bind only values, so pass a literal name. The
    // assertion leaves just this helper, not the calling test, and an UPDATE that matches no row
    // still succeeds: a wrong account id shows only in the checks that follow.
    void set_column(const QString &account, const QString &column, qint64 value) {
        ASSERT_TRUE(server.account_face().store().run(
            QStringLiteral("UPDATE accounts SET %1 = ? WHERE id = ?").arg(column), {value, account}));
    }
};

TEST_P(ProfileFaceTest, AFirstSeenDeviceGetsAGuestAccountOfItsOwnCode) {
    const QVariantMap first = profile();
    // The id derived from the device's public key. The account's code must differ from it, so the
    // two cannot be used for each other.
    const QString actor = DeviceKey::actor_of(key.public_der());
    const QString code = first.value("account_id").toString();
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(code).hasMatch());
    EXPECT_NE(code, actor);
    EXPECT_EQ(first.value("provider"), "eos_guest");
    EXPECT_EQ(first.value("linked"), false);
    EXPECT_EQ(first.value("ranked_eligible"), false);
    EXPECT_EQ(first.value("username"), "");
    EXPECT_EQ(first.value("name_changes_remaining"), 0) << "no name change is free";
    // A new account is at level 1 with 100 points to the next level. Without a reward waiting,
    // level_up is left out altogether and not sent empty.
    const QVariantMap experience = first.value("experience").toMap();
    EXPECT_EQ(experience.value("level"), 1);
    EXPECT_EQ(experience.value("next_xp"), 100);
    EXPECT_EQ(experience.value("match"), "");
    EXPECT_FALSE(experience.contains("level_up"));
    EXPECT_EQ(first.value("rename_cards"), 0);

    EXPECT_EQ(profile().value("account_id"), code) << "the same device keeps its account";
    EXPECT_NE(profile(&second_key).value("account_id"), code);

    // The optional keys come only when asked for; no token, no profile.
    const QVariantMap plain = json(call("GET", "/profile", {}, &key)).value("profile").toMap();
    // Fixes the number of fields in the plain reply: a field added for every caller fails here
    // until the count is raised.
    EXPECT_EQ(plain.size(), 8);
    EXPECT_EQ(call("GET", "/profile", {}, nullptr).error_code(), "AUTH_INVALID");
}

TEST_P(ProfileFaceTest, RenameIsFreeForAFirstNameAndACaseChangeElseTakesAConfirmedCard) {
    const QString code = profile().value("account_id").toString();
    // The name is valid and the revision current, so the terms are the one thing left to refuse.
    EXPECT_EQ(rename("Kaptan_7", profile().value("revision").toLongLong()).error_code(), "TERMS_REQUIRED");
    accept_terms();
    accept_terms(&second_key);
    // One request and its expected answer. The table is a sequence on one account, not a set of
    // independent cases: KAPTAN_7 is a free case change only because the step before it set
    // Kaptan_7.
    struct Step {
        const char *name;
        bool spend_card;
        int status;
        const char *error;
    };
    // The first name and a case change are free; another name needs a card, which must be confirmed.
    const Step steps[] = {{"ab", false, 400, "NAME_INVALID"},           {"has-hyphen", false, 400, "NAME_INVALID"},
                          {"Kaptan_7", false, 200, ""},                 {"KAPTAN_7", false, 200, ""},
                          {"Kaptan_8", false, 409, "RENAME_CARD_REQUIRED"},
                          {"Kaptan_8", true, 409, "RENAME_CARD_REQUIRED"}};
    for (const Step &step : steps) {
        // Read again for each step, because a successful rename raises the revision and the next
        // request would be refused as stale.
        const qint64 revision = profile().value("revision").toLongLong();
        const ServerReply reply = rename(step.name, revision, step.spend_card);
        EXPECT_EQ(reply.status, step.status) << step.name;
        EXPECT_EQ(reply.error_code(), step.error) << step.name;
    }
    // Both refused tries for Kaptan_8 must leave the name as it was.
    EXPECT_EQ(profile().value("username"), "KAPTAN_7");
    // Two cards, so that one spent leaves 1: this tells a single card taken from all of them
    // taken.
    set_column(code, "rename_cards", 2);
    const qint64 revision = profile().value("revision").toLongLong();
    // With a card in hand the answer changes from "required" to "confirm", and nothing is spent
    // until spend_card is sent.
    EXPECT_EQ(rename("Kaptan_9", revision).error_code(), "RENAME_CARD_CONFIRM");
    // A confirmed card does not excuse an old revision. This refusal costs nothing either: the
    // next call succeeds with the same revision, and one of the two cards is still there
    // afterwards.
    EXPECT_EQ(rename("Kaptan_9", revision - 1, true).error_code(), "PROFILE_STALE");
    const ServerReply spent = rename("Kaptan_9", revision, true);
    ASSERT_EQ(spent.status, 200);
    const QVariantMap after = profile();
    EXPECT_EQ(after.value("username"), "Kaptan_9");
    EXPECT_EQ(after.value("rename_cards"), 1);
    EXPECT_EQ(after.value("name_changes_remaining"), 0);
    EXPECT_GT(after.value("revision").toLongLong(), revision);

    // Names are unique case-folded across accounts.
    const qint64 other = profile(&second_key).value("revision").toLongLong();
    // The second account has no name yet, so no card is asked for and the clash with Kaptan_9,
    // held by the first account, is what refuses it.
    EXPECT_EQ(rename("KAPTAN_9", other, false, &second_key).error_code(), "NAME_TAKEN");
    // The revision read before the refused try still holds, since a refusal does not raise it.
    EXPECT_EQ(rename("Kaptan_10", other, false, &second_key).status, 200);
}

// The refusals come first and the real deletion last, because reading the profile after it creates
// a new account and the old code and revision no longer apply.
TEST_P(ProfileFaceTest, OwnerOnlyChangesAreJudgedAgainstTheCallersAccount) {
    const QVariantMap own = profile();
    const QString other = profile(&second_key).value("account_id").toString();
    // Another account's id in the body is refused, whatever the caller knows of it.
    EXPECT_EQ(post("/profile", {{"account_id", other}, {"seen_level", 2}}).error_code(), "PROFILE_REQUIRED");
    EXPECT_EQ(call("DELETE", "/profile",
                   {{"account_id", other}, {"revision", 0}, {"confirmation", "DELETE"}}, &key)
                  .error_code(),
              "PROFILE_REQUIRED");
    // Had the refused DELETE removed the other account, its device would now be given a new guest
    // with another id.
    EXPECT_EQ(profile(&second_key).value("account_id"), other);

    const qint64 revision = own.value("revision").toLongLong();
    const QString code = own.value("account_id").toString();
    // The revision must match exactly: one ahead of the account's is refused just as an old one
    // is.
    EXPECT_EQ(call("DELETE", "/profile", {{"account_id", code}, {"revision", revision + 1}, {"confirmation", "DELETE"}},
                   &key)
                  .error_code(),
              "PROFILE_STALE");
    // The confirmation word is case-sensitive; id and revision are right here, so only the lower
    // case can be refused.
    EXPECT_EQ(call("DELETE", "/profile", {{"account_id", code}, {"revision", revision}, {"confirmation", "delete"}},
                   &key)
                  .error_code(),
              "BAD_REQUEST");
    const ServerReply deleted =
        call("DELETE", "/profile", {{"account_id", code}, {"revision", revision}, {"confirmation", "DELETE"}}, &key);
    ASSERT_EQ(deleted.status, 200);
    // Compares the whole map, so the reply may hold nothing beyond these two fields.
    EXPECT_EQ(json(deleted), (QVariantMap{{"schema", 1}, {"deleted", true}}));
    EXPECT_NE(profile().value("account_id"), code) << "the device starts again as a new guest";
}

// Deleting an account removes every row kept under its code (its wallet items, records, standings, club
// membership and shop activity) in one go, and no row of another account.
TEST_P(ProfileFaceTest, DeletionRemovesEveryRowOfTheAccountAndNoOther) {
    const QVariantMap own = profile();
    const QString code = own.value("account_id").toString();
    // Both profiles are read before the seeding, so that both accounts exist and the second can
    // show what a deletion must not touch.
    const QString other = profile(&second_key).value("account_id").toString();
    AccountStore &store = server.account_face().store();
    // One row for each of twelve tables. The values matter only in being accepted by the table;
    // the account is always bound, never written into the text.
    const QStringList seeded{
        "INSERT INTO account_items (account, item, acquired_at) VALUES (?, 'disk:nova', 1)",
        "INSERT INTO match_records (account, match_id, serial, entry) VALUES (?, 'm', 1, '{}')",
        "INSERT INTO match_rewards (account, match_id, coins, serial) VALUES (?, 'm', 5, 1)",
        "INSERT INTO diagnostics_reports (id, account, received_at, body) VALUES (?, ?, 1, '{}')",
        "INSERT INTO ranked_standings (account, season, marks, games, wins, updated_at) VALUES (?, '2027-01', 10, 1, 1, 1)",
        "INSERT INTO club_members (account, club, joined_at, seq) VALUES (?, 'club', 1, 1)",
        "INSERT INTO club_invites (club, account, expires_at) VALUES ('club', ?, 9)",
        "INSERT INTO shop_chests (account, kind, count) VALUES (?, 'wood', 1)",
        "INSERT INTO shop_bonus_cards (id, account, kind, active, remaining, created_at) VALUES (?, ?, 'xp', 0, 1, 1)",
        "INSERT INTO shop_operations (account, request_id, won, done_at) VALUES (?, 'op', '', 1)",
        "INSERT INTO shop_guide_rewards (account, granted_at) VALUES (?, 1)",
        "INSERT INTO shop_mission_rewards (account, period, milestone, granted_at) VALUES (?, 'day', 1, 1)",
    };
    for (const QString &account : {code, other}) {
        // Both accounts get the same rows, so a delete that forgets its account condition is
        // caught by the second one. A statement with two placeholders also binds a row id: the
        // first 31 characters of the code and an x, which keeps the length of 32 and cannot equal
        // a code, as x is no hex digit.
        for (const QString &statement : seeded) {
            // Rows with an id of their own take one made from the account's code.
            const QVariantList values = statement.count(u'?') == 2 ? QVariantList{account.left(31) + QStringLiteral("x"), account}
                                                                    : QVariantList{account};
            ASSERT_TRUE(store.run(statement, values)) << statement.toStdString();
        }
    }
    // Adds up the account's rows over all the tables. A query that fails adds 0, so the count
    // taken before the deletion is what shows that rows are found at all.
    const auto rows_of = [&](const QString &account) {
        qint64 total = 0;
        // account_actors and promo_redemptions get no row from the seeding; they are counted as
        // the server left them. A new table with an account column belongs both here and in the
        // seeds.
        for (const char *table : {"account_actors", "account_items", "promo_redemptions", "match_rewards",
                                  "match_records", "diagnostics_reports", "ranked_standings", "club_members",
                                  "club_invites", "shop_chests", "shop_bonus_cards", "shop_operations",
                                  "shop_guide_rewards", "shop_mission_rewards"}) {
            auto q = store.run(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE account = ?").arg(QLatin1String(table)), {account});
            if (q && q->next()) total += q->value(0).toLongLong();
        }
        // The accounts table names its key id and not account, so it needs a query of its own.
        auto q = store.run(QStringLiteral("SELECT COUNT(*) FROM accounts WHERE id = ?"), {account});
        if (q && q->next()) total += q->value(0).toLongLong();
        return total;
    };
    // Taken before the deletion, with no request from the second device in between that could
    // change its rows.
    const qint64 others_before = rows_of(other);
    // Twelve seeded rows and the accounts row make at least 13.
    ASSERT_GT(rows_of(code), 12);
    const ServerReply deleted = call("DELETE", "/profile",
                                     {{"account_id", code}, {"revision", own.value("revision")}, {"confirmation", "DELETE"}}, &key);
    ASSERT_EQ(deleted.status, 200);
    EXPECT_EQ(rows_of(code), 0);
    EXPECT_EQ(rows_of(other), others_before);
}

// A deleted leader's clubs do not stay behind without a leader: a club with other members passes to the one who
// joined first, and a club of the leader alone goes with its invitations, its name free again.
TEST_P(ProfileFaceTest, DeletingALeaderHandsItsClubOnOrEndsIt) {
    const QVariantMap own = profile();
    const QString code = own.value("account_id").toString();
    const QString second = profile(&second_key).value("account_id").toString();
    // A member known by its id alone: no profile is read for it, so it appears only in the rows
    // inserted below.
    const QString third(32, u'3');
    AccountStore &store = server.account_face().store();
    // Every club made here is led by the account that will be deleted.
    const auto club = [&](const QString &id, const QString &name) {
        ASSERT_TRUE(store.run("INSERT INTO clubs (id, name, name_key, color, crest, leader, created_at) "
                              "VALUES (?, ?, ?, 'red', 'star', ?, 1)",
                              {id, name, name.toLower(), code}));
    };
    // joined_at is 1 for all members, so seq alone tells who joined first.
    const auto member = [&](const QString &account, const QString &id, qint64 seq) {
        ASSERT_TRUE(store.run("INSERT INTO club_members (account, club, joined_at, seq) VALUES (?, ?, 1, ?)",
                              {account, id, seq}));
    };
    const QString shared(32, u'a'), alone(32, u'b');
    club(shared, "Kartallar");
    // Inserted as 1, 3, 2 on purpose of the check: handing the club to the next row inserted would
    // pick the third account, while the lowest seq left, 2, is the second's.
    member(code, shared, 1);
    member(third, shared, 3);
    member(second, shared, 2);
    club(alone, "Yalnizlar");
    ASSERT_TRUE(store.run("INSERT INTO club_invites (club, account, expires_at) VALUES (?, ?, 9)", {alone, third}));
    // Only one club may have an account as a member; the second club has its leader alone, and no member row.

    const ServerReply deleted = call("DELETE", "/profile",
                                     {{"account_id", code}, {"revision", own.value("revision")}, {"confirmation", "DELETE"}}, &key);
    ASSERT_EQ(deleted.status, 200);
    auto leader = store.run("SELECT leader FROM clubs WHERE id = ?", {shared});
    ASSERT_TRUE(leader && leader->next());
    EXPECT_EQ(leader->value(0).toString(), second) << "the member who joined first leads";
    auto members = store.run("SELECT COUNT(*) FROM club_members WHERE club = ?", {shared});
    ASSERT_TRUE(members && members->next());
    // Three members less the deleted leader.
    EXPECT_EQ(members->value(0).toLongLong(), 2);
    // The club, its invitation and its member rows must all be gone; each statement binds the same
    // club id and returns one count.
    for (const char *statement : {"SELECT COUNT(*) FROM clubs WHERE id = ?", "SELECT COUNT(*) FROM club_invites WHERE club = ?",
                                  "SELECT COUNT(*) FROM club_members WHERE club = ?"}) {
        auto left = store.run(statement, {alone});
        ASSERT_TRUE(left && left->next()) << statement;
        EXPECT_EQ(left->value(0).toLongLong(), 0) << statement;
    }
    // Looks over all clubs at once, so no row may name the deleted account as leader.
    auto leaderless = store.run("SELECT COUNT(*) FROM clubs WHERE leader = ?", {code});
    ASSERT_TRUE(leaderless && leaderless->next());
    EXPECT_EQ(leaderless->value(0).toLongLong(), 0);
}

TEST_P(ProfileFaceTest, ALevelRewardShowsUntilSeen) {
    const QString code = profile().value("account_id").toString();
    // 100 points make level 2, 150 more level 3: 260 points are level 3 with 10 into it.
    set_column(code, "total_xp", 260);
    set_column(code, "reward_level", 3);
    set_column(code, "reward_disks", 150);
    // A reward stored as it was before level-ups granted chests (the column's default): it names none, since
    // the account was given none.
    QVariantMap experience = profile().value("experience").toMap();
    // A whole-map comparison: chests must be present as 0, not left out.
    EXPECT_EQ(experience.value("level_up"), (QVariantMap{{"level", 3}, {"disks", 150}, {"chests", 0}}));
    set_column(code, "reward_chests", 1);
    experience = profile().value("experience").toMap();
    EXPECT_EQ(experience.value("level"), 3);
    EXPECT_EQ(experience.value("xp"), 10);
    // Levels cost 100, 150 and then 200 points. next_xp is the full cost of the current level, so
    // with 10 points into it the value stays 200 and is not 190.
    EXPECT_EQ(experience.value("next_xp"), 200);
    EXPECT_EQ(experience.value("level_up"), (QVariantMap{{"level", 3}, {"disks", 150}, {"chests", 1}}));
    // Seeing a level above the one reached counts only up to it.
    ASSERT_EQ(post("/profile", {{"account_id", code}, {"seen_level", 9}}).status, 200);
    experience = profile().value("experience").toMap();
    EXPECT_FALSE(experience.contains("level_up"));
    // seen_level only puts the reward away; the level still follows from the 260 points.
    EXPECT_EQ(experience.value("level"), 3);
}

// Runs every test of the fixture twice, with the storage name as its parameter.
INSTANTIATE_TEST_SUITE_P(Storage, ProfileFaceTest, ::testing::Values("sqlite", "postgresql"));

}  // namespace
}  // namespace kovrat::server

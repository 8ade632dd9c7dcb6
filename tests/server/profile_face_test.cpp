#include "server/accounts/account_face.h"
#include "server/account_server_test.h"

#include <QRegularExpression>

namespace kovrat::server {
namespace {

class ProfileFaceTest : public AccountServerTest {
protected:
    ServerReply rename(const QString &name, qint64 revision, bool spend_card = false, const DeviceKey *device = nullptr) {
        QVariantMap body{{"username", name}, {"revision", revision}};
        if (spend_card) body.insert("spend_card", true);
        return post("/profile", body, device);
    }
    void set_column(const QString &account, const QString &column, qint64 value) {
        ASSERT_TRUE(server.account_face().store().run(
            QStringLiteral("UPDATE accounts SET %1 = ? WHERE id = ?").arg(column), {value, account}));
    }
};

TEST_P(ProfileFaceTest, AFirstSeenDeviceGetsAGuestAccountOfItsOwnCode) {
    const QVariantMap first = profile();
    const QString actor = DeviceKey::actor_of(key.public_der());
    const QString code = first.value("account_id").toString();
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(code).hasMatch());
    EXPECT_NE(code, actor);
    EXPECT_EQ(first.value("provider"), "eos_guest");
    EXPECT_EQ(first.value("linked"), false);
    EXPECT_EQ(first.value("ranked_eligible"), false);
    EXPECT_EQ(first.value("username"), "");
    EXPECT_EQ(first.value("name_changes_remaining"), 1);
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
    EXPECT_EQ(plain.size(), 8);
    EXPECT_EQ(call("GET", "/profile", {}, nullptr).error_code(), "AUTH_INVALID");
}

TEST_P(ProfileFaceTest, RenameTakesTheFreeChangeThenAConfirmedCard) {
    const QString code = profile().value("account_id").toString();
    EXPECT_EQ(rename("Kaptan_7", profile().value("revision").toLongLong()).error_code(), "TERMS_REQUIRED");
    accept_terms();
    accept_terms(&second_key);
    struct Step {
        const char *name;
        bool spend_card;
        int status;
        const char *error;
    };
    // The first name is free, the next takes the one free change, then a card is needed and must be confirmed.
    const Step steps[] = {{"ab", false, 400, "NAME_INVALID"},           {"has-hyphen", false, 400, "NAME_INVALID"},
                          {"Kaptan_7", false, 200, ""},                 {"Kaptan_8", false, 200, ""},
                          {"Kaptan_9", false, 409, "RENAME_CARD_REQUIRED"}};
    for (const Step &step : steps) {
        const qint64 revision = profile().value("revision").toLongLong();
        const ServerReply reply = rename(step.name, revision, step.spend_card);
        EXPECT_EQ(reply.status, step.status) << step.name;
        EXPECT_EQ(reply.error_code(), step.error) << step.name;
    }
    set_column(code, "rename_cards", 2);
    const qint64 revision = profile().value("revision").toLongLong();
    EXPECT_EQ(rename("Kaptan_9", revision).error_code(), "RENAME_CARD_CONFIRM");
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
    EXPECT_EQ(rename("KAPTAN_9", other, false, &second_key).error_code(), "NAME_TAKEN");
    EXPECT_EQ(rename("Kaptan_10", other, false, &second_key).status, 200);
}

TEST_P(ProfileFaceTest, OwnerOnlyChangesAreJudgedAgainstTheCallersAccount) {
    const QVariantMap own = profile();
    const QString other = profile(&second_key).value("account_id").toString();
    // Another account's id in the body is refused, whatever the caller knows of it.
    EXPECT_EQ(post("/profile", {{"account_id", other}, {"seen_level", 2}}).error_code(), "PROFILE_REQUIRED");
    EXPECT_EQ(call("DELETE", "/profile",
                   {{"account_id", other}, {"revision", 0}, {"confirmation", "DELETE"}}, &key)
                  .error_code(),
              "PROFILE_REQUIRED");
    EXPECT_EQ(profile(&second_key).value("account_id"), other);

    const qint64 revision = own.value("revision").toLongLong();
    const QString code = own.value("account_id").toString();
    EXPECT_EQ(call("DELETE", "/profile", {{"account_id", code}, {"revision", revision + 1}, {"confirmation", "DELETE"}},
                   &key)
                  .error_code(),
              "PROFILE_STALE");
    EXPECT_EQ(call("DELETE", "/profile", {{"account_id", code}, {"revision", revision}, {"confirmation", "delete"}},
                   &key)
                  .error_code(),
              "BAD_REQUEST");
    const ServerReply deleted =
        call("DELETE", "/profile", {{"account_id", code}, {"revision", revision}, {"confirmation", "DELETE"}}, &key);
    ASSERT_EQ(deleted.status, 200);
    EXPECT_EQ(json(deleted), (QVariantMap{{"schema", 1}, {"deleted", true}}));
    EXPECT_NE(profile().value("account_id"), code) << "the device starts again as a new guest";
}

TEST_P(ProfileFaceTest, ALevelRewardShowsUntilSeen) {
    const QString code = profile().value("account_id").toString();
    // 100 points make level 2, 150 more level 3: 260 points are level 3 with 10 into it.
    set_column(code, "total_xp", 260);
    set_column(code, "reward_level", 3);
    set_column(code, "reward_disks", 150);
    QVariantMap experience = profile().value("experience").toMap();
    EXPECT_EQ(experience.value("level"), 3);
    EXPECT_EQ(experience.value("xp"), 10);
    EXPECT_EQ(experience.value("next_xp"), 200);
    EXPECT_EQ(experience.value("level_up"), (QVariantMap{{"level", 3}, {"disks", 150}, {"chests", 0}}));
    // Seeing a level above the one reached counts only up to it.
    ASSERT_EQ(post("/profile", {{"account_id", code}, {"seen_level", 9}}).status, 200);
    experience = profile().value("experience").toMap();
    EXPECT_FALSE(experience.contains("level_up"));
    EXPECT_EQ(experience.value("level"), 3);
}

INSTANTIATE_TEST_SUITE_P(Storage, ProfileFaceTest, ::testing::Values("sqlite", "postgresql"));

}  // namespace
}  // namespace kovrat::server

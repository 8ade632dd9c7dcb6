/*
 * Drives account linking by email and by Google through the server's own routes, with two devices
 * that start on separate accounts. Each flow has two steps: a challenge hands out a nonce for one
 * action, and a completion sends it back with a proof, either the code mailed to the address or an
 * id token. The fixture gives the server a clock that the tests move by hand, so waits and expiry
 * take no real time. Codes are read back from the message files in the server's outbox folder.
 */
#include "server/accounts/google_issuer.h"
#include "server/account_server_test.h"
#include "server/faces/email_face.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace kovrat::server {
namespace {

class LinkFacesTest : public AccountServerTest {
protected:
    void SetUp() override {
        AccountServerTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be checked here before the server is touched.
        if (IsSkipped() || HasFatalFailure()) return;
        // The lambda reads the field at each call, so adding to clock moves the server's time at
        // once.
        server.account_face().wall_clock = [this] { return clock; };
    }

    // The code of the newest message in the outbox for `address`.
    QString mailed_code(const QString &address) {
        QDir outbox(folder.filePath(EmailFace::OUTBOX));
        // Sorted by name and then walked from the end, which gives the newest message first as
        // long as the file names sort in the order of writing.
        const QStringList files = outbox.entryList({"*.eml"}, QDir::Files, QDir::Name);
        for (auto it = files.crbegin(); it != files.crend(); ++it) {
            QFile file(outbox.filePath(*it));
            if (!file.open(QIODevice::ReadOnly)) continue;
            const QString text = QString::fromUtf8(file.readAll());
            // The line break is part of the comparison, so an address that merely begins with this
            // one does not match. The address must be given as the message spells it, already
            // trimmed and in lower case.
            if (!text.startsWith("To: " + address + "\n")) continue;
            return QRegularExpression("X-Kovrat-Code: (\\d{8})").match(text).captured(1);
        }
        return {};
    }
    // Challenge and completion with the mailed code; the completion's reply.
    // Each challenge comes RESEND_SECONDS after the last on the test's clock, so the address may have a new code.
    ServerReply by_email(const QString &address, const QString &action, const DeviceKey *device = nullptr) {
        clock += EmailFace::RESEND_SECONDS;
        const ServerReply challenge = post("/email/challenge", {{"email", address}, {"action", action}}, device);
        EXPECT_EQ(challenge.status, 200) << challenge.body.toStdString();
        const QVariantMap held = json(challenge);
        EXPECT_EQ(held.value("action"), action);
        EXPECT_EQ(held.value("nonce").toString().size(), 43);
        return post("/email/complete",
                    {{"nonce", held.value("nonce")}, {"code", mailed_code(address.trimmed().toLower())},
                     {"confirm_recovery", action == "recover"}},
                    device);
    }
    QVariantMap google_challenge(const QVariantMap &body, const DeviceKey *device = nullptr) {
        const ServerReply reply = post("/google/challenge", body, device);
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
        return json(reply);
    }
    // Gets an id token with the given audience, nonce and subject, so a test can set one of them
    // wrong and keep the others right. It is requested as the first device even when the second
    // one uses it.
    QString google_token(const QString &client_id, const QString &nonce, const QString &subject) {
        return json(post("/google/stand-in-token", {{"client_id", client_id}, {"nonce", nonce}, {"subject", subject}}))
            .value("id_token")
            .toString();
    }

    // In seconds, starting at the real time and moving only when a test adds to it.
    qint64 clock = QDateTime::currentSecsSinceEpoch();
};

TEST_P(LinkFacesTest, EmailLinkRecoversOnASecondDeviceThenUnlinksAndDeletes) {
    QStringList ended;
    server.account_face().end_actor = [&](const QString &actor) { ended.append(actor); };
    const QVariantMap options = json(call("GET", "/access-options", {}, nullptr));
    EXPECT_EQ(options, (QVariantMap{{"schema", 1}, {"google", true}, {"email", true}, {"guest", true}}));

    const QString address = "oyuncu@example.com";
    const QString code = profile().value("account_id").toString();
    // Spaces and capitals on purpose: the later steps use the plain address and must reach the
    // same link.
    const ServerReply linked = by_email("  Oyuncu@Example.com ", "link");
    ASSERT_EQ(linked.status, 200) << linked.body.toStdString();
    const QVariantMap linked_profile = json(linked).value("profile").toMap();
    EXPECT_EQ(linked_profile.value("provider"), "email");
    EXPECT_EQ(linked_profile.value("linked"), true);
    // The address is taken now, and an unlinked address cannot be recovered.
    clock += EmailFace::RESEND_SECONDS;
    EXPECT_EQ(post("/email/challenge", {{"email", address}, {"action", "link"}}, &second_key).error_code(),
              "EMAIL_ALREADY_LINKED");
    EXPECT_EQ(post("/email/challenge", {{"email", "nobody@example.com"}, {"action", "recover"}}, &second_key).error_code(),
              "RECOVERY_NOT_FOUND");

    // The second device opens the same account; the first device's actor loses it and its socket.
    const ServerReply recovered = by_email(address, "recover", &second_key);
    ASSERT_EQ(recovered.status, 200) << recovered.body.toStdString();
    EXPECT_EQ(json(recovered).value("profile").toMap().value("account_id"), code);
    EXPECT_EQ(profile(&second_key).value("account_id"), code);
    // Comparing the whole list also shows that linking ended nobody and that recovery ended the
    // first device's actor just once.
    EXPECT_EQ(ended, QStringList{DeviceKey::actor_of(key.public_der())});
    EXPECT_NE(profile().value("account_id"), code) << "the old device starts as a new guest";

    const ServerReply unlinked = by_email(address, "unlink", &second_key);
    ASSERT_EQ(unlinked.status, 200);
    EXPECT_EQ(json(unlinked).value("profile").toMap().value("provider"), "eos_guest");
    ASSERT_EQ(by_email(address, "link", &second_key).status, 200);
    const ServerReply deleted = by_email(address, "delete", &second_key);
    EXPECT_EQ(json(deleted), (QVariantMap{{"schema", 1}, {"deleted", true}}));
    EXPECT_NE(profile(&second_key).value("account_id"), code);
}

TEST_P(LinkFacesTest, EmailCodesAreLimitedInTimeAttemptsAndOwner) {
    const QString address = "kaleci@example.com";
    const QVariantMap held = json(post("/email/challenge", {{"email", address}, {"action", "link"}}));
    // Another code for the same address has to wait.
    EXPECT_EQ(post("/email/challenge", {{"email", address}, {"action", "link"}}).error_code(), "EMAIL_RATE_LIMIT");
    const QString code = mailed_code(address);
    // Differs from the mailed code even when that code happens to be eight zeros.
    const QString wrong = code == "00000000" ? "11111111" : "00000000";
    auto complete = [&](const QString &with, const DeviceKey *device = nullptr) {
        return post("/email/complete", {{"nonce", held.value("nonce")}, {"code", with}, {"confirm_recovery", false}},
                    device);
    };
    // Another device cannot use this device's nonce, even with the right code.
    EXPECT_EQ(complete(code, &second_key).error_code(), "EMAIL_CODE_INVALID");
    // Uses up all attempts but one: with a limit of 5 this would be four wrong codes, and the
    // right code below would be the fifth. The second device's try above must not count, or the
    // right code would come one too late.
    for (int attempt = 1; attempt < EmailFace::MAX_ATTEMPTS; ++attempt) {
        EXPECT_EQ(complete(wrong).error_code(), "EMAIL_CODE_INVALID");
    }
    EXPECT_EQ(complete(code).status, 200) << "the last attempt still counts";

    // A code past its five minutes is refused.
    const QVariantMap late = json(post("/email/challenge", {{"email", "late@example.com"}, {"action", "link"}}, &second_key));
    EXPECT_EQ(late.value("expires_at").toLongLong(), clock + EmailFace::CODE_TTL_SECONDS);
    // Lands exactly on expires_at, so the code must already be refused in that second, not just
    // after it.
    clock += EmailFace::CODE_TTL_SECONDS;
    EXPECT_EQ(post("/email/complete", {{"nonce", late.value("nonce")}, {"code", mailed_code("late@example.com")},
                                       {"confirm_recovery", false}}, &second_key)
                  .error_code(),
              "EMAIL_CODE_INVALID");
    EXPECT_EQ(post("/email/challenge", {{"email", "not an address"}, {"action", "link"}}).error_code(), "EMAIL_INVALID");
}

TEST_P(LinkFacesTest, GoogleLinkChecksTheTokensAudienceAndNonce) {
    const QVariantMap challenge = google_challenge({{"action", "link"}});
    EXPECT_EQ(challenge.size(), 5);
    const QString client = challenge.value("client_id").toString();
    EXPECT_TRUE(client.endsWith(".apps.googleusercontent.com"));
    const QString nonce = challenge.value("nonce").toString();
    // The nonce of the request is separate from the one inside the token, so the two can be made
    // to disagree.
    auto complete = [&](const QString &token, const QString &with_nonce, const DeviceKey *device = nullptr) {
        return post("/google/complete", {{"nonce", with_nonce}, {"id_token", token}, {"confirm_recovery", false}}, device);
    };
    // A token for another audience fails, and the challenge is spent with it.
    EXPECT_EQ(complete(google_token("1-other.apps.googleusercontent.com", nonce, "g-1"), nonce).error_code(),
              "GOOGLE_AUTH_INVALID");
    // This token has the right audience and nonce, so the refusal comes from the spent challenge
    // alone, and with a different error code.
    EXPECT_EQ(complete(google_token(client, nonce, "g-1"), nonce).error_code(), "CHALLENGE_INVALID");

    const QString fresh = google_challenge({{"action", "link"}}).value("nonce").toString();
    EXPECT_EQ(complete(google_token(client, nonce, "g-1"), fresh).error_code(), "GOOGLE_AUTH_INVALID")
        << "a token bound to another nonce";
    // A new challenge for the valid attempt, since a failed completion spends the one it used.
    const QString third = google_challenge({{"action", "link"}}).value("nonce").toString();
    const ServerReply linked = complete(google_token(client, third, "g-1"), third);
    ASSERT_EQ(linked.status, 200) << linked.body.toStdString();
    const QVariantMap profile_now = json(linked).value("profile").toMap();
    EXPECT_EQ(profile_now.value("provider"), "google");

    // The same Google account cannot link a second profile; it recovers it instead.
    const QString other = google_challenge({{"action", "link"}}, &second_key).value("nonce").toString();
    const ServerReply taken = complete(google_token(client, other, "g-1"), other, &second_key);
    EXPECT_EQ(taken.status, 409);
    EXPECT_EQ(taken.error_code(), "GOOGLE_ALREADY_LINKED");
    // Unlinking needs the held revision and the same Google account.
    EXPECT_EQ(post("/google/challenge", {{"action", "unlink"}, {"account_id", profile_now.value("account_id")},
                                         {"revision", profile_now.value("revision").toLongLong() - 1}})
                  .error_code(),
              "PROFILE_STALE");
    const QString unlink = google_challenge({{"action", "unlink"}, {"account_id", profile_now.value("account_id")},
                                             {"revision", profile_now.value("revision")}})
                               .value("nonce")
                               .toString();
    // The challenge is current and the token carries its nonce; only the subject differs, g-2
    // instead of the linked g-1.
    EXPECT_EQ(complete(google_token(client, unlink, "g-2"), unlink).error_code(), "GOOGLE_ACCOUNT_MISMATCH");
}

INSTANTIATE_TEST_SUITE_P(Storage, LinkFacesTest, ::testing::Values("sqlite", "postgresql"));

}  // namespace
}  // namespace kovrat::server

/*
 * Runs EmailLink against two servers: the fixture's real one, which leaves mailed codes as .eml
 * files in an outbox, and a scripted one that returns prepared replies. A test starts an
 * operation, waits for busy to drop and then reads the outcome from signal spies. start leaves a
 * nonce and an expiry in the link, and verify needs both, so the order is start, then verify.
 * Refusals made inside the link arrive before the call returns and are checked without a wait.
 */
#include "services/account_client_test.h"
#include "services/email_link.h"

#include "core/base/monotonic_clock.h"

#include <QDateTime>
#include <QDir>
#include <QLocale>
#include <QRegularExpression>

namespace kovrat {
namespace {

class EmailLinkTest : public testing::AccountClientTest {
protected:
    QString mailed_code() {
        // Reads the code from the file that sorts last by name. With no file, an unreadable file
        // or no matching header the result is an empty string, which the caller's check for 8
        // characters turns into a test failure.
        QDir outbox(QDir(server.data_folder()).filePath("outbox"));
        const QStringList files = outbox.entryList({"*.eml"}, QDir::Files, QDir::Name);
        if (files.isEmpty()) return {};
        QFile file(outbox.filePath(files.last()));
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QRegularExpression("X-Kovrat-Code: (\\d{8})").match(QString::fromUtf8(file.readAll())).captured(1);
    }
    // Runs the event loop so that replies can arrive. ASSERT_TRUE leaves just this helper on a
    // timeout, and the calling test goes on with its next line.
    void wait_idle() { ASSERT_TRUE(QTest::qWaitFor([&] { return !link.busy; }, 9000)); }

    EmailLink link;
};

TEST_F(EmailLinkTest, LinksThroughTheMailedCodeAndKeepsTheNonceAfterAWrongOne) {
    // A spy records what is emitted after its construction, so all four exist before the first
    // call.
    QSignalSpy options(&link, &EmailLink::options_changed), sent(&link, &EmailLink::code_sent),
        failed(&link, &EmailLink::failed), completed(&link, &EmailLink::completed);
    link.options(server.origin());
    wait_idle();
    ASSERT_EQ(options.size(), 2) << "reset for the new server, then its answer";
    EXPECT_EQ(link.methods.value("email"), true);
    EXPECT_EQ(link.methods.value("google"), true);

    // The spaces around the address are deliberate: the code must still be sent.
    link.start(server.origin(), &identity, "  oyuncu@example.com ", "link");
    wait_idle();
    // The failure list may be empty here, and last() must not be called on an empty list, hence
    // the test before it.
    ASSERT_EQ(sent.size(), 1) << (failed.isEmpty() ? "" : failed.last().at(0).toString().toStdString());
    const QString code = mailed_code();
    ASSERT_EQ(code.size(), 8);
    // Guarantees a wrong code: a mailed 12345678 is answered with 00000000, and a mailed 00000000
    // with 11111111.
    link.verify(code == "00000000" ? "11111111" : "00000000");
    // No event loop runs between the two calls, so the first verify is still under way and this
    // one is refused on the spot.
    link.verify(code);
    EXPECT_EQ(failed.last().at(0).toString(), "Önceki istek sürüyor; biraz bekle.") << "busy, not expired";
    wait_idle();
    EXPECT_EQ(failed.last().at(0).toString(), "Kod yanlış veya süresi doldu.");
    EXPECT_FALSE(link.nonce.isEmpty()) << "the held nonce serves the next attempt";
    link.verify(code);
    wait_idle();
    ASSERT_EQ(completed.size(), 1) << failed.last().at(0).toString().toStdString();
    EXPECT_EQ(completed.at(0).at(0).toMap().value("provider"), "email");
    EXPECT_TRUE(link.nonce.isEmpty());
    // Success has cleared the nonce, so even the correct code is now refused without a request.
    link.verify(code);
    EXPECT_EQ(failed.last().at(0).toString(), "Kodun süresi doldu; yeni kod iste.");
}

TEST_F(EmailLinkTest, TheChallengeIsJudgedByTheServersClock) {
    const QString nonce(43, u'N');
    // A phone a day behind: the server's Date says the challenge has 300 s left.
    const qint64 server_now = QDateTime::currentSecsSinceEpoch() + 86400;
    // The HTTP Date header needs English day and month names, which the C locale gives whatever
    // the device's language. The time is formatted in UTC to agree with the literal GMT.
    const QByteArray date =
        QLocale::c().toString(QDateTime::fromSecsSinceEpoch(server_now, Qt::UTC), "ddd, dd MMM yyyy hh:mm:ss 'GMT'").toLatin1();
    const QByteArray body = QJsonDocument::fromVariant(QVariantMap{
        {"schema", 1}, {"action", "link"}, {"nonce", nonce}, {"expires_at", server_now + 300}}).toJson(QJsonDocument::Compact);
    scripted.answer(200, body, "application/json", {"Date: " + date});
    QSignalSpy sent(&link, &EmailLink::code_sent), failed(&link, &EmailLink::failed);
    link.start(scripted_origin(), &identity, "a@example.com", "link");
    wait_idle();
    ASSERT_EQ(sent.size(), 1) << (failed.isEmpty() ? "" : failed.last().at(0).toString().toStdString());
    // expires_ms lies on the monotonic clock's scale: 300 s left becomes about 300000 ms from now,
    // with 5 s of tolerance for a slow run.
    EXPECT_NEAR(double(link.expires_ms - MonotonicClock::msec()), 300000.0, 5000.0);
    // The same reply without the server's clock is judged by the device's: a day ahead is refused.
    scripted.answer(200, body);
    // Measured by the device's clock the challenge has 86400 + 300 = 86700 s left, far above the
    // 330 s limit.
    link.start(scripted_origin(), &identity, "a@example.com", "link");
    wait_idle();
    EXPECT_EQ(failed.last().at(0).toString(), "Kod isteği doğrulanamadı.");

    struct Case {
        const char *label;
        QVariantMap value;
        // Seconds left, handed over separately from expires_at. The same map can so be judged at
        // 300, 331 and 0 without touching a clock.
        std::optional<qint64> left;
        bool valid;
    };
    const QVariantMap good{{"schema", 1}, {"action", "link"}, {"nonce", nonce}, {"expires_at", 1800000300}};
    // Works on a copy, so good stays intact for the other cases. An existing key is replaced; a
    // new one, such as extra, brings the map from four keys to five.
    auto with = [&](const char *key, const QVariant &value) {
        QVariantMap changed = good;
        changed.insert(key, value);
        return changed;
    };
    const Case cases[] = {
        {"good", good, 300, true},
        {"more than 330 s ahead", good, 331, false},
        {"in the past", good, 0, false},
        {"another action", with("action", "recover"), 300, false},
        {"42-character nonce", with("nonce", QString(42, u'N')), 300, false},
        {"nonce with +", with("nonce", QString(42, u'N') + "+"), 300, false},
        {"a fifth key", with("extra", 1), 300, false},
    };
    for (const Case &c : cases) EXPECT_EQ(EmailLink::valid_challenge(c.value, "link", c.left), c.valid) << c.label;
}

TEST_F(EmailLinkTest, FailureTextsAndTheOptionsOfAnotherServer) {
    struct Case {
        const char *code;
        const char *text;
    };
    const Case cases[] = {
        {"EMAIL_RATE_LIMIT", "Yeni kod için biraz bekle."},
        {"EMAIL_ALREADY_LINKED", "Bu adres kayıtlı. Mevcut hesaba giriş seçeneğini kullan."},
        {"RECOVERY_NOT_FOUND", "Bu adrese bağlı hesap bulunamadı."},
        {"PROFILE_STALE", "Profil değişti. İşlemi yeniden başlat."},
        {"SOMETHING", "İşlem tamamlanamadı. Yeniden dene."},
    };
    QSignalSpy failed(&link, &EmailLink::failed), options(&link, &EmailLink::options_changed);
    // The spy keeps earlier failures, so last() is the current case's text. The five texts differ,
    // so a leftover from the previous round could not pass.
    for (const Case &c : cases) {
        // The status is 409 in every round, so the text follows from the error code; an unknown
        // code gets the general text.
        script(409, QVariantMap{{"error", c.code}});
        link.start(scripted_origin(), &identity, "a@example.com", "recover");
        wait_idle();
        EXPECT_EQ(failed.last().at(0).toString(), QString::fromUtf8(c.text)) << c.code;
    }
    script(200, QVariantMap{{"schema", 1}, {"google", true}, {"email", true}, {"guest", false}});
    link.options(scripted_origin());
    wait_idle();
    EXPECT_EQ(options.size(), 1) << "only the reset: guest false changes nothing";
    // The reply offers email as true, yet with guest false it is not taken over.
    EXPECT_EQ(link.methods.value("email"), false);
    EXPECT_TRUE(scripted.last_header("authorization").isEmpty());
    script(200, QVariantMap{{"deleted", true}});
    QSignalSpy deleted(&link, &EmailLink::deleted);
    // Sets by hand what start would leave behind, with 60 s to go, so that verify sends its
    // request without a new challenge.
    link.nonce = QString(43, u'N');
    link.expires_ms = MonotonicClock::msec() + 60000;
    link.verify("123456");
    wait_idle();
    // The deleted field in the reply brings this signal, although the last start asked for
    // recover.
    EXPECT_EQ(deleted.size(), 1);
}

}  // namespace
}  // namespace kovrat

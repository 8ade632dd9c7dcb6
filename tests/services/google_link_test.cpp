#include "core/base/monotonic_clock.h"
#include "platform/fake_kovrat_google.h"
#include "platform/kovrat_google.h"
#include "services/account_client_test.h"
#include "services/google_link.h"

namespace kovrat {
namespace {

class GoogleLinkTest : public testing::AccountClientTest {
protected:
    void SetUp() override {
        AccountClientTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone; without this check
        // the setup would go on with a half-built fixture.
        if (HasFatalFailure()) return;
        KovratGoogle::register_singleton(&plugin);
        link = std::make_unique<GoogleLink>();
    }
    void TearDown() override {
        // The reverse of SetUp: the link goes while its plugin is still registered, and the server
        // side goes last.
        link.reset();
        KovratGoogle::register_singleton(nullptr);
        AccountClientTest::TearDown();
    }
    // A stand-in ID token for `client` and `nonce`.
    QString token(const QString &client, const QString &nonce, const QString &subject = "g-1") {
        QNetworkAccessManager network;
        QNetworkRequest request(server.url("/google/stand-in-token"));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply *reply = network.post(request, QJsonDocument::fromVariant(QVariantMap{
            {"client_id", client}, {"nonce", nonce}, {"subject", subject}}).toJson());
        // EXPECT_TRUE because the ASSERT_ macros return without a value and so do not compile in a
        // function that returns a QString.
        EXPECT_TRUE(QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000));
        // deleteLater only queues the deletion, so the reply can still be read on the next line.
        // The local network manager owns the reply, so the body has to be read before this
        // function returns.
        reply->deleteLater();
        return QJsonDocument::fromJson(reply->readAll()).object().value("id_token").toString();
    }
    void wait_idle() { ASSERT_TRUE(QTest::qWaitFor([&] { return !link->busy; }, 9000)); }
    bool wait_phase(const QString &phase) { return QTest::qWaitFor([&] { return link->phase == phase; }, 5000); }

    FakeKovratGoogle plugin;
    std::unique_ptr<GoogleLink> link;
};

TEST_F(GoogleLinkTest, LinksWithTheIssuersTokenThroughTheFakePlugin) {
    // With an issuer set, the fake plugin gets its token itself and the test need not call
    // answer_sign_in.
    plugin.token_issuer = server.url("/google/stand-in-token");
    QSignalSpy completed(link.get(), &GoogleLink::completed), failed(link.get(), &GoogleLink::failed);
    ASSERT_TRUE(link->start(server.origin(), &identity, "link"));
    // Waits for either signal, so a failure ends the wait at once instead of using up the 9 s.
    ASSERT_TRUE(wait_any({&completed, &failed}, 9000));
    ASSERT_EQ(completed.size(), 1) << failed.last().at(0).toString().toStdString();
    const QVariantMap profile = completed.at(0).at(0).toMap();
    EXPECT_EQ(profile.value("provider"), "google");
    EXPECT_TRUE(plugin.sign_in_client_id().endsWith(".apps.googleusercontent.com"));
    EXPECT_FALSE(link->busy);

    // Unlinking needs a linked record; the server checks it is the same Google account.
    QVariantMap unlinked = profile;
    unlinked.insert("linked", false);
    unlinked.insert("provider", "eos_guest");
    // Refused before anything is started: start returns false and the text is already in the spy.
    EXPECT_FALSE(link->start(server.origin(), &identity, "unlink", unlinked));
    EXPECT_EQ(failed.last().at(0).toString(), "Bağlı hesabını yeniden getir ve işlemi tekrar onayla.");
    // The record was linked with the plugin's previous subject. start accepts the request, and the
    // refusal comes later, once the token for g-2 has been judged.
    plugin.subject = "g-2";
    ASSERT_TRUE(link->start(server.origin(), &identity, "unlink", profile));
    wait_idle();
    EXPECT_EQ(failed.last().at(0).toString(), "Bu profile bağlı Google hesabını seçmelisin.");
}

TEST_F(GoogleLinkTest, ATokenForAnotherAudienceIsRefused) {
    QSignalSpy failed(link.get(), &GoogleLink::failed);
    ASSERT_TRUE(link->start(server.origin(), &identity, "link"));
    ASSERT_TRUE(wait_phase("picker"));
    // The nonce is the one the plugin was given, so the client id is the one thing wrong with this
    // token.
    plugin.answer_sign_in(token("1-other.apps.googleusercontent.com", plugin.sign_in_nonce()), "");
    wait_idle();
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), "Google oturumu doğrulanamadı; hesap seçimini yeniden başlat.");
}

TEST_F(GoogleLinkTest, PluginAnswersTimeOutsAndTheChallengeRule) {
    QSignalSpy failed(link.get(), &GoogleLink::failed);
    ASSERT_TRUE(link->start(server.origin(), &identity, "link"));
    ASSERT_TRUE(wait_phase("picker"));
    // Another request id is ignored; a cancel in the picker ends with its own text.
    emit plugin.google_result(link->generation + 1, QString(100, u'x'), "");
    EXPECT_TRUE(link->busy);
    // The plugin's answer is handled within the call, so the text can be read without waiting.
    plugin.answer_sign_in({}, "CANCELED");
    EXPECT_EQ(failed.last().at(0).toString(), "Google işlemi iptal edildi.");
    ASSERT_TRUE(link->start(server.origin(), &identity, "link"));
    ASSERT_TRUE(wait_phase("picker"));
    // A 63-character token is refused on the spot, with no trip to the server.
    plugin.answer_sign_in(QString(63, u'x'), "");
    EXPECT_EQ(failed.last().at(0).toString(), "Google hesabı seçilemedi; bağlantını ve cihazını kontrol et.");
    // Past the deadline, whatever the phase.
    ASSERT_TRUE(link->start(server.origin(), &identity, "link"));
    // Moves the deadline to the present instead of waiting for it. The link notices by itself a
    // little later, hence the wait for a new failed signal.
    link->deadline = MonotonicClock::msec();
    ASSERT_TRUE(failed.wait(2000));
    EXPECT_EQ(failed.last().at(0).toString(), "Google işleminin süresi doldu; yeniden başlat.");
    // Losing the focus outside the picker cancels silently.
    const qsizetype before = failed.size();
    ASSERT_TRUE(link->start(server.origin(), &identity, "link"));
    // Called straight after start, before the event loop could bring the challenge, so the phase
    // is not yet "picker".
    link->on_focus(false);
    EXPECT_FALSE(link->busy);
    // Gives a late reply or signal 200 ms to show up before the count is compared.
    QTest::qWait(200);
    EXPECT_EQ(failed.size(), before);

    // A 409 GOOGLE_ALREADY_LINKED adds existing_account; with 400 only the text.
    QSignalSpy existing(link.get(), &GoogleLink::existing_account);
    for (int status : {409, 400}) {
        script(status, QVariantMap{{"error", "GOOGLE_ALREADY_LINKED"}});
        // Gives back the focus that on_focus(false) took away above.
        link->on_focus(true);
        ASSERT_TRUE(link->start(scripted_origin(), &identity, "link"));
        wait_idle();
        EXPECT_EQ(failed.last().at(0).toString(), "Bu Google hesabı kayıtlı. Mevcut hesabıma giriş seçeneğini kullan.");
    }
    // Two rounds with the same error code, one signal: the 409 round's.
    EXPECT_EQ(existing.size(), 1);

    // Exactly five keys, and a client id with a hyphen, an underscore and a capital before the
    // suffix. The variants below each break one rule: the suffix, the number of keys, or the time
    // left, where 300 s passes and 331 s does not.
    const QVariantMap good{{"schema", 1}, {"action", "link"}, {"client_id", "123-abc_D.apps.googleusercontent.com"},
                           {"nonce", QString(43, u'n')}, {"expires_at", 1800000300}};
    EXPECT_TRUE(GoogleLink::valid_challenge(good, "link", 300));
    QVariantMap no_suffix = good;
    no_suffix.insert("client_id", "123-abc");
    EXPECT_FALSE(GoogleLink::valid_challenge(no_suffix, "link", 300));
    QVariantMap six = good;
    six.insert("extra", 1);
    EXPECT_FALSE(GoogleLink::valid_challenge(six, "link", 300));
    EXPECT_FALSE(GoogleLink::valid_challenge(good, "link", 331));
}

TEST_F(GoogleLinkTest, WithoutThePluginGoogleIsUnavailable) {
    // Takes the fixture's link away before its plugin. TearDown repeats both steps, which does no
    // harm to an empty pointer and a null registration.
    link.reset();
    KovratGoogle::register_singleton(nullptr);
    GoogleLink alone;
    QSignalSpy failed(&alone, &GoogleLink::failed);
    EXPECT_FALSE(alone.available());
    // start returns false and reports the reason before it returns, so no event loop is needed.
    EXPECT_FALSE(alone.start(server.origin(), &identity, "link"));
    EXPECT_EQ(failed.last().at(0).toString(),
              "Google girişi bu cihazda kullanılamıyor; Google Play Hizmetleri olan Android gerekir.");
}

}  // namespace
}  // namespace kovrat

/*
 * Runs TermsClient against a server and checks the path from opening the terms to a stored
 * acceptance. The first test uses the fixture's own server: open fetches the document, a message
 * box shows it, and the confirm button sends the acceptance. The second feeds hand-built states to
 * valid_response, then scripts replies to pin the failure text of each step. Results arrive as
 * signals, so the tests run the event loop until a spy or the dialog changes. Both share the
 * fixture's identity and one client per test.
 */
#include "menu/terms_client.h"
#include "services/account_client_test.h"

#include <QCryptographicHash>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

namespace kovrat {
namespace {

// Builds a terms state as the server would send it. The default account is 32 letters "a", the
// same account the acceptances sent below carry.
QVariantMap state(bool accepted, const QVariant &terms, const QString &account = QString(32, u'a')) {
    return {{"schema", 1}, {"accepted", accepted}, {"account", account}, {"terms", terms}};
}

// The digest is SHA-256 over the UTF-8 bytes of the body, in lower-case hex, so a changed body
// needs a new digest to stay consistent.
QVariantMap document(const QString &body, qint64 version = 1) {
    return {{"version", version},
            {"body", body},
            {"digest", QString::fromLatin1(QCryptographicHash::hash(body.toUtf8(), QCryptographicHash::Sha256).toHex())}};
}

class TermsClientTest : public testing::AccountClientTest {
protected:
    // Collects the text of each recorded failure, so that a wait that times out prints why the
    // client gave up.
    QStringList failures(QSignalSpy &spy) {
        QStringList out;
        for (const auto &args : spy) out.append(args.at(0).toString());
        return out;
    }
    TermsClient terms;
};

TEST_F(TermsClientTest, ShowsTheServersTermsAndAcceptsExactlyThem) {
    // The spies must exist before open is called, because a QSignalSpy records only what is
    // emitted after its construction.
    QSignalSpy accepted(&terms, &TermsClient::accepted), failed(&terms, &TermsClient::failed);
    const QString origin = server.origin();
    terms.open(origin, &identity, [origin](const QString &asked) { return asked == origin; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return terms.dialog() != nullptr; }, 5000)) << failures(failed).join(' ').toStdString();
    QMessageBox *box = terms.dialog();
    EXPECT_EQ(box->objectName(), "AcceptPublishedTerms");
    EXPECT_TRUE(box->windowTitle().startsWith(QStringLiteral("Kullanıcı Sözleşmesi · Sürüm ")));
    auto *text = box->findChild<QPlainTextEdit *>("PublishedTermsDocument");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->toPlainText().startsWith("KOVRAT"));
    // Large enough to read: the document gets the room and each button shows its whole text.
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->isVisible(); }, 2000));
    // Delivers the pending layout events first, otherwise the sizes below could be those from
    // before the layout ran.
    QCoreApplication::sendPostedEvents();
    EXPECT_GE(text->height(), 300);
    EXPECT_GE(text->width(), 500);
    for (QAbstractButton *button : box->buttons()) {
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
    }
    terms.open(origin, &identity, [](const QString &) { return true; });  // ignored while the dialog shows
    QPushButton *confirm = nullptr;
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == QStringLiteral("KABUL EDİYORUM")) confirm = qobject_cast<QPushButton *>(button);
    }
    ASSERT_NE(confirm, nullptr);
    confirm->click();
    ASSERT_TRUE(accepted.wait(5000)) << failures(failed).join(' ').toStdString();
    // Asks the server itself, so the test does not rest on the client's signal alone.
    EXPECT_EQ(direct("GET", "/terms").value("accepted"), true);
}

TEST_F(TermsClientTest, ReplyRulesAndFailureTexts) {
    // Each "a" is one byte in UTF-8, so this body is 24000 bytes and still valid; the case that
    // appends "b" makes 24001 and is refused.
    const QString body24000 = QString(24000, u'a');
    struct Case {
        const char *label;
        QVariantMap value;
        bool valid;
    };
    QVariantMap upper = document("Metin");
    // The hash value is unchanged and only its letters are capitals, so the refusal pins the
    // spelling of the digest.
    upper.insert("digest", upper.value("digest").toString().toUpper());
    // Null terms are valid only together with an acceptance: an account that has not accepted must
    // be given a document.
    const Case cases[] = {
        {"null terms, not accepted", state(false, QVariant::fromValue(nullptr)), false},
        {"null terms, accepted", state(true, QVariant::fromValue(nullptr)), true},
        {"24000 bytes", state(false, document(body24000)), true},
        {"24001 bytes", state(false, document(body24000 + "b")), false},
        {"only blanks", state(false, document("   ")), false},
        {"an upper-case digest", state(false, upper), false},
    };
    for (const Case &c : cases) EXPECT_EQ(TermsClient::valid_response(c.value), c.valid) << c.label;

    const QString origin = scripted_origin();
    auto current = [origin](const QString &asked) { return asked == origin; };
    QSignalSpy failed(&terms, &TermsClient::failed), accepted(&terms, &TermsClient::accepted);
    // One scripted 409 serves the fetch and the send that follows it. The same status must give a
    // general text for the first and "changed" for the second.
    script(409, QVariantMap{{"error", "TERMS_CHANGED"}});
    terms.open(origin, &identity, current);
    ASSERT_TRUE(failed.wait(5000));
    EXPECT_EQ(failed.last().at(0).toString(), "Sözleşme alınamadı. Tekrar dene.") << "a GET answered 409";
    // send is called without going through a dialog, so the test sets the expected actor itself.
    terms.expected_actor = identity.actor_id;
    terms.send(&identity, {{"account", QString(32, u'a')}, {"version", 1}, {"digest", document("x").value("digest")}});
    ASSERT_TRUE(failed.wait(5000));
    EXPECT_EQ(failed.last().at(0).toString(), "Sözleşme veya hesap değişti. Güncel metni yeniden aç.");
    // This state passes valid_response, as the second case above shows, yet it does not count as
    // confirmation of the acceptance sent here.
    script(200, state(true, QVariant::fromValue(nullptr)));
    terms.send(&identity, {{"account", QString(32, u'a')}, {"version", 1}, {"digest", document("x").value("digest")}});
    ASSERT_TRUE(failed.wait(5000));
    EXPECT_EQ(failed.last().at(0).toString(), "Sözleşme kabulü doğrulanamadı. Tekrar dene.");

    // The server changes while the dialog is open: confirming sends nothing.
    script(200, state(false, document("Metin")));
    bool still_current = true;
    // The lambda reads still_current by reference, so clearing the flag later changes the answer
    // the client gets when the button is clicked.
    terms.open(origin, &identity, [&](const QString &) { return still_current; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return terms.dialog() != nullptr; }, 5000));
    const qsizetype asked = scripted.requests().size();
    still_current = false;
    terms.dialog()->buttons().first()->click();
    // A request that must not happen has no signal to wait for, so the loop runs for a while to
    // give one the chance to appear.
    QTest::qWait(200);
    EXPECT_EQ(scripted.requests().size(), asked);
    EXPECT_TRUE(accepted.isEmpty());
}

}  // namespace
}  // namespace kovrat

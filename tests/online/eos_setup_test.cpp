/*
 * Checks the online set-up client in two ways: tables for the static rules on responses, codes and
 * invitations, and real requests to a scripted server on the loopback address. A request begins
 * with start_automatic or start and ends in completed, carrying the config record, or in failed,
 * carrying the text for the player. A cancelled request ends with neither. Replies arrive through
 * the event loop, so the request tests wait for signals, while refused starts are reported before
 * the call returns.
 */
#include "online/identity/eos_setup.h"

#include "support/scripted_http_server.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace kovrat;

namespace {

// Builds a valid response and then alters it. The changes to the top level come last, so they can
// replace the whole config record, as the row with the text "x" does.
QVariantMap reply(const QVariantMap &config_changes = {}, const QVariantMap &top_changes = {}) {
    QVariantMap config{{"product_id", "p"}, {"sandbox_id", "s"}, {"deployment_id", "d"},
                       {"client_id", "c"}, {"client_secret", "x"}};
    for (auto it = config_changes.cbegin(); it != config_changes.cend(); ++it) {
        // An invalid QVariant stands for removing the key, which is how a case leaves out a
        // setting.
        if (it.value().isValid()) {
            config.insert(it.key(), it.value());
        } else {
            config.remove(it.key());
        }
    }
    QVariantMap top{{"schema", 1}, {"config", config}};
    for (auto it = top_changes.cbegin(); it != top_changes.cend(); ++it) top.insert(it.key(), it.value());
    return top;
}

// 26 letters, two signs and four digits make 32 characters, the exact length of a valid code.
const QString CODE = "abcdefghijklmnopqrstuvwxyz_-0123";

}  // namespace

TEST(EOSSetupRules, ResponseCodeAndInvitationTables) {
    struct Case {
        const char *name;
        QVariantMap data;
        bool valid;
    };
    // Schema 1.0 passes because a JSON number may arrive as a double, but the text "1" does not.
    // Extra entries are refused at both levels, not ignored.
    const std::vector<Case> responses = {
        {"valid", reply(), true},
        {"schema 1.0", reply({}, {{"schema", 1.0}}), true},
        {"extra entry", reply({}, {{"extra", 1}}), false},
        {"sixth key", reply({{"region", "eu"}}), false},
        {"missing key", reply({{"client_secret", QVariant()}}), false},
        {"schema 2", reply({}, {{"schema", 2}}), false},
        {"schema text", reply({}, {{"schema", "1"}}), false},
        {"513 characters", reply({{"client_id", QString(513, 'c')}}), false},
        {"line break", reply({{"client_id", "c\nd"}}), false},
        {"config not a record", reply({}, {{"config", "x"}}), false},
    };
    for (const Case &c : responses) EXPECT_EQ(EOSSetup::valid_response(c.data), c.valid) << c.name;

    EXPECT_TRUE(EOSSetup::valid_code(CODE));
    EXPECT_FALSE(EOSSetup::valid_code(CODE.left(31)));
    EXPECT_FALSE(EOSSetup::valid_code(CODE + "a"));
    // The last character is swapped and the length stays 32, so the plus sign alone causes the
    // refusal.
    EXPECT_FALSE(EOSSetup::valid_code(CODE.left(31) + "+"));

    const QString origin = "https://game.example";
    // Outer blanks and the line break are removed, and the rest must be exactly three parts. The
    // lines below show that a fourth part, a lower-case prefix and a slash after the address each
    // give an empty map.
    EXPECT_EQ(EOSSetup::parse_invitation("  KOVRAT1|" + origin + "|" + CODE + "\n"),
              (QVariantMap{{"address", origin}, {"code", CODE}}));
    EXPECT_TRUE(EOSSetup::parse_invitation("KOVRAT1|" + origin + "|" + CODE + "|x").isEmpty());
    EXPECT_TRUE(EOSSetup::parse_invitation("kovrat1|" + origin + "|" + CODE).isEmpty());
    EXPECT_TRUE(EOSSetup::parse_invitation("KOVRAT1|" + origin + "/|" + CODE).isEmpty());
    const QString padded = "KOVRAT1|" + origin + "|" + CODE;
    // The limit of 600 counts the blanks before they are trimmed: the same invitation fails at 601
    // characters and passes at 600.
    EXPECT_TRUE(EOSSetup::parse_invitation(padded + QString(601 - padded.size(), ' ')).isEmpty());
    EXPECT_FALSE(EOSSetup::parse_invitation(padded + QString(600 - padded.size(), ' ')).isEmpty());
}

TEST(EOSSetupRequests, OutcomeTable) {
    kovrat::testing::ScriptedHttpServer http;
    ASSERT_TRUE(http.listen());
    const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(http.port());
    const QByteArray good = QJsonDocument(QJsonObject::fromVariantMap(reply())).toJson(QJsonDocument::Compact);
    struct Case {
        int status;
        QByteArray body;
        QString failure;  // empty: completed
    };
    // The last row pads a good body with blanks to 4097 bytes; a body of 150 bytes would get 3947.
    // JSON allows blanks at the end, so the size is what fails, and it gives the message for an
    // unreachable server, not the one for an invalid reply.
    const std::vector<Case> cases = {
        {200, good, ""},
        {404, "{}", "Online bağlantı hizmeti şu anda hazır değil. Biraz sonra yeniden dene."},
        {503, "{}", "Online bağlantı hizmeti şu anda hazır değil. Biraz sonra yeniden dene."},
        {429, "{}", "Çok fazla kurulum denemesi yapıldı. Bir dakika bekleyip tekrar dene."},
        {500, "{}", "Online bağlantı hazırlanamadı. Yeniden dene."},
        {302, "", "Online bağlantı hazırlanamadı. Yeniden dene."},
        {200, "[1]", "Kurulum yanıtı doğrulanamadı; mevcut ayarlar korundu."},
        {200, good + QByteArray(4097 - good.size(), ' '),
         "Kurulum sunucusuna ulaşılamadı. İnternet bağlantını kontrol edip tekrar dene."},
    };
    for (const Case &c : cases) {
        EOSSetup setup;
        QSignalSpy completed(&setup, &EOSSetup::completed);
        QSignalSpy failed(&setup, &EOSSetup::failed);
        http.answer(c.status, c.body);
        ASSERT_TRUE(setup.start_automatic(origin));
        // The refused second start must also emit no failed signal, since the checks below expect
        // exactly one signal from the first request.
        EXPECT_FALSE(setup.start_automatic(origin));  // one at a time
        // Either signal ends the wait, so a wrong outcome shows in the checks below at once
        // instead of after five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!completed.isEmpty() || !failed.isEmpty(), 5000);
        if (c.failure.isEmpty()) {
            ASSERT_EQ(completed.size(), 1);
            // The signal carries the inner config record, without the schema entry around it.
            EXPECT_EQ(completed.at(0).at(0).toMap(), reply().value("config").toMap());
        } else {
            ASSERT_EQ(failed.size(), 1) << c.status;
            EXPECT_EQ(failed.at(0).at(0).toString(), c.failure) << c.status << c.body.size();
        }
    }
    // The automatic set-up sends the game protocol with the JSON type and no-store, and no bearer.
    EXPECT_TRUE(http.requests().last().startsWith("POST /bootstrap "));
    EXPECT_EQ(http.last_header("content-type"), "application/json");
    EXPECT_EQ(http.last_header("cache-control"), "no-store");
    EXPECT_FALSE(http.last_header_names().contains("authorization"));
}

TEST(EOSSetupRequests, RefusedStartsAndCancel) {
    EOSSetup setup;
    QSignalSpy failed(&setup, &EOSSetup::failed);
    // The address is refused for its final slash, before any request is made.
    EXPECT_FALSE(setup.start_automatic("https://game.example/"));
    EXPECT_EQ(failed.last().at(0).toString(), "Online hizmet adresi geçersiz.");
    EXPECT_FALSE(setup.start("https://game.example", CODE.left(10)));
    EXPECT_EQ(failed.last().at(0).toString(), "Kurulum adresini ve 32 karakterli tek kullanımlık kodu kontrol edin.");

    kovrat::testing::ScriptedHttpServer http;
    ASSERT_TRUE(http.listen());
    http.never_answer();
    QSignalSpy completed(&setup, &EOSSetup::completed);
    ASSERT_TRUE(setup.start(QStringLiteral("http://127.0.0.1:%1").arg(http.port()), CODE));
    // Waits until the server holds the request, so that cancel() meets one in progress and not one
    // that has yet to be sent.
    QTRY_COMPARE_WITH_TIMEOUT(http.requests().size(), 1, 5000);
    setup.cancel();
    EXPECT_FALSE(setup.busy);
    // Lets events left over from the cancelled request arrive. The count of 2 then covers just the
    // two refused starts above, so cancelling reports no failure.
    QCoreApplication::processEvents();
    EXPECT_EQ(failed.size(), 2);
    EXPECT_TRUE(completed.isEmpty());
}

// The account road against the real kovrat-server on loopback: a guest account protected by an e-mail code,
// recovered on a second device (same profile, same online history), its e-mail link removed and the account
// deleted through the confirmation, after which the server holds no row of it; and Google through the phone
// plugin's stand-in, linked, recovered on another device after the conflict, and unlinked.
#include "core/catalog/remote_market.h"
#include "core/records/notification_inbox.h"
#include "services/coin_wallet.h"
#include "engine/loop/frame_loop.h"
#include "market/profile_screen.h"
#include "pages/account_action_dialog.h"
#include "pages/profile_name_dialog.h"
#include "platform/fake_kovrat_google.h"
#include "platform/kovrat_google.h"
#include "services/email_link.h"
#include "services/google_link.h"
#include "services/player_cards.h"
#include "services/server_profile.h"
#include "services/server_results.h"
#include "shell/main_controller.h"
#include "shell/quick_match_road.h"
#include "shell/screen_print.h"
#include "support/server_process.h"
#include "support/shell_phone.h"
#include "support/temp_data_dir.h"
#include "support/terms_acceptance.h"
#include "support/wait_until.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Failures print the texts themselves.
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

namespace kovrat {
namespace {

using kovrat::testing::ServerProcess;

// One address serves every e-mail step, so in the recovery test the second device's code is mailed
// to the address the first device linked, and that is what leads it to the first account.
const QString ADDRESS = QStringLiteral("oyuncu@example.com");

// Polls `done` for up to nine seconds unless told otherwise, and its result goes straight into the
// ASSERTs. With a condition that is false for good it becomes a plain pause, which is how the 300
// ms and 500 ms waits below use it.
bool until(const std::function<bool()> &done, qint64 limit_ms = 9000) {
    return kovrat::testing::wait_until(done, limit_ms);
}

// A phone with the account steps the tests share. Its steps report failure as false instead of
// asserting, so the calling test decides whether to stop and can print the status. The controller,
// record(), status() and node() come from ShellPhone.
struct Device : kovrat::testing::ShellPhone {
    using ShellPhone::ShellPhone;

    // True when none of the four account clients has a request running. A request that has not
    // begun yet looks the same, so waits pair this with the result they expect, such as provider
    // == "google". The wallet client is not part of it and has to be waited for separately.
    bool idle() const {
        return !controller->server_profile()->busy && !controller->email_link()->busy && !controller->player_cards()->busy &&
               !controller->google_link()->busy;
    }
    // The profile page, its record fetched ("PROFİLİMİ AÇ") and the own card in.
    bool open_profile() {
        controller->set_profile_tab(QStringLiteral("overview"));
        controller->set_profile_tab(QStringLiteral("sync"));
        // The record and the own card are separate pieces of state, so one being in does not mean
        // the other is. The wait needs both, and no request left running that could still change
        // them.
        return until([&] { return !record().isEmpty() && idle() && !controller->own_card().isEmpty(); });
    }
    // A first username through the rename dialog.
    bool name(const QString &origin, const QString &username) {
        // The terms are accepted with this device's own connect token before the dialog opens, and
        // a refusal ends the step here. Callers run open_profile() first.
        if (!kovrat::testing::accept_terms(origin, controller->existing_road()->connect_token())) return false;
        controller->open_profile_name_dialog();
        auto *dialog = controller->pages().page()->findChild<ProfileNameDialog *>("ProfileNameDialog");
        if (!dialog) return false;
        dialog->field->setText(username);
        dialog->confirm_button()->click();
        // Waits for the record to carry the name rather than for the dialog to close, so true
        // means the rename went through and not only that the button was clicked.
        return until([&] { return record().value("username") == username && idle(); });
    }
    // The access page for `operation`, with the server's sign-in options in (a headless display asks for none).
    bool open_access(const QString &operation) {
        controller->access_page_for(operation);
        controller->email_link()->options(controller->server_origin());
        // The button is looked up anew on each poll instead of being kept in a pointer, since a
        // page rebuilt in the meantime would leave that pointer dangling.
        return until([&] { return idle() && node("AccessSendCode") && node("AccessSendCode")->isEnabled(); });
    }
    // Sends the code to the address and types what the outbox received. The server mails an address a new code
    // only every 30 s, so a refused send is tried again until then.
    bool mail_code(const ServerProcess &server, const QString &address) {
        node<QLineEdit>("AccessEmail")->setText(address);
        // Remembered so that a code mailed earlier, for example to the first device, cannot be
        // mistaken for the one this call asks for.
        const QString before = server.last_mailed_code();
        // The code field appearing is the sign that a send was accepted. Until then the button is
        // clicked again whenever it is enabled and no request runs, with a 300 ms pause between
        // tries. The 40 s limit has to stay above the server's 30 s gap, or a second mail to the
        // same address would time out.
        const bool sent = until([&] {
            if (node<QLineEdit>("AccessCode")) return true;
            if (idle() && node("AccessSendCode") && node("AccessSendCode")->isEnabled()) {
                node("AccessSendCode")->click();
                until([] { return false; }, 300);
            }
            return false;
        }, 40000);
        if (!sent) return false;
        const QString code = server.last_mailed_code();
        // An empty outbox or an unchanged code counts as failure, so a stale code is never typed
        // in.
        if (code.isEmpty() || code == before) return false;
        node<QLineEdit>("AccessCode")->setText(code);
        node("AccessVerify")->click();
        // True only says that the clients have come to rest, not that the code was accepted.
        // Callers therefore check the status or the record afterwards.
        return until([&] { return idle(); });
    }
    // Collects the texts of the labels and push buttons on the current page. Line edits are left
    // out, so an address typed into a field does not count as shown. Without a page the list is
    // empty.
    QStringList texts() const {
        QStringList out;
        if (!controller->pages().page()) return out;
        for (QLabel *label : controller->pages().page()->findChildren<QLabel *>()) out.append(label->text());
        for (QPushButton *button : controller->pages().page()->findChildren<QPushButton *>()) out.append(button->text());
        return out;
    }
};

// Clicks the button of an open question box by its text.
bool answer(QMessageBox *box, const QString &text) {
    // A box that was not found gives false, so callers can pass the result of findChild() straight
    // in and let their ASSERT report it.
    if (!box) return false;
    for (QAbstractButton *button : box->buttons()) {
        // The whole text has to match, including case. The function returns right after the click
        // and touches neither the box nor its buttons again, because the click may close them.
        if (button->text() == text) {
            button->click();
            return true;
        }
    }
    return false;
}

// Fixture with a server and a temporary data folder for each test. The server is not started in
// SetUp(), because the Google tests derive from this class and need to pass it an argument; tests
// built directly on this fixture call start() first.
class AccountRoadTest : public kovrat::testing::TempDataDir {
protected:
    // ASSERT_TRUE only leaves the function it stands in, so a caller has to wrap this in
    // ASSERT_NO_FATAL_FAILURE, or the test would go on without a server.
    void start(const QStringList &arguments = {}) { ASSERT_TRUE(server.start(arguments)) << server.output().toStdString(); }
    // Rows that still name the account, in every table that is keyed by it.
    qint64 rows_of(const QString &account) {
        // Reads the server's database file directly, over a connection of its own name. An account
        // with its own row and one match record gives 2; a database that does not open gives 0.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "account_road_check");
        db.setDatabaseName(server.database_file());
        qint64 total = 0;
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT COUNT(*) FROM accounts WHERE id = '%1'").arg(account));
            if (q.next()) total += q.value(0).toLongLong();
            // These tables name the account in an `account` column, while `accounts` has it as
            // `id`. A table name cannot be a bound parameter in SQL, so it is formatted into the
            // text. A new table keyed by the account has to be added here for the deletion tests
            // to cover it.
            for (const char *table : {"account_actors", "account_items", "promo_redemptions", "match_rewards",
                                      "match_records", "diagnostics_reports"}) {
                q.exec(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE account = '%2'").arg(QLatin1String(table), account));
                if (q.next()) total += q.value(0).toLongLong();
            }
            db.close();
        }
        // The handle must be let go before removeDatabase(), which otherwise warns that the
        // connection is still in use. The query has already gone with its block. Removing the name
        // lets the next call add it again.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("account_road_check");
        return total;
    }
    // One finished online match in the server's records of the account.
    bool record_match(const QString &account, const QString &opponent) {
        // Writes the row straight into the server's database, so no match has to be played. The
        // match id and the serial are fixed, so a second call for the same account would insert
        // the same pair again.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "account_road_match");
        db.setDatabaseName(server.database_file());
        bool done = false;
        if (db.open()) {
            const QVariantMap entry{{"id", QString(32, u'c')}, {"size", 1},          {"ended", 1767223800},
                                    {"team", 0},               {"red", 3},           {"blue", 1},
                                    {"outcome", "win"},        {"reason", "normal"}, {"ranked", false},
                                    {"opponents", QVariantList{opponent}},           {"stats", QVariantList{3, 0}}};
            QSqlQuery q(db);
            q.prepare("INSERT INTO match_records (account, match_id, serial, entry) VALUES (?, ?, 1, ?)");
            q.addBindValue(account);
            q.addBindValue(QString(32, u'c'));
            // The JSON bytes are turned into a QString so that SQLite stores them as text; a bound
            // QByteArray would be stored as a blob.
            q.addBindValue(QString::fromUtf8(QJsonDocument::fromVariant(entry).toJson(QJsonDocument::Compact)));
            done = q.exec();
            db.close();
        }
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("account_road_match");
        return done;
    }

    // Belongs to the fixture, while the devices are locals of the test bodies, so the devices are
    // gone before the server is.
    ServerProcess server;
};

// Links a fresh guest account named `username` to the address through the account tab and the access page.
void link_by_email(Device &device, const ServerProcess &server, const QString &username) {
    // Ends on the account tab of the profile page, and the unlink and delete tests click that
    // tab's buttons right after it. As its checks are ASSERTs in a void function, callers wrap it
    // in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(device.open_profile()) << device.status().toStdString();
    EXPECT_EQ(device.status(), u"Hesap bilgilerin güncellendi.");
    EXPECT_EQ(device.record().value("provider"), "eos_guest");
    ASSERT_TRUE(device.name(server.origin(), username)) << device.status().toStdString();
    device.controller->set_profile_tab("account");
    EXPECT_EQ(device.node<QLabel>("AccountProvider")->text(), u"Bu cihazdaki misafir profil");
    device.node("AccountAccess")->click();
    EXPECT_EQ(device.controller->screen(), Screen::ACCESS);
    // The click has already led to the access page; this goes there again because the helper also
    // asks for the sign-in options, without which the send button stays disabled.
    ASSERT_TRUE(device.open_access("link"));
    EXPECT_EQ(device.node<QLabel>("AccessHeading")->text(), u"HESABINI KORU");
    EXPECT_EQ(device.node<QLabel>("AccessUsername")->text(), username);
    ASSERT_TRUE(device.mail_code(server, ADDRESS)) << device.status().toStdString();
    EXPECT_EQ(device.status(), u"Hesabın doğrulandı. Profilin ve satın almaların korundu.");
    EXPECT_EQ(device.controller->screen(), Screen::PROFILE);
    EXPECT_EQ(device.controller->current_profile_tab(), "account");
    EXPECT_EQ(device.node<QLabel>("AccountProvider")->text(), u"E-postaya bağlı");
    EXPECT_FALSE(device.texts().contains(ADDRESS)) << "the address is not shown outside the access page";
}

// Delete with the SIL confirmation: the device forgets the account and the server keeps no row of it.
TEST_F(AccountRoadTest, AGuestAccountIsDeletedAfterTheConfirmation) {
    ASSERT_NO_FATAL_FAILURE(start());
    Device device(server.origin());
    ASSERT_TRUE(device.open_profile());
    ASSERT_TRUE(device.name(server.origin(), "Libero_4"));
    const QString account = device.record().value("account_id").toString();
    // The record gives the history tab a card to fetch, so the device really holds server results
    // that the deletion has to clear, and it puts a row in `match_records` for the final count.
    ASSERT_TRUE(record_match(account, "Rakip_7"));
    device.controller->set_profile_tab("history");
    ASSERT_TRUE(until([&] { return device.node<QWidget>("ServerMatchCard") != nullptr; }));
    device.controller->set_profile_tab("edit");
    // Typed but not saved, so the device holds an open edit. It has to be gone after the deletion,
    // which profile_edits() shows below.
    device.node<QLineEdit>("ProfileBio")->setText("kaydedilmedi");
    device.controller->set_profile_tab("account");
    device.node("AccountDelete")->click();
    auto *confirm = device.controller->pages().page()->findChild<AccountActionDialog *>("AccountActionConfirmation");
    ASSERT_TRUE(confirm);
    confirm->cancel_button->click();
    // Objects released with deleteLater() go only from the event loop or a call like this one. A
    // cancelled dialog still waiting for that would be found under the same name when the next one
    // is looked up.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_GT(rows_of(account), 0) << "cancelling sends nothing";
    // What the device keeps of the account elsewhere: its wallet, its social view and its seen marks.
    device.controller->refresh_wallet();
    // The wallet client is not covered by idle(), so it is waited for here. The state must be
    // filled first, or finding it empty after the deletion would prove nothing.
    ASSERT_TRUE(until([&] { return !device.controller->wallet_client()->busy && !device.controller->wallet_client()->state.isEmpty(); }));
    const QString social_code(32, u'd');
    device.controller->existing_road()->lobby.social_view = {{"code", social_code}, {"friends", QVariantList{}}};
    NotificationInbox &inbox = device.controller->notifications_for_test();
    // One active, unread notification is enough to leave a seen mark. The inbox and the social
    // view carry the same code, and that code with the server's origin is what the marks are read
    // back by further down.
    inbox.sync({{"code", social_code},
                {"notifications", QVariantList{QVariantMap{{"id", QString(32, u'e')}, {"sender", QString(32, u'f')},
                                                           {"kind", "request"}, {"read", false}, {"active", true},
                                                           {"name", "Ayse"}, {"created", 1}, {"expires", 0}}}}},
               server.origin());
    ASSERT_FALSE(inbox.seen.isEmpty()) << "a seen mark stored for the account";
    device.controller->set_profile_tab("account");
    device.node("AccountDelete")->click();
    confirm = device.controller->pages().page()->findChild<AccountActionDialog *>("AccountActionConfirmation");
    ASSERT_TRUE(confirm);
    EXPECT_FALSE(confirm->confirm_button->isEnabled());
    confirm->field->setText("SIL");
    // click() does nothing on a disabled button, so the deletion going through also shows that
    // typing the word enabled it.
    confirm->confirm_button->click();
    ASSERT_TRUE(until([&] { return device.status().startsWith(u"Sunucu hesabın silindi."); })) << device.status().toStdString();
    EXPECT_TRUE(device.controller->wallet_client()->state.isEmpty());
    EXPECT_TRUE(device.controller->existing_road()->lobby.social_view.isEmpty());
    EXPECT_TRUE(device.controller->notifications().rows.isEmpty());
    // A new inbox is used because the controller's own could be empty in memory while its marks
    // were still stored. With the same code and origin it would bring stored marks back.
    NotificationInbox reread;
    reread.sync({{"code", social_code}}, server.origin());
    EXPECT_TRUE(reread.seen.isEmpty()) << "the seen marks are gone";
    EXPECT_EQ(device.status(), u"Sunucu hesabın silindi. Bu cihazdaki maç geçmişi korunur; yeniden getirirsen yeni "
                               u"misafir profil açılır.");
    EXPECT_TRUE(device.record().isEmpty());
    EXPECT_TRUE(device.controller->own_card().isEmpty());
    EXPECT_TRUE(device.controller->player_cards()->own.isEmpty());
    EXPECT_TRUE(device.controller->profile_edits().isEmpty());
    EXPECT_TRUE(device.controller->server_results()->entries.isEmpty());
    EXPECT_EQ(device.controller->screen(), Screen::PROFILE);
    EXPECT_TRUE(device.node("FetchProfile")) << "the empty account tab";
    EXPECT_TRUE(device.node("AccountAccess"));
    EXPECT_EQ(rows_of(account), 0);
}

// Protect the account by e-mail, then open it on a second device with its own key: the same profile and the
// same online history.
TEST_F(AccountRoadTest, AnEmailLinkedAccountIsRecoveredOnASecondDevice) {
    ASSERT_NO_FATAL_FAILURE(start());
    Device first(server.origin());
    ASSERT_NO_FATAL_FAILURE(link_by_email(first, server, "Kaleci_1"));
    const QString account = first.record().value("account_id").toString();
    // Added before the second device takes over the account, so the match it shows later can only
    // have come from the server.
    ASSERT_TRUE(record_match(account, "Rakip_7"));

    Device second(server.origin());
    ASSERT_TRUE(second.open_profile());
    EXPECT_NE(second.record().value("account_id"), account) << "its own guest account first";
    ASSERT_TRUE(second.open_access("link"));
    second.node("AccessExistingAccount")->click();
    auto *ask = second.controller->pages().page()->findChild<QMessageBox *>("AccessRecoverConfirmation");
    ASSERT_TRUE(answer(ask, QStringLiteral("HESABIMI AÇ")));
    EXPECT_EQ(second.controller->current_access_operation(), "recover");
    ASSERT_TRUE(second.open_access("recover"));
    EXPECT_EQ(second.node<QLabel>("AccessHeading")->text(), u"HESABINA GİRİŞ YAP");
    EXPECT_TRUE(second.node("AccessKeepProfile"));
    // This asks for a second code to the address that linking has just used, so the server's
    // waiting time applies and mail_code() may need several tries. That makes this one of the
    // slower tests.
    ASSERT_TRUE(second.mail_code(server, ADDRESS)) << second.status().toStdString();
    EXPECT_EQ(second.record().value("account_id"), account);
    EXPECT_EQ(second.record().value("username"), "Kaleci_1");
    EXPECT_EQ(second.controller->preferences().nickname, "Kaleci_1") << "the username is the display name";

    second.controller->set_profile_tab("history");
    ASSERT_TRUE(until([&] { return second.node<QWidget>("ServerMatchCard") != nullptr; })) << second.status().toStdString();
    // Built from the entry written by record_match(): size 1 gives "1v1", outcome "win" gives
    // "Galibiyet", and red 3 with blue 1 gives the score. The stats pair {3, 0} becomes the goals
    // and assists checked below.
    EXPECT_EQ(second.node<QLabel>("ServerMatchHeadline")->text(), u"1v1 · Galibiyet · Kırmızı 3 – 1 Mavi");
    EXPECT_EQ(second.node<QLabel>("ServerMatchOpponents")->text(), u"Rakip: Rakip_7");
    // The stored second 1767223800 is 30 minutes before midnight UTC. Three hours are added for
    // Turkish time, so the match shows as 02:30 on the next day; a date taken from UTC would be a
    // day early.
    EXPECT_EQ(second.node<QLabel>("ServerMatchDate")->text(), u"01.01.2026 · 02:30 (TSİ)");
    EXPECT_EQ(second.node<QLabel>("ServerMatchStats")->text(), u"3 gol / 0 asist");
    EXPECT_FALSE(second.node<QLabel>("ProfileLocalHistory")) << "online records hide the local list";
    // The match history page draws the same record, and leads back to the profile.
    second.controller->set_profile_tab("account");
    second.node("AccountMatches")->click();
    EXPECT_EQ(second.controller->screen(), Screen::SERVER_RESULTS);
    ASSERT_TRUE(until([&] { return second.node<QWidget>("ServerMatchCard") != nullptr; }));
    second.node("ServerResultsProfile")->click();
    EXPECT_EQ(second.controller->screen(), Screen::PROFILE);
}

// Removing the e-mail link and deleting an e-mail account each go through a mailed code.
TEST_F(AccountRoadTest, TheEmailLinkIsRemovedByCode) {
    ASSERT_NO_FATAL_FAILURE(start());
    Device device(server.origin());
    ASSERT_NO_FATAL_FAILURE(link_by_email(device, server, "Stoper_3"));
    device.node("AccountEmailUnlink")->click();
    EXPECT_EQ(device.controller->current_access_operation(), "unlink");
    ASSERT_TRUE(device.open_access("unlink"));
    EXPECT_EQ(device.node<QLabel>("AccessHeading")->text(), u"E-POSTA BAĞLANTISI");
    EXPECT_FALSE(device.node("AccessGoogle")->isEnabled()) << "Google takes no e-mail unlink";
    ASSERT_TRUE(device.mail_code(server, ADDRESS)) << device.status().toStdString();
    // The link is gone but the username stays, so unlinking does not replace the account's
    // profile.
    EXPECT_EQ(device.record().value("linked"), false);
    EXPECT_EQ(device.record().value("username"), "Stoper_3");
}

TEST_F(AccountRoadTest, AnEmailAccountIsDeletedByCode) {
    ASSERT_NO_FATAL_FAILURE(start());
    Device device(server.origin());
    ASSERT_NO_FATAL_FAILURE(link_by_email(device, server, "Kanat_11"));
    const QString account = device.record().value("account_id").toString();
    device.node("AccountDelete")->click();
    EXPECT_EQ(device.controller->screen(), Screen::ACCESS) << "an e-mail account is deleted by a code";
    ASSERT_TRUE(device.open_access("delete"));
    EXPECT_EQ(device.node<QLabel>("AccessHeading")->text(), u"HESABI SİL");
    device.node<QLineEdit>("AccessEmail")->setText(ADDRESS);
    // The sending loop of mail_code() is written out here because that helper also verifies at
    // once, and this test has to look at the delete button and its warning between the two steps.
    // The limit is again 40 s, since linking has just mailed a code to this address.
    ASSERT_TRUE(until([&] {
        if (device.node<QLineEdit>("AccessCode")) return true;
        if (device.idle()) device.node("AccessSendCode")->click();
        until([] { return false; }, 300);
        return false;
    }, 40000)) << device.status().toStdString();
    EXPECT_EQ(device.node("AccessVerify")->text(), u"HESABI SİL");
    EXPECT_TRUE(device.node<QLabel>("AccessDeleteWarning"));
    device.node<QLineEdit>("AccessCode")->setText(server.last_mailed_code());
    device.node("AccessVerify")->click();
    ASSERT_TRUE(until([&] { return device.status().startsWith(u"Sunucu hesabın silindi."); })) << device.status().toStdString();
    // After the deletion the player stays on the access page, which turns from "delete" to "link",
    // as there is no longer an account to delete.
    EXPECT_EQ(device.controller->screen(), Screen::ACCESS);
    EXPECT_EQ(device.controller->current_access_operation(), "link");
    EXPECT_TRUE(device.record().isEmpty());
    EXPECT_EQ(rows_of(account), 0);
}

// A confirmed step whose account record or server changed while the dialog was open is refused and sends
// nothing; a rebuild of the page takes the dialog away.
TEST_F(AccountRoadTest, AConfirmationOnAChangedAccountIsRefused) {
    ASSERT_NO_FATAL_FAILURE(start());
    Device device(server.origin());
    ASSERT_TRUE(device.open_profile());
    const QString account = device.record().value("account_id").toString();
    // Each change is made directly on the device while the dialog is open: the first gives the
    // record another revision, the second points the device at another server.
    const std::pair<const char *, std::function<void()>> changes[] = {
        {"record", [&] { device.controller->server_profile()->profile["revision"] = 99; }},
        {"server", [&] { device.controller->set_server_url(QStringLiteral("https://other.example")); }},
    };
    for (const auto &[what, change] : changes) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(device.open_profile());
        device.controller->set_profile_tab("account");
        device.node("AccountDelete")->click();
        // A QPointer turns null when the dialog is destroyed, whereas a plain pointer would be
        // left dangling.
        QPointer<AccountActionDialog> confirm = device.controller->pages().page()->findChild<AccountActionDialog *>("AccountActionConfirmation");
        ASSERT_TRUE(confirm);
        change();
        confirm->field->setText("SIL");
        confirm->confirm_button->click();
        EXPECT_EQ(device.status(), u"Profil veya oturum değişti; işlemi yeniden başlat.");
        // Checked right after the click, with no wait in between, so a request started by the
        // confirmation would still show as busy.
        EXPECT_FALSE(device.controller->server_profile()->busy);
        // Puts the device back on the test's server, which the next round's open_profile() and the
        // steps after the loop depend on.
        device.controller->set_server_url(server.origin());
    }
    EXPECT_GT(rows_of(account), 0);

    device.controller->set_profile_tab("account");
    device.node("AccountDelete")->click();
    QPointer<AccountActionDialog> confirm = device.controller->pages().page()->findChild<AccountActionDialog *>("AccountActionConfirmation");
    // Selecting the tab that is already open still rebuilds the page. The posted deletions are
    // then carried out by hand, since no event loop runs between here and the check.
    device.controller->set_profile_tab("account");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(confirm) << "the rebuilt page took the dialog with it";
}

class GoogleRoadTest : public AccountRoadTest {
protected:
    void SetUp() override {
        AccountRoadTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(start({"--google-stand-in"}));
        // Set once the server is up, so that the fake plugin gets its tokens from this test's own
        // server.
        plugin.token_issuer = server.url("/google/stand-in-token");
        KovratGoogle::register_singleton(&plugin);
    }
    void TearDown() override {
        // The plugin is a member of the fixture and dies with it. Left registered, the singleton
        // would point at a destroyed object when the next test runs.
        KovratGoogle::register_singleton(nullptr);
        AccountRoadTest::TearDown();
    }
    FakeKovratGoogle plugin;
};

TEST_F(GoogleRoadTest, LinkRecoverOnAnotherDeviceAndUnlink) {
    Device first(server.origin());
    ASSERT_TRUE(first.open_profile());
    ASSERT_TRUE(first.name(server.origin(), "Forvet_9"));
    first.controller->set_profile_tab("account");
    ASSERT_TRUE(first.node("AccountGoogleLink"));
    first.node("AccountGoogleLink")->click();
    ASSERT_TRUE(until([&] { return first.idle() && first.record().value("provider") == "google"; })) << first.status().toStdString();
    EXPECT_EQ(first.status(), u"Hoş geldin, Forvet_9.");
    EXPECT_EQ(first.controller->current_profile_tab(), "overview");
    const QString account = first.record().value("account_id").toString();

    // The same Google account on another device: the link meets the existing profile and offers recovery.
    Device second(server.origin());
    ASSERT_TRUE(second.open_profile());
    second.controller->set_profile_tab("account");
    second.node("AccountGoogleLink")->click();
    QMessageBox *offer = nullptr;
    ASSERT_TRUE(until([&] {
        // The offer is searched under the controller and not under the page, unlike the other
        // question boxes. The wait also needs idle(), so that the refused link has finished before
        // the answer starts the recovery.
        offer = second.controller->findChild<QMessageBox *>("GoogleAccountRecovery");
        return offer && second.idle();
    })) << second.status().toStdString();
    second.controller->offer_google_recovery();
    EXPECT_EQ(second.controller->findChildren<QMessageBox *>("GoogleAccountRecovery").size(), 1) << "one offer at a time";
    ASSERT_TRUE(answer(offer, QStringLiteral("HESABIMI AÇ")));
    ASSERT_TRUE(until([&] { return second.record().value("account_id") == account && second.idle(); }))
        << second.status().toStdString();
    EXPECT_EQ(second.record().value("username"), "Forvet_9");
    EXPECT_EQ(second.controller->screen(), Screen::PROFILE);

    // Unlinking asks first, and the profile stays on this device.
    second.controller->set_profile_tab("account");
    second.node("AccountGoogleUnlink")->click();
    auto *confirm = second.controller->pages().page()->findChild<AccountActionDialog *>("AccountActionConfirmation");
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->windowTitle(), u"Google bağlantısını kaldır");
    confirm->confirm_button->click();
    ASSERT_TRUE(until([&] { return second.idle() && second.record().value("linked") == false; })) << second.status().toStdString();
    EXPECT_EQ(second.status(), u"Google bağlantısı kaldırıldı; bu cihazdaki profilin korundu.");
    EXPECT_EQ(second.controller->current_profile_tab(), "overview");
    EXPECT_EQ(second.record().value("username"), "Forvet_9");
}

// An e-mail completion for a server the player has since left is not applied.
TEST_F(AccountRoadTest, AnEmailCompletionForAnotherServerChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(start());
    Device device(server.origin());
    ASSERT_TRUE(device.open_profile());
    const QVariantMap before = device.record();
    ASSERT_TRUE(device.open_access("link"));
    device.node<QLineEdit>("AccessEmail")->setText(ADDRESS);
    device.node("AccessSendCode")->click();
    ASSERT_TRUE(until([&] { return device.node<QLineEdit>("AccessCode") != nullptr; })) << device.status().toStdString();
    device.node<QLineEdit>("AccessCode")->setText(server.last_mailed_code());
    // The address changes after the code was mailed and typed but before it is verified, so the
    // verification falls to a server that never sent it.
    device.controller->set_server_url(QStringLiteral("http://127.0.0.1:9"));
    device.node("AccessVerify")->click();
    ASSERT_TRUE(until([&] { return device.idle(); }));
    EXPECT_NE(device.status(), u"Hesabın doğrulandı. Profilin ve satın almaların korundu.");
    EXPECT_EQ(device.controller->screen(), Screen::ACCESS);
    // Only the address is put back; nothing is fetched again before the comparison, so a record
    // altered by the completion would show.
    device.controller->set_server_url(server.origin());
    EXPECT_EQ(device.record(), before) << "the device's record is the one it had";
}

// A Google account is deleted through the SIL confirmation and a fresh Google verification.
TEST_F(GoogleRoadTest, AGoogleAccountIsDeletedAfterTheConfirmationAndTheVerification) {
    Device device(server.origin());
    ASSERT_TRUE(device.open_profile());
    ASSERT_TRUE(device.name(server.origin(), "Libero_8"));
    device.controller->set_profile_tab("account");
    device.node("AccountGoogleLink")->click();
    ASSERT_TRUE(until([&] { return device.idle() && device.record().value("provider") == "google"; }));
    const QString account = device.record().value("account_id").toString();
    device.controller->set_profile_tab("account");
    device.node("AccountDelete")->click();
    auto *confirm = device.controller->pages().page()->findChild<AccountActionDialog *>("AccountActionConfirmation");
    ASSERT_TRUE(confirm);
    // "SİL" is what Turkish capitals make of "sil", so it is an easy slip, but the dialog wants
    // the plain letter I.
    confirm->field->setText(QStringLiteral("SİL"));
    EXPECT_FALSE(confirm->confirm_button->isEnabled()) << "the dotted capital is not the word";
    confirm->field->setText("SIL");
    // Linking has already opened the account picker, so the check below compares with this count
    // instead of expecting a fixed number.
    const int picks = plugin.calls.count("signIn");
    confirm->confirm_button->click();
    ASSERT_TRUE(until([&] { return device.status().startsWith(u"Sunucu hesabın silindi."); })) << device.status().toStdString();
    EXPECT_EQ(plugin.calls.count("signIn"), picks + 1) << "the linked Google account was verified again";
    EXPECT_TRUE(device.record().isEmpty());
    EXPECT_EQ(rows_of(account), 0);
}

// The access page before the server's options arrive, and its recover page's way back.
TEST_F(AccountRoadTest, TheAccessPageWaitsForTheServersOptions) {
    ASSERT_NO_FATAL_FAILURE(start());
    Device device(server.origin());
    ASSERT_TRUE(device.open_profile());
    // Opened directly and not through open_access(), which would ask for the options itself and
    // hide the state before they arrive.
    device.controller->access_page_for("link");
    EXPECT_FALSE(device.node("AccessGoogle")->isEnabled());
    EXPECT_EQ(device.node("AccessGoogle")->toolTip(), u"Google girişi henüz aktif değil.");
    EXPECT_FALSE(device.node("AccessSendCode")->isEnabled());
    EXPECT_EQ(device.node("AccessSendCode")->toolTip(), u"E-posta girişi henüz aktif değil.");
    EXPECT_EQ(device.node<QLineEdit>("AccessEmail")->maxLength(), 254);
    device.controller->email_link()->options(server.origin());
    ASSERT_TRUE(until([&] { return device.node("AccessSendCode")->isEnabled(); }));
    EXPECT_TRUE(device.node("AccessSendCode")->toolTip().isEmpty());
    // This fixture registers no Google plugin, so the server's options enable the e-mail button
    // only.
    EXPECT_FALSE(device.node("AccessGoogle")->isEnabled()) << "no Google sign-in on this device";

    device.controller->access_page_for("recover");
    device.node("AccessKeepProfile")->click();
    EXPECT_EQ(device.controller->current_access_operation(), "link");
    EXPECT_TRUE(device.node("AccessExistingAccount"));
    EXPECT_FALSE(device.controller->email_link()->busy) << "no request";

    // A code that arrives after the page was left shows nothing.
    ASSERT_TRUE(device.open_access("link"));
    device.node<QLineEdit>("AccessEmail")->setText(ADDRESS);
    device.node("AccessSendCode")->click();
    // Leaves while the request is still running. The 500 ms that follow give its answer time to
    // arrive and to do harm if it were still applied to the page.
    device.controller->menu();
    until([] { return false; }, 500);
    EXPECT_EQ(device.controller->screen(), Screen::MENU);
    EXPECT_FALSE(device.node<QLineEdit>("AccessCode"));
}

// While a quick match search runs, a Google step starts nothing and says why.
TEST_F(GoogleRoadTest, AGoogleStepWaitsForTheSearchToBeCancelled) {
    Device device(server.origin());
    ASSERT_TRUE(device.open_profile());
    ASSERT_TRUE(device.name(server.origin(), "Kaleci_5"));
    QuickMatchRoad *road = device.controller->online_road();
    // The search can only start once the queue is available, and the refusal under test needs it
    // to be active, so both states are waited for.
    ASSERT_TRUE(until([&] { return road->queue.available(); })) << device.status().toStdString();
    ASSERT_TRUE(device.controller->quick_search(1));
    ASSERT_TRUE(until([&] { return road->queue.active(); }));
    device.controller->set_profile_tab("account");
    const int picks = plugin.calls.count("signIn");
    device.node("AccountGoogleLink")->click();
    EXPECT_EQ(device.status(), u"Önce aramayı iptal et.");
    device.controller->set_profile_tab("account");
    device.node("AccountGoogleRecover")->click();
    auto *ask = device.controller->pages().page()->findChild<QMessageBox *>("GoogleRecoveryConfirmation");
    ASSERT_TRUE(answer(ask, QStringLiteral("HESABIMI AÇ")));
    EXPECT_EQ(device.status(), u"Önce aramayı iptal et.");
    // A sign-in that began late would slip past a check made at once, so there is a short wait
    // before the client and the picker count are looked at.
    until([] { return false; }, 300);
    EXPECT_FALSE(device.controller->google_link()->busy);
    EXPECT_EQ(plugin.calls.count("signIn"), picks) << "no account picker was opened";
    device.controller->quick_cancel();
}

// Without Google sign-in on the device a Google account can be neither linked, unlinked nor deleted here.
TEST_F(GoogleRoadTest, WithoutSignInOnTheDeviceTheGoogleButtonsGiveWay) {
    Device device(server.origin());
    ASSERT_TRUE(device.open_profile());
    ASSERT_TRUE(device.name(server.origin(), "Orta_Saha"));
    device.controller->set_profile_tab("account");
    device.node("AccountGoogleLink")->click();
    ASSERT_TRUE(until([&] { return device.idle() && device.record().value("provider") == "google"; }));
    plugin.sign_in_available = false;
    // Sign-in is switched off only after the account has been linked, and selecting the tab again
    // rebuilds it with the new state. Deletion is blocked as well, since a Google account needs a
    // fresh verification for it.
    device.controller->set_profile_tab("account");
    EXPECT_TRUE(device.node<QLabel>("AccountGoogleMissing"));
    EXPECT_FALSE(device.node("AccountGoogleUnlink"));
    EXPECT_FALSE(device.node("AccountDelete")->isEnabled());
}

}  // namespace
}  // namespace kovrat

// The nickname page as the gate before the quick match, against the real kovrat-server on loopback: a device
// whose account has no username gets the page first, its save goes through the server's "/profile" and only
// then does the quick match page open.
#include "core/base/log.h"
#include "core/catalog/remote_market.h"
#include "engine/loop/frame_loop.h"
#include "pages/profile_name_dialog.h"
#include "services/player_cards.h"
#include "services/server_profile.h"
#include "shell/main_controller.h"
#include "shell/screen_print.h"
#include "shell/quick_match_road.h"
#include "support/server_process.h"
#include "support/shell_phone.h"
#include "support/temp_data_dir.h"
#include "support/terms_acceptance.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QPushButton>
#include <QTemporaryDir>

#include <QMessageBox>
#include <QAbstractButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kovrat {
namespace {

using kovrat::testing::ServerProcess;

const QString NAME_RULE = QStringLiteral("3–20 karakter gir. A–Z, rakam veya alt çizgi kullan.");
const QString SAVED = QStringLiteral("Kullanıcı adın kaydedildi.");

struct Device : kovrat::testing::ShellPhone {
    QLineEdit *field() const { return controller->findChild<QLineEdit *>("GuidedNickname"); }
};

class NicknamePageTest : public kovrat::testing::TempDataDir {
protected:
    void SetUp() override {
        TempDataDir::SetUp();
        ASSERT_TRUE(server.start()) << server.output().toStdString();
        // Every status line shown, in order: the quick match page that follows a save may put its own line over
        // the saved one before a test looks.
        Log::set_sink([this](const QString &line) {
            std::fprintf(stdout, "%s\n", qPrintable(line));
            static const QString STATUS = QStringLiteral("KOVRAT status: ");
            if (!line.startsWith(STATUS)) return;
            const QMutexLocker lock(&shown_guard);
            shown.append(line.mid(STATUS.size()));
        });
    }
    void TearDown() override {
        Log::set_sink({});
        TempDataDir::TearDown();
    }
    bool was_shown(const QString &text) {
        const QMutexLocker lock(&shown_guard);
        return shown.contains(text);
    }
    bool until(const std::function<bool()> &done, qint64 limit_ms = 8000) {
        return kovrat::testing::wait_until(done, limit_ms);
    }
    // Quick match from the home page, up to the nickname page. A fresh account is a guest's, whose name is
    // picked on the profile editor; once linked (by e-mail or Google, here the record marked so) it gets the
    // nickname page. With `terms` the account then accepts the user terms, without which the server takes no
    // name.
    void open_gate(Device &device, bool terms = true) {
        device.controller->set_server_url(server.origin());
        device.controller->online_from_menu(QStringLiteral("quick"));
        ASSERT_TRUE(until([&] { return device.controller->screen() == Screen::PROFILE && idle(device); }))
            << device.status().toStdString();
        QVariantMap linked = device.record();
        linked.insert("linked", true);
        linked.insert("provider", "email");
        ASSERT_TRUE(device.controller->server_profile()->adopt(linked, device.controller->existing_road()->account_identity(),
                                                               server.origin()));
        device.controller->menu();
        device.controller->online_from_menu(QStringLiteral("quick"));
        ASSERT_EQ(device.controller->screen(), Screen::NICKNAME) << device.status().toStdString();
        ASSERT_TRUE(device.field());
        if (terms) {
            ASSERT_TRUE(kovrat::testing::accept_terms(server.origin(), device.controller->existing_road()->connect_token()));
        }
    }
    static bool idle(Device &device) {
        return !device.controller->server_profile()->busy && !device.controller->player_cards()->busy;
    }
    // Types `name` and presses save; true once the server's answer (or a local refusal) is in.
    bool save(Device &device, const QString &name) {
        device.field()->setText(name);
        device.controller->findChild<QPushButton *>("SaveGuidedNickname")->click();
        return until([&] { return !device.controller->server_profile()->busy; });
    }

    // Waits for the server's terms dialog that a refused name opens and presses "KABUL EDİYORUM" on it.
    void accept_terms_dialog(Device &device) {
        QMessageBox *terms = nullptr;
        ASSERT_TRUE(until([&] {
            terms = device.controller->findChild<QMessageBox *>("AcceptPublishedTerms");
            return terms && terms->isVisible();
        })) << "the terms dialog opens: " << device.status().toStdString();
        QAbstractButton *accept = nullptr;
        for (QAbstractButton *button : terms->buttons()) {
            if (button->text() == u"KABUL EDİYORUM") accept = button;
        }
        ASSERT_TRUE(accept);
        accept->click();
    }

    ServerProcess server;
    QMutex shown_guard;
    QStringList shown;
};

// A guest's account without a username is sent to the profile editor with the invitation to pick one, on every
// online action; the name chosen in its rename dialog lets the waiting quick match go on.
TEST_F(NicknamePageTest, AGuestPicksTheNameOnTheProfileEditorAndTheActionGoesOn) {
    Device device;
    device.controller->set_server_url(server.origin());
    device.controller->online_from_menu(QStringLiteral("quick"));
    ASSERT_TRUE(until([&] { return device.controller->screen() == Screen::PROFILE && idle(device); }))
        << device.status().toStdString();
    EXPECT_EQ(device.controller->current_profile_tab(), u"edit");
    EXPECT_TRUE(device.controller->waits_for_username());
    EXPECT_EQ(device.status(), u"Sana özel bir nick seçerek profilini oluştur.");
    EXPECT_FALSE(device.field()) << "no nickname page for a guest";
    // Home and back: the same invitation again.
    device.controller->menu();
    device.controller->online_from_menu(QStringLiteral("quick"));
    EXPECT_EQ(device.controller->screen(), Screen::PROFILE);
    EXPECT_EQ(device.controller->current_profile_tab(), u"edit");
    EXPECT_TRUE(was_shown(QStringLiteral("Sana özel bir nick seçerek profilini oluştur.")));

    ASSERT_TRUE(until([&] { return idle(device); }));
    ASSERT_TRUE(kovrat::testing::accept_terms(server.origin(), device.controller->existing_road()->connect_token()));
    // A refused name lands on the dialog's error line and the action still waits.
    device.controller->open_profile_name_dialog();
    auto *dialog = device.controller->findChild<ProfileNameDialog *>("ProfileNameDialog");
    ASSERT_TRUE(dialog);
    dialog->field->setText(QStringLiteral("ab"));
    dialog->submit();
    ASSERT_TRUE(until([&] { return idle(device); }));
    ASSERT_EQ(device.controller->screen(), Screen::PROFILE);
    EXPECT_FALSE(dialog->error->text().isEmpty());
    EXPECT_TRUE(device.controller->waits_for_username()) << "a refused name keeps the action waiting";
    dialog->field->setText(QStringLiteral("Misafir_Forvet"));
    dialog->submit();
    ASSERT_TRUE(until([&] { return device.controller->screen() == Screen::QUICK_MATCH; })) << device.status().toStdString();
    EXPECT_EQ(device.controller->current_profile().value("username"), "Misafir_Forvet");
    EXPECT_FALSE(device.controller->waits_for_username());
}

// A guest who names itself on the profile editor before accepting the user terms: the server's refusal opens
// the terms, and accepting them sends the name from the dialog again, so the waiting quick match goes on.
TEST_F(NicknamePageTest, AGuestsFirstNameIsSentAgainOnceTheTermsAreAccepted) {
    Device device;
    device.controller->set_server_url(server.origin());
    device.controller->online_from_menu(QStringLiteral("quick"));
    ASSERT_TRUE(until([&] { return device.controller->screen() == Screen::PROFILE && idle(device); }))
        << device.status().toStdString();
    device.controller->open_profile_name_dialog();
    auto *dialog = device.controller->findChild<ProfileNameDialog *>("ProfileNameDialog");
    ASSERT_TRUE(dialog);
    dialog->field->setText(QStringLiteral("Misafir_Kaleci"));
    dialog->submit();
    ASSERT_TRUE(until([&] { return device.controller->findChild<QMessageBox *>("AcceptPublishedTerms") != nullptr; }))
        << device.status().toStdString();
    EXPECT_EQ(device.status(), QString::fromUtf8(MainController::TERMS_FIRST));
    ASSERT_NO_FATAL_FAILURE(accept_terms_dialog(device));
    ASSERT_TRUE(until([&] { return device.controller->screen() == Screen::QUICK_MATCH; })) << device.status().toStdString();
    EXPECT_EQ(device.controller->current_profile().value("username"), "Misafir_Kaleci");
    EXPECT_FALSE(device.controller->waits_for_username());
}

// The page's tree, by node names and the texts the player reads.
TEST_F(NicknamePageTest, ThePageHoldsTheGuideTheFieldAndBothButtons) {
    Device device;
    ASSERT_NO_FATAL_FAILURE(open_gate(device));
    EXPECT_TRUE(device.controller->waits_for_username());
    QLineEdit *field = device.field();
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(field->placeholderText(), u"Örn. SahaUstasi");
    EXPECT_EQ(field->maxLength(), 20);
    auto *save_button = device.controller->findChild<QPushButton *>("SaveGuidedNickname");
    auto *skip = device.controller->findChild<QPushButton *>("SkipNickname");
    ASSERT_TRUE(save_button && skip);
    EXPECT_EQ(save_button->text(), u"KULLANICI ADINI KAYDET");
    EXPECT_EQ(skip->text(), u"DAHA SONRA");
    QStringList texts;
    for (QLabel *label : device.controller->pages().page()->findChildren<QLabel *>()) texts.append(label->text());
    for (const QString &expected :
         {QStringLiteral("KULLANICI ADINI SEÇ"), QStringLiteral("MAÇLARDA GÖRÜNECEK ADIN"),
          QStringLiteral("Arkadaşların seni bu adla bulabilecek."),
          QStringLiteral("3–20 karakter. A–Z harfleri, 0–9 rakamları ve alt çizgi (_) kullanabilirsin.")}) {
        EXPECT_TRUE(texts.contains(expected)) << expected.toStdString();
    }
}

// Name inputs against the real server: the local rule refuses without sending, a name another account holds
// (in any letter case) comes back refused with the page and the field kept, a good one is saved trimmed.
TEST_F(NicknamePageTest, NameInputsAreCheckedLocallyAndByTheServer) {
    Device holder;
    ASSERT_NO_FATAL_FAILURE(open_gate(holder));
    ASSERT_TRUE(save(holder, QStringLiteral("Kaleci_1")));
    ASSERT_TRUE(until([&] { return holder.controller->screen() == Screen::QUICK_MATCH; })) << holder.status().toStdString();

    Device device;
    ASSERT_NO_FATAL_FAILURE(open_gate(device));
    const qint64 revision = device.controller->current_profile().value("revision").toLongLong();
    struct Case {
        const char *what;
        QString input;
        QString status;
    };
    const Case refused[] = {
        {"too short", QStringLiteral("ab"), NAME_RULE},
        {"blank", QStringLiteral("    "), NAME_RULE},
        {"a space inside", QStringLiteral("Saha Ustasi"), NAME_RULE},
        {"a Turkish letter", QStringLiteral("Gökhan"), NAME_RULE},
        {"a sign", QStringLiteral("kale-ci"), NAME_RULE},
        {"taken, other case", QStringLiteral("KALECI_1"), QStringLiteral("Bu kullanıcı adı kullanımda.")},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(save(device, c.input));
        EXPECT_EQ(device.status(), c.status);
        EXPECT_EQ(device.controller->screen(), Screen::NICKNAME);
        ASSERT_TRUE(device.field());
        EXPECT_EQ(device.field()->text(), c.input) << "the field keeps what was typed";
        const QVariantMap held = device.controller->current_profile();
        EXPECT_TRUE(held.value("username").toString().isEmpty());
        EXPECT_EQ(held.value("revision").toLongLong(), revision) << "nothing was saved";
    }

    // The field itself takes no more than 20 characters.
    device.field()->setText(QStringLiteral("A").repeated(24));
    EXPECT_EQ(device.field()->text().size(), 20);

    ASSERT_TRUE(save(device, QStringLiteral("  Saha_Ustasi9  ")));
    ASSERT_TRUE(until([&] { return device.controller->screen() == Screen::QUICK_MATCH; })) << device.status().toStdString();
    EXPECT_EQ(device.controller->current_profile().value("username"), "Saha_Ustasi9") << "sent without the blanks";
    EXPECT_EQ(device.controller->preferences().nickname, "Saha_Ustasi9") << "the username is the display name";
    EXPECT_FALSE(device.controller->waits_for_username());
}

// The gate: quick match shows the nickname page first, the saved name goes on to the quick match page with the
// saved note; the next quick match goes straight there.
TEST_F(NicknamePageTest, QuickMatchWaitsForTheNameThenGoesOn) {
    Device device;
    ASSERT_NO_FATAL_FAILURE(open_gate(device, false));
    ASSERT_TRUE(save(device, QStringLiteral("Forvet_7")));
    EXPECT_EQ(device.status(), QString::fromUtf8(MainController::TERMS_FIRST)) << "the server's refusal in words";
    EXPECT_EQ(device.controller->screen(), Screen::NICKNAME);
    EXPECT_TRUE(device.controller->waits_for_username()) << "the quick match still waits";
    // The refusal opens the server's terms; accepting them sends the name on the page again.
    ASSERT_NO_FATAL_FAILURE(accept_terms_dialog(device));
    ASSERT_TRUE(until([&] { return device.controller->screen() == Screen::QUICK_MATCH; })) << device.status().toStdString();
    EXPECT_TRUE(was_shown(SAVED));
    EXPECT_FALSE(device.controller->waits_for_username());

    device.controller->menu();
    device.controller->online_from_menu(QStringLiteral("quick"));
    EXPECT_EQ(device.controller->screen(), Screen::QUICK_MATCH) << "an account with a name passes the gate at once";
    device.controller->nickname_page();
    EXPECT_EQ(device.controller->screen(), Screen::QUICK_MATCH) << "with a username set the page is not shown";
}

// With the terms accepted, the enter key saves the name as the button does.
TEST_F(NicknamePageTest, TheEnterKeySavesTheName) {
    Device device;
    ASSERT_NO_FATAL_FAILURE(open_gate(device));
    device.field()->setText(QStringLiteral("Forvet_8"));
    emit device.field()->returnPressed();
    ASSERT_TRUE(until([&] { return device.controller->screen() == Screen::QUICK_MATCH; })) << device.status().toStdString();
    EXPECT_TRUE(was_shown(SAVED));
}

// "DAHA SONRA" and the back key leave without a name: the gate is cleared, home is shown and the quick match
// does not open behind the player's back.
TEST_F(NicknamePageTest, LeavingWithoutANameClearsTheGate) {
    Device device;
    ASSERT_NO_FATAL_FAILURE(open_gate(device));
    device.controller->findChild<QPushButton *>("SkipNickname")->click();
    EXPECT_EQ(device.controller->screen(), Screen::MENU);
    EXPECT_FALSE(device.controller->waits_for_username());

    device.controller->online_from_menu(QStringLiteral("quick"));
    EXPECT_EQ(device.controller->screen(), Screen::NICKNAME) << "the cached account still has no name";
    device.controller->handle_back(false);
    EXPECT_EQ(device.controller->screen(), Screen::MENU);
    EXPECT_FALSE(device.controller->waits_for_username());
    until([] { return false; }, 300);
    EXPECT_EQ(device.controller->screen(), Screen::MENU);
}

}  // namespace
}  // namespace kovrat

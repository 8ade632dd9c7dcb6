// The shell's flows around the home page against the real kovrat-server on loopback: an e-mail registration
// chosen on a phone's welcome page finishes onboarding, and the level-up notice of the home page with its
// acknowledgement to the server.
#include "core/base/config_document.h"
#include "core/base/data_folder.h"
#include "core/catalog/remote_market.h"
#include "engine/loop/frame_loop.h"
#include "kit/ui/game_notice.h"
#include "menu/main_menu.h"
#include "platform/fake_kovrat_google.h"
#include "platform/kovrat_google.h"
#include "platform/phone_os.h"
#include "services/email_link.h"
#include "services/google_link.h"
#include "services/server_profile.h"
#include "shell/main_controller.h"
#include "shell/match_hud.h"
#include "shell/quick_match_road.h"
#include "shell/screen_print.h"
#include "support/server_process.h"
#include "support/shell_phone.h"
#include "support/temp_data_dir.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

namespace kovrat {
namespace {

using kovrat::testing::ServerProcess;

bool until(const std::function<bool()> &done, qint64 limit_ms = 9000) {
    return kovrat::testing::wait_until(done, limit_ms);
}

void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

struct Device : kovrat::testing::ShellPhone {
    using ShellPhone::ShellPhone;

    bool idle() const { return !controller->server_profile()->busy && !controller->email_link()->busy; }
};


class HomeFlowsTest : public kovrat::testing::TempDataDir {
protected:
    void SetUp() override {
        TempDataDir::SetUp();
        ASSERT_TRUE(server.start()) << server.output().toStdString();
    }
    void TearDown() override {
        PhoneOs::force(std::nullopt);
        TempDataDir::TearDown();
    }
    ServerProcess server;
};

// Welcome page → "E-posta ile kayıt ol" → the access page → the outbox code: the account is linked, onboarding
// is marked done, the home page shows the outcome and the tutorial is offered.
TEST_F(HomeFlowsTest, AnEmailRegistrationFromTheWelcomePageFinishesOnboarding) {
    PhoneOs::force(true);
    Device device(server.origin());
    ASSERT_EQ(device.controller->screen(), Screen::WELCOME);
    device.node("WelcomeRegister")->click();
    settle();
    ASSERT_EQ(device.controller->screen(), Screen::ACCESS);
    ASSERT_TRUE(device.node("AccessPrepare"));
    device.node("AccessPrepare")->click();
    ASSERT_TRUE(until([&] { return !device.record().isEmpty() && device.idle(); })) << device.status().toStdString();
    ASSERT_EQ(device.controller->screen(), Screen::ACCESS) << "the record rebuilds the access page";
    device.controller->email_link()->options(server.origin());
    ASSERT_TRUE(until([&] { return device.idle() && device.node("AccessSendCode") && device.node("AccessSendCode")->isEnabled(); }));
    device.node<QLineEdit>("AccessEmail")->setText(QStringLiteral("yeni@example.com"));
    device.node("AccessSendCode")->click();
    ASSERT_TRUE(until([&] { return device.node<QLineEdit>("AccessCode") != nullptr && device.idle(); }))
        << device.status().toStdString();
    const QString code = server.last_mailed_code();
    ASSERT_FALSE(code.isEmpty());
    device.node<QLineEdit>("AccessCode")->setText(code);
    device.node("AccessVerify")->click();
    ASSERT_TRUE(until([&] { return device.controller->screen() == Screen::MENU; })) << device.status().toStdString();
    settle();
    EXPECT_EQ(device.status(), u"E-posta hesabın doğrulandı.");
    EXPECT_FALSE(device.controller->welcome_needed());
    EXPECT_TRUE(device.record().value("linked").toBool());
    ConfigDocument cfg;
    cfg.load(DataFolder::file(QStringLiteral("settings.cfg")));
    EXPECT_EQ(cfg.value(QStringLiteral("onboarding"), QStringLiteral("completed")), QVariant(true));
    EXPECT_NE(device.controller->findChild<QWidget *>(QStringLiteral("TutorialOffer")), nullptr);
}

// A level-up the server reports shows on the home page once per visit; its "TAMAM" acknowledges the level at
// the server, whose answer carries no reward any more.
TEST_F(HomeFlowsTest, TheLevelUpNoticeShowsOnHomeAndItsAcknowledgementReachesTheServer) {
    Device device(server.origin());
    device.controller->access_page();
    device.node("AccessPrepare")->click();
    ASSERT_TRUE(until([&] { return !device.record().isEmpty() && device.idle(); })) << device.status().toStdString();
    QVariantMap leveled = device.record();
    leveled.insert("experience", QVariantMap{{"level", 3},
                                             {"xp", 10},
                                             {"next_xp", 200},
                                             {"total_xp", 260},
                                             {"earned", 0},
                                             {"match", ""},
                                             {"level_up", QVariantMap{{"level", 3}, {"disks", 40}, {"chests", 1}}}});
    ASSERT_TRUE(device.controller->server_profile()->adopt(leveled, device.controller->existing_road()->account_identity(),
                                                           server.origin()));
    device.controller->menu();
    settle();
    QCoreApplication::processEvents();
    auto *notice = device.controller->findChild<GameNotice *>(QStringLiteral("LevelRewardNotice"));
    ASSERT_NE(notice, nullptr);
    ASSERT_TRUE(notice->isVisibleTo(device.controller.get()));
    EXPECT_EQ(notice->heading->text(), u"SEVİYE ATLADIN");
    EXPECT_EQ(notice->body->text(), u"3. seviyeye ulaştın!\n+40 Saflaştırılmış Disk\n+1 Kozmetik Sandığı · Envanter'de");
    EXPECT_EQ(notice->action->text(), u"TAMAM");
    EXPECT_EQ(notice->layer(), 108);
    // Shown already: a second attempt on the same visit leaves it alone; the back key dismisses it.
    device.controller->show_level_reward();
    device.controller->handle_back(false);
    EXPECT_FALSE(notice->isVisibleTo(device.controller.get()));
    EXPECT_FALSE(device.controller->is_exiting()) << "the back key went to the notice, not to the quit";
    ASSERT_TRUE(device.controller->server_profile()->busy) << "the acknowledgement is on its way";
    ASSERT_TRUE(until([&] { return device.idle(); }));
    EXPECT_FALSE(device.record().value("experience").toMap().contains("level_up"));
    device.controller->menu();
    settle();
    QCoreApplication::processEvents();
    EXPECT_FALSE(notice->isVisibleTo(device.controller.get()));
}

// On the phone's home page with no match to go back to, the start restores the account quietly: the record is
// fetched, the home page shows its level and the connection opens in the background, the page staying.
TEST_F(HomeFlowsTest, ThePhonesHomePageRestoresTheAccountQuietly) {
    ConfigDocument cfg;
    cfg.set_value(QStringLiteral("settings"), QStringLiteral("name"), QStringLiteral("Kaleci"));
    cfg.set_value(QStringLiteral("onboarding"), QStringLiteral("completed"), true);
    ASSERT_EQ(cfg.save(DataFolder::file(QStringLiteral("settings.cfg"))), ConfigDocument::Error::OK);
    ASSERT_TRUE(kovrat::testing::store_online_configuration());
    PhoneOs::force(true);
    Device device(server.origin());
    ASSERT_EQ(device.controller->screen(), Screen::MENU);
    auto *home = device.controller->pages().page_as<MainMenu>();
    ASSERT_NE(home, nullptr);
    EXPECT_TRUE(home->profile_level->isHidden()) << "no account known yet";
    device.controller->restore_startup_session();
    EXPECT_EQ(device.controller->login_target(), u"home-profile");
    ASSERT_TRUE(until([&] { return !device.record().isEmpty() && device.idle(); })) << device.status().toStdString();
    EXPECT_EQ(device.controller->screen(), Screen::MENU);
    EXPECT_EQ(device.controller->pages().page_as<MainMenu>(), home) << "the page is not rebuilt";
    EXPECT_EQ(device.controller->login_target(), u"rooms");
    EXPECT_FALSE(home->profile_level->isHidden());
    EXPECT_EQ(home->profile_level->text(), u"1");
    EXPECT_EQ(home->account_button->text(), u"GİRİŞ YAP");
    ASSERT_TRUE(until([&] { return device.controller->existing_road() && device.controller->existing_road()->signed_in(); }))
        << "the connection warms up in the background";
    EXPECT_EQ(device.controller->current_lobby(), &device.controller->existing_road()->lobby);
    EXPECT_EQ(device.controller->current_transport(), &device.controller->existing_road()->transport)
        << "the warmed-up socket is the current transport";
    EXPECT_EQ(device.controller->screen(), Screen::MENU);
    EXPECT_TRUE(device.status().isEmpty()) << device.status().toStdString();
}

// The end of the guided tutorial on the phone's home page tries the start-up connection again once the frame is
// done: with no match to go back to, the account is restored quietly and the connection warms up.
TEST_F(HomeFlowsTest, TheEndOfTheGuidedTutorialTriesTheStartUpConnectionAgain) {
    ConfigDocument cfg;
    cfg.set_value(QStringLiteral("settings"), QStringLiteral("name"), QStringLiteral("Kaleci"));
    cfg.set_value(QStringLiteral("onboarding"), QStringLiteral("completed"), true);
    ASSERT_EQ(cfg.save(DataFolder::file(QStringLiteral("settings.cfg"))), ConfigDocument::Error::OK);
    ASSERT_TRUE(kovrat::testing::store_online_configuration());
    PhoneOs::force(true);
    Device device(server.origin());
    device.controller->start_practice(true);
    ASSERT_TRUE(device.controller->in_guided_training() && device.controller->match_hud());
    emit device.controller->match_hud()->tutorial_finished();
    EXPECT_EQ(device.controller->screen(), Screen::MENU);
    EXPECT_EQ(device.controller->login_target(), u"rooms") << "nothing online before the frame is done";
    EXPECT_FALSE(device.controller->existing_road() && device.controller->existing_road()->reconnecting());
    ASSERT_TRUE(until([&] { return !device.record().isEmpty() && device.idle(); })) << device.status().toStdString();
    ASSERT_TRUE(until([&] { return device.controller->existing_road() && device.controller->existing_road()->signed_in(); }));
    EXPECT_EQ(device.controller->screen(), Screen::MENU);
    EXPECT_EQ(device.controller->login_target(), u"rooms");
}

// Destinations that need no username: the clubs page opens for a guest whose account has none, where a room
// destination first asks for the username.
TEST_F(HomeFlowsTest, TheClubsOpenWithoutAUsernameWhereRoomsAskForOne) {
    Device device(server.origin());
    device.controller->online_from_menu(QStringLiteral("clubs"));
    ASSERT_TRUE(until([&] { return device.controller->screen() == Screen::CLUBS; })) << device.status().toStdString();
    EXPECT_EQ(device.controller->login_target(), u"rooms");
    device.controller->menu();
    settle();
    device.controller->online_from_menu(QStringLiteral("rooms"));
    ASSERT_TRUE(until([&] { return device.controller->screen() == Screen::PROFILE; })) << device.status().toStdString();
    EXPECT_EQ(device.controller->current_profile_tab(), u"edit") << "a guest picks the name on the profile editor";
}

// Google chosen on the welcome page, with the server's stand-in sign-in and the phone plugin's: the sign-in
// starts by itself once the access page has the server's options and the account record, and its completion
// finishes onboarding.
class GoogleWelcomeTest : public kovrat::testing::TempDataDir {
protected:
    void SetUp() override {
        TempDataDir::SetUp();
        ASSERT_TRUE(server.start({"--google-stand-in"})) << server.output().toStdString();
        plugin.token_issuer = server.url("/google/stand-in-token");
        KovratGoogle::register_singleton(&plugin);
    }
    void TearDown() override {
        KovratGoogle::register_singleton(nullptr);
        PhoneOs::force(std::nullopt);
        TempDataDir::TearDown();
    }
    ServerProcess server;
    FakeKovratGoogle plugin;
};

TEST_F(GoogleWelcomeTest, GoogleFromTheWelcomePageStartsByItselfAndFinishesOnboarding) {
    PhoneOs::force(true);
    Device device(server.origin());
    ASSERT_EQ(device.controller->screen(), Screen::WELCOME);
    device.node("WelcomeGoogle")->click();
    settle();
    ASSERT_EQ(device.controller->screen(), Screen::ACCESS) << device.status().toStdString();
    EXPECT_TRUE(device.controller->welcome_google_waiting());
    device.node("AccessPrepare")->click();
    ASSERT_TRUE(until([&] { return !device.record().isEmpty() && device.idle(); })) << device.status().toStdString();
    EXPECT_FALSE(plugin.calls.contains(QStringLiteral("signIn"))) << "not before the server's options are in";
    device.controller->email_link()->options(server.origin());
    ASSERT_TRUE(until([&] { return device.controller->screen() == Screen::MENU; }, 12000)) << device.status().toStdString();
    settle();
    EXPECT_TRUE(plugin.calls.contains(QStringLiteral("signIn")));
    EXPECT_FALSE(device.controller->welcome_google_waiting());
    EXPECT_FALSE(device.controller->welcome_needed());
    EXPECT_EQ(device.record().value("provider"), "google");
    EXPECT_EQ(device.status(), u"Google ile giriş yapıldı.");
    ConfigDocument cfg;
    cfg.load(DataFolder::file(QStringLiteral("settings.cfg")));
    EXPECT_EQ(cfg.value(QStringLiteral("onboarding"), QStringLiteral("completed")), QVariant(true));
    EXPECT_NE(device.controller->findChild<QWidget *>(QStringLiteral("TutorialOffer")), nullptr);
}

}  // namespace
}  // namespace kovrat

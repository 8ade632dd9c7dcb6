// A phone's first run: the welcome page and its three ways in, the onboarding mark, the tutorial offer and a
// room link that arrived meanwhile; and the notices over every page that take the back key and the window's
// close request first (the connectivity guard's, the level-up one).
#include "core/base/config_document.h"
#include "core/base/data_folder.h"
#include "core/records/room_invite.h"
#include "kit/ui/game_notice.h"
#include "menu/welcome_screen.h"
#include "online/identity/eos_setup.h"
#include "pages/connection_setup_page.h"
#include "platform/fake_kovrat_google.h"
#include "platform/kovrat_google.h"
#include "platform/phone_os.h"
#include "services/google_link.h"
#include "services/internet_guard.h"
#include "shell/controller_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace kovrat::testing {
namespace {

const QString TUTORIAL_TEXT =
    QStringLiteral("İlk maçından önce hareketi, kamerayı, şutu ve maç ayarlarını sahada öğrenmek ister misin?");

class OnboardingFlowTest : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        PhoneOs::force(true);
    }
    void TearDown() override {
        ControllerTest::TearDown();
        PhoneOs::force(std::nullopt);
        KovratGoogle::register_singleton(nullptr);
    }
    // Writes the settings file a device starts with.
    void write_settings(const QVariant &name, const QVariant &completed) {
        ConfigDocument cfg;
        if (name.isValid()) cfg.set_value(QStringLiteral("settings"), QStringLiteral("name"), name);
        if (completed.isValid()) cfg.set_value(QStringLiteral("onboarding"), QStringLiteral("completed"), completed);
        ASSERT_EQ(cfg.save(DataFolder::file(QStringLiteral("settings.cfg"))), ConfigDocument::Error::OK);
    }
    bool onboarding_mark() const {
        ConfigDocument cfg;
        cfg.load(DataFolder::file(QStringLiteral("settings.cfg")));
        return cfg.value(QStringLiteral("onboarding"), QStringLiteral("completed")) == QVariant(true);
    }
    WelcomeScreen *welcome() const { return controller->pages().page_as<WelcomeScreen>(); }
    QWidget *tutorial_offer() const { return controller->findChild<QWidget *>(QStringLiteral("TutorialOffer")); }
    QString status() const { return controller->pages().status() ? controller->pages().status()->text() : QString(); }
};

// Which files open on the welcome page, and the guest name a pending or finished onboarding gives a placeholder.
TEST_F(OnboardingFlowTest, TheWelcomePageOpensOnlyForAFirstRunWithoutAChosenName) {
    struct Case {
        const char *what;
        QVariant name;
        QVariant completed;
        bool welcome;
        QString nickname;
    };
    const QList<Case> cases{
        {"a fresh device", QVariant(), QVariant(), true, QStringLiteral("Misafir")},
        {"the placeholder name", QStringLiteral("Oyuncu"), false, true, QStringLiteral("Misafir")},
        {"the guest name", QStringLiteral("Misafir"), false, true, QStringLiteral("Misafir")},
        {"a chosen name", QStringLiteral("Kaleci"), false, false, QStringLiteral("Kaleci")},
        {"onboarding done", QStringLiteral("Oyuncu"), true, false, QStringLiteral("Misafir")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        ASSERT_NO_FATAL_FAILURE(write_settings(c.name, c.completed));
        start();
        EXPECT_EQ(controller->screen(), c.welcome ? Screen::WELCOME : Screen::MENU);
        EXPECT_EQ(controller->welcome_needed(), c.welcome);
        EXPECT_EQ(controller->preferences().nickname, c.nickname);
    }
    // Off the phone there is no onboarding.
    TearDown();
    SetUp();
    PhoneOs::force(false);
    start();
    EXPECT_EQ(controller->screen(), Screen::MENU);
}

// The guest choice writes the mark, goes home and offers the tutorial; declining keeps the home page.
TEST_F(OnboardingFlowTest, PlayingAsAGuestFinishesOnboardingAndOffersTheTutorial) {
    start();
    ASSERT_NE(welcome(), nullptr);
    auto *guest = welcome()->findChild<QPushButton *>(QStringLiteral("WelcomeGuest"));
    ASSERT_NE(guest, nullptr);
    guest->click();
    settle();
    EXPECT_EQ(controller->screen(), Screen::MENU);
    EXPECT_FALSE(controller->welcome_needed());
    EXPECT_TRUE(onboarding_mark());
    QWidget *offer = tutorial_offer();
    ASSERT_NE(offer, nullptr);
    EXPECT_TRUE(offer->isVisibleTo(controller.get()));
    EXPECT_EQ(offer->size(), QSize(600, 170));
    EXPECT_EQ(offer->findChild<QLabel *>(QStringLiteral("PageConfirmationTitle"))->text(), u"REHBER EĞİTİMİ");
    EXPECT_EQ(offer->findChild<QLabel *>(QStringLiteral("PageConfirmationText"))->text(), TUTORIAL_TEXT);
    EXPECT_EQ(offer->findChild<QPushButton *>(QStringLiteral("PageConfirmationYes"))->text(), u"REHBERE BAŞLA");
    offer->findChild<QPushButton *>(QStringLiteral("PageConfirmationNo"))->click();
    settle();
    frame();
    EXPECT_EQ(controller->screen(), Screen::MENU);
    EXPECT_FALSE(controller->is_playing());

    // The next start knows onboarding is done.
    controller.reset();
    controller = std::make_unique<MainController>(market, loop.get());
    controller->set_quit_handler([this] { ++quits; });
    start();
    EXPECT_EQ(controller->screen(), Screen::MENU);
}

TEST_F(OnboardingFlowTest, AcceptingTheTutorialOfferStartsTheGuidedTutorial) {
    start();
    controller->enter_as_guest();
    settle();
    ASSERT_NE(tutorial_offer(), nullptr);
    tutorial_offer()->findChild<QPushButton *>(QStringLiteral("PageConfirmationYes"))->click();
    settle();
    EXPECT_TRUE(controller->is_playing());
    EXPECT_TRUE(controller->in_guided_training());
}

// E-mail opens the access page, whose back and guest buttons lead back into onboarding; Google without the
// sign-in on the device says so and stays.
TEST_F(OnboardingFlowTest, TheAccessPageDuringOnboardingLeadsBackToTheWelcomePage) {
    start();
    emit welcome()->registration_requested();
    settle();
    ASSERT_EQ(controller->screen(), Screen::ACCESS);
    EXPECT_EQ(controller->current_access_operation(), u"link");
    EXPECT_FALSE(controller->welcome_google_waiting());
    controller->handle_back(false);
    settle();
    EXPECT_EQ(controller->screen(), Screen::WELCOME);

    emit welcome()->google_requested();
    settle();
    EXPECT_EQ(controller->screen(), Screen::WELCOME);
    EXPECT_EQ(status(), QString::fromUtf8(MainController::GOOGLE_UNAVAILABLE));
    EXPECT_FALSE(controller->welcome_google_waiting());

    FakeKovratGoogle plugin;
    KovratGoogle::register_singleton(&plugin);
    controller->forget_google_link_for_test();
    emit welcome()->google_requested();
    settle();
    ASSERT_EQ(controller->screen(), Screen::ACCESS);
    EXPECT_TRUE(controller->welcome_google_waiting());
    // Google waits for the server's sign-in options and the account record: nothing starts without them.
    controller->maybe_start_welcome_google();
    EXPECT_TRUE(controller->welcome_google_waiting());
    EXPECT_FALSE(plugin.calls.contains(QStringLiteral("signIn")));

    click("AccessGuest");
    EXPECT_EQ(controller->screen(), Screen::MENU);
    EXPECT_TRUE(onboarding_mark());
    EXPECT_FALSE(controller->welcome_google_waiting());
    // After onboarding the access page's back goes home.
    controller->access_page();
    settle();
    controller->handle_back(false);
    settle();
    EXPECT_EQ(controller->screen(), Screen::MENU);
}

// A link that arrives during onboarding is only kept; finishing opens it (asked first) instead of the tutorial.
TEST_F(OnboardingFlowTest, ARoomLinkFromOnboardingIsOpenedInsteadOfTheTutorialOffer) {
    start();
    controller->set_server_url({});  // no server here: the road is made but never signs in
    const QString room = QStringLiteral("0123456789abcdef01234567");
    const QString link = RoomInvite::link(room, QString(48, QLatin1Char('a')));
    ASSERT_FALSE(link.isEmpty());
    ASSERT_TRUE(controller->open_invite_link(link));
    EXPECT_EQ(controller->screen(), Screen::WELCOME);
    EXPECT_EQ(controller->login_target(), u"rooms");
    controller->enter_as_guest();
    settle();
    EXPECT_EQ(tutorial_offer(), nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(controller->waiting_invite().value(QStringLiteral("room")), room);
    EXPECT_TRUE(controller->waiting_invite().value(QStringLiteral("ask")).toBool());
    EXPECT_EQ(controller->login_target(), u"invite");
}

// The gates of every online entry that come before the server: nothing online opens over the welcome page,
// and the home page's name field must hold a name.
TEST_F(OnboardingFlowTest, OnlineEntriesWaitForOnboardingAndAName) {
    start();
    controller->online_from_menu(QStringLiteral("quick"));
    EXPECT_EQ(controller->screen(), Screen::WELCOME);
    EXPECT_EQ(controller->existing_road(), nullptr) << "no connection is opened during onboarding";

    controller->enter_as_guest();
    settle();
    ASSERT_EQ(controller->screen(), Screen::MENU);
    ASSERT_TRUE(controller->home_name_field());
    controller->home_name_field()->setText(QStringLiteral("   "));
    controller->online_from_menu(QStringLiteral("rooms"));
    EXPECT_EQ(controller->screen(), Screen::MENU);
    EXPECT_EQ(status(), QString::fromUtf8(MainController::NAME_NEEDED));
    EXPECT_EQ(controller->preferences().nickname, u"Misafir") << "an empty field leaves the name as it was";
    EXPECT_EQ(controller->existing_road(), nullptr);
}

// During onboarding the connection page leads back to the welcome page, its automatic setup called off; once
// onboarding is done it leads home.
TEST_F(OnboardingFlowTest, TheConnectionPagesBackFollowsOnboarding) {
    start();
    controller->set_server_url(QStringLiteral("http://127.0.0.1:1"));
    controller->open_welcome_access(false);
    settle();
    ASSERT_EQ(controller->screen(), Screen::ACCESS);
    controller->online_from_menu(QStringLiteral("access"));
    ASSERT_EQ(controller->screen(), Screen::CONNECTION);
    auto *page = controller->pages().page_as<ConnectionSetupPage>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->back_button()->text(), u"‹ Geri");
    QCoreApplication::processEvents();  // the frame ends: the setup asks the server
    EXPECT_TRUE(controller->online_setup()->busy);
    page->back_button()->click();
    settle();
    EXPECT_EQ(controller->screen(), Screen::WELCOME);
    EXPECT_FALSE(controller->online_setup()->busy) << "the setup is called off with the page";

    controller->enter_as_guest();
    settle();
    ASSERT_EQ(controller->screen(), Screen::MENU);
    controller->online_from_menu(QStringLiteral("rooms"));
    ASSERT_EQ(controller->screen(), Screen::CONNECTION);
    page = controller->pages().page_as<ConnectionSetupPage>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->back_button()->text(), u"‹ Ana menü");
    controller->handle_back(false);
    EXPECT_EQ(controller->screen(), Screen::MENU);
    EXPECT_FALSE(controller->online_setup()->busy);
}

// The connectivity notice takes the back key for a new check and stays while the device is offline; a close
// request of the window then still ends the program.
TEST_F(OnboardingFlowTest, TheConnectivityNoticeHoldsTheBackKeyButNotTheWindowsClose) {
    FakeKovratGoogle plugin;
    plugin.internet = false;
    KovratGoogle::register_singleton(&plugin);
    ASSERT_NO_FATAL_FAILURE(write_settings(QStringLiteral("Kaleci"), true));
    start();
    ASSERT_NE(controller->connectivity_guard(), nullptr);
    controller->connectivity_guard()->start(QStringLiteral("https://oyun.example.com"));
    controller->connectivity_guard()->accept_state(false);
    auto *notice = controller->findChild<GameNotice *>(QStringLiteral("ConnectivityNotice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisibleTo(controller.get()));
    EXPECT_EQ(notice->heading->text(), QString::fromUtf8(InternetGuard::NOTICE_TITLE));
    EXPECT_EQ(notice->layer(), 110);

    const qsizetype checks = plugin.calls.count(QStringLiteral("hasInternetConnection"));
    controller->handle_back(false);
    EXPECT_GT(plugin.calls.count(QStringLiteral("hasInternetConnection")), checks);
    EXPECT_TRUE(notice->isVisibleTo(controller.get()));
    EXPECT_FALSE(controller->is_exiting());
    EXPECT_EQ(controller->screen(), Screen::MENU);

    controller->handle_back(true);
    EXPECT_TRUE(controller->is_exiting());
    for (int i = 0; i < 40 && quits == 0; ++i) frame();
    EXPECT_EQ(quits, 1);
}

TEST_F(OnboardingFlowTest, TheConnectivityNoticeGoesWhenTheNetworkComesBack) {
    FakeKovratGoogle plugin;
    KovratGoogle::register_singleton(&plugin);
    ASSERT_NO_FATAL_FAILURE(write_settings(QStringLiteral("Kaleci"), true));
    start();
    controller->connectivity_guard()->start(QStringLiteral("https://oyun.example.com"));
    controller->connectivity_guard()->accept_state(false);
    auto *notice = controller->findChild<GameNotice *>(QStringLiteral("ConnectivityNotice"));
    ASSERT_TRUE(notice && notice->isVisibleTo(controller.get()));
    controller->connectivity_guard()->accept_state(true);
    EXPECT_FALSE(notice->isVisibleTo(controller.get()));
    controller->handle_back(false);  // the home page's back: the quit sequence
    EXPECT_TRUE(controller->is_exiting());
}

// A lost network lets go of the stick at once: the match does not run on with the last input.
TEST_F(OnboardingFlowTest, ALostNetworkClearsTheMatchInput) {
    FakeKovratGoogle plugin;
    KovratGoogle::register_singleton(&plugin);
    ASSERT_NO_FATAL_FAILURE(write_settings(QStringLiteral("Kaleci"), true));
    start();
    controller->connectivity_guard()->start(QStringLiteral("https://oyun.example.com"));
    controller->start_training();
    settle();
    ASSERT_TRUE(controller->is_playing());
    ASSERT_NE(hud(), nullptr);
    hud()->set_move(Vec2(1.0, 0.0));
    hud()->hold(true);
    controller->connectivity_guard()->accept_state(false);
    EXPECT_DOUBLE_EQ(hud()->move().x, 0.0);
    EXPECT_FALSE(hud()->input_down());
    EXPECT_TRUE(controller->is_playing()) << "an offline match plays on";
}

}  // namespace
}  // namespace kovrat::testing

/*
 * Takes the main controller through its pages by button clicks, page signals and back requests,
 * and checks the screen it reaches together with the simulation, settings and log lines behind it.
 * start() brings the controller up, so a test that needs stored settings writes them first. A page
 * change is followed by settle(), which frees the replaced page before widgets are looked up
 * again. Matches advance when frame() steps the manual clock, so the outcome does not hang on real
 * time.
 */
#include "controller_fixture.h"

#include "core/base/config_document.h"
#include "core/base/log.h"
#include "core/records/profile_store.h"

#include "menu/mode_selection_screen.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

namespace kovrat {
namespace {

using testing::ControllerTest;


// The asserts along the way stop the test at the first wrong page, since later steps use widgets
// or a match that exist there.
TEST_F(ControllerTest, OfflineRoadFromHomeThroughABotMatchToTheLobbyAndQuit) {
    start();
    EXPECT_EQ(controller->screen(), Screen::MENU);
    EXPECT_FALSE(controller->checks_started());  // headless: no network checks
    play();
    EXPECT_EQ(controller->screen(), Screen::PLAY_SELECTION);
    auto *vitrine = controller->findChild<ModeSelectionScreen *>();
    ASSERT_NE(vitrine, nullptr);
    emit vitrine->family_requested(QStringLiteral("custom"));
    settle();
    EXPECT_EQ(controller->chosen_play_mode(), "rooms");
    // Looked up again because choosing a family may replace the page, and settle() would then have
    // freed the one the old pointer names.
    vitrine = controller->findChild<ModeSelectionScreen *>();
    ASSERT_NE(vitrine, nullptr);
    EXPECT_EQ(vitrine->family, "custom");
    emit vitrine->launch_requested(QStringLiteral("practice"));
    settle();
    EXPECT_EQ(controller->screen(), Screen::TRAINING_SELECTION);
    click("StartBotMatch");
    ASSERT_EQ(controller->screen(), Screen::GAME);
    ASSERT_TRUE(controller->is_playing());
    EXPECT_EQ(controller->match_hud()->note(), "Çevrimdışı bot maçı");
    // Two seconds of match time are 40 frames of 50 ms. The limit of 400 frames, or 20 seconds,
    // leaves ample room for whatever runs besides play and still ends the loop if no result comes.
    controller->simulation_for_test()->duration = 2.0;  // a short match
    ASSERT_TRUE(frames_until(Screen::MATCH_RESULT, 400));
    EXPECT_FALSE(controller->is_playing());
    // By the time the result page shows, the match is already taken down: the stage is gone, and
    // the result lives on as a waiting result and one journal entry.
    EXPECT_EQ(controller->match_stage(), nullptr);
    EXPECT_TRUE(controller->result_waiting());
    EXPECT_EQ(controller->match_journal().entries.size(), 1);
    click("CloseResult");
    EXPECT_EQ(controller->screen(), Screen::TRAINING_LOBBY);
    click("HomeButton");
    EXPECT_EQ(controller->screen(), Screen::MENU);
    // Back on the home page begins the quit. is_exiting() turns true at once, while the quit
    // handler is given up to 20 frames, one second, to be called.
    controller->handle_back(false);
    EXPECT_TRUE(controller->is_exiting());
    for (int i = 0; i < 20 && quits == 0; ++i) {
        frame();
    }
    // The loop stops at the first call, so this fails both when the handler never ran and when it
    // ran twice within that frame.
    EXPECT_EQ(quits, 1);
}

// Offline the home page shows a guest: the account button invites to sign in and the bell counts no unread
// notification, each with its tooltip.
TEST_F(ControllerTest, TheHomePageShowsAGuestsAccountAndBell) {
    start();
    auto *account = controller->findChild<QPushButton *>(QStringLiteral("HomeAccount"));
    auto *bell = controller->findChild<QPushButton *>(QStringLiteral("HomeNotifications"));
    ASSERT_NE(account, nullptr);
    ASSERT_NE(bell, nullptr);
    EXPECT_EQ(account->text(), QStringLiteral("GİRİŞ YAP"));
    EXPECT_EQ(account->toolTip(), QStringLiteral("Hesabına giriş yap veya kaydol"));
    EXPECT_EQ(bell->text(), QStringLiteral("BİLDİRİMLER"));
    EXPECT_EQ(bell->toolTip(), QStringLiteral("Bildirimler · 0 okunmamış"));
}

// Without an account record from the server there is nothing to name: the home menu's nickname request and a
// direct call leave the current page as it is, and no gate is left behind.
TEST_F(ControllerTest, TheNicknamePageNeedsAnAccountRecord) {
    start();
    ASSERT_EQ(controller->screen(), Screen::MENU);
    emit controller->pages().page_as<MainMenu>()->nickname_requested();
    EXPECT_EQ(controller->screen(), Screen::MENU);
    controller->nickname_page();
    EXPECT_EQ(controller->screen(), Screen::MENU);
    EXPECT_FALSE(controller->waits_for_username());
    // findChild also returns hidden widgets, so this rules out a gate that was created and merely
    // not shown.
    EXPECT_EQ(controller->findChild<QWidget *>(QStringLiteral("GuidedNickname")), nullptr);
}

// With no team size given the match is 1v1, so the simulation holds the user and one bot.
TEST_F(ControllerTest, SmokeTrainingOpensABotMatchRightAfterStartUp) {
    start({QStringLiteral("kovrat"), QStringLiteral("--smoke-training")});
    EXPECT_EQ(controller->screen(), Screen::GAME);
    ASSERT_NE(controller->simulation(), nullptr);
    EXPECT_EQ(controller->simulation()->players.size(), 2);
    // The page shown first stays hidden under the match.
    ASSERT_NE(controller->pages().page(), nullptr);
    EXPECT_FALSE(controller->pages().page()->isVisible());
}

// The size follows its flag as a separate argument. Five per team gives ten players: the user,
// four teammates and five opponents.
TEST_F(ControllerTest, SmokeTrainingPlaysTheTeamSizeItIsGiven) {
    start({QStringLiteral("kovrat"), QStringLiteral("--smoke-training"), QStringLiteral("--smoke-team"),
           QStringLiteral("5")});
    EXPECT_EQ(controller->screen(), Screen::GAME);
    ASSERT_NE(controller->simulation(), nullptr);
    EXPECT_EQ(controller->simulation()->players.size(), 10);
}

// A match of n against n needs 2n - 1 bots, so classic with 5 gets 9 and futsal with 3 gets 5.
// Sniper and penalty are played 1v1 whatever size is asked for, which leaves one bot. Each row
// starts over the running match of the row before.
TEST_F(ControllerTest, BotMatchTeamsFollowTheTeamSizeAndTheGameplay) {
    start();
    struct Case {
        const char *gameplay;
        qint64 size;
        qint64 bots;
        float field_x;
        double goal_width;
    };
    const Case cases[] = {{"classic", 1, 1, 32.0f, 7.0},  {"classic", 5, 9, 32.0f, 7.0},
                          {"futsal", 3, 5, 28.0f, 4.5},   {"sniper", 3, 1, 32.0f, 5.0},
                          {"penalty", 4, 1, 32.0f, 7.0}};
    for (const Case &row : cases) {
        SCOPED_TRACE(row.gameplay);
        controller->start_bot_match(row.size, controller->bot_difficulty(), QString::fromLatin1(row.gameplay));
        settle();
        ASSERT_EQ(qint64(controller->training_bots().size()), row.bots);
        // Read back from the controller because the size in force can be smaller than the one
        // requested: sniper asks for 3 and plays with 1.
        const qint64 size = controller->match_team_size();
        for (qint64 i = 0; i < row.bots; ++i) {
            const PlayerState *bot = controller->simulation()->players.find(QStringLiteral("bot%1").arg(i));
            ASSERT_NE(bot, nullptr);
            // The opponents are numbered first. In futsal with 3, bot0 to bot2 are on team 1, and
            // bot3 and bot4 join the user on team 0.
            EXPECT_EQ(bot->team, i < size ? 1 : 0);
        }
        EXPECT_EQ(controller->simulation()->field.x, row.field_x);
        EXPECT_DOUBLE_EQ(controller->simulation()->goal_width, row.goal_width);
    }
    // The old match's bots never survive a new one.
    EXPECT_EQ(controller->training_bots().size(), 1u);
}

// The HUD's rematch and the lobby's "Yeni maç" start a new bot match with no gameplay given, which is classic,
// with the team size in force; a sniper match has left that at 1v1.
TEST_F(ControllerTest, RematchAndNewMatchStartAClassicMatch) {
    start();
    struct Case {
        const char *gameplay;
        qint64 size;
        size_t bots_after;
    };
    // Futsal with 2 keeps its team size, so the classic match that follows is 2v2 with three bots.
    // Sniper with 3 has already been cut to 1v1, so one bot remains.
    const Case cases[] = {{"futsal", 2, 3}, {"sniper", 3, 1}};
    for (const Case &row : cases) {
        SCOPED_TRACE(row.gameplay);
        controller->start_bot_match(row.size, controller->bot_difficulty(), QString::fromLatin1(row.gameplay));
        settle();
        emit controller->match_hud()->rematch_requested();
        settle();
        EXPECT_EQ(controller->simulation()->gameplay, "classic");
        EXPECT_EQ(controller->simulation()->field.x, 32.0f);
        EXPECT_EQ(controller->training_bots().size(), row.bots_after);
        // Another match of the row's gameplay runs in between, so the lobby's button has to switch
        // to classic itself and cannot just find it left over from the rematch.
        controller->start_training(QString::fromLatin1(row.gameplay));
        settle();
        controller->stop_game();
        controller->training_lobby();
        settle();
        click("NewMatch");
        EXPECT_EQ(controller->simulation()->gameplay, "classic");
        EXPECT_EQ(controller->training_bots().size(), row.bots_after);
    }
}

// Back leads to a fixed parent, not to the page visited before. The rows show it by opening pages
// directly: bot selection is opened from the home page and still returns to play selection, and
// touch settings returns to settings, which had not been open yet.
TEST_F(ControllerTest, BackRoutingFromEveryPage) {
    start();
    struct Case {
        std::function<void(MainController &)> open;
        Screen page;
        Screen after;
    };
    const Case cases[] = {
        {[](MainController &c) { c.play_selection_page(); }, Screen::PLAY_SELECTION, Screen::MENU},
        {[](MainController &c) { c.bot_selection_page(); }, Screen::BOT_SELECTION, Screen::PLAY_SELECTION},
        {[](MainController &c) { c.training_selection_page(); }, Screen::TRAINING_SELECTION, Screen::MENU},
        {[](MainController &c) { c.practice_records_page(); }, Screen::PRACTICE_RECORDS, Screen::TRAINING_SELECTION},
        {[](MainController &c) { c.training_lobby(); }, Screen::TRAINING_LOBBY, Screen::MENU},
        {[](MainController &c) { c.fun_selection_page(); }, Screen::FUN_SELECTION, Screen::MENU},
        {[](MainController &c) { c.updates_page(); }, Screen::UPDATES, Screen::MENU},
        {[](MainController &c) { c.touch_settings_page(); }, Screen::TOUCH_SETTINGS, Screen::SETTINGS},
        {[](MainController &c) { c.settings_page(); }, Screen::SETTINGS, Screen::MENU},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(screen_name(row.page).toStdString());
        row.open(*controller);
        settle();
        ASSERT_EQ(controller->screen(), row.page);
        controller->handle_back(false);
        settle();
        EXPECT_EQ(controller->screen(), row.after);
    }
    // A focused text field lets go of the focus first and the page stays.
    controller->menu();
    settle();
    // hasFocus() is true only for a widget in the active window, so the controller, otherwise
    // never shown in these tests, is shown and made active for this part.
    controller->show();
    controller->activateWindow();
    QApplication::setActiveWindow(controller.get());
    controller->home_name_field()->setFocus();
    ASSERT_TRUE(controller->home_name_field()->hasFocus());
    // Without the focused field this call would begin the quit, since the home page is showing.
    // That is_exiting() stays false shows that the field used up the request.
    controller->handle_back(false);
    EXPECT_FALSE(controller->home_name_field()->hasFocus());
    EXPECT_EQ(controller->screen(), Screen::MENU);
    EXPECT_FALSE(controller->is_exiting());
    controller->hide();
    // In a match the back key opens the pause menu, and a second one closes it again.
    controller->start_training();
    settle();
    controller->handle_back(false);
    ASSERT_TRUE(hud()->menu_visible());
    controller->handle_back(false);
    EXPECT_FALSE(hud()->menu_visible());
    EXPECT_EQ(controller->screen(), Screen::GAME);
    // A window close during a match goes home; a second one quits.
    controller->handle_back(true);
    settle();
    EXPECT_EQ(controller->screen(), Screen::MENU);
    EXPECT_FALSE(controller->is_playing());
    // The argument true stands for closing the window. It passes over the pause menu that a plain
    // back opens in a match, and from the home page it begins the quit.
    controller->handle_back(true);
    EXPECT_TRUE(controller->is_exiting());
    // During the quit sequence nothing routes any more.
    controller->handle_back(false);
    EXPECT_EQ(controller->screen(), Screen::MENU);
}

// A result page needs a recorded match. Without one the call goes on to play selection, and after
// a training match back leads to the training lobby and uses up the waiting result.
TEST_F(ControllerTest, ResultBackGoesToTheTrainingLobbyAndAnEmptyResultNeverShows) {
    start();
    controller->result_page();
    settle();
    EXPECT_EQ(controller->screen(), Screen::PLAY_SELECTION);  // nothing to show: straight to where it would lead
    controller->start_training();
    settle();
    // Score and finished flag are set by hand, so no frames have to be played. They must be set
    // before stop_game(), which takes the result from the simulation as it ends the match.
    controller->simulation_for_test()->score = {2, 1};
    controller->simulation_for_test()->finished = true;
    controller->stop_game();  // records the finished match
    controller->result_page();
    settle();
    EXPECT_EQ(controller->screen(), Screen::MATCH_RESULT);
    controller->handle_back(false);
    settle();
    EXPECT_EQ(controller->screen(), Screen::TRAINING_LOBBY);
    EXPECT_FALSE(controller->result_waiting());
}

// Cleaning trims the ends and turns an inner line break into a space, so "  ab\t" becomes "ab" and
// "a\nb" becomes "a b". Names of 1 and of 25 characters are refused, and a refusal leaves the last
// accepted name in place.
TEST_F(ControllerTest, DisplayNamesAreCleanedStoredAndRefused) {
    start();
    EXPECT_TRUE(controller->accept_display_name(QStringLiteral("  ab\t")));
    EXPECT_EQ(controller->preferences().nickname, "ab");
    EXPECT_TRUE(controller->accept_display_name(QStringLiteral("a\nb")));
    EXPECT_EQ(controller->preferences().nickname, "a b");
    EXPECT_FALSE(controller->accept_display_name(QStringLiteral("a")));
    EXPECT_FALSE(controller->accept_display_name(QString(25, QLatin1Char('k'))));
    EXPECT_EQ(controller->preferences().nickname, "a b");
    // Reads the file itself, since the preferences above show only what the controller holds in
    // memory.
    ConfigDocument cfg;
    ASSERT_EQ(ProfileStore::load_cfg(cfg, path("settings.cfg")), ConfigDocument::Error::OK);
    EXPECT_EQ(cfg.value("settings", "name"), QVariant("a b"));
    // The play button refuses a name that is too short and stays home.
    ASSERT_NE(controller->home_name_field(), nullptr);
    controller->home_name_field()->setText(QStringLiteral("x"));
    play();
    EXPECT_EQ(controller->screen(), Screen::MENU);
    EXPECT_EQ(controller->pages().status()->text(), "Bir oyuncu adı girin.");
}

// The first three messages, a progress text, a sign-in error and a bare code, are neither shown
// nor logged. An ordinary message is both.
TEST_F(ControllerTest, StatusMessagesDropProgressChatterAndLogWhatTheyShow) {
    start();
    QStringList lines;
    // Set after start() so that lines logged during start-up are not collected. The sink holds a
    // reference to the local list and has to be removed before the test returns, because the
    // controller outlives that list until TearDown.
    Log::set_sink([&](const QString &line) { lines.append(line); });
    controller->message(QStringLiteral("Profilin hazırlanıyor…"));
    controller->message(QStringLiteral("EOS Connect giriş başarısız; client policy ve ağ erişimini kontrol edin."));
    controller->message(QStringLiteral("VOICE_TERMS_REQUIRED"));
    EXPECT_TRUE(lines.isEmpty());
    // The controller is not shown here, so isVisible() would be false in every case. isVisibleTo()
    // tells whether the label itself has been hidden.
    EXPECT_FALSE(controller->pages().status()->isVisibleTo(controller.get()));
    controller->message(QStringLiteral("Önce aramayı iptal et."));
    EXPECT_EQ(controller->pages().status()->text(), "Önce aramayı iptal et.");
    EXPECT_TRUE(controller->pages().status()->isVisibleTo(controller.get()));
    // An empty text hides the status label but is still logged, which gives the second line with
    // nothing after the colon.
    controller->message(QString());
    EXPECT_FALSE(controller->pages().status()->isVisibleTo(controller.get()));
    Log::set_sink({});
    EXPECT_EQ(lines, QStringList({"KOVRAT status: Önce aramayı iptal et.", "KOVRAT status: "}));
}

// The placeholder and the completed onboarding must be on disk before start(), which loads them.
// The controller then uses the guest name while the file keeps "Oyuncu".
TEST_F(ControllerTest, GuestNameReplacesThePlaceholderOnlyAfterOnboarding) {
    ConfigDocument cfg;
    cfg.set_value("settings", "name", "Oyuncu");
    cfg.set_value("onboarding", "completed", true);
    ASSERT_EQ(ProfileStore::save(cfg, path("settings.cfg")), ConfigDocument::Error::OK);
    start();
    EXPECT_EQ(controller->preferences().nickname, "Misafir");
    ConfigDocument stored;
    ProfileStore::load_cfg(stored, path("settings.cfg"));
    EXPECT_EQ(stored.value("settings", "name"), QVariant("Oyuncu"));  // in memory only
    // The completed flag alone keeps the welcome away here, as the stored name is still the
    // placeholder.
    EXPECT_FALSE(controller->welcome_needed());
}

}  // namespace
}  // namespace kovrat

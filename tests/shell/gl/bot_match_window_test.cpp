#include "core/base/log.h"
#include "core/base/monotonic_clock.h"
#include "engine/audio/recording_voice_backend.h"
#include "engine/input/input_router.h"
#include "engine/loop/frame_loop.h"
#include "engine/render/scene_view.h"
#include "match/hud/match_scoreboard.h"
#include "match/hud/touch_hud.h"
#include "shell/main_controller.h"
#include "shell/screen_print.h"
#include "shell/match_hud.h"
#include "shell/touch_hud_adapter.h"
#include "support/temp_data_dir.h"
#include "support/wait_until.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QImage>
#include <QLabel>
#include <QTest>

namespace kovrat {
namespace {

class BotMatchWindowTest : public testing::TempDataDir {};

int changed_pixels(const QImage &a, const QImage &b) {
    int changed = 0;
    for (int y = 0; y < a.height(); y += 2) {
        for (int x = 0; x < a.width(); x += 2) {
            changed += a.pixel(x, y) != b.pixel(x, y);
        }
    }
    return changed;
}

// A 1v1 bot match in the real window on the virtual display: the stadium is drawn by GL in the program's 3D
// view with the HUD over it, the match runs in the loop's fixed update, and the score plate's clock follows.
TEST_F(BotMatchWindowTest, ABotMatchRunsAndIsDrawnInTheWindow) {
    ManualClock clock(1000);
    FrameLoop loop;
    InputRouter input;
    RecordingVoiceBackend audio;
    RemoteMarket market;
    MainController controller(market, &loop, nullptr, &audio);
    controller.set_quit_handler([] {});
    controller.resize(480, 270);  // small: the software rasteriser draws every frame
    controller.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&controller));
    controller.start_up({QStringLiteral("kovrat")});
    QStringList first_frame_lines;
    Log::set_sink([&](const QString &line) {
        if (line.startsWith(u"KOVRAT match first_frame_ms=")) first_frame_lines.append(line);
    });
    controller.start_bot_match(1, controller.bot_difficulty());
    ASSERT_EQ(controller.screen(), Screen::GAME);
    auto *adapter = qobject_cast<TouchHudAdapter *>(controller.match_hud());
    ASSERT_NE(adapter, nullptr) << "the window's match uses the touch HUD";
    ASSERT_NE(adapter->widget(), nullptr);
    EXPECT_TRUE(adapter->widget()->isVisible());

    auto *view = controller.findChild<SceneView *>();
    ASSERT_NE(view, nullptr);
    auto *plate = adapter->touch_hud()->widgets().score_card.data();
    ASSERT_NE(plate, nullptr);
    loop.set_max_catch_up_ticks(8);
    auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            clock.advance(100);
            loop.run_frame();
            QCoreApplication::processEvents();
        }
    };
    run(2);
    const QImage first = controller.grab().toImage();
    const int drawn_before = view->frames_drawn();
    const QString clock_before_text = plate->shown().clock;
    const double clock_before = controller.simulation()->elapsed_seconds();
    run(35);  // three and a half seconds of match
    const QImage later = controller.grab().toImage();
    EXPECT_GT(controller.simulation()->elapsed_seconds() - clock_before, 3.0);
    EXPECT_GT(loop.tick_count(), 180);
    EXPECT_GT(view->frames_drawn() - drawn_before, 10) << "the 3D view drew no frames";
    Log::set_sink({});
    EXPECT_EQ(first_frame_lines.size(), 1) << "one first-frame line for the match, when its first frame is painted";
    EXPECT_NE(plate->shown().clock, clock_before_text) << "the clock on the score plate stood still";
    ASSERT_EQ(first.size(), later.size());
    EXPECT_GT(changed_pixels(first, later), 20) << "the drawn match did not change";
    controller.stop_game();
}

// The program's road in its window as a player takes it: a bot match played to its final whistle, the result
// page and the lobby; "Yeni maç" clicked with the mouse (the button takes the keyboard focus), Space for a shot,
// that match to its whistle too, and home. Space is the HUD's: it never presses the hidden button again. After
// a whistle the HUD that was drawn over the freed stadium does no more frame work.
TEST_F(BotMatchWindowTest, BotMatchesPlayedToTheirWhistleReachTheResultAndGoHome) {
    ManualClock clock(1000);
    FrameLoop loop;
    InputRouter input;
    RecordingVoiceBackend audio;
    RemoteMarket market;
    MainController controller(market, &loop, nullptr, &audio);
    controller.set_quit_handler([] {});
    controller.resize(480, 270);
    controller.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&controller));
    controller.start_up({QStringLiteral("kovrat")});
    loop.set_max_catch_up_ticks(8);
    auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            clock.advance(100);
            loop.run_frame();
            QCoreApplication::processEvents();
        }
    };
    auto click = [&](const char *name) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto *button = controller.findChild<QPushButton *>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name << " on " << screen_name(controller.screen()).toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    };
    auto play_to_result = [&] {
        QPointer<TouchHUD> touch = qobject_cast<TouchHudAdapter *>(controller.match_hud())->touch_hud();
        controller.simulation_for_test()->duration = 2.0;
        for (int i = 0; i < 400 && controller.screen() == Screen::GAME; ++i) {
            run(1);
        }
        ASSERT_EQ(controller.screen(), Screen::MATCH_RESULT);
        EXPECT_EQ(controller.match_stage(), nullptr);
        if (touch) {
            EXPECT_FALSE(touch->is_processing()) << "the stopped match's HUD still runs its frame update";
        }
        run(5);  // frames after the whistle, with the stadium gone
        EXPECT_EQ(controller.screen(), Screen::MATCH_RESULT);
    };

    controller.start_bot_match(1, controller.bot_difficulty());
    ASSERT_EQ(controller.screen(), Screen::GAME);
    play_to_result();
    EXPECT_EQ(controller.match_journal().entries.size(), 1);
    click("CloseResult");
    ASSERT_EQ(controller.screen(), Screen::TRAINING_LOBBY);

    // The window is drawn by GL from here on, as the program's is from its boot screen: clicks give focus.
    // The tests share one display, so another test's window may take the focus meanwhile: asked for again.
    ASSERT_TRUE(kovrat::testing::wait_until([&] {
        if (!controller.isActiveWindow()) controller.activateWindow();
        return controller.isActiveWindow();
    }, 10000));
    click("NewMatch");
    ASSERT_EQ(controller.screen(), Screen::GAME);
    const MatchSimulation *match = controller.simulation();
    TouchHUD *touch = qobject_cast<TouchHudAdapter *>(controller.match_hud())->touch_hud();
    run(2);
    QTest::keyClick(controller.windowHandle(), Qt::Key_Space);
    EXPECT_GT(touch->input().shot_feedback, 0.0) << "Space was not the HUD's shot";
    QTest::keyClick(controller.windowHandle(), Qt::Key_Space);
    EXPECT_EQ(controller.simulation(), match) << "Space started the match again";
    EXPECT_EQ(controller.screen(), Screen::GAME);
    QWidget *focus = controller.focusWidget();
    EXPECT_TRUE(focus == nullptr || qobject_cast<QAbstractButton *>(focus) == nullptr)
        << "a button keeps the keyboard focus under the match: " << focus->objectName().toStdString();
    play_to_result();
    EXPECT_EQ(controller.match_journal().entries.size(), 2);
    click("CloseResult");
    click("HomeButton");
    EXPECT_EQ(controller.screen(), Screen::MENU);
    run(3);
}

// A match left through the pause menu ("Maçtan ayrıl", then "Evet, ayrıl") goes home, and the frames after it
// never reach into the freed stadium.
TEST_F(BotMatchWindowTest, AMatchLeftThroughThePauseMenuGoesHome) {
    ManualClock clock(1000);
    FrameLoop loop;
    InputRouter input;
    RecordingVoiceBackend audio;
    RemoteMarket market;
    MainController controller(market, &loop, nullptr, &audio);
    controller.set_quit_handler([] {});
    controller.resize(480, 270);
    controller.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&controller));
    controller.start_up({QStringLiteral("kovrat")});
    controller.start_training();
    ASSERT_EQ(controller.screen(), Screen::GAME);
    auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            clock.advance(100);
            loop.run_frame();
            QCoreApplication::processEvents();
        }
    };
    run(3);
    controller.handle_back(false);  // the back key opens the pause menu
    ASSERT_TRUE(controller.match_hud()->menu_visible());
    QPointer<TouchHUD> touch = qobject_cast<TouchHudAdapter *>(controller.match_hud())->touch_hud();
    for (const char *name : {"AskMatchLeave", "ConfirmMatchLeave"}) {
        QCoreApplication::processEvents();  // the menu's new rows are shown at the end of the event
        auto *button = controller.findChild<QAbstractButton *>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isVisible()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();  // the menu's buttons act at the end of the event
    }
    EXPECT_EQ(controller.screen(), Screen::MENU);
    EXPECT_FALSE(controller.is_playing());
    if (touch) {
        EXPECT_FALSE(touch->is_processing());
    }
    run(5);
    EXPECT_EQ(controller.screen(), Screen::MENU);
}

// On a display without the phone's share sheet, the result card is drawn once and kept as a PNG in the user
// data folder, its path on the status line; a second press in the same frame draws nothing more.
TEST_F(BotMatchWindowTest, TheResultCardIsSavedAsAPictureWithoutThePhone) {
    ManualClock clock(1000);
    FrameLoop loop;
    RemoteMarket market;
    MainController controller(market, &loop);
    controller.set_quit_handler([] {});
    controller.resize(480, 270);
    controller.show();
    controller.start_up({QStringLiteral("kovrat")});
    controller.start_training();
    controller.simulation_for_test()->score = {3, 1};
    controller.simulation_for_test()->finished = true;
    controller.stop_game();
    controller.result_page();
    ASSERT_EQ(controller.screen(), Screen::MATCH_RESULT);
    controller.share_result_card();
    controller.share_result_card();
    EXPECT_TRUE(controller.is_sharing_result());
    clock.advance(16);
    loop.run_frame();
    EXPECT_FALSE(controller.is_sharing_result());
    const QImage card(path(QStringLiteral("kovrat-result.png")));
    ASSERT_FALSE(card.isNull());
    EXPECT_EQ(card.size(), QSize(1080, 600));
    EXPECT_EQ(controller.pages().status()->text(), QStringLiteral("Maç kartı kaydedildi: ") + path(QStringLiteral("kovrat-result.png")));
    EXPECT_EQ(controller.result_text().section(QLatin1Char('\n'), 0, 1), "KOVRAT · Galibiyet\nKırmızı 3 – 1 Mavi · 1v1");
}

}  // namespace
}  // namespace kovrat

#include "core/base/monotonic_clock.h"
#include "engine/audio/recording_voice_backend.h"
#include "engine/loop/frame_loop.h"
#include "engine/render/scene_view.h"
#include "shell/main_controller.h"
#include "shell/shell_scene_loader.h"
#include "shell/shell_window.h"
#include "support/temp_data_dir.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QTest>
#include <QWindow>

namespace kovrat {
namespace {

class ShellWindowTest : public testing::TempDataDir {};

// The program's window as the app builds it (the boot's loader puts the controller in it) at a place of the
// user's: a bot match opened in it and closed again leaves it the same native window, where it was and as large.
TEST_F(ShellWindowTest, AMatchOpenedAndClosedKeepsTheWindowWhereItWas) {
    ManualClock clock(1000);
    FrameLoop loop;
    RecordingVoiceBackend audio;
    RemoteMarket market;
    ShellWindow window;
    MainController *controller = nullptr;
    ShellSceneLoader loader(&window, window.pages(), [&] {
        controller = new MainController(market, &loop, nullptr, &audio, &window);
        controller->set_quit_handler([] {});
        return controller;
    }, {QStringLiteral("kovrat")});
    window.resize(800, 450);  // small: the software rasteriser draws every frame
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.move(137, 91);
    QCoreApplication::processEvents();
    ASSERT_NE(loader.instantiate({}), nullptr);
    ASSERT_NE(controller, nullptr);
    const WId native = window.winId();
    const QWindow *handle = window.windowHandle();
    const QRect placed = window.geometry();
    auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            clock.advance(100);
            loop.run_frame();
            QCoreApplication::processEvents();
        }
    };
    auto same_window = [&](const char *when) {
        EXPECT_EQ(window.windowHandle(), handle) << when;
        EXPECT_EQ(window.winId(), native) << when << ": the native window was made again";
        const QRect now = window.geometry();
        EXPECT_EQ(now, placed) << when << ": " << now.x() << "," << now.y() << " " << now.width() << "x" << now.height()
                               << " where it was " << placed.x() << "," << placed.y() << " " << placed.width() << "x"
                               << placed.height();
    };
    run(2);
    same_window("with the home page");

    controller->start_bot_match(1, controller->bot_difficulty());
    ASSERT_EQ(controller->screen(), Screen::GAME);
    run(5);
    auto *view = controller->findChild<SceneView *>();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_GT(view->frames_drawn(), 0) << "the match is drawn in the window's own view";
    same_window("with the match open");

    controller->stop_game();
    controller->menu();
    run(3);
    EXPECT_EQ(controller->screen(), Screen::MENU);
    same_window("after the match");

    // A second match, played to its whistle: the result page, and back to the training lobby.
    controller->start_bot_match(1, controller->bot_difficulty());
    run(3);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(controller->findChildren<SceneView *>().size(), 1) << "one match view at a time";
    same_window("with a second match open");
    controller->simulation_for_test()->duration = 2.0;
    for (int i = 0; i < 400 && controller->screen() == Screen::GAME; ++i) run(1);
    ASSERT_EQ(controller->screen(), Screen::MATCH_RESULT);
    run(3);
    same_window("on the result page");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto *close = controller->findChild<QPushButton *>(QStringLiteral("CloseResult"));
    ASSERT_NE(close, nullptr);
    close->click();
    run(3);
    EXPECT_EQ(controller->screen(), Screen::TRAINING_LOBBY);
    same_window("back in the training lobby");
}

// A match's view may go with its match and the next match make one of its own: once the window has held a
// GL view it stays the same native window, where it was, when that view goes and when another one comes.
TEST_F(ShellWindowTest, AViewThatGoesAndANewOneKeepTheWindowWhereItWas) {
    ShellWindow window;
    auto *host = new QWidget;
    window.pages()->addWidget(host);
    window.resize(640, 360);
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.move(211, 67);
    QCoreApplication::processEvents();
    const WId native = window.winId();
    const QRect placed = window.geometry();
    auto shown = [&](SceneView *view) {
        view->setGeometry(host->rect());
        view->show();
        return QTest::qWaitFor([&] { return view->frames_drawn() > 0; }, 5000);
    };
    auto same_window = [&](const char *when) {
        EXPECT_EQ(window.winId(), native) << when << ": the native window was made again";
        EXPECT_EQ(window.geometry(), placed) << when;
    };

    QPointer<SceneView> first = ShellWindow::take_match_view(host);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->parentWidget(), host);
    EXPECT_EQ(ShellWindow::take_match_view(host), nullptr) << "the window has one view to hand over";
    ASSERT_TRUE(shown(first));
    same_window("with the first view shown");

    first->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(first.isNull());
    QCoreApplication::processEvents();
    same_window("after the view went");

    auto *second = new SceneView(host);
    ASSERT_TRUE(shown(second));
    same_window("with a new view shown");
}

}  // namespace
}  // namespace kovrat

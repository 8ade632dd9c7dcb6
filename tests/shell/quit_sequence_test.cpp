#include "engine/loop/application_notices.h"
#include "engine/loop/frame_loop.h"
#include "shell/main_controller.h"
#include "support/temp_data_dir.h"

#include <QApplication>
#include <QStackedLayout>
#include <QTimer>

namespace kovrat {
namespace {

class QuitSequenceTest : public testing::TempDataDir {};

// The program's window as main() builds it: the controller inside a window whose close requests the notices
// hold back. The back key on the home page runs the quit sequence, and that ends the application's event loop
// with the window closed; it is not left open with its sound shut down.
TEST_F(QuitSequenceTest, TheBackKeyOnTheHomePageEndsTheProgram) {
    FrameLoop loop;
    ApplicationNotices notices;
    RemoteMarket market;
    QWidget window;
    auto *pages = new QStackedLayout(&window);
    auto *controller = new MainController(market, &loop, nullptr, nullptr, &window);
    pages->addWidget(controller);
    controller->watch(&notices);
    window.show();
    controller->start_up({QStringLiteral("kovrat")});
    ASSERT_EQ(controller->screen(), Screen::MENU);
    loop.start();
    QTimer::singleShot(0, controller, [&notices] { emit notices.back_requested(); });
    constexpr int STUCK = 9;
    QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(STUCK); });
    const int code = QCoreApplication::exec();
    loop.stop();
    EXPECT_TRUE(controller->is_exiting());
    EXPECT_EQ(code, 0) << "the quit sequence ran but the program did not end";
    EXPECT_FALSE(window.isVisible());
}

// Before the quit sequence has run, a close request of the window is held back and starts it.
TEST_F(QuitSequenceTest, AWindowCloseStartsTheQuitSequenceInsteadOfClosing) {
    FrameLoop loop;
    ApplicationNotices notices;
    RemoteMarket market;
    QWidget window;
    auto *pages = new QStackedLayout(&window);
    auto *controller = new MainController(market, &loop, nullptr, nullptr, &window);
    pages->addWidget(controller);
    controller->watch(&notices);
    int quits = 0;
    controller->set_quit_handler([&quits] { ++quits; });
    window.show();
    controller->start_up({QStringLiteral("kovrat")});
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(controller->is_exiting());
    EXPECT_EQ(quits, 0);
}

}  // namespace
}  // namespace kovrat

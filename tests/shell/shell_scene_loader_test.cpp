/*
 * Takes the boot loader through its hand-over: request() loads, create_warmup() makes the stadium
 * warm-up, instantiate() builds the controller through a factory and puts it in the window, and
 * prepare_warmup() finally runs the warm-up. The calls are made in that order, and the warm-up
 * object passes from the boot stage to the controller on the way. One test checks the hand-over
 * itself, the other how the warm-up ends with and without a match already running.
 */
#include "core/catalog/remote_market.h"
#include "engine/loop/frame_loop.h"
#include "match/stadium/stadium_warmup.h"
#include "shell/main_controller.h"
#include "shell/shell_scene_loader.h"
#include "support/temp_data_dir.h"

#include <QStackedLayout>
#include <QTest>
#include <QWidget>

#include <optional>

namespace kovrat {
namespace {

class ShellSceneLoaderTest : public testing::TempDataDir {};

TEST_F(ShellSceneLoaderTest, TheHandOverPutsTheStartedControllerInTheWindow) {
    // Locals are destroyed in reverse order, so the loop and the market, declared first, outlast
    // the window and the pages under it that use them.
    FrameLoop loop;
    RemoteMarket market;
    QWidget window;
    auto *pages = new QStackedLayout(&window);
    auto *boot = new QWidget;
    pages->addWidget(boot);
    int made = 0;
    // The factory counts its calls, so the test can show that a second hand-over does not build
    // another controller. The empty quit handler keeps a quit from acting on the test program.
    ShellSceneLoader loader(&window, pages, [&] {
        ++made;
        auto *controller = new MainController(market, &loop, nullptr, nullptr, &window);
        controller->set_quit_handler([] {});
        return controller;
    }, {QStringLiteral("kovrat")});
    double fraction = 0.0;
    // Polling before request() reports work in progress, and after it the load is complete at 1.0.
    EXPECT_EQ(loader.poll(fraction), BootSceneLoader::LoadStatus::IN_PROGRESS);
    ASSERT_TRUE(loader.request());
    EXPECT_EQ(loader.poll(fraction), BootSceneLoader::LoadStatus::LOADED);
    EXPECT_DOUBLE_EQ(fraction, 1.0);
    QObject *warmup = loader.create_warmup(market, boot);
    ASSERT_NE(warmup, nullptr);
    EXPECT_EQ(warmup->objectName(), "StadiumWarmup");

    BootSceneLoader::HandOver hand_over;
    // Set to false so that the check on online_play_allowed() below shows the flag really travels
    // with the hand-over.
    hand_over.online_allowed = false;
    hand_over.warmup = warmup;
    QWidget *scene = loader.instantiate(hand_over);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(pages->currentWidget(), scene);
    MainController *controller = loader.controller();
    EXPECT_EQ(controller->screen(), Screen::MENU);
    EXPECT_TRUE(controller->market_checked_at_boot());
    EXPECT_FALSE(controller->online_play_allowed());
    // The controller now owns the warm-up, so it no longer depends on the boot page it was created
    // with.
    EXPECT_EQ(warmup->parent(), controller);
    // A second hand-over makes nothing more.
    EXPECT_EQ(loader.instantiate(hand_over), nullptr);
    EXPECT_EQ(made, 1);
}

// The warm-up runs after the hand-over; when the program went straight into a training match, that match builds and
// draws its own stadium, so the warm-up gives way before building a second one.
TEST_F(ShellSceneLoaderTest, TheWarmUpGivesWayToAMatchAlreadyStarted) {
    for (const bool training : {false, true}) {
        SCOPED_TRACE(training ? "training at start" : "menu");
        FrameLoop loop;
        RemoteMarket market;
        QWidget window;
        auto *pages = new QStackedLayout(&window);
        auto *boot = new QWidget;
        pages->addWidget(boot);
        QStringList arguments{QStringLiteral("kovrat")};
        // This argument is the only difference between the two rounds, so a different outcome can
        // come only from the training match.
        if (training) arguments.append(QStringLiteral("--smoke-training"));
        ShellSceneLoader loader(&window, pages, [&] {
            auto *controller = new MainController(market, &loop, nullptr, nullptr, &window);
            controller->set_quit_handler([] {});
            return controller;
        }, arguments);
        ASSERT_TRUE(loader.request());
        auto *warmup = qobject_cast<StadiumWarmup *>(loader.create_warmup(market, boot));
        ASSERT_NE(warmup, nullptr);
        BootSceneLoader::HandOver hand_over;
        hand_over.warmup = warmup;
        ASSERT_NE(loader.instantiate(hand_over), nullptr);
        EXPECT_FALSE(warmup->complete);  // nothing of it runs before the menu is shown
        EXPECT_EQ(warmup->stadium, nullptr);
        // Left empty until the callback runs, which tells "not called yet" apart from "called with
        // false", the answer expected here.
        std::optional<bool> finished;
        loader.prepare_warmup(warmup, [&](bool rendered) { finished = rendered; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished.has_value(); }, 10000));
        EXPECT_FALSE(*finished);  // headless: nothing is drawn either way
        EXPECT_TRUE(warmup->complete);
        // The warm-up counts as complete in both rounds, but it has built a stadium only in the
        // menu round. With training it stops before that step.
        EXPECT_EQ(warmup->stadium != nullptr, !training);
        EXPECT_EQ(static_cast<QObject *>(warmup)->parent(), static_cast<QObject *>(loader.controller()));
    }
}

}  // namespace
}  // namespace kovrat

#include "engine/loop/frame_loop.h"
#include "shell/main_controller.h"
#include "shell/shell_scene_loader.h"
#include "support/temp_data_dir.h"

#include <QStackedLayout>
#include <QWidget>

namespace kovrat {
namespace {

class ShellSceneLoaderTest : public testing::TempDataDir {};

TEST_F(ShellSceneLoaderTest, TheHandOverPutsTheStartedControllerInTheWindow) {
    FrameLoop loop;
    RemoteMarket market;
    QWidget window;
    auto *pages = new QStackedLayout(&window);
    auto *boot = new QWidget;
    pages->addWidget(boot);
    int made = 0;
    ShellSceneLoader loader(&window, pages, [&] {
        ++made;
        auto *controller = new MainController(market, &loop, nullptr, nullptr, &window);
        controller->quit_handler = [] {};
        return controller;
    }, {QStringLiteral("kovrat")});
    double fraction = 0.0;
    EXPECT_EQ(loader.poll(fraction), BootSceneLoader::LoadStatus::IN_PROGRESS);
    ASSERT_TRUE(loader.request());
    EXPECT_EQ(loader.poll(fraction), BootSceneLoader::LoadStatus::LOADED);
    EXPECT_DOUBLE_EQ(fraction, 1.0);
    QObject *warmup = loader.create_warmup(market, boot);
    ASSERT_NE(warmup, nullptr);
    EXPECT_EQ(warmup->objectName(), "StadiumWarmup");

    BootSceneLoader::HandOver hand_over;
    hand_over.online_allowed = false;
    hand_over.warmup = warmup;
    QWidget *scene = loader.instantiate(hand_over);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(pages->currentWidget(), scene);
    MainController *controller = loader.controller();
    EXPECT_EQ(controller->screen, "menu");
    EXPECT_TRUE(controller->market_entry_checked);
    EXPECT_FALSE(controller->online_allowed);
    EXPECT_EQ(warmup->parent(), controller);
    // A second hand-over makes nothing more.
    EXPECT_EQ(loader.instantiate(hand_over), nullptr);
    EXPECT_EQ(made, 1);
}

}  // namespace
}  // namespace kovrat

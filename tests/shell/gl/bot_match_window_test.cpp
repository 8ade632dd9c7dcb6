#include "core/base/monotonic_clock.h"
#include "engine/audio/recording_voice_backend.h"
#include "engine/input/input_router.h"
#include "engine/loop/frame_loop.h"
#include "engine/render/scene_view.h"
#include "match/hud/match_scoreboard.h"
#include "match/hud/touch_hud.h"
#include "shell/main_controller.h"
#include "shell/match_hud.h"
#include "shell/touch_hud_adapter.h"
#include "support/temp_data_dir.h"

#include <QApplication>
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
    controller.quit_handler = [] {};
    controller.resize(480, 270);  // small: the software rasteriser draws every frame
    controller.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&controller));
    controller.start_up({QStringLiteral("kovrat")});
    controller.team_size = 1;
    controller.start_training();
    ASSERT_EQ(controller.screen, "game");
    auto *adapter = qobject_cast<TouchHudAdapter *>(controller.hud.data());
    ASSERT_NE(adapter, nullptr) << "the window's match uses the touch HUD";
    ASSERT_NE(adapter->widget(), nullptr);
    EXPECT_TRUE(adapter->widget()->isVisible());

    auto *view = controller.findChild<SceneView *>();
    ASSERT_NE(view, nullptr);
    auto *plate = adapter->touch_hud()->score_card.data();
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
    const double clock_before = controller.sim->elapsed_seconds();
    run(35);  // three and a half seconds of match
    const QImage later = controller.grab().toImage();
    EXPECT_GT(controller.sim->elapsed_seconds() - clock_before, 3.0);
    EXPECT_GT(loop.tick_count(), 180);
    EXPECT_GT(view->frames_drawn() - drawn_before, 10) << "the 3D view drew no frames";
    EXPECT_NE(plate->shown().clock, clock_before_text) << "the clock on the score plate stood still";
    ASSERT_EQ(first.size(), later.size());
    EXPECT_GT(changed_pixels(first, later), 20) << "the drawn match did not change";
    controller.stop_game();
}

// On a display without the phone's share sheet, the result card is drawn once and kept as a PNG in the user
// data folder, its path on the status line; a second press in the same frame draws nothing more.
TEST_F(BotMatchWindowTest, TheResultCardIsSavedAsAPictureWithoutThePhone) {
    ManualClock clock(1000);
    FrameLoop loop;
    RemoteMarket market;
    MainController controller(market, &loop);
    controller.quit_handler = [] {};
    controller.resize(480, 270);
    controller.show();
    controller.start_up({QStringLiteral("kovrat")});
    controller.start_training();
    controller.sim->score = {3, 1};
    controller.sim->finished = true;
    controller.stop_game();
    controller.result_page();
    ASSERT_EQ(controller.screen, "match-result");
    controller.share_result_card();
    controller.share_result_card();
    EXPECT_TRUE(controller.sharing_result);
    clock.advance(16);
    loop.run_frame();
    EXPECT_FALSE(controller.sharing_result);
    const QImage card(path(QStringLiteral("kovrat-result.png")));
    ASSERT_FALSE(card.isNull());
    EXPECT_EQ(card.size(), QSize(1080, 600));
    EXPECT_EQ(controller.status->text(), QStringLiteral("Maç kartı kaydedildi: ") + path(QStringLiteral("kovrat-result.png")));
    EXPECT_EQ(controller.result_text().section(QLatin1Char('\n'), 0, 1), "KOVRAT · Galibiyet\nKırmızı 3 – 1 Mavi · 1v1");
}

}  // namespace
}  // namespace kovrat

#pragma once

#include "core/base/monotonic_clock.h"
#include "engine/loop/frame_loop.h"
#include "menu/main_menu.h"
#include "shell/headless_hud.h"
#include "shell/headless_match_parts.h"
#include "shell/main_controller.h"
#include "shell/screen_print.h"
#include "support/temp_data_dir.h"

#include <QCoreApplication>
#include <QPushButton>
#include <memory>

namespace kovrat::testing {

// A main controller on headless match parts, its own frame loop on a hand-stepped clock, and a temporary data
// folder. Tests drive it through the buttons of its pages and by stepping frames.
class ControllerTest : public TempDataDir {
protected:
    static constexpr qint64 FRAME_MS = 50;  // three ticks per frame

    void SetUp() override {
        TempDataDir::SetUp();
        clock = std::make_unique<ManualClock>(1000);
        loop = std::make_unique<FrameLoop>();
        loop->set_max_catch_up_ticks(4);
        controller = std::make_unique<MainController>(market, loop.get());
        controller->set_quit_handler([this] { ++quits; });
    }
    void TearDown() override {
        controller.reset();
        loop.reset();
        clock.reset();
        TempDataDir::TearDown();
    }

    void start(const QStringList &arguments = {QStringLiteral("kovrat")}) {
        controller->start_up(arguments);
        settle();
    }
    // Frees what the last page change left to the end of the frame.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    void frame() {
        clock->advance(FRAME_MS);
        loop->run_frame();
        settle();
    }
    // Steps frames until the page is `id` or `max_frames` have run; true when it was reached.
    bool frames_until(Screen id, int max_frames) {
        for (int i = 0; i < max_frames && controller->screen() != id; ++i) {
            frame();
        }
        return controller->screen() == id;
    }
    void click(const char *name) {
        auto *button = controller->findChild<QPushButton *>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name << " on " << screen_name(controller->screen()).toStdString();
        button->click();
        settle();
    }
    // The home page's play button.
    void play() {
        auto *home = controller->findChild<MainMenu *>();
        ASSERT_NE(home, nullptr);
        emit home->online_requested();
        settle();
    }
    HeadlessHud *hud() const { return qobject_cast<HeadlessHud *>(controller->match_hud()); }

    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<FrameLoop> loop;
    RemoteMarket market;
    std::unique_ptr<MainController> controller;
    int quits = 0;
};

}  // namespace kovrat::testing

/*
 * Tests the frame loop, its pacer and the application notices, mostly on simulated time. The
 * fixture's clock moves only when a test advances it, and each run_frame() then runs the fixed
 * 1/60 s ticks that have come due, followed by the frame callbacks. The first run_frame() of a
 * loop only sets the starting time, so tests call it before they measure. The pacer tests pass
 * times in directly, one loop test uses the real timer, and the notice tests feed in states, keys
 * and a close request.
 */
#include "core/base/monotonic_clock.h"
#include "engine/loop/application_notices.h"
#include "engine/loop/frame_loop.h"
#include "engine/loop/frame_pacer.h"

#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kovrat {
namespace {

class FrameLoopTest : public ::testing::Test {
protected:
    // Runs frames `step_ms` apart until `duration_ms` of clock time has passed.
    void run_for(qint64 duration_ms, qint64 step_ms) {
        const qint64 end = clock.now() + duration_ms;
        while (clock.now() < end) {
            // The last step is cut short to land exactly on `end`: 1000 ms in steps of 7 is 142
            // full steps and one of 6. `step_ms` must be positive, or the clock would never get
            // there.
            clock.advance(std::min(step_ms, end - clock.now()));
            loop.run_frame();
        }
    }

    int count_ticks(ProcessMode mode = ProcessMode::Pausable) {
        loop.add_fixed_callback(&owner, 0, [this](double dt) {
            // The tick length stays the same however long the frame was; only the number of ticks
            // varies.
            EXPECT_DOUBLE_EQ(dt, 1.0 / 60.0);
            ++ticks;
        }, mode);
        return 0;
    }

    // Members are destroyed in reverse order, so the loop goes before the owner of its callbacks
    // and before the clock.
    ManualClock clock{1000};
    QObject owner;
    FrameLoop loop;
    int ticks = 0;
};

TEST_F(FrameLoopTest, SixtyTicksPerSimulatedSecondWhateverTheFrameRate) {
    for (qint64 step : {1, 7, 13, 16, 17, 33, 50, 100, 125}) {
        ticks = 0;
        // A new loop for each step size keeps a leftover part of a tick from reaching the next
        // round.
        FrameLoop fresh;
        QObject tick_owner;
        fresh.add_fixed_callback(&tick_owner, 0, [this](double) { ++ticks; });
        // A 125 ms frame holds 7.5 ticks; the high limit keeps catch-up capping out of this test.
        fresh.set_max_catch_up_ticks(1000);
        fresh.run_frame();
        const qint64 end = clock.now() + 1000;
        while (clock.now() < end) {
            clock.advance(std::min(step, end - clock.now()));
            fresh.run_frame();
        }
        // A tick is 16.67 ms, which whole milliseconds cannot express. Rounding it per frame would
        // gain or lose ticks before the second is over.
        EXPECT_EQ(ticks, 60) << "frame step " << step << " ms";
    }
}

TEST_F(FrameLoopTest, ThreeSecondsAtSixtyFramesGiveExactly180Ticks) {
    // 16.67 ms frames on a millisecond clock: gaps of 17, 17, 16 ms.
    count_ticks();
    loop.run_frame();
    const qint64 start = clock.now();
    for (int frame = 1; frame <= 180; ++frame) {
        // Adding 59 rounds the division up: frames 1, 2 and 3 fall at 17, 34 and 50 ms. No frame
        // comes before its tick is due, and frame 180 lands on 3000 exactly.
        clock.set(start + (frame * 1000 + 59) / 60);
        loop.run_frame();
    }
    EXPECT_EQ(clock.now() - start, 3000);
    EXPECT_EQ(ticks, 180);
    EXPECT_EQ(loop.tick_count(), 180);
}

TEST_F(FrameLoopTest, FractionOfTheFixedStepElapsed) {
    std::vector<double> fractions;
    // The fraction is read after the ticks of the same frame, so it stays below 1 here even when a
    // tick has just run.
    loop.add_frame_callback(&owner, 0, [&](const FrameInfo &info) { fractions.push_back(info.fixed_fraction); });
    loop.run_frame();
    for (qint64 step : {5, 5, 5, 10}) {
        clock.advance(step);
        loop.run_frame();
    }
    // 5 ms = 0.3 of a tick; 15 ms = 0.9; 25 ms = 1 tick + 0.5.
    ASSERT_EQ(fractions.size(), 5u);
    EXPECT_DOUBLE_EQ(fractions[0], 0.0);
    EXPECT_DOUBLE_EQ(fractions[1], 0.3);
    EXPECT_DOUBLE_EQ(fractions[2], 0.6);
    EXPECT_DOUBLE_EQ(fractions[3], 0.9);
    EXPECT_DOUBLE_EQ(fractions[4], 0.5);
    EXPECT_EQ(loop.tick_count(), 1);
}

TEST_F(FrameLoopTest, CatchUpIsCappedAndTheRestDropped) {
    count_ticks();
    loop.set_max_catch_up_ticks(8);
    loop.run_frame();
    clock.advance(1005);  // 60 ticks and 0.3 of one are due
    loop.run_frame();
    EXPECT_EQ(ticks, 8);
    // Of the 60 due ticks 8 run and 52 are dropped. Only whole ticks are discarded; the 0.3 stays,
    // so the phase does not jump.
    EXPECT_EQ(loop.dropped_tick_count(), 52);
    EXPECT_DOUBLE_EQ(loop.fixed_fraction(), 0.3);
    clock.advance(12);  // 0.3 + 0.72: one more tick, no leftover burst
    loop.run_frame();
    EXPECT_EQ(ticks, 9);
}

TEST_F(FrameLoopTest, PauseStopsPausableWorkWithoutABurstOnResume) {
    int always_ticks = 0;
    int pausable_frames = 0;
    int always_frames = 0;
    count_ticks();
    loop.add_fixed_callback(&owner, 0, [&](double) { ++always_ticks; }, ProcessMode::Always);
    loop.add_frame_callback(&owner, 0, [&](const FrameInfo &) { ++pausable_frames; });
    loop.add_frame_callback(&owner, 0, [&](const FrameInfo &) { ++always_frames; }, ProcessMode::Always);
    loop.run_frame();
    run_for(500, 10);
    EXPECT_EQ(ticks, 30);
    loop.set_paused(true);
    run_for(1000, 10);
    EXPECT_EQ(ticks, 30);
    // 500 ms and 1000 ms give 30 + 60 ticks, since Always work goes on during the pause.
    EXPECT_EQ(always_ticks, 90);
    loop.set_paused(false);
    // 17 ms is 1.02 ticks, just enough for one; time spent paused must not count towards it.
    clock.advance(17);
    loop.run_frame();
    EXPECT_EQ(ticks, 31);  // resumed with the phase kept, not 60 ticks late
    // The terms are the starting frame, the 50 frames of run_for(500, 10) and the one after
    // resuming. The Always count adds the 100 paused frames.
    EXPECT_EQ(pausable_frames, 1 + 50 + 1);
    EXPECT_EQ(always_frames, 1 + 50 + 100 + 1);
}

TEST_F(FrameLoopTest, PrioritiesOrderCallbacksAndDeltaIsInSeconds) {
    std::vector<std::string> order;
    double delta = -1;
    loop.add_frame_callback(&owner, 10, [&](const FrameInfo &) { order.push_back("audio"); });
    loop.add_frame_callback(&owner, 0, [&](const FrameInfo &info) {
        order.push_back("stadium");
        delta = info.delta;
    });
    loop.add_frame_callback(&owner, -100, [&](const FrameInfo &) { order.push_back("socket"); });
    loop.add_frame_callback(&owner, 0, [&](const FrameInfo &) { order.push_back("hud"); });
    // Ticks come before every frame callback of the frame, so priority 5 here still precedes -100
    // there. Lower numbers run first, and equal ones keep the order they were added in, as
    // "stadium" and "hud" show.
    loop.add_fixed_callback(&owner, 5, [&](double) { order.push_back("tick"); });
    loop.run_frame();
    // The starting frame has already called the frame callbacks; only the next one is checked. Its
    // 20 ms hold 1.2 ticks, so "tick" appears once.
    order.clear();
    clock.advance(20);
    loop.run_frame();
    EXPECT_EQ(order, (std::vector<std::string>{"tick", "socket", "stadium", "hud", "audio"}));
    EXPECT_DOUBLE_EQ(delta, 0.02);
}

TEST_F(FrameLoopTest, CallbacksFollowTheirOwnerAndMayChangeTheLoopWhileItRuns) {
    int owned_calls = 0;
    int added_calls = 0;
    auto transient = std::make_unique<QObject>();
    loop.add_frame_callback(transient.get(), 0, [&](const FrameInfo &) { ++owned_calls; });
    // Declared before the call because the lambda captures it by reference; the id is filled in by
    // the time a frame runs.
    int self = 0;
    self = loop.add_frame_callback(&owner, 1, [&](const FrameInfo &) {
        // The lambda still uses its captures after removing itself, so the loop has to keep a
        // running callback alive until it returns.
        loop.remove(self);
        loop.add_frame_callback(&owner, -5, [&](const FrameInfo &) { ++added_calls; });
    });
    const int disabled = loop.add_frame_callback(&owner, 2, [&](const FrameInfo &) { ADD_FAILURE(); });
    loop.set_enabled(disabled, false);
    EXPECT_FALSE(loop.is_enabled(disabled));
    // A callback without an owner is answered with id 0.
    EXPECT_EQ(loop.add_frame_callback(nullptr, 0, [](const FrameInfo &) {}), 0);

    loop.run_frame();
    EXPECT_EQ(owned_calls, 1);
    EXPECT_EQ(added_calls, 0);  // added during the frame: runs from the next one
    EXPECT_FALSE(loop.contains(self));
    // Nothing removes this callback by id; destroying the owner alone must stop it, or it would be
    // called in the two frames below.
    transient.reset();
    loop.run_frame();
    loop.run_frame();
    EXPECT_EQ(owned_calls, 1);
    EXPECT_EQ(added_calls, 2);
}

TEST_F(FrameLoopTest, TimersCountMonotonicTimeAndFrames) {
    std::vector<std::string> fired;
    loop.run_frame();
    loop.call_after(&owner, 0.5, [&] { fired.push_back("always"); });
    loop.call_after(&owner, 0.5, [&] { fired.push_back("pausable"); }, ProcessMode::Pausable);
    // Frames are counted even while paused: the runs at 300 ms and 500 ms are the two, so this
    // fires together with the Always timer.
    loop.call_after_frames(&owner, 2, [&] { fired.push_back("two frames"); });
    loop.set_paused(true);
    clock.advance(300);
    loop.run_frame();
    EXPECT_EQ(fired, (std::vector<std::string>{}));
    clock.advance(200);
    loop.run_frame();  // 0.5 s of clock time: the Always timer fires while paused
    EXPECT_EQ(fired, (std::vector<std::string>{"always", "two frames"}));
    loop.set_paused(false);
    // The 500 ms spent paused do not count. At 499 ms the timer is still one short, and the next
    // millisecond completes it.
    clock.advance(499);
    loop.run_frame();
    EXPECT_EQ(fired.size(), 2u);
    clock.advance(1);
    loop.run_frame();  // the Pausable timer counted only unpaused time
    EXPECT_EQ(fired.back(), "pausable");
}

TEST_F(FrameLoopTest, RunningLoopPacesFramesOnTheRealTimer) {
    // With the simulated clock in place time would stand still, as nothing advances it here.
    MonotonicClock::set_source({});  // this test needs real time
    FrameLoop running_loop;
    running_loop.set_max_fps(120);
    QSignalSpy frames(&running_loop, &FrameLoop::frame_finished);
    running_loop.start();
    // Waiting runs the event loop until the first signal or the timeout. EXPECT lets a failure
    // carry on, so the clock source is still put back below.
    EXPECT_TRUE(frames.wait(1000));
    running_loop.stop();
    EXPECT_GE(frames.count(), 1);
    MonotonicClock::set_source([this] { return clock.now(); });
}

TEST(FramePacerTest, CapHoldsExactlyOverASecond) {
    for (int fps : {30, 45, 60, 90, 120}) {
        FramePacer pacer;
        pacer.set_max_fps(fps);
        qint64 now = 5000;
        int frames = 0;
        while (now < 6000) {
            pacer.frame_started(now);
            ++frames;
            now += pacer.delay_ms(now);
            // One millisecond earlier there must still be a wait, so no frame comes later than
            // needed. ASSERT also ends the test if the delay is stuck at zero, where the loop
            // would never finish.
            ASSERT_GT(pacer.delay_ms(now - 1), 0);
        }
        // Always waiting 17 ms at 60 fps would fit only 59 frames into the second; the delays have
        // to follow a schedule that does not drift.
        EXPECT_EQ(frames, fps) << fps;
    }
}

TEST(FramePacerTest, StallRestartsTheScheduleAndNoCapMeansNoWait) {
    FramePacer pacer;
    pacer.set_max_fps(60);
    pacer.frame_started(0);
    EXPECT_EQ(pacer.delay_ms(0), 17);
    // The next frame was due at about 17 ms. Keeping that old schedule would give a delay of 0;
    // starting again from 500 gives a full 17, which is 16.67 rounded up.
    pacer.frame_started(500);  // far behind: no burst of frames to catch up
    EXPECT_EQ(pacer.delay_ms(500), 17);
    pacer.set_max_fps(0);
    pacer.frame_started(600);
    EXPECT_EQ(pacer.delay_ms(600), 0);
}

TEST(ApplicationNoticesTest, StateChangesBecomeNoticesInOrder) {
    ApplicationNotices notices;
    std::vector<std::string> seen;
    QObject::connect(&notices, &ApplicationNotices::paused, [&] { seen.push_back("paused"); });
    QObject::connect(&notices, &ApplicationNotices::resumed, [&] { seen.push_back("resumed"); });
    QObject::connect(&notices, &ApplicationNotices::focus_lost, [&] { seen.push_back("focus_lost"); });
    QObject::connect(&notices, &ApplicationNotices::focus_gained, [&] { seen.push_back("focus_gained"); });
    notices.handle_application_state(Qt::ApplicationInactive);
    // Suspended and Hidden in a row give a single "paused". On return "resumed" comes before
    // "focus_gained", mirroring the way out.
    notices.handle_application_state(Qt::ApplicationSuspended);
    notices.handle_application_state(Qt::ApplicationHidden);
    notices.handle_application_state(Qt::ApplicationActive);
    EXPECT_EQ(seen, (std::vector<std::string>{"focus_lost", "paused", "resumed", "focus_gained"}));
    EXPECT_TRUE(notices.is_focused());
    EXPECT_FALSE(notices.is_paused());
}

TEST(ApplicationNoticesTest, BackKeysAndCloseRequests) {
    ApplicationNotices notices;
    QWidget window;
    window.resize(200, 100);
    window.show();
    // The key events below go to windowHandle(), which is null until the native window exists.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    notices.watch_window(&window);
    QSignalSpy back(&notices, &ApplicationNotices::back_requested);
    QSignalSpy close(&notices, &ApplicationNotices::close_requested);

    QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
    QTest::keyClick(window.windowHandle(), Qt::Key_Back);
    QTest::keyPress(window.windowHandle(), Qt::Key_Escape, Qt::NoModifier);
    // The last argument marks the event as an auto-repeat. Holding the key must not ask to go back
    // again, so the three requests are the two clicks and the one real press.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(window.windowHandle(), &repeat);
    QTest::keyRelease(window.windowHandle(), Qt::Key_Escape, Qt::NoModifier);
    QTest::keyClick(window.windowHandle(), Qt::Key_W);
    EXPECT_EQ(back.count(), 3);

    // The watcher refuses the close and reports it instead, leaving the decision to the receiver
    // of the signal.
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(close.count(), 1);
}

}  // namespace
}  // namespace kovrat

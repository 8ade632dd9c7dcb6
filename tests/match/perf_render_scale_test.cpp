/*
 * Checks the governor that lowers the render scale when frames are slow and caps the frame rate
 * when the device is hot. The governor sees the application through callbacks, which Governed ties
 * to plain fields that a test edits and reads back. Frames are counted in windows of about two
 * seconds, and a window is judged by the first frame after its time is up. So a test calls
 * window() and then frame(now) before it checks anything.
 */
#include "match/perf/adaptive_render_scale.h"

#include <gtest/gtest.h>

#include <vector>

namespace kovrat {
namespace {

// The governor over a scripted controller, view and frame loop.
struct Governed {
    AdaptiveRenderScale governor;
    // Handed out afresh through the callback, so an edit made here takes effect at the next
    // frame() call.
    AdaptiveRenderScale::AppState state;
    // The scale the view really has, written by the governor through its setter; cap plays the
    // same part for the frame limit.
    double view = 1.0;
    int cap = 60;
    qint64 now = 1000;

    // The callbacks capture this, so the object has to stay where it was built; a copy would still
    // act on the fields of the first one.
    Governed() {
        state.playing = true;
        state.screen = QStringLiteral("game");
        governor.app = [this] { return state; };
        governor.view_scale = [this] { return view; };
        governor.set_view_scale = [this](double value) { view = value; };
        governor.max_fps = [this] { return cap; };
        governor.set_max_fps = [this](int value) { cap = value; };
    }
    // One 2-second window rendered at `fps` (frames evenly spread), after the first frame has opened it.
    void window(int fps, qint64 ms = 2000) {
        governor.frame(now);  // opens or keeps the window
        const qint64 start = now;
        // At 20 fps and 2000 ms this is 40 frames, 50 ms apart. The loop ends at the 39th, 1950 ms
        // in; the one at 2000 ms is left to the caller and closes the window.
        const int count = int(fps * ms / 1000);
        for (int i = 1; i < count; ++i) {
            // Multiplying before dividing keeps the rounding from adding up: at 60 fps the offsets
            // are 16, 33, 50 ms.
            governor.frame(start + i * ms / count);
        }
        now = start + ms;
    }
};

TEST(AdaptiveRenderScaleTest, ChooseScaleTable) {
    struct Step {
        double fps;
        double seconds;
        double expected;
    };
    struct Case {
        const char *name;
        double start;
        double ceiling;
        std::vector<Step> steps;
    };
    // Windows at 20 fps lower the scale at once, while a rise needs fast time to add up: ten
    // seconds are not enough, twelve are. That is six windows of 2 s, or four of 10 s counted as 3
    // s each. A window at 40 fps changes no scale but clears the sum.
    const std::vector<Case> cases = {
        {"slow windows step down by 0.1 to the floor", 1.0, 1.0,
         {{20, 2, 0.9}, {20, 2, 0.8}, {20, 2, 0.7}, {20, 2, 0.6}, {20, 2, 0.6}}},
        {"six fast windows step up by 0.05", 0.6, 1.0,
         {{55, 2, 0.6}, {55, 2, 0.6}, {55, 2, 0.6}, {55, 2, 0.6}, {55, 2, 0.6}, {55, 2, 0.65}}},
        {"a middling window restarts the count", 0.6, 1.0,
         {{55, 2, 0.6}, {55, 2, 0.6}, {40, 2, 0.6}, {55, 2, 0.6}, {55, 2, 0.6}, {55, 2, 0.6}, {55, 2, 0.6},
          {55, 2, 0.6}, {55, 2, 0.65}}},
        {"a long window counts at most 3 s", 0.8, 1.0, {{60, 10, 0.8}, {60, 10, 0.8}, {60, 10, 0.8}, {60, 10, 0.85}}},
        {"never above the ceiling", 0.85, 0.85, {{60, 3, 0.85}, {60, 3, 0.85}, {60, 3, 0.85}, {60, 3, 0.85}}},
        {"odd measurements change nothing", 0.8, 1.0, {{0, 2, 0.8}, {20, 0, 0.8}, {std::nan(""), 2, 0.8}}},
        {"the ceiling is validated and clamps", 1.0, 0.7, {{40, 2, 0.7}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // One governor serves all steps of a case, because the fast time it has gathered carries
        // over from step to step.
        AdaptiveRenderScale governor;
        governor.scale = c.start;
        for (const Step &step : c.steps) {
            EXPECT_NEAR(governor.choose_scale(step.fps, step.seconds, c.ceiling), step.expected, 1e-9);
        }
    }
}

TEST(AdaptiveRenderScaleTest, ThermalCapTable) {
    struct Step {
        int status;
        double seconds;
        int cap;
    };
    // Status 2 caps at 45 and status 3 at 30, both at once. A reading of -1 leaves the cap as it
    // is.
    const std::vector<Step> steps = {
        {2, 2, 45}, {3, 2, 30}, {-1, 2, 30}, {3, 2, 30},
    };
    AdaptiveRenderScale governor;
    for (const Step &step : steps) {
        governor.update_thermal_cap(step.status, step.seconds);
        EXPECT_EQ(governor.thermal_cap, step.cap);
    }
    // Cooler windows lift the cap after 30 s (a window is counted at most 2.5 s by the caller); a window as hot as
    // the cap restarts the count.
    for (int i = 0; i < 14; ++i) {
        // Fourteen windows of 2 s make 28 s, just short of the 30 s that lift the cap.
        governor.update_thermal_cap(0, 2.0);
    }
    EXPECT_EQ(governor.thermal_cap, 30);
    // Without this restart the first two windows of the next loop would already complete the 30 s.
    governor.update_thermal_cap(3, 2.0);
    EXPECT_DOUBLE_EQ(governor.cool_seconds, 0.0);
    for (int i = 0; i < 14; ++i) {
        governor.update_thermal_cap(0, 2.0);
    }
    EXPECT_EQ(governor.thermal_cap, 30);
    // The fifteenth cool window in a row reaches 30 s. A cap of 0 means no cap, so the user's
    // limit of 60 passes through unchanged.
    governor.update_thermal_cap(0, 2.0);
    EXPECT_EQ(governor.thermal_cap, 0);
    EXPECT_EQ(governor.effective_fps(60), 60);
    // With a cap set, the lower of the two wins: 30 against 45 stays 30, 120 becomes 45.
    governor.thermal_cap = 45;
    EXPECT_EQ(governor.effective_fps(30), 30);
    EXPECT_EQ(governor.effective_fps(120), 45);
}

TEST(AdaptiveRenderScaleTest, SlowWindowsLowerTheViewAndLeavingRestoresIt) {
    Governed g;
    g.window(20);
    g.governor.frame(g.now);  // closes the window
    EXPECT_NEAR(g.view, 0.9, 1e-9);
    g.window(20);
    g.governor.frame(g.now);
    EXPECT_NEAR(g.view, 0.8, 1e-9);
    // Leaving the game screen gives the user's scale back at the next frame, without waiting for a
    // window to close.
    g.state.screen = QStringLiteral("result");
    g.governor.frame(g.now + 16);
    EXPECT_DOUBLE_EQ(g.view, 1.0);
}

TEST(AdaptiveRenderScaleTest, ChangingTheUserScaleRestartsAtTheNewCeiling) {
    Governed g;
    g.window(20);
    g.governor.frame(g.now);
    ASSERT_NEAR(g.view, 0.9, 1e-9);
    // The new setting is lower than the scale reached so far. The governor moves straight to it
    // and drops the frames already counted, which were drawn at the old scale.
    g.state.render_scale = 0.75;
    g.governor.frame(g.now + 16);
    EXPECT_DOUBLE_EQ(g.view, 0.75);
    EXPECT_DOUBLE_EQ(g.governor.scale, 0.75);
    EXPECT_EQ(g.governor.frames, 0);
}

TEST(AdaptiveRenderScaleTest, ThermalStatusCapsTheFrameRateWhereTheDeviceReportsIt) {
    int thermal = 2;
    for (bool reported : {false, true}) {
        SCOPED_TRACE(reported);
        Governed g;
        // Captured by reference, so raising thermal later in the loop changes what the governor
        // reads. Without this callback the limit stays at 60.
        if (reported) g.governor.thermal_status = [&thermal] { return thermal; };
        g.window(60);
        g.governor.frame(g.now);
        EXPECT_EQ(g.cap, reported ? 45 : 60);
        if (reported) {
            thermal = 3;
            g.window(60);
            g.governor.frame(g.now);
            EXPECT_EQ(g.cap, 30);
            // Leaving the match gives the user's limit back; the cap returns with the next match.
            g.state.playing = false;
            g.governor.frame(g.now + 16);
            EXPECT_EQ(g.cap, 60);
            g.state.playing = true;
            // Steps past the frame just sent at now + 16, so that time does not run backwards when
            // the next window opens.
            g.now += 32;
            g.window(60);
            g.governor.frame(g.now);
            EXPECT_EQ(g.cap, 30);
            thermal = 2;
        }
    }
    // A user limit of 30 stays 30 under status 2; a failed reading (-1) caps nothing.
    struct Case {
        int status;
        int limit;
    };
    for (const Case c : {Case{2, 30}, Case{-1, 60}}) {
        SCOPED_TRACE(c.status);
        Governed g;
        g.state.fps_limit = c.limit;
        // The view starts at the user's own limit, as the governor would find it. With a limit of
        // 30, the cap of 45 for status 2 is higher and changes nothing.
        g.cap = c.limit;
        g.governor.thermal_status = [status = c.status] { return status; };
        g.window(c.limit);
        g.governor.frame(g.now);
        EXPECT_EQ(g.cap, c.limit);
    }
}

}  // namespace
}  // namespace kovrat

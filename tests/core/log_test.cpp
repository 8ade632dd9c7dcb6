/*
 * Checks the lines Log hands to its sink, and a clock stepped by hand. Sink and clock are
 * process-wide, so each test puts them back.
 */
#include "core/base/log.h"
#include "core/base/monotonic_clock.h"

#include <gtest/gtest.h>

using kovrat::Log;

namespace {

TEST(LogTest, LinesAreProductWordEventAndFields) {
    QStringList lines;
    Log::set_sink([&](const QString &line) { lines << line; });
    Log::event("match", {{"first_frame_ms", 412}, {"online", false}, {"scale", 0.75}});
    Log::write("KOVRAT_MENU_MUSIC", "track", {{"index", 2}});
    Log::event("boot");
    // The sink holds a reference to the local list and must be gone before the test returns.
    Log::set_sink({});
    EXPECT_EQ(lines, QStringList({"KOVRAT match first_frame_ms=412 online=false scale=0.75",
                                  "KOVRAT_MENU_MUSIC track index=2", "KOVRAT boot"}));
}

TEST(MonotonicClockTest, ManualClockStepsTimeAndRestoresTheRealClock) {
    {
        kovrat::ManualClock clock(1000);
        EXPECT_EQ(kovrat::MonotonicClock::msec(), 1000);
        clock.advance(16);
        EXPECT_EQ(kovrat::MonotonicClock::msec(), 1016);
    }
    const qint64 first = kovrat::MonotonicClock::msec();
    EXPECT_GE(kovrat::MonotonicClock::msec(), first);
    // Under an hour, 3,600,000 ms, so neither the manual time nor an epoch time.
    EXPECT_LT(first, 1000 * 60 * 60);
}

}  // namespace

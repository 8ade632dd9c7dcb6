#include "online/server/latency_window.h"

#include <gtest/gtest.h>

using namespace kovrat;

TEST(LatencyWindow, ReadTable) {
    LatencyWindow window;
    window.record(50, 0);
    window.record(70, 1000);
    window.record(40, 2000);
    struct Case {
        qint64 now;
        int rtt;
        int variation;
        int samples;
    };
    const std::vector<Case> cases = {
        {2000, 40, 25, 3},  // |70-50| + |40-70| over 2
        {6500, 40, 30, 2},  // the first is older than 6000 ms
        {8000, 40, -1, 1},
        {8001, -1, -1, 0},
        {1500, 70, 20, 2},  // a record after the reading does not count
    };
    for (const Case &c : cases) {
        const QVariantMap read = window.read(c.now);
        EXPECT_EQ(read.value("rtt_ms").toInt(), c.rtt) << c.now;
        EXPECT_EQ(read.value("variation_ms").toInt(), c.variation) << c.now;
        EXPECT_EQ(read.value("samples").toInt(), c.samples) << c.now;
    }
}

TEST(LatencyWindow, BoundsAndRounding) {
    LatencyWindow window;
    window.record(-1, 0);
    window.record(10001, 0);
    EXPECT_TRUE(window.samples.isEmpty());
    window.record(10000, 0);
    EXPECT_EQ(window.samples.size(), 1);

    LatencyWindow full;
    for (int i = 0; i < 17; ++i) full.record(100 + i, i);
    ASSERT_EQ(full.samples.size(), 16);
    EXPECT_EQ(full.samples.first().second, 101);  // the seventeenth dropped the first

    // Halves round away from zero: differences 1 and 2 over 2 are 1.5 -> 2.
    LatencyWindow halves;
    halves.record(10, 0);
    halves.record(11, 1);
    halves.record(13, 2);
    EXPECT_EQ(halves.read(2).value("variation_ms").toInt(), 2);
}

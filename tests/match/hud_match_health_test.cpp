/*
 * Feeds MatchHealth made-up frame times and link figures and checks the state and numbers it
 * describes. Time is passed in with each frame, so no test waits: a sample is the gap between two
 * frame times, and describe combines the samples with round trip, snapshot age and connection
 * flags.
 */
#include "match/hud/match_health.h"

#include <gtest/gtest.h>

namespace kovrat {
namespace {

// Feeds `count` frames `gap_ms` apart after a first frame at `start`; returns the time of the last one.
qint64 feed(MatchHealth &health, qint64 start, int count, qint64 gap_ms) {
    // The first frame only sets the starting time, so count further frames leave exactly count
    // samples; feed(health, 1000, 60, 16) returns 1960.
    health.frame(0.0, start);
    qint64 now = start;
    for (int i = 0; i < count; ++i) {
        now += gap_ms;
        health.frame(0.0, now);
    }
    return now;
}

QVariantMap link(int rtt, int variation = 5) { return {{"rtt_ms", rtt}, {"variation_ms", variation}, {"samples", 3}}; }

TEST(HudMatchHealth, ClassifierTable) {
    struct Case {
        const char *name;
        int frames;       // frames of 16 ms after the first
        qint64 long_gap;  // one extra frame of this gap, 0 none
        QVariantMap link;
        int age;
        bool connected;
        bool local;
        const char *state;
    };
    // Several rows hold more than one trouble to fix which is reported: a 150 ms gap yields to a
    // round trip of 300, and a lost connection beats both. An age of -1 stands for no snapshot.
    const Case cases[] = {
        {"normal", 60, 30, link(40), 200, true, false, "normal"},
        {"age between fresh and stale measures", 60, 30, link(40), 700, true, false, "measuring"},
        {"no snapshot yet waits even with high rtt", 60, 0, link(400), -1, true, false, "waiting"},
        {"stale", 60, 0, link(40), 1000, true, false, "stale"},
        {"disconnected wins over everything", 60, 150, link(400), -1, false, false, "disconnected"},
        {"latency before frames", 60, 150, link(300), 100, true, false, "latency"},
        {"long frame", 60, 100, link(40), 100, true, false, "frames"},
        {"local authority ignores missing rtt and age", 1, 0, {}, -1, true, true, "normal"},
        {"local authority without samples measures", 0, 0, {}, -1, true, true, "measuring"},
        {"remote without rtt measures", 60, 0, {}, 100, true, false, "measuring"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MatchHealth health;
        qint64 now = feed(health, 1000, c.frames, 16);
        if (c.long_gap > 0) health.frame(0.0, now + c.long_gap);
        EXPECT_EQ(health.describe(c.link, c.age, c.connected, c.local).state.toStdString(), c.state);
    }
}

TEST(HudMatchHealth, FiguresOverTheWindow) {
    MatchHealth health;
    const qint64 now = feed(health, 0, 60, 16);  // 960 ms of 16 ms frames
    health.frame(0.0, now + 40);
    const HealthView view = health.describe(link(40, 7), 120, true);
    EXPECT_EQ(view.fps, 61);  // 61 samples over 1000 ms
    EXPECT_EQ(view.longest_frame_ms, 40);
    EXPECT_EQ(view.rtt_ms, 40);
    EXPECT_EQ(view.variation_ms, 7);
    EXPECT_EQ(view.snapshot_age_ms, 120);
    EXPECT_EQ(view.title, QStringLiteral("Ölçümler normal"));
    const QVariantMap map = view.to_map();
    EXPECT_EQ(map.size(), 9);
    EXPECT_EQ(map.value("fps").toInt(), 61);
}

TEST(HudMatchHealth, LongFrameLeavesTheWindowAfterFiveSeconds) {
    MatchHealth health;
    health.frame(0.0, 0);
    health.frame(0.0, 150);  // the long frame, at 150
    qint64 now = 150;
    while (now < 150 + 5000) {
        now += 16;
        health.frame(0.0, now);
        // In steps of 16 the last checked frame comes 4992 ms after the long one. The next, at
        // 5008, ends the loop unchecked, and the one after the loop must read normal.
        if (now - 150 <= 5000) {
            ASSERT_EQ(health.describe(link(40), 100, true).state, QStringLiteral("frames")) << now;
        }
    }
    health.frame(0.0, now + 16);
    EXPECT_EQ(health.describe(link(40), 100, true).state, QStringLiteral("normal"));
}

TEST(HudMatchHealth, RepeatedTimesAndResetAddNoSample) {
    MatchHealth health;
    health.frame(0.0, 100);
    health.frame(0.0, 100);
    EXPECT_EQ(health.sample_count(), 0);
    // Without a sample there is no rate to give, which shows as -1, not 0.
    EXPECT_EQ(health.describe({}, 0, true, true).fps, -1);
    health.frame(0.0, 116);
    EXPECT_EQ(health.sample_count(), 1);
    health.reset_timing();
    EXPECT_EQ(health.sample_count(), 0);
    // Without the reset this frame would add a gap of 5000 - 116 = 4884 ms.
    health.frame(0.0, 5000);  // the pause is not one long frame
    EXPECT_EQ(health.sample_count(), 0);
    health.frame(0.0, 5016);
    EXPECT_EQ(health.sample_count(), 1);
    EXPECT_EQ(health.describe({}, 0, true, true).longest_frame_ms, 16);
}

TEST(HudMatchHealth, WindowHoldsAtMost1200Samples) {
    MatchHealth health;
    // 1500 samples of 1 ms span only 1.5 s, well inside the five-second window, so it is the cap
    // on their number that drops samples here, not their age.
    feed(health, 0, 1500, 1);
    EXPECT_EQ(health.sample_count(), MatchHealth::MAX_SAMPLES);
}

}  // namespace
}  // namespace kovrat

#include "online/server/network_recovery.h"

#include <gtest/gtest.h>

using namespace kovrat;

TEST(NetworkRecovery, AgeTable) {
    struct Case {
        qint64 age;
        int state;
        bool probe;
        bool reopen;
    };
    const std::vector<Case> cases = {
        {1500, NetworkRecovery::HEALTHY, false, false},
        {1501, NetworkRecovery::RECOVERING, false, false},
        {3000, NetworkRecovery::RECOVERING, true, false},
        {15000, NetworkRecovery::RECOVERING, true, true},  // one poll after a long gap: both due
        {29999, NetworkRecovery::RECOVERING, true, true},
        {30000, NetworkRecovery::FAILED, false, false},
        {-50, NetworkRecovery::HEALTHY, false, false},  // a clock before the data counts as age 0
    };
    for (const Case &c : cases) {
        NetworkRecovery recovery;
        recovery.received(100000);
        const QVariantMap verdict = recovery.poll(100000 + c.age);
        EXPECT_EQ(verdict.value("state").toInt(), c.state) << c.age;
        EXPECT_EQ(verdict.value("changed").toBool(), c.state != NetworkRecovery::HEALTHY) << c.age;
        EXPECT_EQ(verdict.value("probe").toBool(), c.probe) << c.age;
        EXPECT_EQ(verdict.value("reopen").toBool(), c.reopen) << c.age;
    }
}

TEST(NetworkRecovery, PacingAndRetry) {
    NetworkRecovery recovery;
    recovery.received(0);
    QList<qint64> probes, reopens;
    qint64 failed_at = -1;
    for (qint64 now = 16; now <= 31000; now += 16) {
        const QVariantMap verdict = recovery.poll(now);
        if (verdict.value("probe").toBool()) probes.append(now);
        if (verdict.value("reopen").toBool()) reopens.append(now);
        if (verdict.value("state").toInt() == NetworkRecovery::FAILED && failed_at < 0) failed_at = now;
    }
    EXPECT_EQ(probes.size(), 9);  // about every 3 s from 3 s to 27 s
    EXPECT_EQ(reopens.size(), 2);  // about 10 s and 20 s
    EXPECT_GE(failed_at, 30000);
    EXPECT_LT(failed_at, 30016);

    // A retry is RECOVERING at once, with no change reported by a poll at the same time.
    recovery.begin_retry(40000);
    QVariantMap verdict = recovery.poll(40000);
    EXPECT_EQ(verdict.value("state").toInt(), NetworkRecovery::RECOVERING);
    EXPECT_FALSE(verdict.value("changed").toBool());
    // Data after a failure: HEALTHY at once, the next poll reports no change (the owner says it recovered).
    recovery.poll(80000);
    recovery.received(80001);
    verdict = recovery.poll(80002);
    EXPECT_EQ(verdict.value("state").toInt(), NetworkRecovery::HEALTHY);
    EXPECT_FALSE(verdict.value("changed").toBool());
}

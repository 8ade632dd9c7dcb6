/*
 * Checks when enough foreground time and enough distance from the last attempt make the policy
 * eligible.
 */
#include "core/records/review_policy.h"

#include <gtest/gtest.h>

using kovrat::ReviewPolicy;

namespace {

TEST(ReviewPolicyTest, ForegroundTimeReachesTheThresholdExactly) {
    ReviewPolicy policy;
    // 299 steps of 2000 ms give 598000; the background step adds nothing, and the 300th foreground
    // step reaches 600000.
    for (int i = 0; i < 299; ++i) policy.advance(2000, true);
    EXPECT_FALSE(policy.eligible(1000, true));
    policy.advance(2000, false);
    EXPECT_EQ(policy.active_ms, 598000);
    policy.advance(2000, true);
    EXPECT_EQ(policy.active_ms, 600000);
    EXPECT_TRUE(policy.eligible(1000, true));
    EXPECT_FALSE(policy.eligible(1000, false));
}

TEST(ReviewPolicyTest, StepsAreClampedAndTheTotalCapped) {
    ReviewPolicy policy;
    // One step counts for 5000 ms at most, and a negative one for nothing.
    policy.advance(60000, true);
    EXPECT_EQ(policy.active_ms, 5000);
    policy.advance(-3000, true);
    EXPECT_EQ(policy.active_ms, 5000);
    policy.active_ms = ReviewPolicy::MAX_ACTIVE_MS - 1000;
    policy.advance(5000, true);
    EXPECT_EQ(policy.active_ms, ReviewPolicy::MAX_ACTIVE_MS);
}

TEST(ReviewPolicyTest, CooldownEndsExactlyNinetyDaysLater) {
    ReviewPolicy policy;
    policy.active_ms = ReviewPolicy::REQUIRED_MS;
    policy.last_attempt = 1700000000;
    // Ninety days of 86400 s are 7776000 s; one second less is still too early.
    EXPECT_FALSE(policy.eligible(1700000000 + 7775999, true));
    EXPECT_TRUE(policy.eligible(1700000000 + 7776000, true));
    EXPECT_EQ(policy.active_ms, ReviewPolicy::REQUIRED_MS);
}

}  // namespace

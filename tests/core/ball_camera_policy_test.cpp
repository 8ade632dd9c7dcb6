#include "core/sim/game_config.h"
#include "core/sim/match_math.h"
#include "core/view/ball_camera_policy.h"

#include <gtest/gtest.h>

using kovrat::BallCameraPolicy;
using kovrat::GameConfig;
using kovrat::Vec2;

namespace {

// Yaw 0 looks along -y (forward is (-sin yaw, -cos yaw)): a ball at negative y is in front, at positive y
// behind.
Vec2 ahead(float distance) { return {0.0f, -distance}; }
Vec2 behind(float distance) { return {0.0f, distance}; }

TEST(BallCameraPolicyTest, NearBandHasHysteresis) {
    struct Case {
        float distance;
        bool nearby;
        bool may_follow;
    };
    // Approaching from far away, then backing off again: on at 3.5, still on at 4.49, off at 4.5.
    const Case cases[] = {{6.0f, false, true},  {3.51f, false, true}, {3.5f, true, false}, {2.0f, true, false},
                          {4.49f, true, false}, {4.5f, false, true},  {4.0f, false, true}, {3.5f, true, false}};
    BallCameraPolicy policy;
    for (const Case &c : cases) {
        policy.step(GameConfig::DT, true, ahead(c.distance), 0.0);
        EXPECT_EQ(policy.nearby, c.nearby) << c.distance;
        EXPECT_EQ(policy.may_follow, c.may_follow) << c.distance;
        EXPECT_FALSE(policy.show_rear);
    }
}

TEST(BallCameraPolicyTest, FourSecondsBehindShowTheRearViewForTheFirstTwoAndAHalfOnly) {
    BallCameraPolicy policy;
    int rear_steps = 0;
    int last_rear_step = -1;
    const int steps = 4 * GameConfig::TICK_RATE;
    for (int i = 0; i < steps; ++i) {
        policy.step(GameConfig::DT, true, behind(8.0f), 0.0);
        EXPECT_FALSE(policy.may_follow) << i;
        EXPECT_TRUE(policy.rear_episode);
        if (policy.show_rear) {
            ++rear_steps;
            last_rear_step = i;
        }
    }
    // Shown from the start of the episode up to its 2.5 s mark (the countdown is a running 64-bit sum of
    // frame times, so the frame that lands on 2.5 s itself may still show), then hidden for the rest.
    EXPECT_GE(rear_steps, 150);
    EXPECT_EQ(rear_steps, last_rear_step + 1);
    EXPECT_LE(last_rear_step * GameConfig::DT, GameConfig::REAR_SECONDS + 1e-9);
    // The ball in front again ends the episode; passing behind once more starts a new one.
    policy.step(GameConfig::DT, true, ahead(8.0f), 0.0);
    EXPECT_FALSE(policy.rear_episode);
    EXPECT_FALSE(policy.show_rear);
    EXPECT_TRUE(policy.may_follow);
    policy.step(GameConfig::DT, true, behind(8.0f), 0.0);
    EXPECT_TRUE(policy.show_rear);
    EXPECT_DOUBLE_EQ(policy.rear_seconds, GameConfig::REAR_SECONDS);
}

TEST(BallCameraPolicyTest, BehindFollowsTheViewYaw) {
    BallCameraPolicy policy;
    // Facing +x (yaw -π/2): a ball at -x is behind.
    policy.step(GameConfig::DT, true, Vec2(-6.0f, 0.5f), -kovrat::MatchMath::PI / 2.0);
    EXPECT_TRUE(policy.show_rear);
    policy.step(GameConfig::DT, true, Vec2(6.0f, 0.5f), -kovrat::MatchMath::PI / 2.0);
    EXPECT_FALSE(policy.rear_episode);
}

TEST(BallCameraPolicyTest, BallOnTheDiscCentreIsNeverBehind) {
    BallCameraPolicy policy;
    policy.step(GameConfig::DT, true, Vec2(0.0f, 0.0f), 0.0);
    EXPECT_FALSE(policy.rear_episode);
    policy.step(GameConfig::DT, true, Vec2(0.0f, 0.0009f), 0.0);
    EXPECT_FALSE(policy.rear_episode);
    EXPECT_TRUE(policy.nearby);
    policy.step(GameConfig::DT, true, Vec2(0.0f, 0.0011f), 0.0);
    EXPECT_TRUE(policy.rear_episode);
}

TEST(BallCameraPolicyTest, RearViewWorksWithFollowingOffAndNeitherWantedResets) {
    BallCameraPolicy policy;
    policy.step(GameConfig::DT, false, behind(8.0f), 0.0, true);
    EXPECT_TRUE(policy.show_rear);
    EXPECT_FALSE(policy.may_follow);
    policy.step(GameConfig::DT, false, ahead(8.0f), 0.0, true);
    EXPECT_FALSE(policy.may_follow);

    // The rear view not wanted: the episode still holds following off, but nothing shows.
    policy.step(GameConfig::DT, true, behind(8.0f), 0.0, false);
    EXPECT_TRUE(policy.rear_episode);
    EXPECT_FALSE(policy.show_rear);
    EXPECT_FALSE(policy.may_follow);

    policy.step(GameConfig::DT, false, behind(2.0f), 0.0, false);
    EXPECT_FALSE(policy.nearby);
    EXPECT_FALSE(policy.rear_episode);
    EXPECT_DOUBLE_EQ(policy.rear_seconds, 0.0);

    policy.step(GameConfig::DT, true, behind(2.0f), 0.0);
    policy.step(GameConfig::DT, true, Vec2(std::numeric_limits<float>::quiet_NaN(), 0.0f), 0.0);
    EXPECT_FALSE(policy.nearby);
    EXPECT_FALSE(policy.rear_episode);
    EXPECT_FALSE(policy.show_rear);
}

TEST(BallCameraPolicyTest, NegativeTimeDoesNotExtendAnEpisode) {
    BallCameraPolicy policy;
    policy.step(GameConfig::DT, true, behind(8.0f), 0.0);
    policy.step(-1.0, true, behind(8.0f), 0.0);
    EXPECT_DOUBLE_EQ(policy.rear_seconds, GameConfig::REAR_SECONDS);
    policy.step(10.0, true, behind(8.0f), 0.0);
    EXPECT_DOUBLE_EQ(policy.rear_seconds, 0.0);
    EXPECT_FALSE(policy.show_rear);
}

}  // namespace

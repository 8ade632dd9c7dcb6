/*
 * Checks the movement rules of GameConfig as pure functions: a velocity or a disc goes in, one
 * step is applied, and the result is compared with a number or a formula. No simulation runs;
 * where a test needs a lasting effect, such as top speed or braking distance, it feeds each result
 * into the next call. The later tests pin the tables for game variants, goals and barriers, and
 * the camera mounts of ViewSettings. Many expected values are written out as numbers, so tuning a
 * constant means updating them here too.
 */
#include "core/sim/disc_body.h"
#include "core/sim/game_config.h"
#include "core/sim/match_math.h"
#include "core/view/view_settings.h"

#include <gtest/gtest.h>

#include <cmath>

using kovrat::DiscBody;
using kovrat::GameConfig;
using kovrat::MatchMath;
using kovrat::Vec2;
using kovrat::ViewSettings;

namespace {

constexpr double DT = GameConfig::DT;
// Full speed along +x, used both as a starting velocity and as the velocity a player asks for.
const Vec2 TOP(static_cast<float>(GameConfig::PLAYER_SPEED), 0.0f);

// The acceleration a step applied: the velocity change before damping, read back from the result.
double applied_acceleration(Vec2 velocity, Vec2 result, double damping = GameConfig::PLAYER_DAMPING) {
    // A step gives (velocity + acceleration * DT) * damping, so dividing by the damping and
    // subtracting the old velocity leaves acceleration * DT. The damping passed in has to be the
    // one the step used.
    return ((result / damping) - velocity).length() / DT;
}

TEST(MatchMovementTest, BrakingFromTopSpeedIsConstantAndUndamped) {
    Vec2 velocity = TOP;
    double travelled = 0.0;
    int ticks = 0;
    // The limit of 200 ticks ends the test if the braking never reaches exactly zero.
    while (velocity != Vec2() && ticks < 200) {
        const Vec2 next = GameConfig::movement_velocity(velocity, Vec2(), DT);
        // The last step is left out, because it stops at zero and may take off less than a full
        // step's worth.
        if (next != Vec2()) {
            EXPECT_NEAR(velocity.length() - next.length(), GameConfig::STOP_DECELERATION * DT, 1e-5) << ticks;
        }
        velocity = next;
        // Adds the speed after each step, as a position update following the velocity would. While
        // braking that is the lower speed of the interval, so the sum stays below the continuous
        // braking distance.
        travelled += velocity.length() * DT;
        ++ticks;
    }
    EXPECT_EQ(ticks, 54);
    EXPECT_NEAR(travelled, 2.75, 0.02);
    EXPECT_LT(travelled, GameConfig::STOP_DISTANCE);
}

// The turn boost grows with the angle between the current and the wanted velocity: none straight
// on, 1.5 times at a right angle, double for a full reversal. Kicking lowers the base from 23.4 to
// 16.38, and the boost applies to that, so reversing while kicking gives 32.76.
TEST(MatchMovementTest, AccelerationTable) {
    const Vec2 moving(3.0f, 0.0f);
    struct Case {
        const char *name;
        Vec2 velocity;
        Vec2 desired;
        bool kicking;
        double acceleration;
    };
    const Case cases[] = {
        // From rest there is no turn boost.
        {"from rest", Vec2(), TOP, false, GameConfig::ACCELERATION},
        {"from rest kicking", Vec2(), TOP, true, GameConfig::KICK_ACCELERATION},
        {"straight on", moving, TOP, false, GameConfig::ACCELERATION},
        {"reversing", moving, -TOP, false, GameConfig::ACCELERATION * GameConfig::TURN_MULTIPLIER},
        {"reversing kicking", moving, -TOP, true, GameConfig::KICK_ACCELERATION * 2.0},
        {"square turn", moving, Vec2(0.0f, 6.24f), false, GameConfig::ACCELERATION * 1.5},
    };
    for (const Case &c : cases) {
        const Vec2 result = GameConfig::movement_velocity(c.velocity, c.desired, DT, c.kicking);
        EXPECT_NEAR(applied_acceleration(c.velocity, result), c.acceleration, 0.01) << c.name;
    }
    // The table uses the constants themselves, so these two lines are what ties them to real
    // numbers.
    EXPECT_NEAR(GameConfig::ACCELERATION, 23.4, 0.001);
    EXPECT_NEAR(GameConfig::KICK_ACCELERATION, 16.38, 0.001);
}

TEST(MatchMovementTest, TopSpeedPerVariant) {
    struct Case {
        const char *gameplay;
        double top_speed;
    };
    const Case cases[] = {
        {"classic", GameConfig::PLAYER_SPEED},
        {"turbo", GameConfig::PLAYER_SPEED * 1.5},
        {"sniper", GameConfig::PLAYER_SPEED * 1.3},
        {"ice", GameConfig::PLAYER_SPEED * 1.1},
        {"futsal", GameConfig::PLAYER_SPEED * 1.1},
    };
    for (const Case &c : cases) {
        Vec2 velocity;
        for (int i = 0; i < 2000; ++i) {
            // The wanted velocity is the plain top speed for every variant; mode_velocity applies
            // the variant's factor. 2000 steps are plenty for the speed to settle.
            velocity = GameConfig::mode_velocity(velocity, TOP, DT, false, QString::fromLatin1(c.gameplay));
        }
        EXPECT_NEAR(velocity.length(), c.top_speed, 1e-4) << c.gameplay;
    }
}

TEST(MatchMovementTest, IceBrakesGentlyAndHasNoTurnBoost) {
    const Vec2 velocity = TOP * GameConfig::ICE_PLAYER_SCALE;
    const Vec2 braked = GameConfig::mode_velocity(velocity, Vec2(), DT, false, QStringLiteral("ice"));
    // Ice brakes 2.5 times more gently, on speeds that are scaled by 1.1.
    EXPECT_NEAR(velocity.length() - braked.length(), GameConfig::STOP_DECELERATION * 1.1 / 2.5 * DT, 1e-5);
    // Reversing on ice accelerates with the plain ice acceleration.
    const Vec2 slow(1.1f, 0.0f);
    const Vec2 reversed = GameConfig::mode_velocity(slow, -TOP, DT, false, QStringLiteral("ice"));
    // Dividing by the ice factor of 1.1 returns to unscaled speeds; the next line then undoes the
    // ice damping. What is left is the acceleration without a turn multiplier, although the player
    // reverses.
    const Vec2 local = reversed / 1.1;
    EXPECT_NEAR(((local / GameConfig::ICE_PLAYER_DAMPING) - slow / 1.1).length() / DT,
                GameConfig::ACCELERATION * GameConfig::ICE_ACCELERATION_SCALE, 0.01);
}

TEST(MatchMovementTest, PracticeTuning) {
    const Vec2 velocity(2.0f, 1.0f);
    const Vec2 desired(-3.0f, 4.0f);
    const QVariantMap defaults{{"practice_acceleration", 1.5}, {"practice_turn", 2.0}, {"practice_glide", 2.8},
                               {"practice_speed", 1.0}};
    // Compared exactly, not approximately: with the default tuning, practice must move a player
    // just as a match does.
    EXPECT_EQ(GameConfig::practice_velocity(velocity, desired, DT, false, defaults),
              GameConfig::movement_velocity(velocity, desired, DT, false));
    // Values out of range are clamped; non-numbers take the defaults.
    const QVariantMap fast{{"practice_speed", 5.0}, {"practice_turn", "x"}};
    Vec2 v;
    for (int i = 0; i < 2000; ++i) v = GameConfig::practice_velocity(v, TOP, DT, false, fast);
    EXPECT_NEAR(v.length(), GameConfig::PLAYER_SPEED * 1.6, 1e-4);
    // A longer glide brakes more gently.
    const QVariantMap glide{{"practice_glide", 5.6}};
    const Vec2 braked = GameConfig::practice_velocity(TOP, Vec2(), DT, false, glide);
    // 5.6 is twice the default glide of 2.8, which halves the deceleration.
    EXPECT_NEAR(TOP.length() - braked.length(), GameConfig::STOP_DECELERATION / 2.0 * DT, 1e-5);
}

TEST(MatchMovementTest, ModeParameterTable) {
    struct Case {
        const char *gameplay;
        double player, kick, damping, bounce, limit;
    };
    // An unknown name gets neutral scales, the normal ball damping and a limit of 1000. Only
    // spacebounce has a bounce above 1, so its ball leaves a wall faster than it came. The classic
    // damping is a literal, so that row fails when the value moves, while the rows naming
    // BALL_DAMPING follow the constant.
    const Case cases[] = {
        {"futsal", 1.1, 0.9, 0.985, 0.3, 28.0},
        {"sniper", 1.3, 1.65, 0.994, 0.8, 40.0},
        {"turbo", 1.5, 1.45, 0.992, 0.65, 38.0},
        {"ice", 1.1, 1.1, 0.997, 0.85, 30.0},
        {"spacebounce", 1.0, 1.0, 0.995, 1.03, 36.0},
        {"power", 1.0, 1.0, GameConfig::BALL_DAMPING, 0.5, 40.0},
        {"classic", 1.0, 1.0, 0.9880120321448116, 0.5, 1000.0},
        {"split", 1.0, 1.0, GameConfig::BALL_DAMPING, 0.5, 1000.0},
        {"unknown", 1.0, 1.0, GameConfig::BALL_DAMPING, 0.5, 1000.0},
    };
    for (const Case &c : cases) {
        const QString g = QString::fromLatin1(c.gameplay);
        // Exact comparison works because these values are looked up, not calculated over several
        // steps.
        EXPECT_EQ(GameConfig::mode_player_scale(g), c.player) << c.gameplay;
        EXPECT_EQ(GameConfig::mode_kick_scale(g), c.kick) << c.gameplay;
        EXPECT_EQ(GameConfig::mode_ball_damping(g), c.damping) << c.gameplay;
        EXPECT_EQ(GameConfig::mode_wall_bounce(g), c.bounce) << c.gameplay;
        EXPECT_EQ(GameConfig::mode_ball_limit(g), c.limit) << c.gameplay;
    }
}

TEST(MatchMovementTest, GoalLanes) {
    const Vec2 field = GameConfig::FIELD;
    EXPECT_EQ(GameConfig::goal_centers(QStringLiteral("classic"), field), QList<double>{0.0});
    // A tie between the two arena lanes goes to the first, the lower one.
    EXPECT_EQ(GameConfig::nearest_goal_y(Vec2(10, 0), QStringLiteral("arena"), field), -0.23 * 20.0);
    // The lanes lie 0.23 of the field's width of 20 from the middle, at -4.6 and 4.6, so y = 3 is
    // nearer to the upper one.
    EXPECT_EQ(GameConfig::nearest_goal_y(Vec2(10, 3), QStringLiteral("arena"), field), 0.23 * 20.0);
    EXPECT_EQ(GameConfig::goal_lane_width(QStringLiteral("sniper"), 5.0, 0.0), 5.0);
    // The last argument is the centre of the lane: the sniper goal in the middle keeps the given
    // width, one off the middle has the fixed side width.
    EXPECT_EQ(GameConfig::goal_lane_width(QStringLiteral("sniper"), 5.0, 5.7), GameConfig::SNIPER_SIDE_GOAL_WIDTH);
    EXPECT_NEAR(GameConfig::SNIPER_SIDE_GOAL_WIDTH, 1.54, 1e-9);
    // Here the lane follows from the position: y = 5.5 belongs to a side goal, y = 1 to the middle
    // one.
    EXPECT_EQ(GameConfig::goal_width_at(Vec2(16, 5.5), QStringLiteral("sniper"), field, 5.0),
              GameConfig::SNIPER_SIDE_GOAL_WIDTH);
    EXPECT_EQ(GameConfig::goal_width_at(Vec2(16, 1), QStringLiteral("sniper"), field, 5.0), 5.0);
    // With a single lane the given width holds at any height, even at y = 9.
    EXPECT_EQ(GameConfig::goal_width_at(Vec2(16, 9), QStringLiteral("classic"), field, 7.0), 7.0);
    EXPECT_NEAR(GameConfig::penalty_depth(field), 6.08, 1e-9);
    EXPECT_EQ(GameConfig::penalty_half_width(field, 7.0), 5.5);
    EXPECT_EQ(GameConfig::penalty_half_width(Vec2(24, 16), 10.0), 6.6);
}

// Team 0 owns the negative x side and team 1 the positive one. A barrier moves a disc that is too
// far back to the border and removes only the velocity that points across it; movement along the
// border or back home is kept.
TEST(MatchMovementTest, BarriersTable) {
    struct Case {
        const char *name;
        int barrier;  // 0 half, 1 kickoff, 2 sniper
        qint64 team;
        DiscBody body;
        DiscBody expected;
    };
    // The half line holds the disc's edge, not its centre, so the centre stops one radius before x
    // = 0. For the kickoff circle the expected centre is 3.65 from the middle.
    const float r = static_cast<float>(GameConfig::PLAYER_RADIUS);
    const Case cases[] = {
        {"half keeps own side", 0, 0, {Vec2(0.2f, 5), Vec2(2, 1)}, {Vec2(-r, 5), Vec2(0, 1)}},
        {"half keeps inward velocity", 0, 0, {Vec2(0.2f, 5), Vec2(-2, 1)}, {Vec2(-r, 5), Vec2(-2, 1)}},
        {"half team 1", 0, 1, {Vec2(-1, 5), Vec2(-2, 0)}, {Vec2(r, 5), Vec2(0, 0)}},
        {"half leaves a legal disc", 0, 0, {Vec2(-3, 5), Vec2(2, 0)}, {Vec2(-3, 5), Vec2(2, 0)}},
        {"kickoff circle", 1, 0, {Vec2(-2, 0), Vec2(3, 0)}, {Vec2(-3.65f, 0), Vec2(0, 0)}},
        {"kickoff circle keeps outward speed", 1, 0, {Vec2(-2, 0), Vec2(-3, 1)}, {Vec2(-3.65f, 0), Vec2(-3, 1)}},
        {"sniper line", 2, 0, {Vec2(1, 2), Vec2(1, 0)}, {Vec2(0.75f, 2), Vec2(0, 0)}},
        {"sniper line team 1", 2, 1, {Vec2(-1, 2), Vec2(-1, 0)}, {Vec2(-0.75f, 2), Vec2(0, 0)}},
        {"sniper may cross by 0.75", 2, 0, {Vec2(0.7f, 2), Vec2(1, 0)}, {Vec2(0.7f, 2), Vec2(1, 0)}},
    };
    for (const Case &c : cases) {
        // The barriers change the disc in place, so each case works on a copy of its row.
        DiscBody body = c.body;
        if (c.barrier == 0) GameConfig::kickoff_half_barrier(body, c.team);
        if (c.barrier == 1) GameConfig::kickoff_barrier(body, c.team);
        if (c.barrier == 2) GameConfig::sniper_barrier(body, c.team);
        EXPECT_TRUE(body.position.is_equal_approx(c.expected.position)) << c.name << " " << body.position.x;
        EXPECT_TRUE(body.velocity.is_equal_approx(c.expected.velocity)) << c.name;
    }
}

TEST(MatchMovementTest, CameraMounts) {
    const auto overview = ViewSettings::overview_camera_mount(Vec2(48, 30));
    EXPECT_NEAR(overview.height, 25.92, 1e-9);
    EXPECT_EQ(overview.distance, 12.0);
    const auto press = ViewSettings::press_stand_camera_mount(GameConfig::FIELD);
    EXPECT_NEAR(press.height, 8.96, 1e-9);
    // Half of the field's width of 20, plus 6 beyond the touchline.
    EXPECT_NEAR(press.distance, 10.0 + 6.0, 1e-9);
    EXPECT_NEAR(ViewSettings::overview_platform_height(GameConfig::FIELD), 4.5, 1e-9);
    const auto bumpers = GameConfig::bumper_centers(GameConfig::FIELD);
    // The first and the last bumper mirror each other through the centre of the field; the order
    // in the list is part of what is checked.
    EXPECT_TRUE(bumpers[0].is_equal_approx(Vec2(-5.76f, -4.4f)));
    EXPECT_TRUE(bumpers[3].is_equal_approx(Vec2(5.76f, 4.4f)));
}

}  // namespace

/*
 * Checks the geometry and impulse rules for discs by calling DiscPhysics and
 * GameConfig::event_bumpers() directly, with no match simulation around them. Small tables pair a
 * start state with its expected result. The goal, post and bumper tests move a disc by hand and
 * then pass its new state together with its previous position, because the swept checks need both
 * ends of a step. Expected values follow from walls 16 m and 10 m from the centre and a player
 * radius of 0.65. The last test leaves the tables and checks settling over 400 generated layouts.
 */
#include "core/sim/disc_physics.h"
#include "core/sim/game_config.h"

#include <gtest/gtest.h>

#include <random>

using kovrat::DiscBody;
using kovrat::DiscPhysics;
using kovrat::GameConfig;
using kovrat::Vec2;

namespace {

const Vec2 FIELD = GameConfig::FIELD;
// Float, like the Vec2 components it is combined with. Two players touch when their centres are 2
// × 0.65 = 1.3 apart.
const float R = static_cast<float>(GameConfig::PLAYER_RADIUS);
const float BR = static_cast<float>(GameConfig::BALL_RADIUS);

TEST(MatchPhysicsTest, CollideTable) {
    struct Case {
        const char *name;
        DiscBody a, b;
        // The approach speed that collide() returns, 0 when the discs do not touch or are not
        // closing in.
        double closing;
        Vec2 a_position, b_position;
    };
    // The contact distance is 1.3. The touching row lies 0.0000005 beyond it and still reports the
    // closing speed of 2, while at 1.31 the same speed gives 0. At distance 1.0 the overlap of 0.3
    // is shared as 0.15 each, because both weights are 0.5.
    const Case cases[] = {
        // Identical centres separate along +x.
        {"same point", {Vec2(1, 1), Vec2()}, {Vec2(1, 1), Vec2()}, 0.0, Vec2(1 - R, 1), Vec2(1 + R, 1)},
        // Touching within the tolerance still exchanges an impulse.
        {"touching", {Vec2(0, 0), Vec2(2, 0)}, {Vec2(1.3000005f, 0), Vec2()}, 2.0, Vec2(0, 0), Vec2(1.3000005f, 0)},
        {"apart", {Vec2(0, 0), Vec2(2, 0)}, {Vec2(1.31f, 0), Vec2()}, 0.0, Vec2(0, 0), Vec2(1.31f, 0)},
        {"overlap split evenly", {Vec2(0, 0), Vec2()}, {Vec2(1.0f, 0), Vec2()}, 0.0, Vec2(-0.15f, 0), Vec2(1.15f, 0)},
    };
    for (const Case &c : cases) {
        DiscBody a = c.a;
        DiscBody b = c.b;
        // The arguments after the radii are the weight of each disc in the response, then the
        // restitution. collide() changes both bodies in place, so it gets copies of the constant
        // row.
        const double closing = DiscPhysics::collide(a, b, R, R, 0.5, 0.5, 0.25);
        EXPECT_NEAR(closing, c.closing, 1e-5) << c.name;
        EXPECT_TRUE(a.position.is_equal_approx(c.a_position)) << c.name << " a.x=" << a.position.x;
        EXPECT_TRUE(b.position.is_equal_approx(c.b_position)) << c.name << " b.x=" << b.position.x;
    }
    // The impulse with restitution 0.25 between equal masses: (1 + 0.25) × 2 / 1 × 0.5 each.
    DiscBody a{Vec2(0, 0), Vec2(2, 0)};
    DiscBody b{Vec2(1.3f, 0), Vec2()};
    DiscPhysics::collide(a, b, R, R, 0.5, 0.5, 0.25);
    // A speed of 1.25 passes over: a drops from 2 to 0.75 and b rises from 0 to 1.25. The sum
    // stays 2, and the discs part at 0.5, a quarter of the closing speed.
    EXPECT_NEAR(a.velocity.x, 0.75, 1e-6);
    EXPECT_NEAR(b.velocity.x, 1.25, 1e-6);
}

TEST(MatchPhysicsTest, BallContactRestitution) {
    // A player running onto a still ball carries it (0.2); a ball rushing at a still player bounces (0.8).
    DiscBody player{Vec2(0, 0), Vec2(5, 0)};
    DiscBody ball{Vec2(R + BR, 0), Vec2()};
    EXPECT_NEAR(DiscPhysics::player_ball_contact(player, ball), 5.0, 1e-6);
    // The ball has weight 1 and the player 0.2, hence the divisor 1.2. The ball gains 1.2 × 5 /
    // 1.2 = 5, the speed the player arrived with.
    EXPECT_NEAR(ball.velocity.x, (1.0 + 0.2) * 5.0 / 1.2, 1e-5);
    DiscBody still{Vec2(0, 0), Vec2()};
    DiscBody rushing{Vec2(R + BR, 0), Vec2(-3, 0)};
    EXPECT_NEAR(DiscPhysics::player_ball_contact(still, rushing), 3.0, 1e-6);
    // With restitution 0.8 the change is 1.8 × 3 / 1.2 = 4.5, which turns −3 into 1.5. The player
    // recoils by a fifth of that, −0.9.
    EXPECT_NEAR(rushing.velocity.x, -3.0 + (1.0 + 0.8) * 3.0 / 1.2, 1e-5);
    EXPECT_NEAR(still.velocity.x, -(1.0 + 0.8) * 3.0 / 1.2 * 0.2, 1e-5);
}

TEST(MatchPhysicsTest, SeparateMovesOnlyTheFreeDiscWhenTheOtherIsFixed) {
    Vec2 a(0, 0);
    Vec2 b(1, 0);
    // Weights 1 and 0 give the whole overlap, 1.3 − 1.0 = 0.3, to a. The return value is that
    // overlap.
    EXPECT_NEAR(DiscPhysics::separate(a, b, 1.3, 1.0, 0.0), 0.3, 1e-6);
    EXPECT_TRUE(a.is_equal_approx(Vec2(-0.3f, 0)));
    // Compared exactly, since a weight of 0 must leave the disc untouched, not merely close to its
    // place.
    EXPECT_EQ(b, Vec2(1, 0));
    // The discs now stand 1.3 apart, more than the 1.0 asked for, so the overlap is exactly 0.
    EXPECT_EQ(DiscPhysics::separate(a, b, 1.0, 1.0, 1.0), 0.0);
}

TEST(MatchPhysicsTest, WallsTable) {
    struct Case {
        const char *name;
        DiscBody body;
        double radius;
        bool allow_goal;
        bool hit;
        Vec2 position;
    };
    const float ball_edge = static_cast<float>(16.0 - GameConfig::BALL_RADIUS);
    // At y = 0 the ball is in front of the goal mouth, so allow_goal alone decides between the
    // first two rows: open, the ball keeps 15.9; closed, it is set back to 16 minus its radius.
    const Case cases[] = {
        {"end wall open for a goal", {Vec2(15.9f, 0), Vec2(3, 0)}, BR, true, false, Vec2(15.9f, 0)},
        {"end wall closed", {Vec2(15.9f, 0), Vec2(3, 0)}, BR, false, true, Vec2(ball_edge, 0)},
        {"side wall", {Vec2(0, 9.9f), Vec2(0, 2)}, BR, false, true, Vec2(0, static_cast<float>(10.0 - BR))},
        {"inside", {Vec2(3, 3), Vec2(3, 0)}, BR, false, false, Vec2(3, 3)},
    };
    for (const Case &c : cases) {
        DiscBody body = c.body;
        EXPECT_EQ(DiscPhysics::walls(body, FIELD, c.radius, 0.5, c.allow_goal), c.hit) << c.name;
        EXPECT_TRUE(body.position.is_equal_approx(c.position)) << c.name;
    }
    DiscBody bounced{Vec2(15.9f, 0), Vec2(3, 1)};
    // The call leaves out allow_goal and the ball still bounces in front of the goal, so the
    // default is closed. Only the component into the wall changes: 3 × −0.5 = −1.5.
    DiscPhysics::walls(bounced, FIELD, BR, 0.5);
    EXPECT_NEAR(bounced.velocity.x, -1.5, 1e-6);
    EXPECT_NEAR(bounced.velocity.y, 1.0, 1e-6);
    // A point beyond the rounded corner goes onto the arc centred at (14.2, 8.2) with radius 1.8.
    DiscBody corner{Vec2(15.9f, 9.9f), Vec2()};
    // Radius 0 leaves the arc at its full 1.8. The point lies 1.7 beyond the arc centre on both
    // axes, about 2.40 away, and comes back along that diagonal, so both offsets stay equal.
    EXPECT_TRUE(DiscPhysics::walls(corner, FIELD, 0.0, 0.5));
    EXPECT_NEAR((corner.position - Vec2(14.2f, 8.2f)).length(), 1.8, 1e-5);
    EXPECT_NEAR(corner.position.x - 14.2f, corner.position.y - 8.2f, 1e-5);
}

TEST(MatchPhysicsTest, PocketsAndPosts) {
    // Driving straight into a classic goal: into the pocket, stopped at its back.
    DiscBody disc{Vec2(15.0f, 0.5f), Vec2(6, 0)};
    for (int i = 0; i < 120; ++i) {
        // Set again on each step, so that a bounce off the back cannot carry the disc away before
        // its final position is read.
        disc.velocity = Vec2(6, 0);
        const Vec2 previous = disc.position;
        disc.position += disc.velocity * GameConfig::DT;
        // Both checks receive the position from before the move, and goal_posts() works on
        // whatever player_walls() left.
        DiscPhysics::player_walls(disc, previous, FIELD, 7.0, 0.5);
        DiscPhysics::goal_posts(disc, previous, FIELD, 7.0, R, 0.5);
    }
    // The back of the pocket is at x = 18, and 18 − 0.65 = 17.35. At y = 0.5 the disc passes 3 m
    // from the nearer post, so y does not change.
    EXPECT_NEAR(disc.position.x, 17.35, 1e-5);
    EXPECT_NEAR(disc.position.y, 0.5, 1e-5);
    // Inside, y stays within ±2.73 of the lane centre.
    DiscBody inside{Vec2(17.0f, 2.5f), Vec2(0, 6)};
    const Vec2 previous = inside.position;
    // This takes y to 3.5. The lane limit is 3.5 − 0.77 = 2.73, where 0.77 is the player radius
    // plus the post radius.
    inside.position += Vec2(0, 1.0f);
    EXPECT_TRUE(DiscPhysics::player_walls(inside, previous, FIELD, 7.0, 0.5));
    EXPECT_NEAR(inside.position.y, 2.73, 1e-5);
    EXPECT_LT(inside.velocity.y, 0.0f);

    // A swept hit on the post at (16, 3.5): stopped 0.77001 from its centre, the rest of the travel reflected.
    DiscBody runner{Vec2(15.0f, 3.5f), Vec2(6, 0)};
    const Vec2 start = runner.position;
    runner.position = Vec2(15.5f, 3.5f);
    EXPECT_TRUE(DiscPhysics::goal_posts(runner, start, FIELD, 7.0, R, 0.5));
    const double contact_x = 16.0 - (R + GameConfig::GOAL_POST_RADIUS + 0.00001);
    // Contact comes near x = 15.23, with 0.27 of the 0.5 m step left over. Reflected at half, that
    // puts the disc 0.135 back, near 15.095; a plain push-out from the end position would leave it
    // at 15.23.
    EXPECT_NEAR(runner.position.x, contact_x - (15.5 - (16.0 - 0.77)) * 0.5, 1e-4);
    EXPECT_NEAR(runner.velocity.x, -3.0, 1e-5);

    // Dodgeball has no pockets and no posts.
    DiscBody dodge{Vec2(15.8f, 0), Vec2(6, 0)};
    EXPECT_FALSE(DiscPhysics::goal_posts(dodge, Vec2(15.0f, 0), FIELD, 7.0, R, 0.5, QStringLiteral("dodgeball")));
    const Vec2 projected = DiscPhysics::project_player_boundary(Vec2(17.0f, 0.5f), FIELD, 7.0, QStringLiteral("dodgeball"));
    EXPECT_NEAR(projected.x, 16.0 - R, 1e-6);

    // A goal narrower than a disc between its posts (a 1 m goal, which snapshots allow) has no pocket: a disc
    // found beyond its line is brought back onto the pitch, never into the goal.
    for (const Vec2 point : {Vec2(16.5f, 0.0f), Vec2(17.0f, 0.3f), Vec2(-16.2f, -0.1f)}) {
        const Vec2 back = DiscPhysics::project_player_boundary(point, FIELD, 1.0);
        EXPECT_LE(std::fabs(back.x), 16.0 - R + 1e-6) << point.x << "," << point.y;
        // Half of a 1 m goal is 0.5, less than the 0.77 a disc needs beside a post, so no lane is
        // left. The bound on y, 1.15, also rules out a throw far along the end line.
        EXPECT_LE(std::fabs(back.y), 0.5 + R) << point.x << "," << point.y;
    }
    // 15.3 is still short of the 15.35 limit, and the call must not carry the disc past it.
    DiscBody narrow{Vec2(15.3f, 0.0f), Vec2(6, 0)};
    DiscPhysics::player_walls(narrow, Vec2(15.2f, 0.0f), FIELD, 1.0, 0.5);
    EXPECT_LE(narrow.position.x, 16.0f - static_cast<float>(R) + 1e-6f);
}

TEST(MatchPhysicsTest, ProjectionTable) {
    struct Case {
        const char *name;
        Vec2 point;
        const char *gameplay;
        Vec2 expected;
    };
    // Side wall: 12 comes back to 10 − 0.65 = 9.35. Pocket: 20 stops at the back, 17.35, and y =
    // 3.2 is held to 2.73. The push-out row leaves its expected point blank because the loop
    // judges it by distance.
    const Case cases[] = {
        {"legal point", Vec2(3, 4), "classic", Vec2(3, 4)},
        {"beyond the side", Vec2(3, 12), "classic", Vec2(3, 10 - R)},
        {"deep in the pocket", Vec2(20, 1), "classic", Vec2(17.35f, 1)},
        {"pocket mouth clamp", Vec2(16.5f, 3.2f), "classic", Vec2(16.5f, 2.73f)},
        // Pushed off a post to exactly the clearance.
        {"post push-out", Vec2(15.3f, 3.6f), "classic", Vec2()},
        // A spacebounce disc on a bumper centre moves to (centre.x + 1.6, centre.y).
        {"bumper centre", Vec2(-5.76f, -4.4f), "spacebounce", Vec2(-5.76f + 1.6f, -4.4f)},
    };
    for (const Case &c : cases) {
        const Vec2 result = DiscPhysics::project_player_position(c.point, FIELD, 7.0, QString::fromLatin1(c.gameplay));
        // The point lies about 0.707 from the post at (16, 3.5), closer than the 0.77 clearance.
        // Only the distance after the push is checked, not the direction.
        if (QLatin1String(c.name) == QLatin1String("post push-out")) {
            EXPECT_NEAR((result - Vec2(16.0f, 3.5f)).length(), R + GameConfig::GOAL_POST_RADIUS, 1e-5);
            continue;
        }
        EXPECT_TRUE(result.is_equal_approx(c.expected)) << c.name << " " << result.x << "," << result.y;
    }
    // Six posts make three goals, listed in pairs. The middle pair starts at −5 / 2 = −2.5 and the
    // last pair spans a side goal.
    const QList<double> sniper = DiscPhysics::goal_post_ys(FIELD, 5.0, QStringLiteral("sniper"));
    ASSERT_EQ(sniper.size(), 6);
    EXPECT_NEAR(sniper[2], -2.5, 1e-9);
    EXPECT_NEAR(sniper[5] - sniper[4], GameConfig::SNIPER_SIDE_GOAL_WIDTH, 1e-6);
    // A zero pair means no separate widths, so the common 7.0 applies. Otherwise a negative x
    // picks the first value and a positive x the second.
    EXPECT_EQ(DiscPhysics::side_width(7.0, Vec2(), -3), 7.0);
    EXPECT_EQ(DiscPhysics::side_width(7.0, Vec2(5.6f, 8.4f), -3), 5.6f);
    EXPECT_EQ(DiscPhysics::side_width(7.0, Vec2(5.6f, 8.4f), 3), 8.4f);
}

TEST(MatchPhysicsTest, Bumpers) {
    const Vec2 centre(0, 0);
    const double clearance = BR + GameConfig::BUMPER_RADIUS;
    DiscBody ball{Vec2(2.0f, 0), Vec2(-10, 0)};
    const Vec2 previous = ball.position;
    ball.position = Vec2(1.0f, 0);
    EXPECT_TRUE(DiscPhysics::bumper(ball, previous, centre, clearance, 1.03));
    EXPECT_GT(ball.position.x, clearance);
    // The speed is turned round and raised by 3%: 10 × 1.03 = 10.3.
    EXPECT_NEAR(ball.velocity.x, 10.3, 1e-4);
    DiscBody away{Vec2(1.0f, 0), Vec2(10, 0)};
    // A disc that is already leaving may be reported either way. What must not happen is a hit
    // that leaves it within the clearance.
    EXPECT_FALSE(DiscPhysics::bumper(away, Vec2(clearance + 0.1f, 0), centre, clearance, 1.0) &&
                 away.position.x < clearance);
    // Only spacebounce has bumpers.
    DiscBody disc{Vec2(-5.76f, -4.4f), Vec2()};
    EXPECT_FALSE(GameConfig::event_bumpers(disc, disc.position, FIELD, R, 0.0, QStringLiteral("classic")));
    EXPECT_TRUE(GameConfig::event_bumpers(disc, disc.position, FIELD, R, 0.0, QStringLiteral("spacebounce")));
}

TEST(MatchPhysicsTest, SettlingTable) {
    struct Case {
        const char *name;
        QList<Vec2> positions;
        // Index of the disc that must stay in place, −1 for none.
        qint64 pinned;
        QList<Vec2> expected;
    };
    // Coincident discs part along x, the lower index to the left. With one of them pinned, the
    // other takes the full 1.3 instead of 0.65 each.
    const Case cases[] = {
        {"same point", {Vec2(0, 5), Vec2(0, 5)}, -1, {Vec2(-R, 5), Vec2(R, 5)}},
        {"first pinned", {Vec2(0, 5), Vec2(0, 5)}, 0, {Vec2(0, 5), Vec2(2 * R, 5)}},
        {"second pinned", {Vec2(0, 5), Vec2(0, 5)}, 1, {Vec2(-2 * R, 5), Vec2(0, 5)}},
        {"apart", {Vec2(0, 5), Vec2(3, 5)}, -1, {Vec2(0, 5), Vec2(3, 5)}},
    };
    for (const Case &c : cases) {
        const QList<Vec2> settled = DiscPhysics::settle_positions(c.positions, FIELD, 7.0, {}, DiscPhysics::NO_BALL,
                                                                  -1, c.pinned);
        ASSERT_EQ(settled.size(), c.expected.size());
        for (qsizetype i = 0; i < settled.size(); ++i) {
            EXPECT_TRUE(settled[i].is_equal_approx(c.expected[i])) << c.name << " " << i << " " << settled[i].x;
        }
    }
    // The ball pushes discs out to the ball clearance without moving.
    const QList<Vec2> around_ball = DiscPhysics::settle_positions({Vec2(0.5f, 0)}, FIELD, 7.0, {}, Vec2(0, 0));
    EXPECT_NEAR(around_ball[0].x, R + BR, 1e-5);
    // Kickoff-blocked discs keep out of the centre circle; the taker only keeps its half.
    const QList<Vec2> kickoff =
        DiscPhysics::settle_positions({Vec2(-1, 0), Vec2(1, 0)}, FIELD, 7.0, {0, 1}, DiscPhysics::NO_BALL, 1);
    // The circle limit is 3 m plus the player radius. Disc 1 is the taker and stays at x = 1,
    // inside the circle, although the blocked list names it too.
    EXPECT_NEAR(kickoff[0].length(), 3.65, 1e-5);
    EXPECT_NEAR(kickoff[1].x, 1.0, 1e-6);
}

// After settling no two discs overlap by more than the contact epsilon, unless the iteration cap ran out.
TEST(MatchPhysicsTest, SettlingLeavesNoOverlapOverRandomLayouts) {
    // The constant seed repeats the same layouts with a given standard library. The ranges reach
    // beyond the walls at 16 and 10, so projection and separation act on the same discs.
    std::mt19937 random(20240917);
    std::uniform_real_distribution<float> x(-17.0f, 17.0f);
    std::uniform_real_distribution<float> y(-10.5f, 10.5f);
    std::uniform_int_distribution<int> count(2, 10);
    const QStringList gameplays{"classic", "sniper", "spacebounce", "dodgeball", "arena"};
    int capped = 0;
    // Piles come with each fourth layout and gameplays change in a cycle of five, so each gameplay
    // gets 80 layouts, 20 of them piled around the goal mouth at x = 16.5.
    for (int layout = 0; layout < 400; ++layout) {
        QList<Vec2> positions;
        QList<qint64> teams;
        const int n = count(random);
        for (int i = 0; i < n; ++i) {
            // Some layouts pile discs near one spot.
            positions.append(layout % 4 == 0 ? Vec2(x(random) * 0.05f + 16.5f, y(random) * 0.05f) : Vec2(x(random), y(random)));
            teams.append(i % 2);
        }
        const QString gameplay = gameplays.at(layout % gameplays.size());
        qint64 iterations = 0;
        const QList<Vec2> settled = DiscPhysics::settle_positions(positions, FIELD, 7.0, {}, DiscPhysics::NO_BALL, -1,
                                                                  -1, gameplay, teams, Vec2(), &iterations);
        // Reaching the cap gives no promise about the remaining overlap, so such a layout is
        // counted and left out.
        if (iterations >= GameConfig::CONTACT_ITERATIONS) {
            ++capped;
            continue;
        }
        for (int a = 0; a < n; ++a) {
            for (int b = a + 1; b < n; ++b) {
                EXPECT_GE(settled[a].distance_to(settled[b]), 2.0 * R - 1e-5 - 1e-5)
                    << gameplay.toStdString() << " layout " << layout;
            }
            // Every disc is legal: projecting it again changes nothing.
            const Vec2 again = DiscPhysics::project_player_position(settled[a], FIELD, 7.0, gameplay);
            EXPECT_TRUE(again.is_equal_approx(settled[a]));
        }
    }
    // Capped layouts must stay below a tenth of the 400, or the checks above would cover too
    // little.
    EXPECT_LT(capped, 40);
}

}  // namespace

/*
 * Compares the optimised settling of overlapping discs with a plain version written out here, bit
 * for bit. A layout describes the discs, ball and walls; the plain version and the match's own
 * function both settle it, and the resulting positions must have identical bytes. Random layouts
 * cover crowds and contacts, while a grid of single discs covers the bounds at which the shortcut
 * may skip the projection. Floating-point results depend on the order of operations, so the order
 * of steps in the plain version is part of what is compared.
 */
#include "core/sim/disc_body.h"
#include "core/sim/disc_physics.h"
#include "core/sim/game_config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using kovrat::DiscBody;
using kovrat::DiscPhysics;
using kovrat::GameConfig;
using kovrat::Vec2;

namespace {

// One input for settling. The lists blocked and teams count only when they have one entry for each
// disc; otherwise they are ignored.
struct Layout {
    QList<Vec2> positions;
    QList<qint64> blocked;
    QList<qint64> teams;
    Vec2 ball = DiscPhysics::NO_BALL;
    // Compared with the values in blocked, not with a disc's index, unlike pinned, which is an
    // index. For both, -1 matches nothing.
    qint64 kickoff_taker = -1;
    qint64 pinned = -1;
    QString gameplay;
    Vec2 ends;
};

// Settling as plainly as it is defined: every pair in every iteration, every disc projected every iteration.
// The settling in the match skips work it can prove changes nothing (a pair table, rejections before the
// root, discs at rest); this is what it must equal bit for bit.
QList<Vec2> settle_plainly(const Layout &layout, qint64 &iterations) {
    QList<Vec2> result = layout.positions;
    const qsizetype count = result.size();
    const double diameter = 2.0 * GameConfig::PLAYER_RADIUS;
    const double ball_clearance = GameConfig::PLAYER_RADIUS + GameConfig::BALL_RADIUS;
    const bool with_blocked = layout.blocked.size() == count;
    const bool sniper = layout.gameplay == QLatin1String("sniper") && layout.teams.size() == count;
    // Corrects one disc against everything except other discs: first its kickoff barrier or the
    // ball, then the sniper barrier, and the walls last, so they have the final say. The barriers
    // need a body, so a temporary one with a default velocity is passed and only its position is
    // kept.
    const auto single = [&](qsizetype i, double &penetration, bool in_loop) {
        if (with_blocked && layout.blocked[i] >= 0) {
            DiscBody body{result[i], Vec2()};
            // Discs of the side that takes the kickoff get the half barrier, the other blocked
            // discs the full one. With kickoff_taker 0 and blocked values 0, 1, 0 the middle disc
            // gets the full one.
            if (layout.blocked[i] == layout.kickoff_taker) {
                GameConfig::kickoff_half_barrier(body, layout.blocked[i]);
            } else {
                GameConfig::kickoff_barrier(body, layout.blocked[i]);
            }
            result[i] = body.position;
        } else if (in_loop && layout.ball.is_finite()) {
            const Vec2 offset = result[i] - layout.ball;
            const float distance = offset.length();
            if (distance < ball_clearance) {
                penetration = std::max(penetration, ball_clearance - distance);
                // Centres that practically coincide have no direction and would divide by zero, so
                // the push goes along +x.
                const Vec2 normal = distance > 0.000001 ? offset / distance : Vec2(1.0f, 0.0f);
                // Only the disc moves; the ball stays where it is.
                result[i] = layout.ball + normal * ball_clearance;
            }
        }
        if (sniper) {
            DiscBody body{result[i], Vec2()};
            GameConfig::sniper_barrier(body, layout.teams[i]);
            result[i] = body.position;
        }
        result[i] = DiscPhysics::project_player_position(result[i], GameConfig::FIELD, 7.0, layout.gameplay, layout.ends);
    };
    iterations = 0;
    while (iterations < GameConfig::CONTACT_ITERATIONS) {
        ++iterations;
        double penetration = 0.0;
        for (qsizetype i = 0; i < count; ++i) single(i, penetration, true);
        for (qsizetype a = 0; a < count; ++a) {
            // Later pairs see the positions already moved by earlier ones, so visiting the pairs
            // in another order would change the result.
            for (qsizetype b = a + 1; b < count; ++b) {
                const Vec2 delta = result[b] - result[a];
                const float distance = delta.length();
                if (distance >= diameter) continue;
                const double overlap = diameter - distance;
                penetration = std::max(penetration, overlap);
                const Vec2 normal = distance > 0.000001 ? delta / distance : Vec2(1.0f, 0.0f);
                // A pinned disc does not give way, so its partner takes the whole overlap: for 0.2
                // m the other disc moves 0.2 m, while two free discs move 0.1 m each.
                if (a == layout.pinned) {
                    result[b] += normal * overlap;
                } else if (b == layout.pinned) {
                    result[a] -= normal * overlap;
                } else {
                    const Vec2 half = normal * (overlap * 0.5);
                    result[a] -= half;
                    result[b] += half;
                }
            }
        }
        // The overlap was measured before it was corrected, so a layout with contacts needs
        // another pass to find itself settled. One without any contact ends with a count of 1.
        if (penetration <= GameConfig::CONTACT_EPSILON) break;
    }
    double unused = 0.0;
    // The last pair pushes may have moved a disc through a wall or barrier, so these are applied
    // once more. The ball is left out of this pass.
    for (qsizetype i = 0; i < count; ++i) single(i, unused, false);
    return result;
}

bool same_bits(const QList<Vec2> &a, const QList<Vec2> &b) {
    // Comparing bytes tells 0.0 from -0.0 and lets a NaN equal the same NaN, neither of which ==
    // would do.
    return a.size() == b.size() && std::memcmp(a.constData(), b.constData(), sizeof(Vec2) * a.size()) == 0;
}

// Random layouts of every kind the match meets (spread, piled in a pocket or at the centre, around the ball,
// at kickoff, with a pinned disc, each gameplay's walls, split's two goal widths) and more discs than the pair
// table holds.
TEST(SettleReferenceTest, SettlingEqualsThePlainDefinitionBitForBit) {
    // A fixed seed repeats the same layouts on each run, so the index in a failure message is
    // enough to find one again.
    std::mt19937 random(20261231);
    std::uniform_real_distribution<float> x(-17.0f, 17.0f);
    std::uniform_real_distribution<float> y(-10.5f, 10.5f);
    std::uniform_real_distribution<float> jitter(-0.6f, 0.6f);
    const QStringList gameplays{"classic", "sniper", "spacebounce", "dodgeball", "arena", "futsal", "split"};
    for (int index = 0; index < 600; ++index) {
        Layout layout;
        layout.gameplay = gameplays.at(index % gameplays.size());
        // Every fiftieth layout has 40 discs, the others 2 to 12: index 23 gives 2 + 1 = 3.
        const int count = index % 50 == 0 ? 40 : 2 + index % 11;
        const int kind = index % 5;
        // Kind 1 piles the discs up beyond the goal line at x = 16, kind 2 near the centre; the
        // other kinds spread them over the field and a little outside it.
        const Vec2 pile = kind == 1 ? Vec2(16.4f, 0.1f) : Vec2(0.2f, -0.3f);
        for (int i = 0; i < count; ++i) {
            layout.positions.append(kind <= 2 && kind > 0 ? pile + Vec2(jitter(random), jitter(random))
                                                          : Vec2(x(random), y(random)));
            layout.teams.append(i % 2);
        }
        if (kind == 2 || kind == 4) layout.ball = Vec2(x(random) * 0.1f, y(random) * 0.1f);
        if (kind == 3) {
            for (int i = 0; i < count; ++i) layout.blocked.append(i % 2);
            layout.kickoff_taker = 0;
        }
        // The remainder by count is a valid index: layout 3 has 5 discs and pins disc 3.
        if (index % 7 == 3) layout.pinned = index % count;
        if (layout.gameplay == QLatin1String("split")) layout.ends = Vec2(5.6f, 8.4f);
        qint64 expected_iterations = 0;
        const QList<Vec2> expected = settle_plainly(layout, expected_iterations);
        qint64 iterations = 0;
        const QList<Vec2> settled = DiscPhysics::settle_positions(
            layout.positions, GameConfig::FIELD, 7.0, layout.blocked, layout.ball, layout.kickoff_taker, layout.pinned,
            layout.gameplay, layout.teams, layout.ends, &iterations);
        ASSERT_TRUE(same_bits(settled, expected)) << "layout " << index << " (" << layout.gameplay.toStdString()
                                                  << ", " << count << " discs)";
        // Skipped work must not change the number of passes either, even where the positions
        // agree.
        EXPECT_EQ(iterations, expected_iterations) << "layout " << index;
    }
}

}  // namespace

namespace {

// A value just below, at and just above each float near `bound`.
QList<float> around(double bound) {
    // Rounded to float first, because positions are floats and the neighbours must be the nearest
    // ones a disc can actually have.
    const float near = static_cast<float>(bound);
    return {std::nextafter(near, -1e9f), near, std::nextafter(near, 1e9f)};
}

// One disc on each side of every bound where the settling tells a plain interior point (left as it is) from one
// near a wall, a corner or a goal line, in every gameplay: the shortcut must give the projection's bits.
TEST(SettleReferenceTest, DiscsAtTheInteriorBoundsSettleAsThePlainDefinition) {
    const double half_x = GameConfig::FIELD.x / 2.0;
    const double half_y = GameConfig::FIELD.y / 2.0;
    // Both zeros are included because the comparison is by bits: a shortcut that turned -0.0 into
    // 0.0 would fail.
    QList<float> xs{0.0f, -0.0f, 3.0f};
    for (const double bound : {half_x - GameConfig::PLAYER_RADIUS, half_x - GameConfig::CORNER_RADIUS,
                               half_x - GameConfig::PLAYER_RADIUS - GameConfig::GOAL_POST_RADIUS - 0.01}) {
        xs += around(bound);
        xs += around(-bound);
    }
    // Two points outside the field and a NaN, for which every ordered comparison is false.
    xs += {16.5f, -17.25f, std::numeric_limits<float>::quiet_NaN()};
    QList<float> ys{0.0f, -0.0f, 2.0f, 9.8f, -10.25f};
    for (const double bound : {half_y - GameConfig::PLAYER_RADIUS, half_y - GameConfig::CORNER_RADIUS}) {
        ys += around(bound);
        ys += around(-bound);
    }
    const QStringList gameplays{"classic", "sniper", "spacebounce", "dodgeball", "arena", "futsal", "split"};
    for (const QString &gameplay : gameplays) {
        for (const float x : xs) {
            for (const float y : ys) {
                // With one disc and no ball there are no contacts, so only the barriers and the
                // projection can move it. The 24 x values and 17 y values give 408 points for each
                // gameplay.
                Layout layout;
                layout.gameplay = gameplay;
                layout.positions = {Vec2(x, y)};
                layout.teams = {0};
                qint64 expected_iterations = 0;
                const QList<Vec2> expected = settle_plainly(layout, expected_iterations);
                const QList<Vec2> settled = DiscPhysics::settle_positions(
                    layout.positions, GameConfig::FIELD, 7.0, {}, layout.ball, -1, -1, gameplay, layout.teams);
                ASSERT_TRUE(same_bits(settled, expected)) << gameplay.toStdString() << " at " << x << ", " << y;
            }
        }
    }
    // The walls alone: the clamp to the edges in double, rounded back, then the rounded corners.
    for (const float x : xs) {
        for (const float y : ys) {
            const double edge_x = half_x - GameConfig::PLAYER_RADIUS;
            const double edge_y = half_y - GameConfig::PLAYER_RADIUS;
            // Clamping in float instead could round an edge differently and change the last bit. A
            // NaN passes through the clamp unchanged.
            const Vec2 clamped(static_cast<float>(std::clamp<double>(x, -edge_x, edge_x)),
                               static_cast<float>(std::clamp<double>(y, -edge_y, edge_y)));
            const QList<Vec2> expected{GameConfig::rounded_position(clamped, GameConfig::FIELD, GameConfig::PLAYER_RADIUS)};
            // In dodgeball the projection comes down to these walls, with no goal opening to take
            // into account.
            const QList<Vec2> projected{
                DiscPhysics::project_player_position(Vec2(x, y), GameConfig::FIELD, 7.0, QStringLiteral("dodgeball"))};
            ASSERT_TRUE(same_bits(projected, expected)) << "walls at " << x << ", " << y;
        }
    }
}

}  // namespace

#include "core/sim/match_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using kovrat::MatchMath;

namespace {

// The distance of `value` from `reference` in units in the last place of the reference.
double ulps(double value, double reference) {
    if (value == reference) return 0.0;
    const double step = std::fabs(std::nextafter(reference, std::numeric_limits<double>::infinity()) - reference);
    return std::fabs(value - reference) / step;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Our functions against the platform's over the ranges the match uses and well beyond: sin, cos, atan2 and exp
// within one unit in the last place; pow, raised through exp and log, within a few.
TEST(MatchMathTest, PortableFunctionsStayWithinAUnitInTheLastPlace) {
    std::mt19937_64 generator(20260101);
    std::uniform_real_distribution<double> angle(-40.0, 40.0);
    std::uniform_real_distribution<double> far_angle(-1.0e6, 1.0e6);
    std::uniform_real_distribution<double> coordinate(-60.0, 60.0);
    std::uniform_real_distribution<double> exponent(-700.0, 700.0);
    std::uniform_real_distribution<double> damping(0.5, 1.0);
    std::uniform_real_distribution<double> frame(0.0, 4.0);
    double worst_sin = 0.0, worst_cos = 0.0, worst_atan2 = 0.0, worst_exp = 0.0, worst_pow = 0.0;
    for (int i = 0; i < 200000; ++i) {
        const double x = i % 4 == 0 ? far_angle(generator) : angle(generator);
        worst_sin = std::max(worst_sin, ulps(MatchMath::sin(x), std::sin(x)));
        worst_cos = std::max(worst_cos, ulps(MatchMath::cos(x), std::cos(x)));
        const double y = coordinate(generator) * (i % 7 == 0 ? 1.0e-9 : 1.0);
        const double z = coordinate(generator);
        worst_atan2 = std::max(worst_atan2, ulps(MatchMath::atan2(y, z), std::atan2(y, z)));
        const double e = exponent(generator) * (i % 2 == 0 ? 1.0e-3 : 1.0);
        worst_exp = std::max(worst_exp, ulps(MatchMath::exp(e), std::exp(e)));
        const double base = damping(generator);
        const double power = frame(generator);
        worst_pow = std::max(worst_pow, ulps(MatchMath::pow(base, power), std::pow(base, power)));
    }
    EXPECT_LE(worst_sin, 1.0);
    EXPECT_LE(worst_cos, 1.0);
    EXPECT_LE(worst_atan2, 1.0);
    EXPECT_LE(worst_exp, 1.0);
    EXPECT_LE(worst_pow, 8.0);
}

TEST(MatchMathTest, SpecialValuesFollowTheUsualRules) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double y, x;
    };
    // Signed zeros and infinities of atan2, each compared bit for bit with the platform's.
    const Case cases[] = {{0.0, 1.0},  {-0.0, 1.0}, {0.0, -1.0}, {-0.0, -1.0}, {0.0, 0.0},  {0.0, -0.0},
                          {-0.0, -0.0}, {1.0, 0.0},  {-1.0, -0.0}, {inf, inf},   {-inf, -inf}, {inf, -inf},
                          {1.0, -inf}, {-1.0, inf}, {inf, 1.0},   {1e300, 1e-300}, {1e-300, -1e300}};
    for (const Case &c : cases) {
        EXPECT_TRUE(same_bits(MatchMath::atan2(c.y, c.x), std::atan2(c.y, c.x))) << c.y << ", " << c.x;
    }
    EXPECT_TRUE(std::isnan(MatchMath::atan2(nan, 1.0)));
    EXPECT_TRUE(same_bits(MatchMath::sin(-0.0), -0.0));
    EXPECT_EQ(MatchMath::cos(0.0), 1.0);
    EXPECT_TRUE(std::isnan(MatchMath::sin(inf)));
    EXPECT_TRUE(std::isnan(MatchMath::cos(nan)));
    EXPECT_EQ(MatchMath::exp(0.0), 1.0);
    EXPECT_EQ(MatchMath::exp(-inf), 0.0);
    EXPECT_EQ(MatchMath::exp(1000.0), inf);
    // The tick's own case, exactly the base; and the powers that have no real logarithm.
    EXPECT_EQ(MatchMath::pow(0.9880120321448116, 1.0), 0.9880120321448116);
    EXPECT_EQ(MatchMath::pow(0.0, 2.0), 0.0);
    EXPECT_EQ(MatchMath::pow(-2.0, 3.0), -8.0);
    EXPECT_EQ(MatchMath::pow(-2.0, 2.0), 4.0);
    EXPECT_TRUE(std::isnan(MatchMath::pow(-2.0, 0.5)));
}

}  // namespace

namespace {

// sin_cos shares one range reduction between the two: each value must be the bits sin and cos give alone,
// in every quadrant, at the reduction's edges, far out and at the special values.
TEST(MatchMathTest, SinCosIsSinAndCosBitForBit) {
    std::vector<double> angles{0.0, -0.0, 1e-12, -1e-12, MatchMath::PI / 4.0, -MatchMath::PI / 4.0,
                               std::nextafter(MatchMath::PI / 4.0, 1.0), MatchMath::PI / 2.0, MatchMath::PI,
                               -MatchMath::PI, 3.0 * MatchMath::PI / 2.0, MatchMath::TAU, 1e6, -1e9, 1e300,
                               std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::denorm_min()};
    std::mt19937_64 random(12);
    std::uniform_real_distribution<double> wide(-40.0, 40.0);
    for (int i = 0; i < 20000; ++i) angles.push_back(wide(random));
    for (const double angle : angles) {
        double sine = 1.0;
        double cosine = 1.0;
        MatchMath::sin_cos(angle, sine, cosine);
        EXPECT_TRUE(same_bits(sine, MatchMath::sin(angle))) << angle;
        EXPECT_TRUE(same_bits(cosine, MatchMath::cos(angle))) << angle;
    }
}

}  // namespace

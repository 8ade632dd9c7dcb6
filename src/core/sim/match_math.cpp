#include "core/sim/match_math.h"

#include <cmath>

namespace kovrat {

double MatchMath::sin(double x) { return std::sin(x); }
double MatchMath::cos(double x) { return std::cos(x); }
double MatchMath::atan2(double y, double x) { return std::atan2(y, x); }
double MatchMath::pow(double base, double exponent) {
    // The tick raises per-tick factors to dt × TICK_RATE, which is exactly 1 at the normal tick; keep that
    // case independent of the library's pow.
    if (exponent == 1.0) {
        return base;
    }
    return std::pow(base, exponent);
}
double MatchMath::exp(double x) { return std::exp(x); }

bool MatchMath::is_equal_approx(double a, double b) {
    if (a == b) {
        return true;
    }
    return std::fabs(a - b) < EPSILON * std::fmax(1.0, std::fabs(a));
}

bool MatchMath::is_zero_approx(double x) { return std::fabs(x) < EPSILON; }

double MatchMath::wrap_angle(double angle) {
    double wrapped = std::fmod(angle + PI, TAU);
    if (wrapped < 0.0) {
        wrapped += TAU;
    }
    wrapped -= PI;
    if (is_equal_approx(wrapped, PI)) {
        wrapped = -PI;
    }
    return wrapped;
}

double MatchMath::sign(double x) {
    if (x > 0.0) return 1.0;
    if (x < 0.0) return -1.0;
    return 0.0;
}

}  // namespace kovrat

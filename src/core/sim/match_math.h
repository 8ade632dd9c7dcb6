#pragma once

#include <cmath>

namespace kovrat {

// The scalar maths of the match model in one place. Every trigonometric and power function that the
// simulation, the variants, the bots and the smoothing use goes through here; they are our own portable code,
// not the platform's libm, so every device computes the same bits for the same match.
class MatchMath {
public:
    static constexpr double PI = 3.14159265358979323846;
    static constexpr double TAU = 6.28318530717958647692;
    // Tolerance of approximate comparison.
    static constexpr double EPSILON = 0.00001;

    static double sin(double x);
    static double cos(double x);
    // sin(x) and cos(x) with one range reduction for both: the same two values, bit for bit.
    static void sin_cos(double x, double &sine, double &cosine);
    static double atan2(double y, double x);
    static double pow(double base, double exponent);
    static double exp(double x);

    // Equal, or |a - b| < 0.00001 × max(1, |a|).
    static bool is_equal_approx(double a, double b) {
        return a == b || std::fabs(a - b) < EPSILON * std::fmax(1.0, std::fabs(a));
    }
    // |x| < 0.00001.
    static bool is_zero_approx(double x) { return std::fabs(x) < EPSILON; }
    // The angle wrapped into [-π, π); a result approximately equal to π becomes -π.
    static double wrap_angle(double angle);
    // -1, 0 or 1; the sign of 0 is 0.
    static double sign(double x) { return x > 0.0 ? 1.0 : (x < 0.0 ? -1.0 : 0.0); }
};

}  // namespace kovrat

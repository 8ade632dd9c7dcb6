#include "core/sim/match_math.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace kovrat {

// The transcendental functions are our own: minimax polynomials with Cody-Waite argument reduction that use
// only IEEE-754 double +, -, *, / and exact operations (floor, fmod, frexp, ldexp, fabs). The tree is built
// without fused multiply-add, so an arm64 phone, an x86-64 desktop and the server compute the same bits
// whatever their libm. sin, cos, atan2 and exp are within one unit in the last place of the true value (sin and
// cos for |x| below about 1.6 million; farther out they stay deterministic but lose precision, which no match
// reaches); pow, through exp and log, within a few units for the per-frame dampings it raises.
namespace {

constexpr double INFINITY_VALUE = std::numeric_limits<double>::infinity();
constexpr double NAN_VALUE = std::numeric_limits<double>::quiet_NaN();

// ---- sin and cos ------------------------------------------------------------------------------------------

// π/2 in parts: 33 bits, its tail; the next 33 bits, its tail. n × a 33-bit part is exact for |n| < 2^20.
constexpr double INV_PIO2 = 6.36619772367581382433e-01;
constexpr double PIO2_1 = 1.57079632673412561417e+00;
constexpr double PIO2_2 = 6.07710050630396597660e-11;
constexpr double PIO2_2T = 2.02226624879595063154e-21;
constexpr double PIO4 = 7.85398163397448278999e-01;
// Below this, sin x rounds to x and cos x to 1.
constexpr double TINY_ANGLE = 7.450580596923828e-09;  // 2^-27
// Farther out an angle is first brought near 0 by an exact remainder.
constexpr double FAR_ANGLE = 1.0e9;
constexpr double TAU_DOUBLE = 6.28318530717958647692;

// sin on [-π/4, π/4]: x + x³ (S1 + x² (S2 + ... )).
constexpr double S1 = -1.66666666666666324348e-01;
constexpr double S2 = 8.33333333332248946124e-03;
constexpr double S3 = -1.98412698298579493134e-04;
constexpr double S4 = 2.75573137070700676789e-06;
constexpr double S5 = -2.50507602534068634195e-08;
constexpr double S6 = 1.58969099521155010221e-10;
// cos on [-π/4, π/4]: 1 - x²/2 + x⁴ (C1 + x² (C2 + ... )).
constexpr double C1 = 4.16666666666666019037e-02;
constexpr double C2 = -1.38888888888741095749e-03;
constexpr double C3 = 2.48015872894767294178e-05;
constexpr double C4 = -2.75573143513906633035e-07;
constexpr double C5 = 2.08757232129817482790e-09;
constexpr double C6 = -1.13596475577881948265e-11;

// sin(x + tail) for |x + tail| ≤ about π/4, the tail being what the reduction could not hold in x.
double kernel_sin(double x, double tail) {
    const double z = x * x;
    const double v = z * x;
    const double r = S2 + z * (S3 + z * (S4 + z * (S5 + z * S6)));
    if (tail == 0.0) {
        return x + v * (S1 + z * r);
    }
    return x - ((z * (0.5 * tail - v * r) - tail) - v * S1);
}

double kernel_cos(double x, double tail) {
    const double z = x * x;
    const double r = z * (C1 + z * (C2 + z * (C3 + z * (C4 + z * (C5 + z * C6)))));
    const double half_z = 0.5 * z;
    const double w = 1.0 - half_z;
    return w + (((1.0 - w) - half_z) + (z * r - x * tail));
}

// x = n × π/2 + (head + tail) with |head + tail| ≤ about π/4; returns n mod 4.
int reduce_quadrant(double x, double &head, double &tail) {
    if (std::fabs(x) > FAR_ANGLE) {
        x = std::fmod(x, TAU_DOUBLE);
    }
    const double n = std::floor(x * INV_PIO2 + 0.5);
    const double t = x - n * PIO2_1;
    double w = n * PIO2_2;
    const double r = t - w;
    w = n * PIO2_2T - ((t - r) - w);
    head = r - w;
    tail = (r - head) - w;
    return static_cast<int>(static_cast<std::int64_t>(n) & 3);
}

// ---- atan and atan2 ---------------------------------------------------------------------------------------

// atan of 0.5, 1, 1.5 and ∞, each as a head and a tail.
constexpr double ATAN_HEAD[] = {4.63647609000806093515e-01, 7.85398163397448278999e-01, 9.82793723247329054082e-01,
                                1.57079632679489655800e+00};
constexpr double ATAN_TAIL[] = {2.26987774529616870924e-17, 3.06161699786838301793e-17, 1.39033110312309984516e-17,
                                6.12323399573676603587e-17};
// atan on [-7/16, 7/16]: x - x (x² A0 - x⁴ A1 + ...), split into odd and even terms.
constexpr double A[] = {3.33333333333329318027e-01,  -1.99999999998764832476e-01, 1.42857142725034663711e-01,
                        -1.11111104054623557880e-01, 9.09088713343650656196e-02,  -7.69187620504482999495e-02,
                        6.66107313738753120669e-02,  -5.83357013379057348645e-02, 4.97687799461593236017e-02,
                        -3.65315727442169155270e-02, 1.62858201153657823623e-02};
constexpr double ATAN_TINY = 3.725290298461914e-09;     // 2^-28: atan x rounds to x
constexpr double ATAN_HUGE = 7.378697629483821e+19;     // 2^66: atan x rounds to ±π/2
constexpr double PI_HEAD = 3.1415926535897931160e+00;
constexpr double PI_TAIL = 1.2246467991473531772e-16;
constexpr double PIO2_HEAD = 1.5707963267948965580e+00;
constexpr double PIO4_HEAD = 7.8539816339744827900e-01;
// Exponent gaps past which y/x is beyond the reach of atan's precision.
constexpr int ATAN2_FAR_EXPONENTS = 60;

double portable_atan(double x) {
    if (std::isnan(x)) {
        return x;
    }
    const bool negative = std::signbit(x);
    double a = std::fabs(x);
    if (a >= ATAN_HUGE) {
        const double r = ATAN_HEAD[3] + ATAN_TAIL[3];
        return negative ? -r : r;
    }
    // The argument is moved next to one of the tabled points (none for small ones).
    int table = -1;
    if (a < 0.4375) {
        if (a < ATAN_TINY) {
            return x;
        }
        a = x;
    } else if (a < 0.6875) {
        table = 0;
        a = (2.0 * a - 1.0) / (2.0 + a);
    } else if (a < 1.1875) {
        table = 1;
        a = (a - 1.0) / (a + 1.0);
    } else if (a < 2.4375) {
        table = 2;
        a = (a - 1.5) / (1.0 + 1.5 * a);
    } else {
        table = 3;
        a = -1.0 / a;
    }
    const double z = a * a;
    const double w = z * z;
    const double odd = z * (A[0] + w * (A[2] + w * (A[4] + w * (A[6] + w * (A[8] + w * A[10])))));
    const double even = w * (A[1] + w * (A[3] + w * (A[5] + w * (A[7] + w * A[9]))));
    if (table < 0) {
        return a - a * (odd + even);
    }
    const size_t at = static_cast<size_t>(table);
    const double r = ATAN_HEAD[at] - ((a * (odd + even) - ATAN_TAIL[at]) - a);
    return negative ? -r : r;
}

double signed_as(bool negative, double value) { return negative ? -value : value; }

double portable_atan2(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) {
        return x + y;
    }
    const bool y_negative = std::signbit(y);
    const bool x_negative = std::signbit(x);
    if (y == 0.0) {
        return x_negative ? signed_as(y_negative, PI_HEAD) : y;
    }
    if (x == 0.0) {
        return signed_as(y_negative, PIO2_HEAD);
    }
    if (std::isinf(x)) {
        if (std::isinf(y)) {
            return signed_as(y_negative, x_negative ? 3.0 * PIO4_HEAD : PIO4_HEAD);
        }
        return signed_as(y_negative, x_negative ? PI_HEAD : 0.0);
    }
    if (std::isinf(y)) {
        return signed_as(y_negative, PIO2_HEAD);
    }
    int y_exponent = 0;
    int x_exponent = 0;
    std::frexp(y, &y_exponent);
    std::frexp(x, &x_exponent);
    const int gap = y_exponent - x_exponent;
    double z = 0.0;
    if (gap > ATAN2_FAR_EXPONENTS) {
        z = PIO2_HEAD + 0.5 * PI_TAIL;
    } else if (x_negative && gap < -ATAN2_FAR_EXPONENTS) {
        z = 0.0;
    } else {
        z = portable_atan(std::fabs(y / x));
    }
    if (!x_negative) {
        return signed_as(y_negative, z);
    }
    return y_negative ? (z - PI_TAIL) - PI_HEAD : PI_HEAD - (z - PI_TAIL);
}

// ---- exp, log and pow -------------------------------------------------------------------------------------

constexpr double LN2_HEAD = 6.93147180369123816490e-01;
constexpr double LN2_TAIL = 1.90821492927058770002e-10;
constexpr double INV_LN2 = 1.44269504088896338700e+00;
constexpr double EXP_OVERFLOW = 709.782712893383973096;
constexpr double EXP_UNDERFLOW = -745.13321910194110842;
// exp r on [-ln2/2, ln2/2] through r (e^r + 1)/(e^r - 1) ≈ 2 + r² (P1 + r² (P2 + ...)).
constexpr double P1 = 1.66666666666666019037e-01;
constexpr double P2 = -2.77777777770155933842e-03;
constexpr double P3 = 6.61375632143793436117e-05;
constexpr double P4 = -1.65339022054652515390e-06;
constexpr double P5 = 4.13813679705723846039e-08;
// log(1 + f) = 2s + s (s² L1 + s⁴ L2 + ...) with s = f / (2 + f).
constexpr double L1 = 6.666666666666735130e-01;
constexpr double L2 = 3.999999999940941908e-01;
constexpr double L3 = 2.857142874366239149e-01;
constexpr double L4 = 2.222219843214978396e-01;
constexpr double L5 = 1.818357216161805012e-01;
constexpr double L6 = 1.531383769920937332e-01;
constexpr double L7 = 1.479819860511658591e-01;
constexpr double SQRT_HALF = 0.70710678118654752440;

double portable_exp(double x) {
    if (std::isnan(x)) {
        return x;
    }
    if (x > EXP_OVERFLOW) {
        return INFINITY_VALUE;
    }
    if (x < EXP_UNDERFLOW) {
        return 0.0;
    }
    if (std::fabs(x) < ATAN_TINY) {
        return 1.0 + x;
    }
    // x = k ln2 + r, |r| ≤ ln2/2; exp x = 2^k exp r.
    const double k = std::floor(x * INV_LN2 + 0.5);
    const double head = x - k * LN2_HEAD;
    const double tail = k * LN2_TAIL;
    const double r = head - tail;
    const double t = r * r;
    const double c = r - t * (P1 + t * (P2 + t * (P3 + t * (P4 + t * P5))));
    const double y = 1.0 - ((tail - (r * c) / (2.0 - c)) - head);
    return std::ldexp(y, static_cast<int>(k));
}

double portable_log(double x) {
    if (std::isnan(x) || x < 0.0) {
        return NAN_VALUE;
    }
    if (x == 0.0) {
        return -INFINITY_VALUE;
    }
    if (std::isinf(x)) {
        return x;
    }
    // x = m 2^e with m in [√½, √2).
    int e = 0;
    double m = std::frexp(x, &e);
    if (m < SQRT_HALF) {
        m *= 2.0;
        e -= 1;
    }
    const double f = m - 1.0;
    const double k = static_cast<double>(e);
    const double s = f / (2.0 + f);
    const double z = s * s;
    const double w = z * z;
    const double even = w * (L2 + w * (L4 + w * L6));
    const double odd = z * (L1 + w * (L3 + w * (L5 + w * L7)));
    const double half_f_squared = 0.5 * f * f;
    return k * LN2_HEAD - ((half_f_squared - (s * (half_f_squared + (odd + even)) + k * LN2_TAIL)) - f);
}

// Whole exponents up to this size are raised by repeated squaring, exact where the result is representable.
constexpr double WHOLE_POWER_LIMIT = 64.0;

double whole_power(double base, double exponent) {
    double result = 1.0;
    double factor = base;
    auto remaining = static_cast<std::int64_t>(std::fabs(exponent));
    while (remaining > 0) {
        if (remaining & 1) {
            result *= factor;
        }
        factor *= factor;
        remaining >>= 1;
    }
    return exponent < 0.0 ? 1.0 / result : result;
}

}  // namespace

double MatchMath::sin(double x) {
    if (!std::isfinite(x)) {
        return NAN_VALUE;
    }
    if (std::fabs(x) <= PIO4) {
        return std::fabs(x) < TINY_ANGLE ? x : kernel_sin(x, 0.0);
    }
    double head = 0.0;
    double tail = 0.0;
    switch (reduce_quadrant(x, head, tail)) {
    case 0: return kernel_sin(head, tail);
    case 1: return kernel_cos(head, tail);
    case 2: return -kernel_sin(head, tail);
    default: return -kernel_cos(head, tail);
    }
}

double MatchMath::cos(double x) {
    if (!std::isfinite(x)) {
        return NAN_VALUE;
    }
    if (std::fabs(x) <= PIO4) {
        return std::fabs(x) < TINY_ANGLE ? 1.0 : kernel_cos(x, 0.0);
    }
    double head = 0.0;
    double tail = 0.0;
    switch (reduce_quadrant(x, head, tail)) {
    case 0: return kernel_cos(head, tail);
    case 1: return -kernel_sin(head, tail);
    case 2: return -kernel_cos(head, tail);
    default: return kernel_sin(head, tail);
    }
}

void MatchMath::sin_cos(double x, double &sine, double &cosine) {
    if (!std::isfinite(x) || std::fabs(x) <= PIO4) {
        sine = sin(x);
        cosine = cos(x);
        return;
    }
    double head = 0.0;
    double tail = 0.0;
    switch (reduce_quadrant(x, head, tail)) {
    case 0:
        sine = kernel_sin(head, tail);
        cosine = kernel_cos(head, tail);
        return;
    case 1:
        sine = kernel_cos(head, tail);
        cosine = -kernel_sin(head, tail);
        return;
    case 2:
        sine = -kernel_sin(head, tail);
        cosine = -kernel_cos(head, tail);
        return;
    default:
        sine = -kernel_cos(head, tail);
        cosine = kernel_sin(head, tail);
        return;
    }
}

double MatchMath::atan2(double y, double x) { return portable_atan2(y, x); }

double MatchMath::pow(double base, double exponent) {
    // The tick raises per-tick factors to dt × TICK_RATE, which is exactly 1 at the normal tick.
    if (exponent == 1.0) {
        return base;
    }
    if (exponent == 0.0 || base == 1.0) {
        return 1.0;
    }
    if (std::isnan(base) || std::isnan(exponent)) {
        return NAN_VALUE;
    }
    if (base == 0.0) {
        return exponent > 0.0 ? 0.0 : INFINITY_VALUE;
    }
    const bool whole = std::floor(exponent) == exponent;
    if (whole && std::fabs(exponent) <= WHOLE_POWER_LIMIT) {
        return whole_power(base, exponent);
    }
    if (base < 0.0) {
        // Only whole exponents have a real result; its sign follows the exponent's parity.
        if (!whole) {
            return NAN_VALUE;
        }
        const double magnitude = portable_exp(exponent * portable_log(-base));
        return std::fmod(exponent, 2.0) == 0.0 ? magnitude : -magnitude;
    }
    return portable_exp(exponent * portable_log(base));
}

double MatchMath::exp(double x) { return portable_exp(x); }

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

}  // namespace kovrat

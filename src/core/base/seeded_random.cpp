/*
 * Produces a repeatable number sequence from a seed and a stream. Both mappings draw through
 * next_u32(), which advances the state, so peers agree only if they make the same calls in the
 * same order.
 */
#include "core/base/seeded_random.h"

namespace kovrat {

namespace {

constexpr quint64 MULTIPLIER = 6364136223846793005ULL;
constexpr double TWO_POW_32 = 4294967296.0;

}  // namespace

SeededRandom::SeededRandom(quint64 seed, quint64 stream) {
    // The increment must be odd for the state to run through its full period; stream 54 gives 109.
    _increment = (stream << 1u) | 1u;
    _state = 0;
    next_u32();
    _state += seed;
    next_u32();
}

quint32 SeededRandom::next_u32() {
    const quint64 old = _state;
    _state = old * MULTIPLIER + _increment;
    const auto xorshifted = static_cast<quint32>(((old >> 18u) ^ old) >> 27u);
    const auto rotation = static_cast<quint32>(old >> 59u);
    // The mask turns a left shift by 32, undefined when `rotation` is 0, into a shift by 0.
    return (xorshifted >> rotation) | (xorshifted << ((32u - rotation) & 31u));
}

double SeededRandom::uniform_real(double a, double b) {
    const double unit = static_cast<double>(next_u32()) / TWO_POW_32;
    return a + (b - a) * unit;
}

qint64 SeededRandom::uniform_int(qint64 lo, qint64 hi) {
    if (hi < lo) {
        return lo;
    }
    // hi - lo may not fit a signed 64-bit value; the unsigned difference is exact.
    const quint64 span = static_cast<quint64>(hi) - static_cast<quint64>(lo);
    // At this span `count` would wrap to 0 and the modulo below would divide by zero.
    if (span >= 0xffffffffULL) {
        return static_cast<qint64>(static_cast<quint64>(lo) + next_u32());
    }
    const auto count = static_cast<quint32>(span + 1u);
    // For 1 to 6, count is 6 and the threshold 4, so draws 0 to 3 are redrawn; a draw of 10 gives
    // 1 + 4 = 5.
    const quint32 threshold = static_cast<quint32>(-count) % count;  // 2^32 mod count
    quint32 value = next_u32();
    while (value < threshold) {
        value = next_u32();
    }
    return static_cast<qint64>(static_cast<quint64>(lo) + value % count);
}

}  // namespace kovrat

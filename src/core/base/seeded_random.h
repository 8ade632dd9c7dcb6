#pragma once

#include <QtGlobal>

namespace kovrat {

// The one seeded pseudo-random generator of the match model: PCG32 (a 64-bit linear congruential state with
// the XSH-RR output permutation), seeded exactly as the reference pcg32_srandom_r. Every device that seeds it
// with the same value draws the same numbers, so everything derived from it (the split waves) agrees between
// peers, the host and the game server. Nothing here uses the platform's random sources.
//
// Mappings, fixed because peers must agree on them:
// - `next_u32`: one raw 32-bit output.
// - `uniform_real(a, b)`: u = next_u32() / 2^32 in [0, 1), result a + (b - a) × u in 64-bit arithmetic; one
//   draw, always inside [a, b].
// - `uniform_int(lo, hi)`: lo + r mod n with n = hi - lo + 1 (inclusive range), r a raw output redrawn while
//   r < 2^32 mod n so that every value is equally likely; ranges wider than 2^32 are clamped to 2^32 values
//   from lo. A range with hi < lo gives lo without drawing.
class SeededRandom {
public:
    // The stream used unless a caller picks another; with it, seed 42 reproduces the reference demo output.
    static constexpr quint64 DEFAULT_STREAM = 54u;

    explicit SeededRandom(quint64 seed, quint64 stream = DEFAULT_STREAM);

    quint32 next_u32();
    double uniform_real(double a, double b);
    qint64 uniform_int(qint64 lo, qint64 hi);

private:
    quint64 _state = 0;
    quint64 _increment = 0;
};

}  // namespace kovrat

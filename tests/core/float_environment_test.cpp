// The floating-point environment the match model runs in. The goldens hold the same digests on every device
// only while subnormal numbers are kept as they are: a build linked with the compiler's fast-math start-up code
// switches on flush-to-zero (results) and denormals-are-zero (inputs) before main(), and a match whose discs
// barely move then plays differently without any source line changing.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace {

// The control register's modes, read the way the hardware holds them.
#if defined(__x86_64__) || defined(_M_X64)
constexpr bool CONTROL_REGISTER_READ = true;
constexpr std::uint64_t FLUSH_TO_ZERO = 1u << 15;      // MXCSR.FTZ
constexpr std::uint64_t DENORMALS_ARE_ZERO = 1u << 6;  // MXCSR.DAZ
std::uint64_t control_register() { return _mm_getcsr(); }
#elif defined(__aarch64__)
constexpr bool CONTROL_REGISTER_READ = true;
// AArch64 has one mode for both: FPCR.FZ flushes subnormal inputs and results alike; FZ16 does so for half
// precision.
constexpr std::uint64_t FLUSH_TO_ZERO = (std::uint64_t(1) << 24) | (std::uint64_t(1) << 19);  // FPCR.FZ, FZ16
constexpr std::uint64_t DENORMALS_ARE_ZERO = std::uint64_t(1) << 24;                          // FPCR.FZ
std::uint64_t control_register() {
    std::uint64_t fpcr = 0;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(fpcr));
    return fpcr;
}
#else
constexpr bool CONTROL_REGISTER_READ = false;
constexpr std::uint64_t FLUSH_TO_ZERO = 0;
constexpr std::uint64_t DENORMALS_ARE_ZERO = 0;
std::uint64_t control_register() { return 0; }
#endif

TEST(FloatEnvironmentTest, FlushToZeroAndDenormalsAreZeroAreOff) {
    if (!CONTROL_REGISTER_READ) GTEST_SKIP() << "no control register reader for this architecture";
    const std::uint64_t modes = control_register();
    EXPECT_EQ(modes & FLUSH_TO_ZERO, 0u) << "flush-to-zero is on (control register 0x" << std::hex << modes << ")";
    EXPECT_EQ(modes & DENORMALS_ARE_ZERO, 0u)
        << "denormals-are-zero is on (control register 0x" << std::hex << modes << ")";
}

// The same fact seen in arithmetic on every architecture: subnormal results survive, and subnormal inputs count.
TEST(FloatEnvironmentTest, SubnormalNumbersSurviveArithmetic) {
    struct Case {
        const char *name;
        float (*compute)(float);
        float input;
    };
    // volatile keeps the compiler from folding the arithmetic away at build time.
    const Case cases[] = {
        {"a result below the smallest normal", [](float x) { volatile float v = x; return v / 4.0f; },
         std::numeric_limits<float>::min()},
        {"a subnormal input", [](float x) { volatile float v = x; return v * 2.0f; },
         std::numeric_limits<float>::denorm_min()},
        {"a subnormal sum", [](float x) { volatile float v = x; return v + std::numeric_limits<float>::denorm_min(); },
         std::numeric_limits<float>::denorm_min()},
    };
    for (const Case &c : cases) {
        const float result = c.compute(c.input);
        EXPECT_NE(result, 0.0f) << c.name;
        EXPECT_LT(result, std::numeric_limits<float>::min()) << c.name;
    }
    volatile double tiny = std::numeric_limits<double>::min();
    EXPECT_NE(tiny / 8.0, 0.0) << "double";
}

}  // namespace

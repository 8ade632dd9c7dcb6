/*
 * Pins the random generator and the string hash to fixed values, then checks how draws are mapped
 * to ranges. The same seed and stream must give the same sequence, since the split waves derive
 * their seed from a room id's hash and a tick. Two generators with equal seeds serve as a
 * comparison where a test needs to know how many draws were used.
 */
#include "core/base/seeded_random.h"
#include "core/base/string_hash.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

using kovrat::SeededRandom;
using kovrat::StringHash;

namespace {

// The published PCG32 demo output for seed 42 on stream 54: the generator is the reference one, bit for bit.
TEST(SeededRandomTest, MatchesTheReferencePcg32Sequence) {
    SeededRandom random(42u, 54u);
    const std::array<quint32, 6> expected = {0xa15c02b7u, 0x7b47f409u, 0xba1d3330u,
                                             0x83d2f293u, 0xbfa4784bu, 0xcbed606eu};
    for (const quint32 value : expected) {
        EXPECT_EQ(random.next_u32(), value);
    }
}

TEST(SeededRandomTest, DefaultStreamAndSeedPinTheWaveSequence) {
    // The split waves seed with hash(room id) + wave tick on the default stream; these values pin it.
    SeededRandom random(quint64(StringHash::fnv1a(QStringLiteral("training"))) + 600u);
    // The hash is widened to 64 bits before the tick is added, so the sum cannot wrap at 32 bits.
    // Here the seed is 2073785399 + 600 = 2073785999.
    const std::array<quint32, 3> expected = {4086534944u, 4102335024u, 3928711109u};
    for (const quint32 value : expected) {
        EXPECT_EQ(random.next_u32(), value);
    }
    SeededRandom same(quint64(StringHash::fnv1a(QStringLiteral("training"))) + 600u);
    // One tick later the seed is one higher, and the first draw already differs.
    SeededRandom other(quint64(StringHash::fnv1a(QStringLiteral("training"))) + 601u);
    EXPECT_EQ(same.next_u32(), expected[0]);
    EXPECT_NE(other.next_u32(), expected[0]);
}

TEST(SeededRandomTest, UniformRealIsOneDrawScaledIntoTheRange) {
    SeededRandom reference(7u);
    SeededRandom random(7u);
    for (int i = 0; i < 1000; ++i) {
        // Dividing by 2^32 gives a fraction from 0 up to but not including 1. Both generators
        // advance by one draw per round, so a second draw inside uniform_real would put them out
        // of step and break the exact equality.
        const double unit = static_cast<double>(reference.next_u32()) / 4294967296.0;
        const double value = random.uniform_real(0.24, 0.39);
        EXPECT_EQ(value, 0.24 + (0.39 - 0.24) * unit);
        EXPECT_GE(value, 0.24);
        EXPECT_LE(value, 0.39);
    }
}

TEST(SeededRandomTest, UniformIntCoversTheInclusiveRangeEvenly) {
    SeededRandom random(2026u);
    std::array<int, 5> counts{};
    constexpr int DRAWS = 50000;
    for (int i = 0; i < DRAWS; ++i) {
        const qint64 value = random.uniform_int(1, 5);
        ASSERT_GE(value, 1);
        ASSERT_LE(value, 5);
        // The bounds asserted above also keep this index inside the array.
        ++counts[static_cast<size_t>(value - 1)];
    }
    for (const int count : counts) {
        // Each value is expected 10000 times and may be off by 1000.
        EXPECT_NEAR(count, DRAWS / 5, DRAWS / 50);  // within 10 % of the expected count
    }
}

TEST(SeededRandomTest, UniformIntEdgeRanges) {
    struct Case {
        qint64 lo, hi;
    };
    // The third range has exactly 2^32 values, as many as one 32-bit draw. The fourth has 2^64, a
    // count that wraps to 0 in 64 bits, and the last has 2^63 + 1, too many for a signed count.
    const Case cases[] = {
        {3, 3},
        {-2, 2},
        {0, 0xffffffffLL},
        {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()},
        {-1, std::numeric_limits<qint64>::max()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi);
        SeededRandom random(99u);
        for (int i = 0; i < 200; ++i) {
            const qint64 value = random.uniform_int(c.lo, c.hi);
            ASSERT_GE(value, c.lo);
            ASSERT_LE(value, c.hi);
        }
    }
    SeededRandom random(1u);
    EXPECT_EQ(random.uniform_int(5, 4), 5);  // an empty range gives its lower end
}

TEST(StringHashTest, Fnv1aOverUtf8KnownValues) {
    struct Case {
        const char *text;
        quint32 hash;
    };
    const Case cases[] = {
        {"", 0x811c9dc5u},        {"a", 0xe40c292cu},    {"foobar", 0xbf9cf968u},
        {"training", 0x7b9b7437u}, {"bot0", 0x228246cau}, {"oda-şğü", 0xbe051556u},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // The last sample has letters that take two bytes each in UTF-8, so hashing UTF-16 units
        // instead would not give its value.
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(StringHash::fnv1a(text), c.hash);
        EXPECT_EQ(StringHash::fnv1a(QByteArrayView(text.toUtf8())), c.hash);
    }
}

}  // namespace

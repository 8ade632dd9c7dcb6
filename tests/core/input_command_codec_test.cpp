// The command record's reading: shapes and types here, the limits by InputCommand::valid(), so a record is
// taken exactly when its typed command would be.
#include "core/base/strict.h"
#include "core/sim/input_command.h"
#include "core/wire/input_command_codec.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using kovrat::InputCommand;
using kovrat::InputCommandCodec;
using kovrat::Vec2;

// The record is taken by value, so the caller's copy stays as it is and calls can be nested to set
// several keys; a key already present is replaced.
QVariantMap with(QVariantMap record, const char *key, const QVariant &value) {
    record.insert(QLatin1String(key), value);
    return record;
}

TEST(InputCommandCodecTest, RecordShapesAndLimits) {
    // 0.5, -1.0 and 0.25 are exact in float as well as in double, so the equality checks at the
    // end need no tolerance.
    const QVariantMap base = InputCommand::make(5, Vec2(0.5f, -1.0f), 0.25, true);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char *name;
        QVariantMap record;
        bool taken;
    };
    // Most rows change one key of a good record, so a wrong answer points at that key. Skill may
    // equal seq but not pass it, 5 with 5 but not 6, and cannot come without it. The largest
    // unsigned 64-bit number would turn into -1 if it were simply cast to signed. In the last row
    // each added value is acceptable by itself, so the record is refused for its number of keys.
    const Case cases[] = {
        {"plain", base, true},
        {"seq a whole real", with(base, "seq", 5.0), true},
        {"seq fractional", with(base, "seq", 5.5), false},
        {"seq a text", with(base, "seq", QStringLiteral("5")), false},
        {"seq past the exact doubles", with(base, "seq", qint64(kovrat::Strict::MAX_WHOLE + 1)), false},
        {"seq past 64 bits", with(base, "seq", qulonglong(std::numeric_limits<qulonglong>::max())), false},
        {"no seq", QVariantMap{{"move", Vec2().to_variant()}}, true},
        {"move a list", with(base, "move", QVariantList{0.5, 1.0}), false},
        {"move not finite", with(base, "move", Vec2(static_cast<float>(nan), 0.0f).to_variant()), false},
        {"yaw infinite", with(base, "yaw", std::numeric_limits<double>::infinity()), false},
        {"yaw a text", with(base, "yaw", QStringLiteral("0")), false},
        {"down a number", with(base, "down", 1), false},
        {"kick fractional", with(base, "kick", 1.5), false},
        {"kick past 31 bits", with(base, "kick", qint64(InputCommand::MAX_KICK) + 1), false},
        {"kick largest", with(base, "kick", qint64(InputCommand::MAX_KICK)), true},
        {"skill at seq", with(base, "skill", 5), true},
        {"skill past seq", with(base, "skill", 6), false},
        {"skill without seq", QVariantMap{{"skill", 0}}, false},
        {"skill a text", with(base, "skill", QStringLiteral("1")), false},
        {"a key of no rule", with(base, "note", QStringLiteral("x")), true},
        {"seven keys", with(with(with(base, "kick", 1), "skill", 1), "note", 1), false},
    };
    for (const Case &c : cases) {
        const std::optional<InputCommand> read = InputCommandCodec::decode(c.record);
        EXPECT_EQ(read.has_value(), c.taken) << c.name;
        if (read) {
            EXPECT_TRUE(read->valid()) << c.name;
        }
    }
    // A whole real is read as the integer 7, and the other keys come through with the values they
    // were made with.
    const std::optional<InputCommand> read = InputCommandCodec::decode(with(base, "seq", 7.0));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->seq, 7);
    EXPECT_EQ(read->move, Vec2(0.5f, -1.0f));
    EXPECT_EQ(read->yaw, 0.25);
    EXPECT_TRUE(read->down);
}

}  // namespace

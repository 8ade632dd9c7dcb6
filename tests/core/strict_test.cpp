/*
 * Pins how the Strict readers treat loosely typed QVariant values: they give a value only when
 * both type and bounds fit, and otherwise an empty result, without Qt's usual conversions. The
 * cases pair an accepted value with near misses, such as a bool or a digit string where a number
 * is wanted. Text limits are checked both in UTF-16 units and in whole characters, and containers,
 * key sets, hex, display text and base64 follow the same accept-or-refuse pattern.
 */
#include "core/base/strict.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <limits>

using kovrat::Strict;

namespace {

QVariant json_value(const char *json) {
    // The text is wrapped in an array so that a bare number or bool parses as part of a document.
    // If parsing fails, the list is empty and value(0) returns an invalid QVariant.
    return QJsonDocument::fromJson(QByteArray("[") + json + "]").toVariant().toList().value(0);
}

TEST(StrictTest, WholeNumbersAreRangeCheckedBeforeConversion) {
    struct Case {
        QVariant value;
        std::optional<qint64> expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // 9223372036854775808.0 is 2^63, one more than qint64 can hold. Converting such a double, an
    // infinity or a NaN to an integer is undefined in C++, so the range has to be checked while
    // the value is still a double.
    const Case cases[] = {
        {QVariant(5), 5},
        {QVariant(qint64(7)), 7},
        {QVariant(5.0), 5},
        {json_value("12"), 12},
        {json_value("12.0"), 12},
        {QVariant(5.5), std::nullopt},
        {QVariant(1e300), std::nullopt},
        {QVariant(-1e300), std::nullopt},
        {QVariant(9223372036854775808.0), std::nullopt},
        {QVariant(inf), std::nullopt},
        {QVariant(std::nan("")), std::nullopt},
        {QVariant(true), std::nullopt},
        {QVariant(QStringLiteral("5")), std::nullopt},
        {QVariant(), std::nullopt},
        {QVariant(101), std::nullopt},
        {QVariant(-1), std::nullopt},
        {QVariant(qulonglong(std::numeric_limits<qulonglong>::max())), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        // The bounds are inclusive limits of 0 and 100, which puts the rows -1 and 101 directly
        // outside them.
        EXPECT_EQ(Strict::whole(c.value, 0, 100), c.expected);
    }
}

TEST(StrictTest, RealsMustBeFiniteNumbersInRange) {
    EXPECT_EQ(Strict::real(QVariant(0.5), 0.0, 1.0), 0.5);
    // An integer is accepted where a real is wanted, since JSON doesn't tell 1 from 1.0.
    EXPECT_EQ(Strict::real(QVariant(1), 0.0, 1.0), 1.0);
    EXPECT_FALSE(Strict::real(QVariant(1.0001), 0.0, 1.0));
    // Comparisons with NaN are false, so a check for "below minimum or above maximum" would let it
    // through; it needs a test of its own.
    EXPECT_FALSE(Strict::real(QVariant(std::nan("")), -1e9, 1e9));
    EXPECT_FALSE(Strict::real(QVariant(false), 0.0, 1.0));
    EXPECT_FALSE(Strict::finite(QVariant(std::numeric_limits<double>::infinity())));
}

TEST(StrictTest, BooleansAreOnlyBooleans) {
    EXPECT_EQ(Strict::boolean(QVariant(true)), true);
    EXPECT_EQ(Strict::boolean(json_value("false")), false);
    // QVariant would convert 1 to true on request, so the stored type decides and not the
    // convertibility.
    EXPECT_FALSE(Strict::boolean(QVariant(1)));
    EXPECT_FALSE(Strict::boolean(QVariant(QStringLiteral("true"))));
}

TEST(StrictTest, KeySets) {
    const QVariantMap map{{"seq", 1}, {"move", 2}};
    EXPECT_TRUE(Strict::exact_keys(map, {"seq", "move"}));
    EXPECT_FALSE(Strict::exact_keys(map, {"seq"}));
    EXPECT_FALSE(Strict::exact_keys(map, {"seq", "move", "yaw"}));
    EXPECT_FALSE(Strict::exact_keys(map, {"seq", "yaw"}));
    // The first set lists keys that must be present, the second those that may be; "skill" is
    // optional and absent here.
    EXPECT_TRUE(Strict::keys_within(map, {"seq"}, {"move", "skill"}));
    EXPECT_FALSE(Strict::keys_within(map, {"seq", "skill"}, {"move"}));
    // "move" is in neither set, so an unknown key is refused even when the required ones are
    // there.
    EXPECT_FALSE(Strict::keys_within(map, {"seq"}, {}));
}

TEST(StrictTest, TextsHexAndPatterns) {
    EXPECT_EQ(Strict::text(QVariant(QStringLiteral("Kaleci")), 6), QStringLiteral("Kaleci"));
    EXPECT_FALSE(Strict::text(QVariant(QStringLiteral("Kaleci")), 5));
    EXPECT_FALSE(Strict::text(QVariant(QStringLiteral("")), 5, 1));
    EXPECT_FALSE(Strict::text(QVariant(12), 5));
    // Characters count code points: two emoji are four UTF-16 units but two characters.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x80");
    EXPECT_EQ(Strict::characters(QVariant(emoji), 2), emoji);
    EXPECT_FALSE(Strict::characters(QVariant(emoji), 1));
    // text counts UTF-16 units, four here, so the same string and limit that pass in characters
    // fail in this call.
    EXPECT_FALSE(Strict::text(QVariant(emoji), 2));
    EXPECT_FALSE(Strict::characters(QVariant(QStringLiteral("")), 5, 1));
    EXPECT_FALSE(Strict::characters(QVariant(true), 5));
    EXPECT_TRUE(Strict::hex(QVariant(QStringLiteral("00ff")), 4));
    // Upper case digits need the third argument; the number before it is an exact length, as the
    // three-digit text below shows.
    EXPECT_FALSE(Strict::hex(QVariant(QStringLiteral("00FF")), 4));
    EXPECT_TRUE(Strict::hex(QVariant(QStringLiteral("00FF")), 4, true));
    EXPECT_FALSE(Strict::hex(QVariant(QStringLiteral("00f")), 4));
    const QRegularExpression id(QStringLiteral("[a-z_]+"));
    EXPECT_TRUE(Strict::matching(QVariant(QStringLiteral("disk_red")), id));
    // The pattern must cover the whole text. "disk" alone would match it, so a search for a
    // partial match would accept this.
    EXPECT_FALSE(Strict::matching(QVariant(QStringLiteral("disk red")), id));
    EXPECT_FALSE(Strict::matching(QVariant(QStringLiteral("Disk")), id));
}

// Where the count of units and the count of characters fall on two sides of a bound, the characters decide.
TEST(StrictTest, CharacterBoundsCountPairsAsOne) {
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");
    struct Case {
        const char *name;
        QString text;
        qsizetype max;
        qsizetype min;
        bool within;
    };
    // A pair is two units and one character, so the rows choose bounds where the counts disagree:
    // two pairs are four units, enough for a minimum of three, but only two characters, so the
    // text is refused.
    const Case cases[] = {
        {"two letters, at least two", QStringLiteral("ab"), 4, 2, true},
        {"one pair, at least two", pair, 4, 2, false},
        {"one pair, at most one", pair, 1, 1, true},
        {"a pair and a letter, at least two", pair + u'a', 4, 2, true},
        {"two pairs, at least three", pair + pair, 4, 3, false},
        {"two pairs, at most two", pair + pair, 2, 2, true},
        {"three pairs, at most two", pair + pair + pair, 2, 0, false},
        {"four letters, at most three", QStringLiteral("abcd"), 3, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Strict::characters_within(c.text, c.max, c.min), c.within);
    }
}

TEST(StrictTest, DisplayTextRefusesControlAndBidiCharacters) {
    EXPECT_TRUE(Strict::display_text(QVariant(QStringLiteral("Çağrı · Şükrü İnce")), 40));
    // The set mixes control characters, including DEL and U+0085, with direction marks and
    // overrides that can reorder the displayed name, and the line separator U+2028.
    for (const char16_t bad : {u'\n', u'\t', u'\x7f', u'\x85', u'\u202e', u'\u2066', u'\u200f', u'\u2028'}) {
        // The cast makes the trace print the code number, because the characters themselves would
        // be invisible in the output.
        SCOPED_TRACE(int(bad));
        const QString name = QStringLiteral("ad") + QChar(bad) + QStringLiteral("soyad");
        EXPECT_TRUE(Strict::has_unsafe_characters(name));
        EXPECT_FALSE(Strict::display_text(QVariant(name), 40));
    }
}

TEST(StrictTest, ContainersByTypeAndCount) {
    // The two numbers are the least and the greatest count, both inclusive.
    EXPECT_TRUE(Strict::list(QVariant(QVariantList{1, 2}), 2, 2));
    EXPECT_FALSE(Strict::list(QVariant(QVariantList{1, 2, 3}), 0, 2));
    // An empty map would satisfy the count of 0 to 2, so the container type alone causes the
    // refusal.
    EXPECT_FALSE(Strict::list(QVariant(QVariantMap{}), 0, 2));
    EXPECT_TRUE(Strict::map(json_value("{\"a\": 1}")));
    EXPECT_FALSE(Strict::map(json_value("[1]")));
}

}  // namespace

TEST(StrictBase64Test, OnlyPaddedStandardAlphabetTexts) {
    struct Case {
        QVariant value;
        bool valid;
    };
    // The length must be a multiple of four and "=" may stand only at the end, at most twice. "-"
    // and "_" belong to the URL alphabet and are refused, as are a trailing newline and a
    // QByteArray with otherwise valid content.
    const Case cases[] = {
        {QStringLiteral("QUJD"), true},   {QStringLiteral("QUI="), true},  {QStringLiteral("QQ=="), true},
        {QStringLiteral("a+/9"), true},   {QStringLiteral(""), false},     {QStringLiteral("QUJ"), false},
        {QStringLiteral("QU=I"), false},  {QStringLiteral("Q==="), false}, {QStringLiteral("QUJ-"), false},
        {QStringLiteral("QU_D"), false},  {QStringLiteral("QUJD\n"), false}, {QByteArray("QUJD"), false},
        {QVariant(), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(kovrat::Strict::base64(c.value).has_value(), c.valid) << c.value.toString().toStdString();
    }
}

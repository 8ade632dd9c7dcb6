/*
 * Writes QVariant trees as JSON with JsonWriter, reads them back with JsonReader, and checks both
 * what survives the trip and what each side refuses. The first half compares member order, value
 * types and exact bits, with Vec2 travelling as a tagged "$v2" object. The second half feeds in
 * bad text, values JSON has no form for, and inputs just inside and just outside the limits. Both
 * sides get their bounds from a JsonLimits passed with each call, so one text can be accepted
 * under one set and refused under another.
 */
#include "core/base/ordered_record.h"
#include "core/sim/vec2.h"
#include "core/wire/json_reader.h"
#include "core/wire/json_writer.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <limits>

using kovrat::JsonLimits;
using kovrat::JsonReader;
using kovrat::JsonWriter;
using kovrat::OrderedRecord;
using kovrat::Vec2;

namespace {

// Wraps the record in a QVariant so that it can stand as a value inside lists and other records;
// unlike QVariantMap it keeps the entries in the order given.
QVariant record(std::initializer_list<OrderedRecord::Entry> entries) {
    return QVariant::fromValue(OrderedRecord(entries));
}

// A refused write is recorded as a failure but the test goes on with an empty array. The fatal
// ASSERT macros cannot be used here, as they return without a value.
QByteArray written(const QVariant &value) {
    const kovrat::Result<QByteArray> text = JsonWriter::write(value, JsonLimits::document());
    EXPECT_TRUE(text.ok()) << (text.ok() ? QString() : text.reason()).toStdString();
    return text.ok() ? *text : QByteArray();
}

}  // namespace

TEST(JsonDocumentTest, MembersKeepTheirOrderBothWays) {
    // The names are out of alphabetical order at each level, so a sorting container anywhere on
    // the way would show: the top would come back as a, m, z. The order inside the array is
    // checked only by the byte comparison below.
    const QByteArray text = R"({"z":1,"a":{"y":true,"b":null},"m":[{"q":"x","c":"y"}]})";
    const kovrat::Result<QVariant> read = JsonReader::read(text, JsonLimits::document());
    ASSERT_TRUE(read.ok()) << read.reason().toStdString();
    const OrderedRecord top = read->value<OrderedRecord>();
    EXPECT_EQ(top.keys(), (QStringList{"z", "a", "m"}));
    EXPECT_EQ(top.value("a").value<OrderedRecord>().keys(), (QStringList{"y", "b"}));
    EXPECT_EQ(written(*read), text);
    // A plain dictionary is written in its key order.
    EXPECT_EQ(written(QVariantMap{{"b", 1}, {"a", 2}}), QByteArray(R"({"a":2,"b":1})"));
}

TEST(JsonDocumentTest, ValuesKeepTheirTypeAndBits) {
    const float third = 1.0f / 3.0f;
    // Each value breaks under a careless conversion: 9007199254740993 is 2^53 + 1, which a double
    // rounds to ...992; 1.0 could come back as an integer; 5e-324 is the smallest positive double;
    // the text mixes quotes, control characters and a character outside the 16-bit range.
    const QVariant value = record({{"whole", qint64(9007199254740993)},
                                   {"real", 1.0},
                                   {"tiny", 5e-324},
                                   {"pi", 3.141592653589793},
                                   {"vector", Vec2(third, -0.1f).to_variant()},
                                   {"text", QStringLiteral("Gol! \"çok\" \\ \n\t\x01 ü 😀")},
                                   {"list", QVariantList{false, QVariant(), QStringLiteral("")}}});
    const QByteArray text = written(value);
    // The ".0" is what tells a real from a whole number in the text, and so what lets the reader
    // give back a Double here and a LongLong for "whole".
    EXPECT_TRUE(text.contains(R"("real":1.0)")) << text.toStdString();
    EXPECT_TRUE(text.contains(R"("vector":{"$v2":[)")) << text.toStdString();
    const kovrat::Result<QVariant> read = JsonReader::read(text, JsonLimits::document());
    ASSERT_TRUE(read.ok()) << read.reason().toStdString();
    const OrderedRecord back = read->value<OrderedRecord>();
    EXPECT_EQ(back.value("whole").typeId(), QMetaType::LongLong);
    EXPECT_EQ(back.value("real").typeId(), QMetaType::Double);
    const std::optional<Vec2> vector = Vec2::from_variant(back.value("vector"));
    ASSERT_TRUE(vector);
    EXPECT_EQ(vector->x, third);
    EXPECT_EQ(vector->y, -0.1f);
    EXPECT_EQ(written(*read), text);
    // "vector" is left out because its components were compared above, after from_variant.
    for (const char *key : {"whole", "real", "tiny", "pi", "text", "list"}) {
        EXPECT_EQ(back.value(key), value.value<OrderedRecord>().value(key)) << key;
    }
}

TEST(JsonDocumentTest, AVectorComponentBeyondTheFloatRangeIsNoVector) {
    // 3.4e38 is the float range; 3.5e38 would become an infinity in the model, as would -2.4e42.
    for (const char *pair : {"[3.5e38,0.0]", "[0.0,-2.4e42]", "[1e309,0.0]"}) {
        // 3.5e38 and -2.4e42 still fit in a double, so it is the narrowing to float that has to be
        // caught; 1e309 is past even the double range of about 1.8e308.
        const kovrat::Result<QVariant> read = JsonReader::read(QByteArray("{\"p\":{\"$v2\":") + pair + "}}", JsonLimits::document());
        if (!read.ok()) continue;  // a number JSON cannot carry is refused whole, which is as sound
        EXPECT_FALSE(Vec2::from_variant(read->value<OrderedRecord>().value("p"))) << pair;
    }
    // The largest float is about 3.4028e38, so 3.4e38 must pass with either sign. Without this
    // check a from_variant that refused every large number would pass the loop above.
    const kovrat::Result<QVariant> edge = JsonReader::read(QByteArray(R"({"p":{"$v2":[3.4e38,-3.4e38]}})"), JsonLimits::document());
    ASSERT_TRUE(edge.ok());
    EXPECT_TRUE(Vec2::from_variant(edge->value<OrderedRecord>().value("p")));
}

TEST(JsonDocumentTest, ReadsStandardText) {
    const kovrat::Result<QVariant> read =
        JsonReader::read(" {\"a\" : [ -0 , 2.5e3 , 1E-2, \"\\u00e7\\ud83d\\ude00\\/\" ] ,\"b\":{}}\r\n", JsonLimits::document());
    ASSERT_TRUE(read.ok()) << read.reason().toStdString();
    // The -0 at index 0 only has to be readable. The escapes at index 3 form one character:
    // 0x10000 + (0x3d << 10) + 0x200 = 0x1f600.
    const QVariantList list = read->value<OrderedRecord>().value("a").toList();
    EXPECT_EQ(list.at(1).toDouble(), 2500.0);
    EXPECT_EQ(list.at(2).toDouble(), 0.01);
    EXPECT_EQ(list.at(3).toString(), QString::fromUtf8("ç😀/"));
    // Only an object of "$v2" alone with two numbers is a vector.
    for (const char *not_vector : {R"({"$v2":[1,2],"x":1})", R"({"$v2":[1,2,3]})", R"({"$v2":["1",2]})"}) {
        // The text must still read: a near miss stays an ordinary record and only the conversion
        // to a vector fails.
        const kovrat::Result<QVariant> other = JsonReader::read(not_vector, JsonLimits::document());
        ASSERT_TRUE(other.ok()) << not_vector;
        EXPECT_FALSE(Vec2::from_variant(*other)) << not_vector;
    }
}

TEST(JsonDocumentTest, RefusesBadText) {
    // In the raw literals the backslash escapes reach the reader as written; in the plain ones C++
    // has already made single bytes of them. The bytes c0 af are a two-byte spelling of "/"
    // (0x2f), which UTF-8 forbids.
    const struct {
        const char *name;
        QByteArray text;
    } cases[] = {
        {"empty", ""},
        {"trailing text", "{} x"},
        {"two values", "1 2"},
        {"duplicate member", R"({"a":1,"a":2})"},
        {"unclosed object", R"({"a":1)"},
        {"trailing comma", "[1,]"},
        {"bare word", "nul"},
        {"leading zero", "01"},
        {"bare fraction", "1."},
        {"overflowing number", "1e400"},
        {"raw control character", "\"a\x01\""},
        {"lone high surrogate", R"("\ud83d")"},
        {"lone low surrogate", R"("\ude00")"},
        {"bad escape", R"("\x")"},
        {"short unicode escape", R"("\u12")"},
        {"invalid UTF-8", "\"\xff\xfe\""},
        {"overlong UTF-8", "\"\xc0\xaf\""},
        {"non-string key", "{1:2}"},
        {"too deep", QByteArray(JsonLimits::document().max_depth + 2, '[') + QByteArray(JsonLimits::document().max_depth + 2, ']')},
    };
    for (const auto &c : cases) {
        const kovrat::Result<QVariant> read = JsonReader::read(c.text, JsonLimits::document());
        EXPECT_FALSE(read.ok()) << c.name;
        if (!read.ok()) {
            EXPECT_FALSE(read.reason().isEmpty()) << c.name;
        }
    }
    // The outermost value stands at level 0, so max_depth + 1 nested arrays put the empty
    // innermost one exactly at level max_depth. The "too deep" case has one more pair.
    const qsizetype deepest_level = JsonLimits::document().max_depth + 1;
    const QByteArray deepest = QByteArray(deepest_level, '[') + QByteArray(deepest_level, ']');
    EXPECT_TRUE(JsonReader::read(deepest, JsonLimits::document()).ok());
}

TEST(JsonDocumentTest, RefusesWhatJsonCannotCarry) {
    const struct {
        const char *name;
        QVariant value;
    } cases[] = {
        {"NaN", std::numeric_limits<double>::quiet_NaN()},
        {"infinity inside", QVariantList{1, std::numeric_limits<double>::infinity()}},
        {"infinite vector", Vec2(std::numeric_limits<float>::infinity(), 0).to_variant()},
        {"lone surrogate", QString(QChar(0xd800))},
        {"lone surrogate key", QVariantMap{{QString(QChar(0xdc00)), 1}}},
        {"unsupported type", QDateTime::fromSecsSinceEpoch(0)},
    };
    // One bad value anywhere refuses the whole write, as with the infinity that is the second
    // element of a list.
    for (const auto &c : cases) {
        const kovrat::Result<QByteArray> text = JsonWriter::write(c.value, JsonLimits::document());
        EXPECT_FALSE(text.ok()) << c.name;
    }
}

TEST(JsonDocumentTest, TheLimitsOfAUseBoundWhatItReadsAndWrites) {
    JsonLimits tight = JsonLimits::document();
    tight.max_depth = 2;
    tight.max_members = 2;
    tight.max_elements = 2;
    tight.max_key_characters = 3;
    tight.max_string_characters = 4;
    // "dört" has 4 characters but 5 bytes in UTF-8 and passes a limit of 4, so bytes are not what
    // is counted. In [[[1]]] the number stands at level 3, past max_depth 2.
    const struct {
        const char *text;
        bool accepted;
    } cases[] = {
        {R"({"a":[1,2],"b":"dört"})", true},
        {R"({"a":1,"b":2,"c":3})", false},  // a member past the limit
        {R"([1,2,3])", false},              // an element past the limit
        {R"({"abcd":1})", false},           // a key too long
        {R"(["beşli"])", false},            // a string too long, counted in characters
        {R"([["x"]])", true},               // the string stands at the deepest level read
        {R"([[[1]]])", false},              // one level deeper
    };
    for (const auto &c : cases) {
        EXPECT_EQ(JsonReader::read(c.text, tight).ok(), c.accepted) << c.text;
        // Without the limits of this use every one is a document.
        EXPECT_TRUE(JsonReader::read(c.text, JsonLimits::document()).ok()) << c.text;
    }
    // Each level wrapped in a QVariant: a braced list of one list would be that list again, not a deeper one.
    const QVariant two_deep = QVariantList{QVariant(QVariantList{1})};
    // The writer counts levels as the reader does: the 1 in two_deep stands at level 2, and one
    // more list moves it to level 3.
    const QVariant three_deep = QVariantList{two_deep};
    EXPECT_TRUE(JsonWriter::write(two_deep, tight).ok());
    EXPECT_FALSE(JsonWriter::write(three_deep, tight).ok());
}

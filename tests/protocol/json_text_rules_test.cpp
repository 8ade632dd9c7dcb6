// The rules both forms of the one JSON codec share, the wire's (socket messages) and the document's (ordered
// records): a member name given twice is refused, a lone surrogate escape is refused, a U+FEFF that opens a
// string is kept, and neither writer writes deeper than its reader reads.
#include "core/base/ordered_record.h"
#include "core/sim/vec2.h"
#include "core/wire/json_reader.h"
#include "core/wire/json_writer.h"
#include "protocol/dedicated_wire.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kovrat;

namespace {

enum class Road { WIRE_DECODE, WIRE_ENCODE, DOCUMENT_READ, DOCUMENT_WRITE };

struct Case {
    const char *name;
    Road road;
    QVariant input;  // the text to read, or the value to write
    bool accepted;
    // For an accepted read: the text the value (a document's string, a message's "s") reads as.
    QString text = {};
};

// A list `levels` deep around 1: the number stands at depth `levels`.
QVariant nested(int levels) {
    QVariant value = 1;
    for (int i = 0; i < levels; ++i) value = QVariantList{value};
    return value;
}

QByteArray nested_text(int levels) { return QByteArray(levels, '[') + "1" + QByteArray(levels, ']'); }

const QString BOM_A = QString(QChar(0xfeff)) + QStringLiteral("a");

}  // namespace

TEST(JsonTextRules, BothCodecsRefuseRepeatsAndLoneSurrogatesKeepTheMarkAndBoundTheirDepth) {
    const int wire = DedicatedWire::MAX_DEPTH;
    const int document = JsonLimits::document().max_depth;
    const std::vector<Case> cases = {
        // A name given twice: refused, never read as last wins (the actors' ordered record as well).
        {"wire: repeated member", Road::WIRE_DECODE, QByteArray(R"({"type":"t","a":1,"a":2})"), false},
        {"wire: repeated type", Road::WIRE_DECODE, QByteArray(R"({"type":"t","type":"u"})"), false},
        {"wire: repeated actor", Road::WIRE_DECODE,
         QByteArray(R"({"type":"snapshot","state":{"actors":{"b":1,"a":2,"b":3}}})"), false},
        {"wire: same name in two objects", Road::WIRE_DECODE, QByteArray(R"({"type":"t","a":{"a":1}})"), true},
        {"document: repeated member", Road::DOCUMENT_READ, QByteArray(R"({"a":1,"a":2})"), false},
        // A surrogate escape only as a whole pair.
        {"wire: lone high surrogate", Road::WIRE_DECODE, QByteArray(R"({"type":"t","s":"\ud800"})"), false},
        {"wire: lone low surrogate", Road::WIRE_DECODE, QByteArray(R"({"type":"t","s":"\udc00"})"), false},
        {"wire: high surrogate before another escape", Road::WIRE_DECODE,
         QByteArray(R"({"type":"t","s":"\ud800\u0041"})"), false},
        {"wire: lone surrogate in a key", Road::WIRE_DECODE, QByteArray(R"({"type":"t","\ud83d":1})"), false},
        {"wire: a whole pair", Road::WIRE_DECODE, QByteArray(R"({"type":"t","s":"\ud83d\ude00"})"), true,
         QString::fromUtf8("\xf0\x9f\x98\x80")},
        {"document: lone high surrogate", Road::DOCUMENT_READ, QByteArray(R"("\ud800")"), false},
        // U+FEFF opening a string is text, raw or escaped.
        {"document: raw U+FEFF first", Road::DOCUMENT_READ, QByteArray("\"\xef\xbb\xbf" "a\""), true, BOM_A},
        {"document: escaped U+FEFF first", Road::DOCUMENT_READ, QByteArray(R"("\ufeffa")"), true, BOM_A},
        {"wire: raw U+FEFF first", Road::WIRE_DECODE, QByteArray("{\"type\":\"t\",\"s\":\"\xef\xbb\xbf" "a\"}"), true,
         BOM_A},
        // One depth limit for reading and writing.
        {"document: write at the deepest", Road::DOCUMENT_WRITE, nested(document), true},
        {"document: write one deeper", Road::DOCUMENT_WRITE, nested(document + 1), false},
        {"document: write 5000 deep", Road::DOCUMENT_WRITE, nested(5000), false},
        {"document: vector whose numbers are too deep", Road::DOCUMENT_WRITE,
         [&] {
             QVariant value = QVariant::fromValue(Vec2(1.0f, 2.0f));
             for (int i = 0; i < document - 1; ++i) value = QVariantList{value};
             return value;
         }(),
         false},
        {"document: read at the deepest", Road::DOCUMENT_READ, nested_text(document), true},
        {"document: read one deeper", Road::DOCUMENT_READ, nested_text(document + 1), false},
        {"wire: encode at the deepest", Road::WIRE_ENCODE, QVariantMap{{"type", "t"}, {"v", nested(wire - 1)}}, true},
        {"wire: encode one deeper", Road::WIRE_ENCODE, QVariantMap{{"type", "t"}, {"v", nested(wire)}}, false},
        {"wire: encode 5000 deep", Road::WIRE_ENCODE, QVariantMap{{"type", "t"}, {"v", nested(5000)}}, false},
        {"wire: encode a vector whose numbers are too deep", Road::WIRE_ENCODE,
         QVariantMap{{"type", "t"}, {"v", [&] {
                          QVariant value = QVariant::fromValue(Vec2(1.0f, 2.0f));
                          for (int i = 0; i < wire - 2; ++i) value = QVariantList{value};
                          return value;
                      }()}},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        switch (c.road) {
        case Road::WIRE_DECODE: {
            const QVariantMap message = DedicatedWire::decode(c.input.toByteArray());
            EXPECT_EQ(!message.isEmpty(), c.accepted);
            if (!c.text.isNull()) {
                EXPECT_EQ(message.value("s").toString(), c.text);
            }
            break;
        }
        case Road::WIRE_ENCODE: {
            const QByteArray text = DedicatedWire::encode(c.input.toMap());
            EXPECT_EQ(!text.isEmpty(), c.accepted);
            // What the encoder writes, the decoder reads.
            if (c.accepted) {
                EXPECT_FALSE(DedicatedWire::decode(text).isEmpty());
            }
            break;
        }
        case Road::DOCUMENT_READ: {
            const Result<QVariant> read = JsonReader::read(c.input.toByteArray(), JsonLimits::document());
            EXPECT_EQ(read.ok(), c.accepted);
            if (read.ok() && !c.text.isNull()) {
                EXPECT_EQ(read->toString(), c.text);
            }
            break;
        }
        case Road::DOCUMENT_WRITE: {
            const Result<QByteArray> text = JsonWriter::write(c.input, JsonLimits::document());
            EXPECT_EQ(text.ok(), c.accepted);
            if (text.ok()) {
                EXPECT_TRUE(JsonReader::read(*text, JsonLimits::document()).ok());
            }
            break;
        }
        }
    }
}

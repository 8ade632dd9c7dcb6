/*
 * Parses one JSON text in a single forward pass by recursive descent, moving one shared cursor
 * towards an end pointer. The value reader picks a reader by the first character; objects and
 * arrays call it again for their contents, one depth deeper. On success a reader leaves the cursor
 * just behind its token, and the callers skip the blanks in between. A false result travels
 * straight up through the levels, with no recovery. The scope handed down tells an object whether
 * the order of its members must survive.
 */
#include "online/wire_json_reader.h"

#include "core/base/ordered_record.h"
#include "core/sim/vec2.h"
#include "online/dedicated_wire.h"

#include <QVariantList>
#include <QVariantMap>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace kovrat {

namespace {

// Gives 0 to 15, or -1 for a character that is no hex digit. Both cases are accepted: 'b' and 'B'
// give 11.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_number(const QVariant &value) {
    return value.typeId() == QMetaType::Int || value.typeId() == QMetaType::Double;
}

}  // namespace

// The reader keeps bare pointers into the text and no copy, so the byte array must outlive it and
// stay unchanged meanwhile.
WireJsonReader::WireJsonReader(const QByteArray &text) : cursor(text.constData()), end(text.constData() + text.size()) {}

// Use `out` only after a true result: the text "true x" fills it before the check for leftover
// characters refuses the whole. An empty text is refused too, since _value needs a character.
bool WireJsonReader::read(const QByteArray &text, QVariant &out) {
    WireJsonReader reader(text);
    reader._space();
    if (!reader._value(0, out, Scope::ROOT)) return false;
    reader._space();
    return reader.cursor == reader.end;
}

void WireJsonReader::_space() {
    while (cursor < end && (*cursor == ' ' || *cursor == '\t' || *cursor == '\n' || *cursor == '\r')) ++cursor;
}

// The length is compared first so that memcmp cannot run past the end. What follows the word is
// left to the caller: in [truex] the word matches, then _array finds x where a comma or bracket
// must stand.
bool WireJsonReader::_literal(const char *word, qsizetype length) {
    if (end - cursor < length || std::memcmp(cursor, word, size_t(length)) != 0) return false;
    cursor += length;
    return true;
}

// The root has depth 0 and scalars count too: in [[1]] the number is at depth 2. Testing the depth
// before recursing bounds the stack however deeply the text nests. The end test lets the other
// readers look at their first character at once.
bool WireJsonReader::_value(int depth, QVariant &out, Scope scope) {
    if (depth > DedicatedWire::MAX_DEPTH || cursor >= end) return false;
    switch (*cursor) {
    case '{':
        return _object(depth, out, scope);
    case '[':
        return _array(depth, out);
    case '"': {
        QString text;
        if (!_string(DedicatedWire::MAX_STRING_CHARACTERS, text)) return false;
        out = std::move(text);
        return true;
    }
    case 't':
        out = true;
        return _literal("true", 4);
    case 'f':
        out = false;
        return _literal("false", 5);
    case 'n':
        out = QVariant::fromValue(nullptr);
        return _literal("null", 4);
    default:
        return _number(out);
    }
}

bool WireJsonReader::_object(int depth, QVariant &out, Scope scope) {
    ++cursor;  // '{'
    QVariantMap map;
    OrderedRecord record;  // the members in the order of the text, for the ordered scope
    int members = 0;
    _space();
    if (cursor < end && *cursor == '}') {
        ++cursor;
        out = std::move(map);
        return true;
    }
    // A comma leads back to the top, where a quote is required, so {"a":1,} is refused.
    for (;;) {
        _space();
        if (cursor >= end || *cursor != '"') return false;
        QString key;
        if (!_string(DedicatedWire::MAX_KEY_CHARACTERS, key)) return false;
        _space();
        if (cursor >= end || *cursor != ':') return false;
        ++cursor;
        _space();
        Scope inner = Scope::PLAIN;
        // The scope advances one step per matching key, ROOT to STATE to ORDERED. Other members
        // are PLAIN, so an "actors" deeper down or inside an array gets no special treatment.
        if (scope == Scope::ROOT && key == QLatin1String("state")) inner = Scope::STATE;
        if (scope == Scope::STATE && key == QLatin1String("actors")) inner = Scope::ORDERED;
        QVariant member;
        if (!_value(depth + 1, member, inner)) return false;
        // Counts members read, not map entries: {"a":1,"a":2} counts two but leaves one entry,
        // whose value is 2.
        if (++members > DedicatedWire::MAX_MEMBERS) return false;
        // The record takes its value first, because the next line moves `member` away.
        if (scope == Scope::ORDERED) record.insert(key, member);
        map.insert(key, std::move(member));
        _space();
        if (cursor >= end) return false;
        if (*cursor == ',') {
            ++cursor;
            continue;
        }
        if (*cursor != '}') return false;
        ++cursor;
        break;
    }
    // The key "$v2" is reserved in every scope: {"$v2":[1,2],"a":0} is no ordinary map but a
    // malformed vector, and it fails the whole text.
    const auto vector = map.constFind(QStringLiteral("$v2"));
    if (vector == map.constEnd()) {
        out = scope == Scope::ORDERED ? QVariant::fromValue(std::move(record)) : QVariant(std::move(map));
        return true;
    }
    // A vector is an object of exactly one member: an array of two numbers. A repeated key counts as a member.
    if (members != 1 || vector.value().typeId() != QMetaType::QVariantList) return false;
    const QVariantList pair = vector.value().toList();
    if (pair.size() != 2 || !is_number(pair.at(0)) || !is_number(pair.at(1))) return false;
    // Components are 32-bit reals: one beyond their range would turn infinite.
    const double x = pair.at(0).toDouble();
    const double y = pair.at(1).toDouble();
    constexpr double LIMIT = double(std::numeric_limits<float>::max());
    // Compared as doubles before narrowing: 1e39 is a finite double that _number accepts, but no
    // float can hold it.
    if (std::fabs(x) > LIMIT || std::fabs(y) > LIMIT) return false;
    out = QVariant::fromValue(Vec2(float(x), float(y)));
    return true;
}

bool WireJsonReader::_array(int depth, QVariant &out) {
    ++cursor;  // '['
    QVariantList list;
    _space();
    if (cursor < end && *cursor == ']') {
        ++cursor;
        out = std::move(list);
        return true;
    }
    for (;;) {
        _space();
        QVariant element;
        if (!_value(depth + 1, element, Scope::PLAIN)) return false;
        // Tested before the append, so exactly MAX_ELEMENTS elements pass and the next one fails
        // the text.
        if (list.size() >= DedicatedWire::MAX_ELEMENTS) return false;
        list.append(std::move(element));
        _space();
        if (cursor >= end) return false;
        if (*cursor == ',') {
            ++cursor;
            continue;
        }
        if (*cursor != ']') return false;
        ++cursor;
        out = std::move(list);
        return true;
    }
}

// Entered on the opening quote; on success the cursor is behind the closing one. The limit counts
// code points, not QChars: an emoji counts once although it takes two QChars.
bool WireJsonReader::_string(int max_characters, QString &out) {
    ++cursor;  // '"'
    // Keys and most values are printable ASCII without escapes: one scan and one conversion.
    const char *plain = cursor;
    while (plain < end && *plain != '"' && *plain != '\\' && static_cast<unsigned char>(*plain) >= 0x20 &&
           static_cast<unsigned char>(*plain) < 0x80) {
        ++plain;
    }
    if (plain < end && *plain == '"') {
        // Each byte here is one ASCII character, so the byte distance is the character count.
        if (plain - cursor > max_characters) return false;
        out = QString::fromLatin1(cursor, plain - cursor);
        cursor = plain + 1;
        return true;
    }
    // The scan met an escape, a non-ASCII byte, a control character or the end. It did not move
    // the cursor, so decoding starts again from the first character.
    out.clear();
    int characters = 0;
    while (cursor < end) {
        const auto byte = static_cast<unsigned char>(*cursor);
        char32_t code = 0;
        if (byte == '"') {
            ++cursor;
            return true;
        }
        // Control characters may appear in a string only as escapes; a raw line break or tab ends
        // the reading.
        if (byte < 0x20) return false;
        if (byte == '\\') {
            if (end - cursor < 2) return false;
            const char escape = cursor[1];
            cursor += 2;
            switch (escape) {
            case '"': code = '"'; break;
            case '\\': code = '\\'; break;
            case '/': code = '/'; break;
            case 'b': code = '\b'; break;
            case 'f': code = '\f'; break;
            case 'n': code = '\n'; break;
            case 'r': code = '\r'; break;
            case 't': code = '\t'; break;
            case 'u': {
                auto read4 = [this](char32_t &unit) {
                    if (end - cursor < 4) return false;
                    unit = 0;
                    for (int i = 0; i < 4; ++i) {
                        const int digit = hex_digit(cursor[i]);
                        if (digit < 0) return false;
                        unit = (unit << 4) | char32_t(digit);
                    }
                    cursor += 4;
                    return true;
                };
                if (!read4(code)) return false;
                if (code >= 0xD800 && code <= 0xDBFF && end - cursor >= 6 && cursor[0] == '\\' && cursor[1] == 'u') {
                    // Remembers where the second escape starts. If it is no low surrogate, the
                    // cursor returns here and the next round decodes that escape as a character of
                    // its own.
                    const char *mark = cursor;
                    cursor += 2;
                    char32_t low = 0;
                    if (!read4(low)) return false;
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    } else {
                        cursor = mark;  // a lone high surrogate, then another escape
                    }
                }
                break;
            }
            default:
                return false;
            }
        } else if (byte < 0x80) {
            code = byte;
            ++cursor;
        } else {
            // UTF-8: the shortest form only, no surrogates, nothing past U+10FFFF.
            int length = 0;
            char32_t minimum = 0;
            // The lead byte gives the length and the top bits, and each following byte adds six.
            // For C3 A7: 0xC3 & 0x1F = 3, then (3 << 6) | 0x27 = 0xE7, the letter ç.
            if ((byte & 0xE0) == 0xC0) {
                length = 2;
                code = byte & 0x1F;
                minimum = 0x80;
            } else if ((byte & 0xF0) == 0xE0) {
                length = 3;
                code = byte & 0x0F;
                minimum = 0x800;
            } else if ((byte & 0xF8) == 0xF0) {
                length = 4;
                code = byte & 0x07;
                minimum = 0x10000;
            } else {
                return false;
            }
            if (end - cursor < length) return false;
            for (int i = 1; i < length; ++i) {
                const auto next = static_cast<unsigned char>(cursor[i]);
                if ((next & 0xC0) != 0x80) return false;
                code = (code << 6) | (next & 0x3F);
            }
            // `minimum` catches overlong forms: C0 80 decodes to 0, which is below 0x80 and must
            // be written as one byte.
            if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
            cursor += length;
        }
        if (++characters > max_characters) return false;
        if (code >= 0x10000) {
            out.append(QChar::highSurrogate(code));
            out.append(QChar::lowSurrogate(code));
        } else {
            out.append(QChar(char16_t(code)));
        }
    }
    // The text ended before the closing quote.
    return false;
}

// Walks the JSON number grammar first and converts afterwards, because from_chars is more lenient:
// it would also take "inf", "nan" or "1.".
bool WireJsonReader::_number(QVariant &out) {
    const char *start = cursor;
    if (cursor < end && *cursor == '-') ++cursor;
    if (cursor >= end) return false;
    // A leading zero stands alone. In [01] the number ends after 0, and _array then refuses the 1.
    if (*cursor == '0') {
        ++cursor;
    } else if (*cursor >= '1' && *cursor <= '9') {
        while (cursor < end && *cursor >= '0' && *cursor <= '9') ++cursor;
    } else {
        return false;
    }
    bool negative_exponent = false;
    if (cursor < end && *cursor == '.') {
        ++cursor;
        if (cursor >= end || *cursor < '0' || *cursor > '9') return false;
        while (cursor < end && *cursor >= '0' && *cursor <= '9') ++cursor;
    }
    if (cursor < end && (*cursor == 'e' || *cursor == 'E')) {
        ++cursor;
        if (cursor < end && (*cursor == '+' || *cursor == '-')) negative_exponent = *cursor++ == '-';
        if (cursor >= end || *cursor < '0' || *cursor > '9') return false;
        while (cursor < end && *cursor >= '0' && *cursor <= '9') ++cursor;
    }
    double real = 0.0;
    const auto [stop, error] = std::from_chars(start, cursor, real);
    // The conversion must consume exactly the characters the grammar accepted.
    if (stop != cursor) return false;
    if (error == std::errc::result_out_of_range) {
        // Too small to represent is zero; too large is an overflowing literal.
        if (!negative_exponent) return false;
        real = 0.0;
    } else if (error != std::errc()) {
        return false;
    }
    if (!std::isfinite(real)) return false;
    // The range test must come before the cast, since converting a double outside int's range is
    // undefined. The value decides, not the spelling: 1.0 becomes int 1, 1e3 int 1000 and -0 int
    // 0, while 2147483648 stays a double.
    if (real == std::floor(real) && std::fabs(real) <= double(DedicatedWire::MAX_INTEGER)) {
        out = int(real);
    } else {
        out = real;
    }
    return true;
}

}  // namespace kovrat

#include "core/wire/json_reader.h"

#include "core/base/ordered_record.h"
#include "core/sim/vec2.h"

#include <QVariantList>
#include <QVariantMap>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

// Sections:
//   1. cursor: space, punctuation, literals and plain runs
//   2. values: objects in either form, arrays, strings
//   3. numbers: the grammar, the wire's exact conversion and the document's whole numbers

namespace kovrat {

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_wire_number(const QVariant &value) {
    return value.typeId() == QMetaType::Int || value.typeId() == QMetaType::Double;
}

bool is_document_number(const QVariant &value) {
    return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::LongLong;
}

const QString VECTOR_KEY = QStringLiteral("$v2");

}  // namespace

Result<QVariant> JsonReader::read(const QByteArray &text, const JsonLimits &limits) {
    JsonReader reader(text, limits);
    QVariant value;
    if (!reader._document(value)) {
        return Failure{QStringLiteral("JSON okunamadı (bayt %1).").arg(reader.cursor - reader.text_start)};
    }
    return value;
}

JsonReader::JsonReader(const QByteArray &text, const JsonLimits &use)
    : text_start(text.constData()), cursor(text.constData()), end(text.constData() + text.size()), limits(use) {}

bool JsonReader::_document(QVariant &out) {
    _space();
    if (!_value(0, out, Scope::ROOT)) return false;
    _space();
    return cursor == end;
}

// --- cursor ---

// The cursor's small steps (space, one character, the colon, a member's end, a plain run) are inline in the
// header: the typed roads take them for every value.

// --- values ---

bool JsonReader::_value(int depth, QVariant &out, Scope scope) {
    if (depth > limits.max_depth || cursor >= end) return false;
    switch (*cursor) {
    case '{':
        return _object(depth, out, scope);
    case '[':
        return _array(depth, out);
    case '"': {
        QString text;
        if (!_string(limits.max_string_characters, text)) return false;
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
        out = limits.form == JsonLimits::Form::WIRE ? QVariant::fromValue(nullptr) : QVariant();
        return _literal("null", 4);
    default:
        return _number(out);
    }
}

bool JsonReader::_object(int depth, QVariant &out, Scope scope) {
    ++cursor;  // '{'
    const bool document = limits.form == JsonLimits::Form::DOCUMENT;
    QVariantMap map;
    OrderedRecord record;  // the members in the order of the text: every object of a document, the wire's actors
    const bool ordered = document || scope == Scope::ORDERED;
    int members = 0;
    _space();
    if (cursor < end && *cursor == '}') {
        ++cursor;
        out = document ? QVariant::fromValue(std::move(record)) : QVariant(std::move(map));
        return true;
    }
    for (;;) {
        _space();
        if (cursor >= end || *cursor != '"') return false;
        QString key;
        if (!_string(limits.max_key_characters, key)) return false;
        // A name given twice is refused, never read as last wins: two readers could take two meanings.
        if (document ? record.contains(key) : map.contains(key)) return false;
        if (!_colon()) return false;
        Scope inner = Scope::PLAIN;
        if (scope == Scope::ROOT && key == QLatin1String("state")) inner = Scope::STATE;
        if (scope == Scope::STATE && key == QLatin1String("actors")) inner = Scope::ORDERED;
        QVariant member;
        if (!_value(depth + 1, member, inner)) return false;
        if (++members > limits.max_members) return false;
        if (ordered) record.insert(key, member);
        if (!document) map.insert(key, std::move(member));
        const Next next = _after_member('}');
        if (next == Next::BROKEN) return false;
        if (next == Next::CLOSED) break;
    }
    constexpr double LIMIT = double(std::numeric_limits<float>::max());
    if (document) {
        // {"$v2": [x, y]} alone is a 2D vector; any other object stays a record. A component beyond the float
        // range would become an infinity in the model: such a pair is no vector, and stays a record that
        // validation refuses.
        if (record.size() == 1 && record.contains(VECTOR_KEY)) {
            const QVariant pair = record.value(VECTOR_KEY);
            if (pair.typeId() == QMetaType::QVariantList) {
                const QVariantList xy = pair.toList();
                const auto number = [](const QVariant &v) {
                    return is_document_number(v) && std::abs(v.toDouble()) <= LIMIT;
                };
                if (xy.size() == 2 && number(xy.at(0)) && number(xy.at(1))) {
                    out = QVariant::fromValue(Vec2(float(xy.at(0).toDouble()), float(xy.at(1).toDouble())));
                    return true;
                }
            }
        }
        out = QVariant::fromValue(std::move(record));
        return true;
    }
    const auto vector = map.constFind(VECTOR_KEY);
    if (vector == map.constEnd()) {
        out = scope == Scope::ORDERED ? QVariant::fromValue(std::move(record)) : QVariant(std::move(map));
        return true;
    }
    // On the wire a vector is an object of exactly one member: an array of two numbers.
    if (members != 1 || vector.value().typeId() != QMetaType::QVariantList) return false;
    const QVariantList pair = vector.value().toList();
    if (pair.size() != 2 || !is_wire_number(pair.at(0)) || !is_wire_number(pair.at(1))) return false;
    // Components are 32-bit reals: one beyond their range would turn infinite.
    const double x = pair.at(0).toDouble();
    const double y = pair.at(1).toDouble();
    if (std::fabs(x) > LIMIT || std::fabs(y) > LIMIT) return false;
    out = QVariant::fromValue(Vec2(float(x), float(y)));
    return true;
}

bool JsonReader::_array(int depth, QVariant &out) {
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
        if (list.size() >= limits.max_elements) return false;
        list.append(std::move(element));
        const Next next = _after_member(']');
        if (next == Next::BROKEN) return false;
        if (next == Next::CLOSED) {
            out = std::move(list);
            return true;
        }
    }
}

bool JsonReader::_string(int max_characters, QString &out) {
    ++cursor;  // '"'
    // Keys and most values are printable ASCII without escapes: one scan and one conversion.
    const char *plain = _plain_end(cursor);
    if (plain < end && *plain == '"') {
        if (plain - cursor > max_characters) return false;
        out = QString::fromLatin1(cursor, plain - cursor);
        cursor = plain + 1;
        return true;
    }
    out.clear();
    int characters = 0;
    while (cursor < end) {
        const auto byte = static_cast<unsigned char>(*cursor);
        char32_t code = 0;
        if (byte == '"') {
            ++cursor;
            return true;
        }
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
                // A surrogate escape stands only as the first half of a pair followed by its second half: a lone
                // one is no character and would make text that is not valid UTF-16.
                if (code >= 0xDC00 && code <= 0xDFFF) return false;
                if (code >= 0xD800 && code <= 0xDBFF) {
                    if (end - cursor < 6 || cursor[0] != '\\' || cursor[1] != 'u') return false;
                    cursor += 2;
                    char32_t low = 0;
                    if (!read4(low) || low < 0xDC00 || low > 0xDFFF) return false;
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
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
    return false;
}

// --- numbers ---

#ifdef __SIZEOF_INT128__
// 10^fraction fits 64 bits. The digits are shifted so that the quotient has 63 or 64 bits (one 128-by-64-bit
// division), whose top 53 are the double's; the bits below them and the remainder decide the rounding.
double JsonReader::_rounded_quotient(quint64 digits, int fraction) {
    constexpr quint64 POWERS[] = {1ull,
                                  10ull,
                                  100ull,
                                  1000ull,
                                  10000ull,
                                  100000ull,
                                  1000000ull,
                                  10000000ull,
                                  100000000ull,
                                  1000000000ull,
                                  10000000000ull,
                                  100000000000ull,
                                  1000000000000ull,
                                  10000000000000ull,
                                  100000000000000ull,
                                  1000000000000000ull,
                                  10000000000000000ull,
                                  100000000000000000ull,
                                  1000000000000000000ull,
                                  10000000000000000000ull};
    __extension__ typedef unsigned __int128 Wide;
    const quint64 power = POWERS[fraction];
    const int digit_bits = 64 - __builtin_clzll(digits);
    const int power_bits = 64 - __builtin_clzll(power);
    // digits * 2^shift lies in [power * 2^62, power * 2^64): the quotient in [2^62, 2^64).
    const int shift = power_bits + 63 - digit_bits;
    const Wide dividend = static_cast<Wide>(digits) << shift;
    const quint64 quotient = quint64(dividend / power);
    const bool inexact = quint64(dividend) - quotient * power != 0;
    const int drop = 64 - __builtin_clzll(quotient) - 53;  // 10 or 11 bits below the double's 53
    quint64 mantissa = quotient >> drop;
    const quint64 rest = quotient & ((quint64(1) << drop) - 1);
    const quint64 half = quint64(1) << (drop - 1);
    if (rest > half || (rest == half && (inexact || (mantissa & 1) != 0))) ++mantissa;
    int scale = drop - shift;
    if (mantissa == (quint64(1) << 53)) {
        mantissa >>= 1;
        ++scale;
    }
    // mantissa * 2^scale, the scale within a normal double's range (-116..11): exact.
    quint64 bits = quint64(1023 + scale) << 52;
    double power_of_two;
    std::memcpy(&power_of_two, &bits, sizeof power_of_two);
    return double(mantissa) * power_of_two;
}
#endif

// A short whole number (_real) is read inline in the header: the typed roads read one for every number they
// meet. The rest of the grammar:
bool JsonReader::_real_full(double &real, bool &whole) {
    // The cursor in a local while the digits are read: the compiler then keeps it in a register.
    const char *const start = cursor;
    const char *at = cursor;
    const char *const stop = end;
    const bool negative = at < stop && *at == '-';
    if (negative) ++at;
    if (at >= stop) return false;
    // The digits as one integer while they fit a double exactly, and how many stood after the point.
    quint64 digits = 0;
    int count = 0;
    int fraction = 0;
    const auto take_digits = [&] {
        const char *from = at;
        while (at < stop && unsigned(*at - '0') < 10u) {
            digits = digits * 10 + quint64(*at - '0');
            ++at;
        }
        return int(at - from);
    };
    if (*at == '0') {
        ++at;
        ++count;
    } else if (*at >= '1' && *at <= '9') {
        count += take_digits();
    } else {
        return false;
    }
    bool negative_exponent = false;
    bool exponent = false;
    if (at < stop && *at == '.') {
        ++at;
        if (at >= stop || *at < '0' || *at > '9') return false;
        fraction = take_digits();
        count += fraction;
    }
    if (at < stop && (*at == 'e' || *at == 'E')) {
        exponent = true;
        ++at;
        if (at < stop && (*at == '+' || *at == '-')) negative_exponent = *at++ == '-';
        if (at >= stop || *at < '0' || *at > '9') return false;
        while (at < stop && *at >= '0' && *at <= '9') ++at;
    }
    cursor = at;
    // Up to nineteen digits fit the integer; while it is at most 2^53 it is exact in a double.
    const bool exact = count <= 19 && digits <= (quint64(1) << 53);
    if (!exponent && fraction == 0 && exact) {
        // A whole number as written: exact, and an int within the bound (whose -0 is 0).
        whole = digits <= quint64(REAL_MAX_INTEGER);
        real = whole ? double(negative ? -qint64(digits) : qint64(digits)) : (negative ? -double(digits) : double(digits));
        return true;
    }
    if (!exponent && exact && fraction <= 22) {
        // The digits are exact in a double and so is 10^fraction: one division rounds once, correctly, to the
        // double the full conversion below gives.
        real = double(digits) / REAL_EXACT_POWERS[fraction];
        if (negative) real = -real;
#ifdef __SIZEOF_INT128__
    } else if (!exponent && count <= 19 && fraction <= 19) {
        // Up to nineteen digits past 2^53, as a double's shortest digits often are (a yaw of ±pi/2 has
        // seventeen): rounded from an exact integer quotient, the same double as the full conversion.
        real = _rounded_quotient(digits, fraction);
        if (negative) real = -real;
#endif
    } else {
        const auto [read_to, error] = std::from_chars(start, at, real);
        if (read_to != at) return false;
        if (error == std::errc::result_out_of_range) {
            // Too small to represent is zero; too large is an overflowing literal.
            if (!negative_exponent) return false;
            real = 0.0;
        } else if (error != std::errc()) {
            return false;
        }
        if (!std::isfinite(real)) return false;
    }
    whole = real == std::floor(real) && std::fabs(real) <= double(REAL_MAX_INTEGER);
    // A whole number is an int: its -0 is 0.
    if (whole) real = double(int(real));
    return true;
}

bool JsonReader::_number(QVariant &out) {
    const char *start = cursor;
    double real = 0.0;
    bool whole = false;
    if (!_real(real, whole)) return false;
    if (limits.form == JsonLimits::Form::DOCUMENT) {
        // A document's whole number is one written without fraction or exponent that fits 64 bits, read
        // exactly; any other number is the real the text stands for.
        const QByteArray digits = QByteArray::fromRawData(start, cursor - start);
        bool ok = false;
        if (!digits.contains('.') && !digits.contains('e') && !digits.contains('E')) {
            const qint64 integral = digits.toLongLong(&ok);
            if (ok) {
                out = QVariant(integral);
                return true;
            }
        }
        const double number = digits.toDouble(&ok);
        if (!ok || !std::isfinite(number)) return false;
        out = QVariant(number);
        return true;
    }
    if (whole) {
        out = int(real);
    } else {
        out = real;
    }
    return true;
}

}  // namespace kovrat

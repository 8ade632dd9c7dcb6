#pragma once

#include "core/base/result.h"
#include "core/wire/json_limits.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <charconv>
#include <cmath>
#include <cstring>

namespace kovrat {

// The one JSON reader: strict RFC 8259 text in UTF-8 into variants, under the limits and the form of its use
// (JsonLimits: a file's document or a socket's message). The first broken rule ends the reading with a Failure
// that says where.
//
// Typed roads that read one kind of message straight into its record (WireJsonReader) build on its cursor
// operations, so that they read every value exactly as the general reader does.
class JsonReader {
public:
    static Result<QVariant> read(const QByteArray &text, const JsonLimits &limits);

protected:
    JsonReader(const QByteArray &text, const JsonLimits &limits);

    // Where an object stands: the message, its "state", that state's "actors", or anywhere else (the wire
    // form keeps the order of the actors alone).
    enum class Scope { ROOT, STATE, ORDERED, PLAIN };
    enum class Next { MORE, CLOSED, BROKEN };

    bool _document(QVariant &out);
    bool _value(int depth, QVariant &out, Scope scope);
    bool _object(int depth, QVariant &out, Scope scope);
    bool _array(int depth, QVariant &out);
    bool _string(int max_characters, QString &out);
    bool _number(QVariant &out);
    // A number's value and whether the wire takes it as an int (integral, within 2147483647 in magnitude).
    bool _real(double &real, bool &whole);
    bool _real_full(double &real, bool &whole);
#ifdef __SIZEOF_INT128__
    // The double nearest digits / 10^fraction (digits not 0, fraction at most 19), ties to even, as a correctly
    // rounded conversion gives it: _real()'s road for up to nineteen digits past 2^53.
    static double _rounded_quotient(quint64 digits, int fraction);
#endif
    bool _literal(const char *word, qsizetype length) {
        if (end - cursor < length || std::memcmp(cursor, word, size_t(length)) != 0) return false;
        cursor += length;
        return true;
    }
    void _space() {
        while (cursor < end && (*cursor == ' ' || *cursor == '\t' || *cursor == '\n' || *cursor == '\r')) ++cursor;
    }
    bool _take(char expected) {
        if (cursor >= end || *cursor != expected) return false;
        ++cursor;
        return true;
    }
    // The ':' between a key and its value, with the space around it.
    bool _colon() {
        _space();
        if (!_take(':')) return false;
        _space();
        return true;
    }
    // After a member of an object or an element of an array: a ',' (more follow), the closing `close`, or
    // neither.
    Next _after_member(char close) {
        _space();
        if (_take(',')) return Next::MORE;
        if (_take(close)) return Next::CLOSED;
        return Next::BROKEN;
    }
    // The end of the run of printable ASCII without escapes or quotes that starts at `from`: eight bytes at a
    // time while none of them ends it (a quote, a backslash, a control character or a byte past ASCII).
    const char *_plain_end(const char *from) const {
        constexpr quint64 ONES = 0x0101010101010101ull;
        constexpr quint64 HIGH = 0x8080808080808080ull;
        while (end - from >= 8) {
            quint64 word;
            std::memcpy(&word, from, 8);
            const quint64 quote = word ^ (ONES * quint64('"'));
            const quint64 slash = word ^ (ONES * quint64('\\'));
            const quint64 stops = ((quote - ONES) & ~quote) | ((slash - ONES) & ~slash) | ((word - ONES * 0x20) & ~word) | word;
            if ((stops & HIGH) != 0) break;
            from += 8;
        }
        while (from < end && *from != '"' && *from != '\\' && static_cast<unsigned char>(*from) >= 0x20 &&
               static_cast<unsigned char>(*from) < 0x80) {
            ++from;
        }
        return from;
    }

    const char *text_start;
    const char *cursor;
    const char *end;
    JsonLimits limits;
};

// Powers of ten that a double holds exactly, and the largest magnitude the wire takes as an int.
inline constexpr double REAL_EXACT_POWERS[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                               1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
inline constexpr qint64 REAL_MAX_INTEGER = 2147483647;


inline bool JsonReader::_real(double &real, bool &whole) {
    // A whole number of up to nine digits, most of the wire's numbers, read here; any other to _real_full(),
    // which reads these the same.
    const char *at = cursor;
    const char *const stop = end;
    const bool negative = at < stop && *at == '-';
    if (negative) ++at;
    if (at >= stop) return false;
    qint64 digits = 0;
    if (*at == '0') {
        ++at;
    } else if (unsigned(*at - '1') < 9u) {
        const char *const last = stop - at > 9 ? at + 9 : stop;
        while (at < last && unsigned(*at - '0') < 10u) digits = digits * 10 + (*at++ - '0');
    } else {
        return false;
    }
    if (at < stop && (*at == '.' || *at == 'e' || *at == 'E' || unsigned(*at - '0') < 10u)) {
        return _real_full(real, whole);
    }
    cursor = at;
    whole = true;
    // An int, whose -0 is 0.
    real = double(negative ? -digits : digits);
    return true;
}

}  // namespace kovrat

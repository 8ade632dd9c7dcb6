/*
 * Turns untyped QVariant values into typed ones, or into nothing when type, range or shape is off.
 * The value checks look at the stored type first, since QVariant's own conversions would turn the
 * string "5" into a number. Stricter checks build on plainer ones: real() on finite(), hex() on
 * text(), display_text() on characters(). No state is kept, so calls need no order.
 */
#include "core/base/strict.h"

#include <cmath>
#include <limits>

namespace kovrat {

// Equal sizes and every listed key present leave no room for an extra key. This relies on `keys`
// holding no duplicate: {a, a} has size 2 and would match a map of a and b.
bool Strict::exact_keys(const QVariantMap &map, std::initializer_list<const char *> keys) {
    if (map.size() != static_cast<qsizetype>(keys.size())) {
        return false;
    }
    for (const char *key : keys) {
        if (!map.contains(QLatin1String(key))) {
            return false;
        }
    }
    return true;
}

bool Strict::exact_keys(const QVariantMap &map, const QStringList &keys) {
    if (map.size() != keys.size()) {
        return false;
    }
    for (const QString &key : keys) {
        if (!map.contains(key)) {
            return false;
        }
    }
    return true;
}

// Optional keys may be missing, so sizes prove nothing and both directions are walked. With
// required {a} and optional {b}, the maps {a} and {a, b} pass, while {b} and {a, c} fail.
bool Strict::keys_within(const QVariantMap &map, std::initializer_list<const char *> required,
                         std::initializer_list<const char *> optional) {
    for (const char *key : required) {
        if (!map.contains(QLatin1String(key))) {
            return false;
        }
    }
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        bool known = false;
        for (const char *key : required) known = known || it.key() == QLatin1String(key);
        for (const char *key : optional) known = known || it.key() == QLatin1String(key);
        if (!known) {
            return false;
        }
    }
    return true;
}

bool Strict::is_number(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Each family of types has its own route to qint64, so that the range is judged on an exact value.
// Both bounds are inclusive: 3.0 gives 3, while 3.5 gives nothing.
std::optional<qint64> Strict::whole(const QVariant &value, qint64 min, qint64 max) {
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // 2^63 as a double: anything at or past it cannot be converted to a 64-bit integer.
        constexpr double LIMIT = 9223372036854775808.0;
        // The upper test is >= and the lower one < because -2^63 fits a qint64 and 2^63 does not.
        if (!std::isfinite(number) || std::trunc(number) != number || number >= LIMIT || number < -LIMIT) {
            return std::nullopt;
        }
        const qint64 whole_number = static_cast<qint64>(number);
        if (whole_number < min || whole_number > max) {
            return std::nullopt;
        }
        return whole_number;
    }
    case QMetaType::ULongLong:
    case QMetaType::ULong: {
        const qulonglong number = value.toULongLong();
        // Without this test 2^63 would turn negative in the cast and could pass a `max` it
        // exceeds.
        if (number > static_cast<qulonglong>(std::numeric_limits<qint64>::max())) {
            return std::nullopt;
        }
        const qint64 whole_number = static_cast<qint64>(number);
        if (whole_number < min || whole_number > max) return std::nullopt;
        return whole_number;
    }
    default:
        if (!is_number(value)) {
            return std::nullopt;
        }
        const qint64 whole_number = value.toLongLong();
        if (whole_number < min || whole_number > max) {
            return std::nullopt;
        }
        return whole_number;
    }
}

std::optional<qint64> Strict::whole(const QVariant &value) {
    return whole(value, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
}

std::optional<double> Strict::finite(const QVariant &value) {
    if (!is_number(value)) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    // NaN must stop here: every ordered comparison with it is false, so the range test in real()
    // would let it through.
    if (!std::isfinite(number)) {
        return std::nullopt;
    }
    return number;
}

std::optional<double> Strict::real(const QVariant &value, double min, double max) {
    const std::optional<double> number = finite(value);
    if (!number || *number < min || *number > max) {
        return std::nullopt;
    }
    return number;
}

std::optional<bool> Strict::boolean(const QVariant &value) {
    if (value.typeId() != QMetaType::Bool) {
        return std::nullopt;
    }
    return value.toBool();
}

std::optional<QString> Strict::text(const QVariant &value, qsizetype max_length, qsizetype min_length) {
    if (value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    QString string = value.toString();
    if (string.size() < min_length || string.size() > max_length) {
        return std::nullopt;
    }
    return string;
}

std::optional<QString> Strict::characters(const QVariant &value, qsizetype max_length, qsizetype min_length) {
    if (value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    QString string = value.toString();
    if (!characters_within(string, max_length, min_length)) {
        return std::nullopt;
    }
    return string;
}

// Code points are counted only when the unit count can't decide. With a maximum of 3 and no
// minimum, two units pass at once, seven fail at once ((7 + 1) / 2 = 4), and five need the count:
// one letter and two pairs make 3 and pass.
bool Strict::characters_within(QStringView text, qsizetype max_length, qsizetype min_length) {
    // Every character takes one or two units: the unit count bounds the character count from both sides.
    if (text.size() < min_length || (text.size() + 1) / 2 > max_length) {
        return false;
    }
    // Within both bounds whatever its pairs: nothing to count.
    if (text.size() <= max_length && (text.size() + 1) / 2 >= min_length) {
        return true;
    }
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Only a high surrogate directly followed by a low one is a pair; a lone surrogate counts
        // as one character.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
        }
        ++count;
    }
    return count >= min_length && count <= max_length;
}

std::optional<QString> Strict::display_text(const QVariant &value, qsizetype max_length, qsizetype min_length) {
    std::optional<QString> string = characters(value, max_length, min_length);
    if (!string || has_unsafe_characters(*string)) {
        return std::nullopt;
    }
    return string;
}

std::optional<QString> Strict::matching(const QVariant &value, const QRegularExpression &pattern) {
    if (value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    QString string = value.toString();
    const QRegularExpressionMatch match = pattern.match(string);
    // The match must span the string, so a pattern without anchors can't accept a mere part. This
    // also refuses the final newline that `$` tolerates: "ab\n" against ^ab$ captures 2 of 3
    // units.
    if (!match.hasMatch() || match.capturedStart() != 0 || match.capturedLength() != string.size()) {
        return std::nullopt;
    }
    return string;
}

std::optional<QString> Strict::base64(const QVariant &value) {
    if (value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    const QString text = value.toString();
    if (text.isEmpty() || text.size() % 4 != 0) {
        return std::nullopt;
    }
    // The first "=" may stand only in the last two places, and the loop then demands "=" from
    // there to the end. "QQ==" passes, "Q===" fails here (1 < 2), and "QQ=A" fails in the loop.
    const qsizetype first_pad = text.indexOf(u'=');
    if (first_pad >= 0 && first_pad < text.size() - 2) {
        return std::nullopt;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        const bool alphabet = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') ||
                              u == u'+' || u == u'/';
        const bool padding = first_pad >= 0 && i >= first_pad;
        if (padding ? u != u'=' : !alphabet) {
            return std::nullopt;
        }
    }
    return text;
}

std::optional<QString> Strict::hex(const QVariant &value, qsizetype length, bool any_case) {
    // Passing `length` as both bounds makes it exact.
    std::optional<QString> string = text(value, length, length);
    if (!string) {
        return std::nullopt;
    }
    for (const QChar c : *string) {
        const char16_t u = c.unicode();
        const bool digit = u >= u'0' && u <= u'9';
        const bool lower = u >= u'a' && u <= u'f';
        const bool upper = any_case && u >= u'A' && u <= u'F';
        if (!digit && !lower && !upper) {
            return std::nullopt;
        }
    }
    return string;
}

std::optional<QVariantMap> Strict::map(const QVariant &value) {
    // An OrderedRecord is not one of Qt's built-in types, so it is recognised by its meta type
    // instead of a QMetaType constant.
    if (value.metaType() == QMetaType::fromType<OrderedRecord>()) {
        return value.value<OrderedRecord>().to_map();
    }
    if (value.typeId() != QMetaType::QVariantMap) {
        return std::nullopt;
    }
    return value.toMap();
}

std::optional<OrderedRecord> Strict::record(const QVariant &value) {
    if (value.metaType() == QMetaType::fromType<OrderedRecord>()) {
        return value.value<OrderedRecord>();
    }
    if (value.typeId() != QMetaType::QVariantMap) {
        return std::nullopt;
    }
    return OrderedRecord::from_map(value.toMap());
}

std::optional<QVariantList> Strict::list(const QVariant &value, qsizetype min_count, qsizetype max_count) {
    // A QStringList is taken too; toList() turns its entries into string variants, so callers see
    // one shape.
    if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList) {
        return std::nullopt;
    }
    QVariantList items = value.toList();
    if (items.size() < min_count || items.size() > max_count) {
        return std::nullopt;
    }
    return items;
}

bool Strict::has_unsafe_characters(const QString &text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Single UTF-16 units are enough here: every character tested lies below U+10000, and no
        // surrogate falls in these ranges.
        const char32_t c = text.at(i).unicode();
        if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) return true;             // C0, DEL, C1 controls
        if (c == 0x061c || c == 0x200e || c == 0x200f) return true;          // bidi marks
        if (c >= 0x202a && c <= 0x202e) return true;                         // embeddings and overrides
        if (c >= 0x2066 && c <= 0x2069) return true;                         // isolates
        if (c == 0x2028 || c == 0x2029) return true;                         // line and paragraph separators
    }
    return false;
}

}  // namespace kovrat

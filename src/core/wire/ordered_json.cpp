/*
 * Turns a QVariant tree into JSON bytes and JSON bytes back into a QVariant tree, keeping an
 * object's members in the order in which they stand. Writing recurses through write_value, which
 * appends to one shared byte array and stops at the first value it refuses. Reading is done by
 * Reader, whose methods move one shared cursor over the text; the first failure is recorded in
 * _reason and an empty optional then unwinds the recursion. Both directions share the MAX_DEPTH
 * bound and the one-member "$v2" object that stands for a vector, so a change to either form must
 * be made on both sides.
 */
#include "core/wire/ordered_json.h"

#include "core/base/ordered_record.h"
#include "core/sim/vec2.h"

#include <QLocale>
#include <QStringDecoder>

#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

// Sections:
//   1. writer: strings, reals, objects and values in their stored key order, refusing what the reader would
//   2. reader: a recursive-descent reader over the raw bytes, checking UTF-8 as strings are decoded
//   3. entry points: OrderedJson::write and OrderedJson::read

namespace kovrat {

namespace {

// The reader looks this key up, while write_value spells the same text inside a literal; the two
// must stay equal or written vectors come back as plain records.
const QString VECTOR_KEY = QStringLiteral("$v2");

Failure refused(const QString &what) { return Failure{QStringLiteral("JSON yazılamadı: %1.").arg(what)}; }

// A high surrogate must be followed at once by a low one, and a low one may not stand alone. Text
// is tested here before write_string, because UTF-8 has no form for a lone surrogate and the
// conversion would change the text. Empty text passes.
bool valid_utf16(const QString &text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate()) return false;
            // Steps over the low half of the pair, which the next turn would otherwise take for a
            // lone one.
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

// Expects text that has passed valid_utf16. It escapes byte by byte on the UTF-8 form: bytes of
// multi-byte characters are 0x80 or above, so they match no case and are copied unchanged.
void write_string(QByteArray &out, const QString &text) {
    out.append('"');
    static const char HEX[] = "0123456789abcdef";
    for (const char byte : text.toUtf8()) {
        const auto c = static_cast<unsigned char>(byte);
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default:
            if (c < 0x20) {
                out.append("\\u00");
                out.append(HEX[c >> 4]);
                out.append(HEX[c & 0xf]);
            } else {
                out.append(byte);
            }
        }
    }
    out.append('"');
}

// Uses the fewest digits that still read back to the same double. Returns false, with nothing
// appended, for an infinity or NaN, which JSON cannot express.
bool write_real(QByteArray &out, double number) {
    if (!std::isfinite(number)) return false;
    QByteArray digits = QByteArray::number(number, 'g', QLocale::FloatingPointShortest);
    // A real with a whole value needs a mark that it is real: 3.0 prints as "3", which _number
    // would return as a qint64, so it becomes "3.0". A form such as "1e+20" already reads as real
    // through its exponent.
    if (!digits.contains('.') && !digits.contains('e') && !digits.contains("inf") && !digits.contains("nan")) {
        digits.append(".0");
    }
    out.append(digits);
    return true;
}

// `depth` is the value's nesting level (the document itself is at 0): the writer refuses what the reader would.
std::optional<Failure> write_value(QByteArray &out, const QVariant &value, int depth);

// Takes a container that iterates as key and member pairs and writes them in that iteration order.
// Members stand one level deeper than the object, matching how _object counts. On a refusal the
// bytes appended so far stay in `out`.
template <typename Entries>
std::optional<Failure> write_object(QByteArray &out, const Entries &entries, int depth) {
    out.append('{');
    bool first = true;
    for (const auto &[key, member] : entries) {
        if (!first) out.append(',');
        first = false;
        if (!valid_utf16(key)) return refused(QStringLiteral("geçersiz UTF-16 anahtar"));
        write_string(out, key);
        out.append(':');
        if (std::optional<Failure> failure = write_value(out, member, depth + 1)) return failure;
    }
    out.append('}');
    return std::nullopt;
}

std::optional<Failure> write_value(QByteArray &out, const QVariant &value, int depth) {
    if (depth > OrderedJson::MAX_DEPTH) return refused(QStringLiteral("iç içe geçme çok derin"));
    // Vectors and ordered records are tested ahead of the switch because they are not built-in
    // types with a case there; without these tests they would have to pass through the cases for
    // other values.
    if (const std::optional<Vec2> vector = Vec2::from_variant(value)) {
        // The components stand two levels deeper, in the "$v2" object's array.
        if (depth + 2 > OrderedJson::MAX_DEPTH) return refused(QStringLiteral("iç içe geçme çok derin"));
        out.append("{\"$v2\":[");
        // The && and the comma operator fix the order: x is written, then the comma, then y, and
        // the result is that of y. If x is not finite, neither the comma nor y is appended.
        const bool finite = write_real(out, vector->x) && (out.append(','), write_real(out, vector->y));
        if (!finite) return refused(QStringLiteral("sonlu olmayan vektör"));
        out.append("]}");
        return std::nullopt;
    }
    if (value.metaType() == QMetaType::fromType<OrderedRecord>()) {
        return write_object(out, value.value<OrderedRecord>(), depth);
    }
    switch (value.typeId()) {
    // An empty QVariant and a null pointer both become null, which reads back as an empty
    // QVariant.
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        out.append("null");
        return std::nullopt;
    case QMetaType::Bool:
        out.append(value.toBool() ? "true" : "false");
        return std::nullopt;
    // The narrower integer types all fit in a qint64, so one conversion serves them. They read
    // back as qint64, whatever their width was.
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UInt:
        out.append(QByteArray::number(value.toLongLong()));
        return std::nullopt;
    // Kept apart because values above the qint64 maximum would not survive toLongLong. Such a
    // number reads back as a double, since _number falls back to one when the digits do not fit.
    case QMetaType::ULongLong:
        out.append(QByteArray::number(value.toULongLong()));
        return std::nullopt;
    // A float is widened first, so its digits are those of the double: 0.1f is written as
    // 0.10000000149011612, which narrows back to the same float.
    case QMetaType::Double:
    case QMetaType::Float:
        if (!write_real(out, value.toDouble())) return refused(QStringLiteral("sonlu olmayan sayı"));
        return std::nullopt;
    case QMetaType::QString: {
        const QString text = value.toString();
        if (!valid_utf16(text)) return refused(QStringLiteral("geçersiz UTF-16 metin"));
        write_string(out, text);
        return std::nullopt;
    }
    // A QVariantMap iterates in key order, so that is the order written, and the reader returns
    // the object as an OrderedRecord rather than a map.
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        out.append('{');
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            if (it != map.constBegin()) out.append(',');
            if (!valid_utf16(it.key())) return refused(QStringLiteral("geçersiz UTF-16 anahtar"));
            write_string(out, it.key());
            out.append(':');
            if (std::optional<Failure> failure = write_value(out, it.value(), depth + 1)) return failure;
        }
        out.append('}');
        return std::nullopt;
    }
    // A string list is converted to a list of variants, so its items go through the same UTF-16
    // test as other text. Both kinds read back as a QVariantList.
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        const QVariantList list = value.toList();
        out.append('[');
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (i > 0) out.append(',');
            if (std::optional<Failure> failure = write_value(out, list.at(i), depth + 1)) return failure;
        }
        out.append(']');
        return std::nullopt;
    }
    // Types without a case are refused by name instead of being converted to something the reader
    // would return differently.
    default:
        return refused(QStringLiteral("desteklenmeyen değer türü %1").arg(QString::fromLatin1(value.typeName())));
    }
}

// --- reader ---

// A recursive-descent reader over the raw bytes; strings are checked as UTF-8 when they are decoded.
class Reader {
public:
    explicit Reader(const QByteArray &text) : _text(text) {}

    // Accepts exactly one value with optional white space around it. Empty text fails too: _peek
    // gives '\0', which _value passes to _number, and that finds no digit.
    Result<QVariant> document() {
        _skip_space();
        std::optional<QVariant> value = _value(0);
        if (value) {
            _skip_space();
            if (_at < _text.size()) return _fail(QStringLiteral("değerden sonra fazladan metin"));
        }
        if (!value) return Failure{_reason};
        return *std::move(value);
    }

private:
    // Only the first reason is kept, so the innermost failure, with the byte offset where it was
    // noticed, survives while the callers unwind. Returning nullopt lets methods with different
    // optional types fail in one statement.
    std::nullopt_t _fail_quiet(const QString &why) {
        if (_reason.isEmpty()) _reason = QStringLiteral("JSON okunamadı: %1 (bayt %2).").arg(why).arg(_at);
        return std::nullopt;
    }
    Failure _fail(const QString &why) {
        _fail_quiet(why);
        return Failure{_reason};
    }

    // Gives '\0' at the end of the text, so callers can compare without a bounds test. No JSON
    // token starts with that byte, so the end falls into the same refusals as a wrong character.
    char _peek() const { return _at < _text.size() ? _text.at(_at) : '\0'; }

    void _skip_space() {
        while (_at < _text.size()) {
            const char c = _text.at(_at);
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
            ++_at;
        }
    }

    // Moves the cursor only on a full match. The length test must come first, as it keeps memcmp
    // inside the text.
    bool _literal(const char *word) {
        const qsizetype length = static_cast<qsizetype>(std::strlen(word));
        if (_text.size() - _at < length || std::memcmp(_text.constData() + _at, word, size_t(length)) != 0) {
            return false;
        }
        _at += length;
        return true;
    }

    // Chooses the method from the first byte; the cursor must already be past white space.
    // Characters that start no other value end in _number, which refuses them unless they begin a
    // number.
    std::optional<QVariant> _value(int depth) {
        if (depth > OrderedJson::MAX_DEPTH) return _fail_quiet(QStringLiteral("iç içe geçme çok derin"));
        switch (_peek()) {
        case '{': return _object(depth);
        case '[': return _array(depth);
        case '"': {
            std::optional<QString> text = _string();
            if (!text) return std::nullopt;
            return QVariant(*text);
        }
        case 't':
            if (_literal("true")) return QVariant(true);
            break;
        case 'f':
            if (_literal("false")) return QVariant(false);
            break;
        case 'n':
            // This is an optional that holds an empty QVariant: a value was read. A failure is the
            // optional without a value, so callers test the optional, not the variant.
            if (_literal("null")) return QVariant();
            break;
        default:
            return _number();
        }
        return _fail_quiet(QStringLiteral("beklenmeyen karakter"));
    }

    std::optional<QVariant> _object(int depth) {
        ++_at;  // '{'
        OrderedRecord record;
        _skip_space();
        if (_peek() == '}') {
            ++_at;
            return QVariant::fromValue(record);
        }
        while (true) {
            // After a comma the loop returns here and demands a name, so {"a":1,} is refused.
            _skip_space();
            if (_peek() != '"') return _fail_quiet(QStringLiteral("üye adı bekleniyordu"));
            std::optional<QString> key = _string();
            if (!key) return std::nullopt;
            if (record.contains(*key)) return _fail_quiet(QStringLiteral("yinelenen üye adı"));
            _skip_space();
            if (_peek() != ':') return _fail_quiet(QStringLiteral("':' bekleniyordu"));
            ++_at;
            _skip_space();
            std::optional<QVariant> member = _value(depth + 1);
            if (!member) return std::nullopt;
            record.insert(*key, *member);
            _skip_space();
            if (_peek() == ',') {
                ++_at;
                continue;
            }
            if (_peek() != '}') return _fail_quiet(QStringLiteral("',' ya da '}' bekleniyordu"));
            ++_at;
            break;
        }
        return _vector_or(record);
    }

    // {"$v2": [x, y]} is a 2D vector; any other object stays a record.
    static QVariant _vector_or(const OrderedRecord &record) {
        if (record.size() == 1 && record.contains(VECTOR_KEY)) {
            const QVariant pair = record.value(VECTOR_KEY);
            if (pair.typeId() == QMetaType::QVariantList) {
                const QVariantList xy = pair.toList();
                // A component beyond the float range would become an infinity in the model: such a pair is no
                // vector, and stays a record that validation refuses.
                const auto number = [](const QVariant &v) {
                    // Whole numbers count as components too: {"$v2":[1,2.5]} gives a vector
                    // although 1 was read as a qint64. The type is tested first, so text that
                    // could convert to a number is not accepted.
                    return (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong) &&
                           std::abs(v.toDouble()) <= double(std::numeric_limits<float>::max());
                };
                if (xy.size() == 2 && number(xy.at(0)) && number(xy.at(1))) {
                    return QVariant::fromValue(Vec2(static_cast<float>(xy.at(0).toDouble()),
                                                    static_cast<float>(xy.at(1).toDouble())));
                }
            }
        }
        return QVariant::fromValue(record);
    }

    // An empty array returns early. After a comma another value is required, so [1,] fails when
    // _value meets the bracket.
    std::optional<QVariant> _array(int depth) {
        ++_at;  // '['
        QVariantList list;
        _skip_space();
        if (_peek() == ']') {
            ++_at;
            return QVariant(list);
        }
        while (true) {
            _skip_space();
            std::optional<QVariant> item = _value(depth + 1);
            if (!item) return std::nullopt;
            list.append(*std::move(item));
            _skip_space();
            if (_peek() == ',') {
                ++_at;
                continue;
            }
            if (_peek() != ']') return _fail_quiet(QStringLiteral("',' ya da ']' bekleniyordu"));
            ++_at;
            break;
        }
        return QVariant(list);
    }

    // Reads four hexadecimal digits and moves the cursor only when all are good.
    std::optional<uint> _hex4() {
        if (_at + 4 > _text.size()) return std::nullopt;
        bool ok = false;
        const uint code = _text.mid(_at, 4).toUInt(&ok, 16);
        if (!ok) return std::nullopt;
        for (qsizetype i = 0; i < 4; ++i) {
            // The conversion alone is too lenient, since base 16 also admits a prefix such as
            // "0x1f"; each of the four characters must itself be a digit.
            if (!std::isxdigit(static_cast<unsigned char>(_text.at(_at + i)))) return std::nullopt;
        }
        _at += 4;
        return code;
    }

    // Expects the cursor on the opening quote and leaves it after the closing one. Plain bytes and
    // decoded escapes are gathered first and decoded together, so characters of several bytes are
    // checked whole.
    std::optional<QString> _string() {
        ++_at;  // '"'
        QByteArray raw;  // UTF-8 of the decoded text
        while (true) {
            if (_at >= _text.size()) return _fail_quiet(QStringLiteral("kapanmayan metin"));
            const char c = _text.at(_at++);
            if (c == '"') break;
            if (static_cast<unsigned char>(c) < 0x20) return _fail_quiet(QStringLiteral("metinde denetim karakteri"));
            if (c != '\\') {
                raw.append(c);
                continue;
            }
            // If the text ends after the backslash, _peek gives '\0' and the cursor goes one past
            // the end; the default case then fails before anything more is read.
            const char escape = _peek();
            ++_at;
            switch (escape) {
            case '"': raw.append('"'); break;
            case '\\': raw.append('\\'); break;
            case '/': raw.append('/'); break;
            case 'b': raw.append('\b'); break;
            case 'f': raw.append('\f'); break;
            case 'n': raw.append('\n'); break;
            case 'r': raw.append('\r'); break;
            case 't': raw.append('\t'); break;
            case 'u': {
                std::optional<uint> code = _hex4();
                if (!code) return _fail_quiet(QStringLiteral("bozuk \\u kaçışı"));
                char32_t point = *code;
                if (QChar::isHighSurrogate(point)) {
                    std::optional<uint> low;
                    if (_literal("\\u")) low = _hex4();
                    if (!low || !QChar::isLowSurrogate(*low)) return _fail_quiet(QStringLiteral("eşsiz vekil"));
                    point = QChar::surrogateToUcs4(static_cast<char16_t>(point), static_cast<char16_t>(*low));
                } else if (QChar::isLowSurrogate(point)) {
                    return _fail_quiet(QStringLiteral("eşsiz vekil"));
                }
                // UTF-8 by hand: QString::fromUcs4 would take a U+FEFF for a byte-order mark and drop it.
                if (point < 0x80) {
                    raw.append(char(point));
                } else if (point < 0x800) {
                    raw.append(char(0xc0 | (point >> 6))).append(char(0x80 | (point & 0x3f)));
                } else if (point < 0x10000) {
                    raw.append(char(0xe0 | (point >> 12))).append(char(0x80 | ((point >> 6) & 0x3f)));
                    raw.append(char(0x80 | (point & 0x3f)));
                } else {
                    raw.append(char(0xf0 | (point >> 18))).append(char(0x80 | ((point >> 12) & 0x3f)));
                    raw.append(char(0x80 | ((point >> 6) & 0x3f))).append(char(0x80 | (point & 0x3f)));
                }
                break;
            }
            default:
                return _fail_quiet(QStringLiteral("bilinmeyen kaçış"));
            }
        }
        // A U+FEFF that opens a string is part of its text, not a byte-order mark: it is kept.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        // The declared QString type matters: decode() returns a lazy object, and converting it to
        // a string is what runs the decoder. With auto, hasError() would be asked before any byte
        // was decoded.
        QString text = decoder.decode(raw);
        if (decoder.hasError()) return _fail_quiet(QStringLiteral("geçersiz UTF-8"));
        return text;
    }

    // Follows the JSON number grammar by hand, so the conversions below see only well-formed
    // digits. A leading zero ends the whole part: in "01" the 1 is left over, and the caller
    // refuses it as unexpected.
    std::optional<QVariant> _number() {
        const qsizetype start = _at;
        bool real = false;
        if (_peek() == '-') ++_at;
        if (_peek() == '0') {
            ++_at;
        } else if (_peek() >= '1' && _peek() <= '9') {
            while (std::isdigit(static_cast<unsigned char>(_peek()))) ++_at;
        } else {
            return _fail_quiet(QStringLiteral("beklenmeyen karakter"));
        }
        if (_peek() == '.') {
            real = true;
            ++_at;
            if (!std::isdigit(static_cast<unsigned char>(_peek()))) return _fail_quiet(QStringLiteral("bozuk sayı"));
            while (std::isdigit(static_cast<unsigned char>(_peek()))) ++_at;
        }
        if (_peek() == 'e' || _peek() == 'E') {
            real = true;
            ++_at;
            if (_peek() == '+' || _peek() == '-') ++_at;
            if (!std::isdigit(static_cast<unsigned char>(_peek()))) return _fail_quiet(QStringLiteral("bozuk sayı"));
            while (std::isdigit(static_cast<unsigned char>(_peek()))) ++_at;
        }
        const QByteArray digits = _text.mid(start, _at - start);
        bool ok = false;
        // Digits without a fraction or exponent stay exact as a qint64 when they fit.
        // 9223372036854775808 is one too large, so it goes on to the conversion below and becomes
        // a double.
        if (!real) {
            const qint64 whole = digits.toLongLong(&ok);
            if (ok) return QVariant(whole);
        }
        const double number = digits.toDouble(&ok);
        // A number too large for a double, such as 1e999, is refused, so no infinity enters the
        // tree.
        if (!ok || !std::isfinite(number)) return _fail_quiet(QStringLiteral("sayı aralık dışında"));
        return QVariant(number);
    }

    // Held by reference, so the byte array must outlive the reader.
    const QByteArray &_text;
    qsizetype _at = 0;
    // Empty until the first failure; _fail_quiet uses that to tell whether a reason is already
    // set.
    QString _reason;
};

}  // namespace

// --- entry points ---

Result<QByteArray> OrderedJson::write(const QVariant &value) {
    QByteArray out;
    // Bytes written before a refusal are dropped with `out`; the caller gets either the complete
    // text or the failure alone.
    if (std::optional<Failure> failure = write_value(out, value, 0)) return *std::move(failure);
    return out;
}

// The reader is used for a single document, since its cursor and reason are not reset. It lives
// only for this expression, within the lifetime of `text`.
Result<QVariant> OrderedJson::read(const QByteArray &text) { return Reader(text).document(); }

}  // namespace kovrat

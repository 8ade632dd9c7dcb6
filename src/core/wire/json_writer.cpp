#include "core/wire/json_writer.h"

#include "core/base/ordered_record.h"
#include "core/wire/wire_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLocale>
#include <QVariantList>
#include <QVariantMap>

#include <charconv>
#include <cmath>
#include <optional>

// Sections:
//   1. the two forms of strings and reals, whole numbers and vector components
//   2. values: objects, lists and scalars in either form

namespace kovrat {

namespace {

const QString VECTOR_KEY = QStringLiteral("$v2");

Failure refused(const QString &what) { return Failure{QStringLiteral("JSON yazılamadı: %1.").arg(what)}; }

// --- strings and numbers ---

// Room for `count` bytes at the end, written in place, of which advance() keeps those from `start` to `stop`:
// the same for both kinds of text.
char *reserve(QByteArray &out, qsizetype count) {
    const qsizetype start = out.size();
    out.resize(start + count);
    return out.data() + start;
}
void advance(QByteArray &out, const char *start, const char *stop) {
    (void)start;
    out.truncate(stop - out.constData());
}
char *reserve(WireText &out, qsizetype count) { return out.reserve(count); }
void advance(WireText &out, const char *start, const char *stop) { out.advance(stop - start); }

// The wire form of a string into either kind of text (QByteArray or WireText).
template <typename Out>
void wire_string(Out &out, const QString &text) {
    static const char HEX[] = "0123456789abcdef";
    // Keys, ids and most texts are printable ASCII: they go straight from their UTF-16 units, written as they
    // are checked; a text with any other unit is written again by the general road below.
    const char16_t *units = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype count = text.size();
    char *to = reserve(out, count + 2);
    to[0] = '"';
    // Every unit is judged without a branch, so the loop runs over many units at once.
    unsigned other = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const unsigned unit = units[i];
        other |= unsigned(unit - 0x20u >= 0x5fu) | unsigned(unit == '"') | unsigned(unit == '\\');
        to[i + 1] = char(unit);
    }
    if (other == 0) {
        to[count + 1] = '"';
        advance(out, to, to + count + 2);
        return;
    }
    advance(out, to, to);
    out.append('"');
    const QByteArray utf8 = text.toUtf8();
    const char *run = utf8.constData();
    const char *const stop = run + utf8.size();
    // Runs of bytes that need no escape go in one append.
    for (const char *cursor = run; cursor < stop; ++cursor) {
        const auto byte = static_cast<unsigned char>(*cursor);
        if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
        out.append(run, cursor - run);
        if (byte < 0x20) {
            const char escape[] = {'\\', 'u', '0', '0', HEX[byte >> 4], HEX[byte & 0xf]};
            out.append(escape, 6);
        } else {
            const char escape[] = {'\\', char(byte)};
            out.append(escape, 2);
        }
        run = cursor + 1;
    }
    out.append(run, stop - run);
    out.append('"');
}

// A document's string: its text must be valid UTF-16, which the reader gives back unchanged.
bool valid_utf16(const QString &text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate()) return false;
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

void document_string(QByteArray &out, const QString &text) {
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

template <typename Out>
void wire_real(Out &out, double real) {
    // JSON has no infinities or NaN.
    if (!std::isfinite(real)) {
        out.append("null", 4);
        return;
    }
    // The shortest digits that read back to the same double.
    char *digits = reserve(out, 32);
    const auto written = std::to_chars(digits, digits + 32, real);
    advance(out, digits, written.ptr);
}

// A document's real always carries a fraction or an exponent ("1.0"), so it reads back as a real, with the
// shortest digits that give the same double; JSON has no infinities or NaN.
bool document_real(QByteArray &out, double number) {
    if (!std::isfinite(number)) return false;
    QByteArray digits = QByteArray::number(number, 'g', QLocale::FloatingPointShortest);
    if (!digits.contains('.') && !digits.contains('e') && !digits.contains("inf") && !digits.contains("nan")) {
        digits.append(".0");
    }
    out.append(digits);
    return true;
}

template <typename Out>
void write_whole(Out &out, qint64 whole) {
    char *digits = reserve(out, 24);
    const auto written = std::to_chars(digits, digits + 24, whole);
    advance(out, digits, written.ptr);
}

// A vector component is a 32-bit real: the shortest digits that read back to that float are enough, about
// half of what the same number printed as a double takes. The reader parses a double and narrows it, which
// rounds twice: of all finite floats only ±0x1.5c87fap-84 then land on another (a run over every bit pattern
// found them), so only below ROUNDS_TWICE_BELOW are the digits read back here first, and where they miss the
// double's digits go instead. A pitch's coordinates never come near it, so the check costs a match nothing.
constexpr float ROUNDS_TWICE_BELOW = 0x1p-80f;

template <typename Out>
void write_component(Out &out, float component) {
    if (!std::isfinite(component)) {
        out.append("null", 4);
        return;
    }
    // Written in place; the rare digits that miss are written over by the double's.
    char *digits = reserve(out, 32);
    const auto written = std::to_chars(digits, digits + 32, component);
    bool exact = written.ec == std::errc();
    if (exact && component != 0.0f && std::fabs(component) < ROUNDS_TWICE_BELOW) {
        double back = 0.0;
        const auto read = std::from_chars(digits, written.ptr, back);
        exact = read.ec == std::errc() && float(back) == component;
    }
    if (!exact) {
        advance(out, digits, digits);
        wire_real(out, double(component));
        return;
    }
    advance(out, digits, written.ptr);
}

template <typename Out>
void wire_vector(Out &out, const Vec2 &vector) {
    out.append("{\"$v2\":[", 8);
    write_component(out, vector.x);
    out.append(',');
    write_component(out, vector.y);
    out.append("]}", 2);
}

// --- values ---

class Writer {
public:
    Writer(QByteArray &text, const JsonLimits &use) : out(text), limits(use), document(use.form == JsonLimits::Form::DOCUMENT) {}

    std::optional<Failure> value(const QVariant &value, int depth);

private:
    std::optional<Failure> _too_deep() const { return refused(QStringLiteral("iç içe geçme çok derin")); }
    std::optional<Failure> _string(const QString &text, bool key);
    template <typename Entries>
    std::optional<Failure> _object(const Entries &entries, int depth);

    QByteArray &out;
    const JsonLimits &limits;
    const bool document;
};

std::optional<Failure> Writer::_string(const QString &text, bool key) {
    if (!document) {
        wire_string(out, text);
        return std::nullopt;
    }
    if (!valid_utf16(text)) {
        return refused(key ? QStringLiteral("geçersiz UTF-16 anahtar") : QStringLiteral("geçersiz UTF-16 metin"));
    }
    document_string(out, text);
    return std::nullopt;
}

template <typename Entries>
std::optional<Failure> Writer::_object(const Entries &entries, int depth) {
    out.append('{');
    bool first = true;
    for (const auto &[key, member] : entries) {
        if (!first) out.append(',');
        first = false;
        if (std::optional<Failure> failure = _string(key, true)) return failure;
        out.append(':');
        if (std::optional<Failure> failure = value(member, depth + 1)) return failure;
    }
    out.append('}');
    return std::nullopt;
}

std::optional<Failure> Writer::value(const QVariant &value, int depth) {
    if (depth > limits.max_depth) return _too_deep();
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        out.append('{');
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (it != map.cbegin()) out.append(',');
            if (std::optional<Failure> failure = _string(it.key(), true)) return failure;
            out.append(':');
            if (std::optional<Failure> failure = this->value(it.value(), depth + 1)) return failure;
        }
        out.append('}');
        return std::nullopt;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        const QVariantList list = value.toList();
        out.append('[');
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (i) out.append(',');
            if (std::optional<Failure> failure = this->value(list.at(i), depth + 1)) return failure;
        }
        out.append(']');
        return std::nullopt;
    }
    case QMetaType::Bool:
        out.append(value.toBool() ? "true" : "false");
        return std::nullopt;
    case QMetaType::QString:
        return _string(value.toString(), false);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        write_whole(out, value.toLongLong());
        return std::nullopt;
    case QMetaType::ULongLong:
        out.append(QByteArray::number(value.toULongLong()));
        return std::nullopt;
    case QMetaType::Double:
    case QMetaType::Float:
        if (!document) {
            wire_real(out, value.toDouble());
        } else if (!document_real(out, value.toDouble())) {
            return refused(QStringLiteral("sonlu olmayan sayı"));
        }
        return std::nullopt;
    case QMetaType::Nullptr:
    case QMetaType::UnknownType:
        out.append("null");
        return std::nullopt;
    default:
        break;
    }
    if (value.metaType() == QMetaType::fromType<OrderedRecord>()) {
        // A record whose order is meaning goes out in its own order.
        return _object(value.value<OrderedRecord>(), depth);
    }
    if (value.metaType() == QMetaType::fromType<Vec2>()) {
        // Its components stand two levels deeper, inside the "$v2" object's array.
        if (depth + 2 > limits.max_depth) return _too_deep();
        const Vec2 v = value.value<Vec2>();
        if (!document) {
            JsonWriter::append_vector(out, v);
            return std::nullopt;
        }
        out.append("{\"$v2\":[");
        const bool finite = document_real(out, v.x) && (out.append(','), document_real(out, v.y));
        if (!finite) return refused(QStringLiteral("sonlu olmayan vektör"));
        out.append("]}");
        return std::nullopt;
    }
    if (document) {
        return refused(QStringLiteral("desteklenmeyen değer türü %1").arg(QString::fromLatin1(value.typeName())));
    }
    // On the wire anything else travels as Qt's JSON form of it.
    out.append(QJsonDocument(QJsonArray{QJsonValue::fromVariant(value)}).toJson(QJsonDocument::Compact).mid(1).chopped(1));
    return std::nullopt;
}

}  // namespace

Result<QByteArray> JsonWriter::write(const QVariant &value, const JsonLimits &limits) {
    QByteArray out;
    if (std::optional<Failure> failure = Writer(out, limits).value(value, 0)) return *std::move(failure);
    return out;
}

bool JsonWriter::append_value(QByteArray &out, const QVariant &value, int depth, const JsonLimits &limits) {
    return !Writer(out, limits).value(value, depth);
}

void JsonWriter::append_string(QByteArray &out, const QString &text) { wire_string(out, text); }
void JsonWriter::append_real(QByteArray &out, double real) { wire_real(out, real); }
void JsonWriter::append_whole(QByteArray &out, qint64 whole) { write_whole(out, whole); }

void JsonWriter::append_vector(QByteArray &out, const Vec2 &vector) { wire_vector(out, vector); }

void JsonWriter::append_string(WireText &out, const QString &text) { wire_string(out, text); }
void JsonWriter::append_real(WireText &out, double real) { wire_real(out, real); }
void JsonWriter::append_whole(WireText &out, qint64 whole) { write_whole(out, whole); }
void JsonWriter::append_vector(WireText &out, const Vec2 &vector) { wire_vector(out, vector); }

bool JsonWriter::append_value(WireText &out, const QVariant &value, int depth, const JsonLimits &limits) {
    QByteArray piece;
    const bool fits = append_value(piece, value, depth, limits);
    out.append(piece);
    return fits;
}

}  // namespace kovrat

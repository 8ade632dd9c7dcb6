/*
 * Keeps settings as ordered sections of typed values and turns them into a checksummed text and
 * back. Saving runs from the section list through text(), which closes the text with an integrity
 * line over all that precedes it, to a replacement of the file. Loading goes the other way: size
 * limits, UTF-8 decoding, the integrity check, then a strict parse line by line with one
 * ValueReader per line. Both loading and parsing clear the document first and fill it only after
 * the last line is accepted, so a refused text leaves it empty.
 */
#include "core/base/config_document.h"

#include "core/base/safe_file.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStringDecoder>

#include <charconv>
#include <cmath>
#include <limits>

// Sections:
//   1. integrity line: the checksum line and checking a stored text against it
//   2. writer: names, quoted texts, numbers and values in the file grammar
//   3. reader: a strict reader of one value at a time
//   4. values: normalising values and packed point lists
//   5. sections and keys: lookups and setting values
//   6. text, files and comparison: text, parse, load, save and equality

namespace kovrat {
namespace {

constexpr int MAX_DEPTH = ConfigDocument::MAX_DEPTH;
// The leading ';' matters: _parse() passes over the marker line as a comment and needs no rule of
// its own for it.
const QLatin1String FORMAT_MARKER("; kovrat-config 1");
const QLatin1String INTEGRITY_PREFIX("; integrity length=");
const QLatin1String INTEGRITY_HASH(" sha256=");

// Gives the line without its line break. The length counts UTF-8 bytes, not UTF-16 units, so a
// body of "é" and a line break counts 3. The writer and the check both build the line here, so the
// check is a plain comparison of texts.
QString integrity_line(QStringView body) {
    const QByteArray bytes = body.toUtf8();
    return INTEGRITY_PREFIX + QString::number(bytes.size()) + INTEGRITY_HASH +
           QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The text without its integrity line, or nothing when the line disagrees, or a marked text has none. A text
// with neither the marker nor an integrity line (an earlier version's file) is returned whole.
std::optional<QStringView> checked_body(QStringView text, QString *error) {
    // One closing line break, "\n" or "\r\n", is dropped first. Otherwise the last line would be
    // the empty piece after it and not the integrity line.
    QStringView rest = text;
    if (rest.endsWith(u'\n')) rest.chop(1);
    if (rest.endsWith(u'\r')) rest.chop(1);
    const qsizetype last_break = rest.lastIndexOf(u'\n');
    const QStringView last_line = rest.mid(last_break + 1);
    const bool marked = text.startsWith(FORMAT_MARKER);
    // A text cut inside its marker line holds nothing but the start of that line: unreadable like any other cut.
    if (!text.isEmpty() && text.size() < FORMAT_MARKER.size() && FORMAT_MARKER.startsWith(text)) {
        if (error) *error = QStringLiteral("cut inside the first line: the file is cut or damaged");
        return std::nullopt;
    }
    // Either sign is enough to demand a matching integrity line, so a text that lost its marker
    // but kept the closing line is still checked.
    if (!marked && !last_line.startsWith(INTEGRITY_PREFIX)) {
        return text;
    }
    // The body keeps its own final line break, because text() computes the checksum with that
    // break included. With no line break at all last_break is -1, the body is empty and the whole
    // text is the last line, which the next test refuses.
    const QStringView body = text.left(last_break + 1);
    if (last_break < 0 || last_line != integrity_line(body)) {
        if (error) *error = QStringLiteral("integrity line missing or not matching: the file is cut or damaged");
        return std::nullopt;
    }
    return body;
}

// --- writer ---

bool bare_char(QChar c) {
    // Quotes, brackets, '=', ';', '#', spaces and letters outside ASCII are left out. A name that
    // began with ';' or '[' and stood bare would be read back as a comment or a section line.
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' ||
           u == u'-' || u == u'.' || u == u'/' || u == u':' || u == u'@' || u == u'+';
}

bool bare_name(const QString &name) {
    if (name.isEmpty()) return false;
    for (const QChar c : name) {
        if (!bare_char(c)) return false;
    }
    return true;
}

// Line breaks must be escaped, because _parse() cuts the text into lines before it looks at
// quotes: a raw break inside a text would split the entry in two.
void append_quoted(QString &out, const QString &text) {
    out += u'"';
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'"': out += QLatin1String("\\\""); break;
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        default:
            // Controls and lone surrogate halves are escaped, so the text reads back unit for unit.
            if (u < 0x20 || u == 0x7f || c.isSurrogate()) {
                out += QStringLiteral("\\u%1").arg(static_cast<uint>(u), 4, 16, QLatin1Char('0'));
            } else {
                out += c;
            }
        }
    }
    out += u'"';
}

void append_name(QString &out, const QString &name) {
    if (bare_name(name)) {
        out += name;
    } else {
        append_quoted(out, name);
    }
}

// Without a format argument std::to_chars gives the shortest digits that read back to the same
// value of the same type and ignores the locale. The float 0.1f therefore comes out as 0.1, where
// a widened double would need many more digits.
template <typename Number>
void append_number(QString &out, Number number, bool mark_real) {
    char buffer[64];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, number);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    // A double 3.0 is printed as "3", which would come back as a whole number, so it becomes
    // "3.0". The test for 'e' leaves "1e+20" alone, and the test for 'n' does the same for "inf"
    // and "nan". Coordinates pass false, since their reader accepts whole numbers.
    if (mark_real && !text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n')) {
        text += QLatin1String(".0");
    }
    out += text;
}

// Writes the forms that set_value() and the reader produce: qint64 for whole numbers, double for
// reals, and lists and maps that may nest. A new stored type needs a branch here, in _normalised()
// and in read_value().
void append_value(QString &out, const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        out += QLatin1String("null");
        return;
    case QMetaType::Bool:
        out += value.toBool() ? QLatin1String("true") : QLatin1String("false");
        return;
    case QMetaType::LongLong:
        out += QString::number(value.toLongLong());
        return;
    case QMetaType::Double:
        append_number(out, value.toDouble(), true);
        return;
    case QMetaType::QString:
        append_quoted(out, value.toString());
        return;
    case QMetaType::QVariantList: {
        out += u'[';
        const QVariantList items = value.toList();
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (i > 0) out += QLatin1String(", ");
            append_value(out, items[i]);
        }
        out += u']';
        return;
    }
    case QMetaType::QVariantMap: {
        out += u'{';
        const QVariantMap map = value.toMap();
        bool first = true;
        // QVariantMap iterates in ascending key order, so equal maps give the same text whatever
        // order they were filled in.
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            if (!first) out += QLatin1String(", ");
            first = false;
            append_quoted(out, it.key());
            out += QLatin1String(": ");
            append_value(out, it.value());
        }
        out += u'}';
        return;
    }
    default:
        break;
    }
    // The point types get their type id at run time, so they cannot be case labels in the switch
    // above and are compared by meta type.
    if (value.metaType() == QMetaType::fromType<ConfigPoint>()) {
        const ConfigPoint v = value.value<ConfigPoint>();
        out += QLatin1String("Vector2(");
        append_number(out, v.x, false);
        out += QLatin1String(", ");
        append_number(out, v.y, false);
        out += u')';
        return;
    }
    if (value.metaType() == QMetaType::fromType<QList<ConfigPoint>>()) {
        // The points are written flat as x and y in turn: (0, 0) and (1, 2.5) become
        // PackedVector2Array(0, 0, 1, 2.5).
        out += QLatin1String("PackedVector2Array(");
        const QList<ConfigPoint> points = value.value<QList<ConfigPoint>>();
        for (qsizetype i = 0; i < points.size(); ++i) {
            if (i > 0) out += QLatin1String(", ");
            append_number(out, points[i].x, false);
            out += QLatin1String(", ");
            append_number(out, points[i].y, false);
        }
        out += u')';
    }
}

// --- reader ---

// A strict reader of one value at a time; any departure from the grammar stops it with an error text.
class ValueReader {
public:
    // Holds only a view of the line, so the text behind it must outlive the reader.
    explicit ValueReader(QStringView line) : text(line) {}

    QStringView text;
    // Index of the next unread unit, counted from 0; the error texts print it plus one as a
    // column.
    qsizetype at = 0;
    QString error;

    bool done() const { return at >= text.size(); }
    // At the end it gives a null character, which equals none of the punctuation the callers look
    // for, so they can compare without testing done() first.
    QChar peek() const { return done() ? QChar() : text[at]; }

    void skip_space() {
        while (!done() && (text[at] == u' ' || text[at] == u'\t')) ++at;
    }

    // Keeps the first message, the one closest to the cause, and returns false so that a caller
    // can report and leave in one statement.
    bool fail(const QString &message) {
        if (error.isEmpty()) error = message;
        return false;
    }

    bool expect(QChar c) {
        skip_space();
        if (peek() != c) return fail(QStringLiteral("expected '%1' at column %2").arg(c).arg(at + 1));
        ++at;
        return true;
    }

    // Moves on only when the whole word matches and reports no error otherwise, so the caller can
    // try the next form.
    bool keyword(QLatin1String word) {
        if (text.sliced(at).startsWith(word)) {
            // A keyword must not run on into a longer name.
            const qsizetype end = at + word.size();
            // "null," passes, while "nullable" and "null_1" do not.
            if (end < text.size() && (text[end].isLetterOrNumber() || text[end] == u'_')) return false;
            at = end;
            return true;
        }
        return false;
    }

    // Expects to stand on the opening quote and ends just past the closing one. On failure the
    // output may hold the part read so far.
    bool read_string(QString &out) {
        if (peek() != u'"') return fail(QStringLiteral("expected a quoted text at column %1").arg(at + 1));
        ++at;
        out.clear();
        while (true) {
            if (done()) return fail(QStringLiteral("unterminated text"));
            const QChar c = text[at++];
            if (c == u'"') return true;
            // The writer escapes these characters, so a raw one means the text did not come from
            // it in this form.
            if (c.unicode() < 0x20 || c.unicode() == 0x7f) return fail(QStringLiteral("control character in text"));
            if (c != u'\\') {
                out += c;
                continue;
            }
            if (done()) return fail(QStringLiteral("unterminated escape"));
            const QChar e = text[at++];
            switch (e.unicode()) {
            case u'"': out += u'"'; break;
            case u'\\': out += u'\\'; break;
            case u'/': out += u'/'; break;
            case u'n': out += u'\n'; break;
            case u'r': out += u'\r'; break;
            case u't': out += u'\t'; break;
            case u'b': out += u'\b'; break;
            case u'f': out += u'\f'; break;
            case u'u': {
                // The length is tested before the slice, because sliced() requires its range to
                // lie inside the text.
                if (at + 4 > text.size()) return fail(QStringLiteral("short \\u escape"));
                bool ok = false;
                const QStringView digits = text.sliced(at, 4);
                // The digits are checked one by one because toUInt() also accepts leading spaces
                // and a sign, which are not part of this escape.
                for (const QChar d : digits) {
                    if (!isxdigit(d.toLatin1()) || d.unicode() > 0x7f) return fail(QStringLiteral("bad \\u escape"));
                }
                const uint code = digits.toString().toUInt(&ok, 16);
                if (!ok) return fail(QStringLiteral("bad \\u escape"));
                out += QChar(static_cast<char16_t>(code));
                at += 4;
                break;
            }
            default:
                return fail(QStringLiteral("unknown escape \\%1").arg(e));
            }
        }
    }

    // The characters of a number token: sign, digits, point and exponent.
    QStringView number_token() {
        // Gathers the characters loosely and leaves the judgement to number_shape(), so "1-2" is
        // refused as one bad token and not read as 1 with something after it.
        const qsizetype start = at;
        while (!done()) {
            const char16_t u = text[at].unicode();
            const bool part = (u >= u'0' && u <= u'9') || u == u'-' || u == u'+' || u == u'.' || u == u'e' ||
                              u == u'E';
            if (!part) break;
            ++at;
        }
        return text.sliced(start, at - start);
    }

    // Accepts a token only if the whole of it fits. "007" fails because nothing but a point or an
    // exponent may follow a leading zero, and "1." fails for want of a digit after the point. The
    // real flag is set by a point or an exponent, so "1e5" is a real and "15" is not; it means
    // something only when the result is true.
    static bool number_shape(QStringView token, bool &real) {
        // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
        qsizetype i = 0;
        const qsizetype n = token.size();
        auto digit = [&](qsizetype k) { return k < n && token[k] >= u'0' && token[k] <= u'9'; };
        real = false;
        if (i < n && token[i] == u'-') ++i;
        if (!digit(i)) return false;
        if (token[i] == u'0') {
            ++i;
        } else {
            while (digit(i)) ++i;
        }
        if (i < n && token[i] == u'.') {
            real = true;
            ++i;
            if (!digit(i)) return false;
            while (digit(i)) ++i;
        }
        if (i < n && (token[i] == u'e' || token[i] == u'E')) {
            real = true;
            ++i;
            if (i < n && (token[i] == u'+' || token[i] == u'-')) ++i;
            if (!digit(i)) return false;
            while (digit(i)) ++i;
        }
        return i == n;
    }

    // Serves two callers: coordinates, read as float with whole numbers allowed, and the
    // infinities and NaNs of read_value(), read as double. Converting straight to the target type
    // avoids rounding twice.
    template <typename Real>
    bool read_real(Real &out, bool allow_whole) {
        skip_space();
        if (keyword(QLatin1String("inf"))) {
            out = std::numeric_limits<Real>::infinity();
            return true;
        }
        if (keyword(QLatin1String("nan"))) {
            out = std::numeric_limits<Real>::quiet_NaN();
            return true;
        }
        if (text.sliced(at).startsWith(QLatin1String("-inf"))) {
            at += 4;
            out = -std::numeric_limits<Real>::infinity();
            return true;
        }
        // A NaN with its sign bit set (what 0/0 gives on common hardware) is written "-nan".
        if (text.sliced(at).startsWith(QLatin1String("-nan"))) {
            at += 4;
            out = -std::numeric_limits<Real>::quiet_NaN();
            return true;
        }
        const QStringView token = number_token();
        bool real = false;
        if (!number_shape(token, real) || (!real && !allow_whole)) {
            return fail(QStringLiteral("bad number at column %1").arg(at + 1));
        }
        const QByteArray latin = token.toLatin1();
        const std::from_chars_result result = std::from_chars(latin.constData(), latin.constData() + latin.size(), out);
        // std::from_chars reports a number too large for the type as an error and does not turn it
        // into infinity, so 1e39 is refused as a float coordinate. Infinity has to be spelled
        // "inf".
        if (result.ec != std::errc() || result.ptr != latin.constData() + latin.size()) {
            return fail(QStringLiteral("number out of range at column %1").arg(at + 1));
        }
        return true;
    }

    // Starts just after the opening bracket and consumes the closing one. An empty list is valid
    // for a packed array only.
    bool read_vector_list(QList<ConfigPoint> &points, bool exactly_one) {
        skip_space();
        if (peek() == u')') {
            ++at;
            return !exactly_one || fail(QStringLiteral("Vector2 needs two numbers"));
        }
        while (true) {
            float x = 0;
            float y = 0;
            // Numbers are taken in pairs, so an odd count fails: in "(1, 2, 3)" the 3 is read as
            // an x and the comma before its y is missing.
            if (!read_real(x, true) || !expect(u',') || !read_real(y, true)) return false;
            points.append(ConfigPoint{x, y});
            skip_space();
            if (peek() == u')') {
                ++at;
                return !exactly_one || points.size() == 1 || fail(QStringLiteral("Vector2 needs two numbers"));
            }
            if (!expect(u',')) return false;
        }
    }

    bool read_value(QVariant &out, int depth) {
        // Depth is 0 for the value of a key and grows by one inside each list or map. The limit
        // bounds the recursion, which a long run of '[' could otherwise drive until the stack is
        // used up.
        if (depth > MAX_DEPTH) return fail(QStringLiteral("values nested too deeply"));
        skip_space();
        if (done()) return fail(QStringLiteral("missing value"));
        const QChar c = peek();
        if (c == u'"') {
            QString string;
            if (!read_string(string)) return false;
            out = string;
            return true;
        }
        if (c == u'[') {
            ++at;
            QVariantList items;
            skip_space();
            // The empty list is handled before the loop because the loop demands a value after
            // each comma. For that reason "[1, ]" is refused as well.
            if (peek() == u']') {
                ++at;
                out = items;
                return true;
            }
            while (true) {
                QVariant item;
                if (!read_value(item, depth + 1)) return false;
                items.append(item);
                skip_space();
                if (peek() == u']') {
                    ++at;
                    out = items;
                    return true;
                }
                if (!expect(u',')) return false;
            }
        }
        if (c == u'{') {
            ++at;
            QVariantMap map;
            skip_space();
            if (peek() == u'}') {
                ++at;
                out = map;
                return true;
            }
            while (true) {
                skip_space();
                QString key;
                if (!read_string(key)) return false;
                // A repeated key is an error; a plain insert would let the later value silently
                // replace the earlier one.
                if (map.contains(key)) return fail(QStringLiteral("repeated dictionary key \"%1\"").arg(key));
                if (!expect(u':')) return false;
                QVariant item;
                if (!read_value(item, depth + 1)) return false;
                map.insert(key, item);
                skip_space();
                if (peek() == u'}') {
                    ++at;
                    out = map;
                    return true;
                }
                if (!expect(u',')) return false;
            }
        }
        // The whole words come before the test for a leading 'n' further down, which takes what is
        // left for "nan". A misspelt "nul" ends up there too and fails as a bad number.
        if (keyword(QLatin1String("null"))) {
            out = QVariant();
            return true;
        }
        if (keyword(QLatin1String("true"))) {
            out = true;
            return true;
        }
        if (keyword(QLatin1String("false"))) {
            out = false;
            return true;
        }
        if (text.sliced(at).startsWith(QLatin1String("Vector2("))) {
            // Skips the eight characters of "Vector2(", so that the list reader starts at the
            // first number.
            at += 8;
            QList<ConfigPoint> points;
            if (!read_vector_list(points, true)) return false;
            // first() needs a list that is not empty, which the exactly_one argument has just
            // ensured.
            out = QVariant::fromValue(points.first());
            return true;
        }
        if (text.sliced(at).startsWith(QLatin1String("PackedVector2Array("))) {
            at += 19;
            QList<ConfigPoint> points;
            if (!read_vector_list(points, false)) return false;
            out = QVariant::fromValue(points);
            return true;
        }
        // "-inf" and "-nan" must be caught before the branch for ordinary numbers, which also
        // begins with '-' and would refuse them as bad tokens.
        if (c == u'i' || c == u'n' ||
            (c == u'-' && (text.sliced(at).startsWith(QLatin1String("-inf")) ||
                           text.sliced(at).startsWith(QLatin1String("-nan"))))) {
            double real = 0;
            if (!read_real(real, false)) return false;
            out = real;
            return true;
        }
        if (c == u'-' || (c >= u'0' && c <= u'9')) {
            const qsizetype start = at;
            const QStringView token = number_token();
            bool real = false;
            if (!number_shape(token, real)) return fail(QStringLiteral("bad number at column %1").arg(start + 1));
            const QByteArray latin = token.toLatin1();
            const char *first = latin.constData();
            const char *last = first + latin.size();
            // The spelling decides the stored type: 5 becomes a qint64 and 5.0 a double, which is
            // why the writer marks its reals.
            if (real) {
                double number = 0;
                const std::from_chars_result result = std::from_chars(first, last, number);
                if (result.ec != std::errc() || result.ptr != last) return fail(QStringLiteral("real out of range"));
                out = number;
            } else {
                qint64 number = 0;
                const std::from_chars_result result = std::from_chars(first, last, number);
                // A whole number outside the qint64 range is refused and not rounded to a double:
                // 9223372036854775807 is accepted, 9223372036854775808 is not.
                if (result.ec != std::errc() || result.ptr != last) return fail(QStringLiteral("whole number out of range"));
                out = number;
            }
            return true;
        }
        return fail(QStringLiteral("unknown value at column %1").arg(at + 1));
    }

    // A section name or key: bare characters, or a quoted text.
    bool read_name(QString &out, QChar terminator) {
        skip_space();
        if (peek() == u'"') {
            if (!read_string(out)) return false;
        } else {
            const qsizetype start = at;
            while (!done() && bare_char(text[at])) ++at;
            out = text.sliced(start, at - start).toString();
        }
        // Catches "[]" and "=5" as well as a quoted empty name, in line with set_value(), which
        // takes no empty names either.
        if (out.isEmpty()) return fail(QStringLiteral("empty name"));
        skip_space();
        // A bare name stops at the first character outside its set, so "my key=1" fails here at
        // the 'k'. Such a name has to be quoted.
        if (peek() != terminator) return fail(QStringLiteral("expected '%1' after a name").arg(terminator));
        ++at;
        return true;
    }
};

}  // namespace

// --- values ---

std::optional<QVariant> ConfigDocument::normalised(const QVariant &value) {
    return _normalised(value, 0);
}

// Reduces a value to the few types the file can spell, so that an int 5 and a qint64 5 are stored
// alike and come back from a file with the type they were stored with. One unsupported item
// anywhere inside a list or map refuses the whole value.
std::optional<QVariant> ConfigDocument::_normalised(const QVariant &value, int depth) {
    if (depth > MAX_DEPTH) return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return QVariant();
    case QMetaType::Bool:
        return QVariant(value.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::UShort:
        return QVariant(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // A larger unsigned number would turn negative in the signed type, so it is refused.
        if (value.toULongLong() > static_cast<qulonglong>(std::numeric_limits<qint64>::max())) return std::nullopt;
        return QVariant(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return QVariant(value.toDouble());
    case QMetaType::QString:
        return value;
    // The grammar has a single list form, so a string list is stored as a general list and is also
    // read back as one.
    case QMetaType::QStringList: {
        QVariantList items;
        for (const QString &item : value.toStringList()) items.append(item);
        return QVariant(items);
    }
    case QMetaType::QVariantList: {
        QVariantList items;
        for (const QVariant &item : value.toList()) {
            std::optional<QVariant> stored = _normalised(item, depth + 1);
            if (!stored) return std::nullopt;
            items.append(*stored);
        }
        return QVariant(items);
    }
    // A hash becomes a sorted map, which gives its entries a fixed order in the text.
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QVariantMap map;
        const QVariantMap source = value.toMap();
        for (auto it = source.constBegin(); it != source.constEnd(); ++it) {
            std::optional<QVariant> stored = _normalised(it.value(), depth + 1);
            if (!stored) return std::nullopt;
            map.insert(it.key(), *stored);
        }
        return QVariant(map);
    }
    default:
        break;
    }
    if (value.metaType() == QMetaType::fromType<ConfigPoint>() || value.metaType() == QMetaType::fromType<QList<ConfigPoint>>()) {
        return value;
    }
    // Other types, a QByteArray for example, have no spelling in the file.
    return std::nullopt;
}

// The wrapped list keeps a type of its own, so it is written as one packed array and not as a
// general list of points.
QVariant ConfigDocument::packed(const QList<ConfigPoint> &points) {
    return QVariant::fromValue(points);
}

std::optional<QList<ConfigPoint>> ConfigDocument::packed_points(const QVariant &value) {
    // Only the exact type counts: a general list of points gives nothing, while an empty packed
    // list gives an empty list.
    if (value.metaType() != QMetaType::fromType<QList<ConfigPoint>>()) return std::nullopt;
    return value.value<QList<ConfigPoint>>();
}

// --- sections and keys ---

ConfigDocument::Section *ConfigDocument::_find(const QString &section) {
    // The pointer leads into the content list itself, so it holds only until that list next
    // changes.
    for (Section &s : content) {
        if (s.name == section) return &s;
    }
    return nullptr;
}

const ConfigDocument::Section *ConfigDocument::_find(const QString &section) const {
    for (const Section &s : content) {
        if (s.name == section) return &s;
    }
    return nullptr;
}

QStringList ConfigDocument::sections() const {
    QStringList names;
    for (const Section &s : content) names.append(s.name);
    return names;
}

// Keys come in stored order. A missing section and one without keys both give an empty list.
QStringList ConfigDocument::keys(const QString &section) const {
    QStringList names;
    if (const Section *s = _find(section)) {
        for (const Entry &e : s->entries) names.append(e.key);
    }
    return names;
}

// Tells a key that holds null from a key that is absent, which value() with its default fallback
// may not show.
bool ConfigDocument::has_value(const QString &section, const QString &key) const {
    return keys(section).contains(key);
}

// The fallback stands in only for a missing section or key; a stored null is returned as it is.
QVariant ConfigDocument::value(const QString &section, const QString &key, const QVariant &fallback) const {
    if (const Section *s = _find(section)) {
        for (const Entry &e : s->entries) {
            if (e.key == key) return e.value;
        }
    }
    return fallback;
}

// All checks come before the first change, so a refused value does not leave an empty section
// behind. Setting null stores a null and does not remove the key.
bool ConfigDocument::set_value(const QString &section, const QString &key, const QVariant &value) {
    if (section.isEmpty() || key.isEmpty()) return false;
    std::optional<QVariant> stored = normalised(value);
    if (!stored) return false;
    Section *s = _find(section);
    if (!s) {
        content.append(Section{section, {}});
        // The pointer is taken after the append, because growing the list may move its sections.
        s = &content.last();
    }
    for (Entry &e : s->entries) {
        if (e.key == key) {
            // A replaced value keeps its place in the file; new keys go to the end of their
            // section.
            e.value = *stored;
            return true;
        }
    }
    s->entries.append(Entry{key, *stored});
    return true;
}

// --- text, files and comparison ---

QString ConfigDocument::text() const {
    QString out = FORMAT_MARKER + u'\n';
    for (qsizetype i = 0; i < content.size(); ++i) {
        if (i > 0) out += u'\n';
        out += u'[';
        append_name(out, content[i].name);
        out += QLatin1String("]\n");
        for (const Entry &e : content[i].entries) {
            append_name(out, e.key);
            out += u'=';
            append_value(out, e.value);
            out += u'\n';
        }
    }
    // The integrity line is computed from the text before anything is added to it, so it covers
    // the marker, all sections and the last line break, but not itself. Nothing may be appended
    // after it, as the check looks for it in the last line.
    out += integrity_line(out) + u'\n';
    return out;
}

Outcome ConfigDocument::parse(const QString &text) {
    QString error;
    if (_parse(text, error)) return Done{};
    return Failure{error};
}

bool ConfigDocument::_parse(const QString &text, QString &error) {
    // The old content goes before any check, so a caller cannot mistake it for the result of a
    // refused text.
    content.clear();
    // A UTF-16 unit is at least one UTF-8 byte: the quick test first, the exact one for texts near the cap.
    if (text.size() > MAX_TEXT_BYTES || (text.size() > MAX_TEXT_BYTES / 3 && text.toUtf8().size() > MAX_TEXT_BYTES)) {
        // One UTF-16 unit takes at most three UTF-8 bytes, so a text of up to a third of the cap
        // cannot exceed it and is spared the conversion.
        error = QStringLiteral("text larger than %1 bytes").arg(MAX_TEXT_BYTES);
        return false;
    }
    const std::optional<QStringView> body = checked_body(text, &error);
    if (!body) return false;
    // Sections are collected apart from the content, so an error on a late line does not leave the
    // earlier ones behind as half a document.
    QList<Section> parsed;
    const QList<QStringView> lines = body->split(u'\n');
    for (qsizetype number = 0; number < lines.size(); ++number) {
        QStringView line = lines[number];
        // A line may end in "\r\n". In a marked text these bytes count towards the checksum, so
        // changing its line ends afterwards still gets it refused.
        if (line.endsWith(u'\r')) line.chop(1);
        ValueReader reader(line);
        reader.skip_space();
        auto refuse = [&](const QString &why) {
            error = QStringLiteral("line %1: %2").arg(number + 1).arg(why);
            return false;
        };
        // Comments take a whole line: "a=1 ; note" is refused for the text after its value. They
        // are not stored either, so a loaded document is saved without them.
        if (reader.done() || reader.peek() == u';' || reader.peek() == u'#') continue;
        if (reader.peek() == u'[') {
            ++reader.at;
            QString name;
            if (!reader.read_name(name, u']')) return refuse(reader.error);
            reader.skip_space();
            if (!reader.done()) return refuse(QStringLiteral("text after a section name"));
            // Names are compared after unquoting, so [a] and ["a"] count as the same section.
            for (const Section &s : parsed) {
                if (s.name == name) return refuse(QStringLiteral("repeated section [%1]").arg(name));
            }
            parsed.append(Section{name, {}});
            continue;
        }
        if (parsed.isEmpty()) return refuse(QStringLiteral("value outside any section"));
        QString key;
        if (!reader.read_name(key, u'=')) return refuse(reader.error);
        QVariant value;
        if (!reader.read_value(value, 0)) return refuse(reader.error);
        reader.skip_space();
        // read_value() stops after one complete value, so leftovers such as the second number in
        // "a=1 2" have to be caught here.
        if (!reader.done()) return refuse(QStringLiteral("text after a value at column %1").arg(reader.at + 1));
        Section &section = parsed.last();
        // value() returns the first match, so a second entry with the same key could not be
        // reached.
        for (const Entry &e : section.entries) {
            if (e.key == key) return refuse(QStringLiteral("repeated key %1").arg(key));
        }
        section.entries.append(Entry{key, value});
    }
    // Reached only when all lines were accepted.
    content = parsed;
    error.clear();
    return true;
}

// A failure of any kind leaves the document empty, and the result tells a missing file from one
// that cannot be opened, read or parsed.
ConfigDocument::Error ConfigDocument::load(const QString &path) {
    content.clear();
    QFile file(path);
    if (!file.exists()) return Error::NOT_FOUND;
    if (!file.open(QIODevice::ReadOnly)) return Error::CANT_OPEN;
    if (file.size() > MAX_TEXT_BYTES) return Error::TOO_LARGE;
    // Asks for one byte more than the cap, so that a file which grew after the size test shows
    // itself by the extra byte.
    const QByteArray bytes = file.read(MAX_TEXT_BYTES + 1);
    if (file.error() != QFileDevice::NoError) return Error::CANT_READ;
    if (bytes.size() > MAX_TEXT_BYTES) return Error::TOO_LARGE;  // it grew while being read
    // Every file this class writes holds at least its marker line: an empty one was cut before its first byte.
    if (bytes.isEmpty()) return Error::PARSE_ERROR;
    // Stateless makes a character cut off at the end of the bytes an error at once; otherwise the
    // decoder would hold it back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The assignment to a QString is what performs the decoding, so hasError() has to be asked
    // after it.
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) return Error::PARSE_ERROR;
    // Only the kind of failure is passed on; the message with the line number is available from
    // parse().
    return parse(text) ? Error::OK : Error::PARSE_ERROR;
}

// True for empty bytes and for a proper beginning of the marker such as "; kov", but not for the
// complete marker, whose text has to go through the integrity check.
bool ConfigDocument::cut_before_content(const QByteArray &bytes) {
    return bytes.size() < FORMAT_MARKER.size() && QByteArrayView(FORMAT_MARKER.data(), FORMAT_MARKER.size()).startsWith(bytes);
}

ConfigDocument::Error ConfigDocument::save(const QString &path) const {
    const QByteArray bytes = text().toUtf8();
    // What the reader would refuse is never written.
    if (bytes.size() > MAX_TEXT_BYTES) return Error::TOO_LARGE;
    return SafeFile::replace(path, bytes) ? Error::OK : Error::CANT_WRITE;
}

// Order counts: the same keys in another order, or the same sections in another order, make two
// documents unequal, just as their texts would differ.
bool operator==(const ConfigDocument &a, const ConfigDocument &b) {
    if (a.content.size() != b.content.size()) return false;
    for (qsizetype i = 0; i < a.content.size(); ++i) {
        const auto &x = a.content[i];
        const auto &y = b.content[i];
        if (x.name != y.name || x.entries.size() != y.entries.size()) return false;
        for (qsizetype j = 0; j < x.entries.size(); ++j) {
            if (x.entries[j].key != y.entries[j].key || x.entries[j].value != y.entries[j].value) return false;
        }
    }
    return true;
}

}  // namespace kovrat

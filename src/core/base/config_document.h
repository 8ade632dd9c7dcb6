#pragma once

#include "core/base/result.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "core/base/config_point.h"

#include <optional>

namespace kovrat {

// A configuration file: named sections of named values, kept in the order they were added, in a typed text
// form that reads back exactly what was written.
//
//     ; comment
//     [settings]
//     music=0.6
//     camera_view="fps"
//     touch=[true, 3, -2.5, "a\"b", {"k": null}]
//     aim=Vector2(1.5, -2)
//     trace=PackedVector2Array(0, 0, 1.25, 0.5)
//
// Values: null, booleans, whole numbers (64-bit), reals (64-bit, written in the shortest form that reads back
// bit for bit, always with a "." or an exponent, or inf, -inf, nan), strings (quoted, with \" \\ \n \r \t and
// \uXXXX escapes), arrays, string-keyed dictionaries, 2D vectors (ConfigPoint) and packed arrays of them
// (QList<ConfigPoint>). Section names and keys are written bare when they consist of letters, digits and
// "_-./:@+", and quoted like strings otherwise. Every value stands on one line.
//
// Text that breaks any rule is refused as a whole: the document then stays empty, never half read.
//
// Integrity: the text this class writes opens with the line "; kovrat-config 1" and ends with
// "; integrity length=N sha256=H", the UTF-8 length and SHA-256 of everything before that last line. A text
// that opens with the marker, or ends with an integrity line, is read only when that line is there and agrees,
// so a file cut short (even exactly at a line end) or damaged counts as unreadable and a backup can take its
// place; so is a text cut inside the marker line itself, and an empty file. A text with neither is a file of an
// earlier version and is read as it stands. Both lines are comments to the syntax.
class ConfigDocument {
public:
    // The outcome of loading or saving; OK is success.
    enum class Error { OK, NOT_FOUND, CANT_OPEN, CANT_READ, CANT_WRITE, PARSE_ERROR, TOO_LARGE };

    // The largest text read or written (UTF-8 bytes); a larger file is refused before it is parsed.
    static constexpr qsizetype MAX_TEXT_BYTES = 4 * 1024 * 1024;
    // Arrays and dictionaries nested deeper than this are refused, by the reader and the writer alike.
    static constexpr int MAX_DEPTH = 64;

    // Replaces the content with the file's. On any error the document is empty.
    Error load(const QString &path);
    // Writes the document crash-safely (temporary file, sync, rename).
    Error save(const QString &path) const;

    // Replaces the content with the parsed text; a failure (the document empty) says where it is malformed,
    // too large, or marked and without an agreeing integrity line.
    Outcome parse(const QString &text);
    // The whole text with its marker and integrity lines.
    QString text() const;

    // Whether `bytes` hold nothing but the start of the marker line, an empty file included: what a file cut
    // before any of its content leaves. load() refuses such a file; a writer may take it as holding nothing.
    static bool cut_before_content(const QByteArray &bytes);

    // A document without sections counts as empty.
    bool empty() const { return content.isEmpty(); }
    void clear() { content.clear(); }

    QStringList sections() const;
    QStringList keys(const QString &section) const;
    bool has_value(const QString &section, const QString &key) const;
    QVariant value(const QString &section, const QString &key, const QVariant &fallback = {}) const;

    // Stores a value (a new key goes last in its section, a new section last in the document). Whole numbers
    // are kept as 64-bit, reals as double and string lists as arrays, so what is stored equals what a load
    // gives back. False, with nothing changed, for a value of a type the format cannot hold.
    bool set_value(const QString &section, const QString &key, const QVariant &value);

    // The value as it is stored (see set_value); nothing when the type cannot be stored or it is nested
    // deeper than MAX_DEPTH.
    static std::optional<QVariant> normalised(const QVariant &value);

    // A packed 2D vector array as a value, and back.
    static QVariant packed(const QList<ConfigPoint> &points);
    static std::optional<QList<ConfigPoint>> packed_points(const QVariant &value);

    friend bool operator==(const ConfigDocument &a, const ConfigDocument &b);

private:
    bool _parse(const QString &text, QString &error);
    struct Entry {
        QString key;
        QVariant value;
    };
    struct Section {
        QString name;
        QList<Entry> entries;
    };

    static std::optional<QVariant> _normalised(const QVariant &value, int depth);
    Section *_find(const QString &section);
    const Section *_find(const QString &section) const;

    QList<Section> content;
};

}  // namespace kovrat

#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include "core/sim/vec2.h"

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
// \uXXXX escapes), arrays, string-keyed dictionaries, 2D vectors (Vec2, the match model's) and packed arrays of them
// (QList<Vec2>). Section names and keys are written bare when they consist of letters, digits and
// "_-./:@+", and quoted like strings otherwise. Every value stands on one line.
//
// Text that breaks any rule is refused as a whole: the document then stays empty, never half read.
class ConfigDocument {
public:
    // The outcome of loading or saving; OK is success.
    enum class Error { OK, NOT_FOUND, CANT_OPEN, CANT_READ, CANT_WRITE, PARSE_ERROR };

    // Replaces the content with the file's. On any error the document is empty.
    Error load(const QString &path);
    // Writes the document crash-safely (temporary file, sync, rename).
    Error save(const QString &path) const;

    // Replaces the content with the parsed text; false (document empty, `error` set) when it is malformed.
    bool parse(const QString &text, QString *error = nullptr);
    QString text() const;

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

    // The value as it is stored (see set_value); an invalid QVariant when the type cannot be stored.
    static std::optional<QVariant> normalised(const QVariant &value);

    // A packed 2D vector array as a value, and back.
    static QVariant packed(const QList<Vec2> &points);
    static std::optional<QList<Vec2>> packed_points(const QVariant &value);

    friend bool operator==(const ConfigDocument &a, const ConfigDocument &b);

private:
    struct Entry {
        QString key;
        QVariant value;
    };
    struct Section {
        QString name;
        QList<Entry> entries;
    };

    Section *_find(const QString &section);
    const Section *_find(const QString &section) const;

    QList<Section> content;
};

}  // namespace kovrat

Q_DECLARE_METATYPE(QList<kovrat::Vec2>)

#pragma once

#include "core/base/result.h"
#include "core/sim/vec2.h"
#include "core/wire/json_limits.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace kovrat {

class WireText;

// The one JSON writer: compact text from variants, in the form of its use and never deeper than its reader
// reads (JsonLimits). OrderedRecord members go out in their order, QVariantMap members in key order; a Vec2 is
// {"$v2": [x, y]}.
class JsonWriter {
public:
    static Result<QByteArray> write(const QVariant &value, const JsonLimits &limits);
    // The pieces, for a writer that sends a typed record without building its variant first. append_value() is
    // false when the value, standing at `depth` (the text itself is at 0), nests past the limit or, in the
    // document form, cannot be written; `out` is then half written.
    static bool append_value(QByteArray &out, const QVariant &value, int depth, const JsonLimits &limits);
    // The wire form of a string, a real (its shortest digits), a whole number and a vector (the shortest digits
    // of its 32-bit components).
    static void append_string(QByteArray &out, const QString &text);
    static void append_real(QByteArray &out, double real);
    static void append_whole(QByteArray &out, qint64 whole);
    static void append_vector(QByteArray &out, const Vec2 &vector);
    // The same pieces into a WireText, for a writer that sends a typed record many times a second.
    static bool append_value(WireText &out, const QVariant &value, int depth, const JsonLimits &limits);
    static void append_string(WireText &out, const QString &text);
    static void append_real(WireText &out, double real);
    static void append_whole(WireText &out, qint64 whole);
    static void append_vector(WireText &out, const Vec2 &vector);
};

}  // namespace kovrat

#pragma once

#include "core/base/result.h"
#include "core/wire/json_limits.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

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
    bool _literal(const char *word, qsizetype length);
    bool _take(char expected);
    bool _colon();
    Next _after_member(char close);
    const char *_plain_end(const char *from) const;
    void _space();

    const char *text_start;
    const char *cursor;
    const char *end;
    JsonLimits limits;
};

}  // namespace kovrat

#pragma once

#include <QByteArray>
#include <QVariant>

namespace kovrat {

// Reads the JSON text of one wire message straight into variants, checking the wire's limits as it goes: depth,
// members per object, elements per array, characters per key and per string, finite numbers, the {"$v2": [x, y]}
// vector form, strict JSON and valid UTF-8. Integral numbers within 2147483647 in magnitude become ints, other
// numbers doubles, vectors Vec2. The first broken rule ends the reading with nothing.
//
// Objects read as QVariantMap, which sorts its keys, except where the order of the members is meaning: the
// "actors" of a message's "state" (a snapshot's discs in the server's processing order) read as an
// OrderedRecord in the order of the text.
class WireJsonReader {
public:
    static bool read(const QByteArray &text, QVariant &out);

private:
    explicit WireJsonReader(const QByteArray &text);
    // Where an object stands: the message, its "state", that state's "actors", or anywhere else.
    enum class Scope { ROOT, STATE, ORDERED, PLAIN };

    bool _value(int depth, QVariant &out, Scope scope);
    bool _object(int depth, QVariant &out, Scope scope);
    bool _array(int depth, QVariant &out);
    bool _string(int max_characters, QString &out);
    bool _number(QVariant &out);
    bool _literal(const char *word, qsizetype length);
    void _space();

    const char *cursor;
    const char *end;
};

}  // namespace kovrat

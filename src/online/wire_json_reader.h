#pragma once

#include <QByteArray>
#include <QVariant>

namespace kovrat {

// Reads the JSON text of one wire message straight into variants, checking the wire's limits as it goes: depth,
// members per object, elements per array, characters per key and per string, finite numbers, the {"$v2": [x, y]}
// vector form, strict JSON and valid UTF-8. Integral numbers within 2147483647 in magnitude become ints, other
// numbers doubles, vectors Vec2. The first broken rule ends the reading with nothing.
class WireJsonReader {
public:
    static bool read(const QByteArray &text, QVariant &out);

private:
    explicit WireJsonReader(const QByteArray &text);
    bool _value(int depth, QVariant &out);
    bool _object(int depth, QVariant &out);
    bool _array(int depth, QVariant &out);
    bool _string(int max_characters, QString &out);
    bool _number(QVariant &out);
    bool _literal(const char *word, qsizetype length);
    void _space();

    const char *cursor;
    const char *end;
};

}  // namespace kovrat

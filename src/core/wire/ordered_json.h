#pragma once

#include "core/base/result.h"

#include <QByteArray>
#include <QVariant>

namespace kovrat {

// JSON text that keeps the order of object members both ways, for records whose dictionaries carry an order
// (QJsonDocument sorts members). Objects read as OrderedRecord; 2D vectors travel as {"$v2": [x, y]}.
//
// Writing: OrderedRecord members in their order, QVariantMap members in key order, lists, strings, booleans,
// null (an invalid QVariant), whole numbers and reals. A real always carries a fraction or an exponent ("1.0"),
// so it reads back as a real, with the shortest digits that give the same double. Non-finite reals, strings
// that are not valid UTF-16, nesting deeper than MAX_DEPTH (what the reader refuses) and values of any other
// type are refused.
//
// Reading: RFC 8259 text in UTF-8. A number without fraction or exponent that fits 64 bits is a whole number,
// any other a real; an object whose only member is "$v2" holding two numbers is a 2D vector. Refused: invalid
// UTF-8, a duplicate member name, a lone surrogate, a number that overflows a double, nesting deeper than
// MAX_DEPTH, text after the value. A U+FEFF at the start of a string is text like any other and is kept.
class OrderedJson {
public:
    static constexpr int MAX_DEPTH = 64;

    static Result<QByteArray> write(const QVariant &value);
    static Result<QVariant> read(const QByteArray &text);
};

}  // namespace kovrat

#pragma once

#include <QByteArray>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace kovrat {

// The compact typed encoding of a peer message: every value carries its type, so a whole number stays a
// whole number, a real a real, a vector a vector, and a dictionary keeps its kind (QVariantMap or
// OrderedRecord) and the order of its keys. Objects, null values and every type outside that set are refused
// on both sides. Every device of a room speaks this one layout.
//
// Layout, integers little-endian: one tag byte, then
//   string, bytes          u32 length, then the bytes (strings as UTF-8, checked strictly)
//   false, true            nothing
//   whole                  i64
//   real                   IEEE double
//   vector                 two IEEE floats, x then y
//   list                   u32 count, then each value
//   map, ordered record    u32 count, then each key (u32 length, UTF-8) and its value; a key may not repeat
class PeerValueCodec {
public:
    // Deeper nesting is refused: a decoder of outside bytes must not recurse without bound.
    static constexpr int MAX_DEPTH = 32;

    // The encoded form, or nothing for a value that holds a type outside the set or nests too deep.
    static std::optional<QByteArray> encode(const QVariant &value);
    // The value the bytes hold, or nothing unless they hold exactly one well-formed value.
    static std::optional<QVariant> decode(const QByteArray &bytes);
};

}  // namespace kovrat

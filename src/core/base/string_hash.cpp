/*
 * Hashes text by its UTF-8 bytes; an empty input gives OFFSET_BASIS.
 */
#include "core/base/string_hash.h"

namespace kovrat {

namespace {

constexpr quint32 OFFSET_BASIS = 2166136261u;
constexpr quint32 PRIME = 16777619u;

}  // namespace

quint32 StringHash::fnv1a(const QString &text) {
    return fnv1a(QByteArrayView(text.toUtf8()));
}

quint32 StringHash::fnv1a(QByteArrayView bytes) {
    quint32 hash = OFFSET_BASIS;
    for (const char byte : bytes) {
        // Where char is signed, bytes from 0x80 up would otherwise sign-extend and change the
        // hash.
        hash ^= static_cast<quint8>(byte);
        hash *= PRIME;
    }
    return hash;
}

}  // namespace kovrat

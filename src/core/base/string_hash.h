#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

namespace kovrat {

// The stable 32-bit string hash that every device computes the same way: FNV-1a (offset basis 2166136261,
// prime 16777619) over the UTF-8 bytes of the text. It seeds the split waves from the room id and gives the
// bots their sides and aim phases from their actor ids; it is not a secure hash.
class StringHash {
public:
    static quint32 fnv1a(const QString &text);
    static quint32 fnv1a(QByteArrayView bytes);
};

}  // namespace kovrat

/*
 * Turns a tree of QVariants into tagged bytes and back. write() puts down one tag byte and then
 * the payload of each value, calling itself for what containers hold, and Reader::value() takes
 * the same steps in the same order. The bytes carry no version and no end marks, only tags,
 * lengths and counts, so the two sides must change together. A failure anywhere in the tree fails
 * the whole call.
 */
#include "protocol/peer_value_codec.h"

#include "core/base/ordered_record.h"
#include "core/sim/vec2.h"

#include <QStringDecoder>
#include <QStringList>

#include <cstring>
#include <limits>

namespace kovrat {

namespace {

// These numbers are the bytes on the wire, so an existing one cannot be changed without breaking
// the other side. Zero is not a tag, and a stray zero byte where a tag belongs is refused.
enum Tag : quint8 {
    STRING = 1,
    FALSE_VALUE = 2,
    TRUE_VALUE = 3,
    WHOLE = 4,
    REAL = 5,
    VECTOR = 6,
    BYTES = 7,
    LIST = 8,
    MAP = 9,
    RECORD = 10,
};

// Shifting instead of copying memory fixes the byte order on any host: 258 becomes 02 01 00 00.
void put_u32(QByteArray &out, quint32 value) {
    for (int shift = 0; shift < 32; shift += 8) out.append(char((value >> shift) & 0xff));
}

void put_u64(QByteArray &out, quint64 value) {
    for (int shift = 0; shift < 64; shift += 8) out.append(char((value >> shift) & 0xff));
}

// The length counts bytes, not characters: the text "é" becomes 01, then 02 00 00 00, then c3 a9.
void put_blob(QByteArray &out, Tag tag, const QByteArray &bytes) {
    out.append(char(tag));
    put_u32(out, quint32(bytes.size()));
    out.append(bytes);
}

// A key goes without a tag, since it can only be a text; Reader::string() reads it back directly.
void put_key(QByteArray &out, const QString &key) {
    const QByteArray utf8 = key.toUtf8();
    put_u32(out, quint32(utf8.size()));
    out.append(utf8);
}

// Declared ahead because write_entries() and write() call each other.
bool write(QByteArray &out, const QVariant &value, int depth);

// `count` must equal the number of pairs that `entries` yields, as the reader relies on it alone
// to know where the record ends.
template <typename Entries>
bool write_entries(QByteArray &out, Tag tag, qsizetype count, const Entries &entries, int depth) {
    out.append(char(tag));
    put_u32(out, quint32(count));
    for (const auto &[key, item] : entries) {
        put_key(out, key);
        if (!write(out, item, depth + 1)) return false;
    }
    return true;
}

bool write(QByteArray &out, const QVariant &value, int depth) {
    // The root is at depth 0, so a container at MAX_DEPTH can only be written when it is empty.
    if (depth > PeerValueCodec::MAX_DEPTH) return false;
    switch (value.typeId()) {
    case QMetaType::QString:
        put_blob(out, STRING, value.toString().toUtf8());
        return true;
    case QMetaType::Bool:
        out.append(char(value.toBool() ? TRUE_VALUE : FALSE_VALUE));
        return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
        out.append(char(WHOLE));
        // Narrower types are widened with their sign, so -1 becomes eight ff bytes. The original
        // width is not kept: an int comes back as a qint64.
        put_u64(out, quint64(value.toLongLong()));
        return true;
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // The reader turns the eight bytes into a qint64, so 2^63 would come back negative; it is
        // refused instead.
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max())) return false;
        out.append(char(WHOLE));
        put_u64(out, value.toULongLong());
        return true;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double real = value.toDouble();
        quint64 bits = 0;
        // The bits are copied, not a decimal form, so -0.0 and infinities come back as they were.
        // A float is widened first and returns as a double.
        std::memcpy(&bits, &real, sizeof bits);
        out.append(char(REAL));
        put_u64(out, bits);
        return true;
    }
    case QMetaType::QByteArray:
        put_blob(out, BYTES, value.toByteArray());
        return true;
    case QMetaType::QVariantList:
    // Both kinds share one tag, so a QStringList comes back as a QVariantList of texts.
    case QMetaType::QStringList: {
        const QVariantList list = value.toList();
        out.append(char(LIST));
        put_u32(out, quint32(list.size()));
        for (const QVariant &item : list) {
            if (!write(out, item, depth + 1)) return false;
        }
        return true;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        out.append(char(MAP));
        put_u32(out, quint32(map.size()));
        // A QVariantMap is walked in key order, so the order of insertion does not affect the
        // bytes. {"a": true} becomes 09, 01 00 00 00, 01 00 00 00, 61, 03.
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            put_key(out, it.key());
            if (!write(out, it.value(), depth + 1)) return false;
        }
        return true;
    }
    default:
        break;
    }
    // The ids of registered types are assigned at run time and cannot be case labels, hence the
    // tests after the switch. The copies below rely on each component being four bytes wide.
    if (value.typeId() == qMetaTypeId<Vec2>()) {
        const Vec2 vector = value.value<Vec2>();
        quint32 x = 0;
        quint32 y = 0;
        std::memcpy(&x, &vector.x, sizeof x);
        std::memcpy(&y, &vector.y, sizeof y);
        out.append(char(VECTOR));
        put_u32(out, x);
        put_u32(out, y);
        return true;
    }
    if (value.typeId() == qMetaTypeId<OrderedRecord>()) {
        const OrderedRecord record = value.value<OrderedRecord>();
        return write_entries(out, RECORD, record.size(), record, depth);
    }
    // Any other type ends here, an invalid QVariant included: there is no tag for "no value".
    return false;
}

// Reads from a byte range; every read checks what is left first.
class Reader {
public:
    explicit Reader(const QByteArray &bytes) : data(bytes) {}

    bool at_end() const { return offset == data.size(); }

    std::optional<QVariant> value(int depth) {
        // Without this limit, bytes that nest one list in another, at five bytes a level, could
        // exhaust the stack. After any failure the offset may stand in the middle of a value, so
        // the reader is not to be used further.
        if (depth > PeerValueCodec::MAX_DEPTH) return std::nullopt;
        const std::optional<quint8> tag = byte();
        if (!tag) return std::nullopt;
        switch (*tag) {
        case STRING: {
            const std::optional<QString> text = string();
            if (!text) return std::nullopt;
            return QVariant(*text);
        }
        case FALSE_VALUE:
            return QVariant(false);
        case TRUE_VALUE:
            return QVariant(true);
        case WHOLE: {
            const std::optional<quint64> bits = u64();
            if (!bits) return std::nullopt;
            return QVariant(qint64(*bits));
        }
        case REAL: {
            const std::optional<quint64> bits = u64();
            if (!bits) return std::nullopt;
            double real = 0.0;
            std::memcpy(&real, &*bits, sizeof real);
            return QVariant(real);
        }
        case VECTOR: {
            const std::optional<quint32> x = u32();
            // The second half is read only after the first succeeded, so testing `y` covers both.
            const std::optional<quint32> y = x ? u32() : std::nullopt;
            if (!y) return std::nullopt;
            Vec2 vector;
            std::memcpy(&vector.x, &*x, sizeof vector.x);
            std::memcpy(&vector.y, &*y, sizeof vector.y);
            return vector.to_variant();
        }
        case BYTES: {
            const std::optional<QByteArray> bytes = blob();
            if (!bytes) return std::nullopt;
            return QVariant(*bytes);
        }
        case LIST: {
            const std::optional<quint32> count = this->count();
            if (!count) return std::nullopt;
            QVariantList list;
            list.reserve(qsizetype(*count));
            for (quint32 i = 0; i < *count; ++i) {
                std::optional<QVariant> item = value(depth + 1);
                if (!item) return std::nullopt;
                list.append(std::move(*item));
            }
            return QVariant(list);
        }
        case MAP:
        // The two share a layout and differ in what they build: the map sorts its keys, the record
        // keeps the order of the bytes.
        case RECORD: {
            const std::optional<quint32> count = this->count();
            if (!count) return std::nullopt;
            QVariantMap map;
            OrderedRecord record;
            for (quint32 i = 0; i < *count; ++i) {
                const std::optional<QString> key = string();
                if (!key) return std::nullopt;
                std::optional<QVariant> item = value(depth + 1);
                if (!item) return std::nullopt;
                // A repeated key would silently drop one of the values.
                if (*tag == MAP) {
                    if (map.contains(*key)) return std::nullopt;
                    map.insert(*key, std::move(*item));
                } else {
                    if (record.contains(*key)) return std::nullopt;
                    record.insert(*key, std::move(*item));
                }
            }
            return *tag == MAP ? QVariant(map) : QVariant::fromValue(record);
        }
        default:
            return std::nullopt;
        }
    }

private:
    std::optional<quint8> byte() {
        // The reads compare with what is left, not with `offset` plus a length, so a huge length
        // cannot overflow the sum.
        if (data.size() - offset < 1) return std::nullopt;
        return quint8(data[offset++]);
    }

    std::optional<quint32> u32() {
        if (data.size() - offset < 4) return std::nullopt;
        const auto *p = reinterpret_cast<const unsigned char *>(data.constData()) + offset;
        offset += 4;
        return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
    }

    std::optional<quint64> u64() {
        const std::optional<quint32> low = u32();
        const std::optional<quint32> high = low ? u32() : std::nullopt;
        if (!high) return std::nullopt;
        return quint64(*low) | (quint64(*high) << 32);
    }

    // An element count: every element takes at least one byte, so a count beyond the bytes left is refused
    // before anything is reserved for it.
    std::optional<quint32> count() {
        const std::optional<quint32> n = u32();
        if (!n || qint64(*n) > data.size() - offset) return std::nullopt;
        return n;
    }

    std::optional<QByteArray> blob() {
        const std::optional<quint32> length = u32();
        if (!length || qint64(*length) > data.size() - offset) return std::nullopt;
        QByteArray bytes = data.mid(offset, qsizetype(*length));
        offset += qsizetype(*length);
        return bytes;
    }

    std::optional<QString> string() {
        const std::optional<QByteArray> bytes = blob();
        if (!bytes) return std::nullopt;
        // Stateless makes a sequence cut off at the end an error instead of keeping it for a next
        // call. The conversion happens when the result becomes a QString, so hasError() has to be
        // asked after that.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(*bytes);
        if (decoder.hasError()) return std::nullopt;
        return text;
    }

    // A reference, not a copy: the bytes must outlive the reader, as decode()'s argument does.
    const QByteArray &data;
    qsizetype offset = 0;
};

}  // namespace

std::optional<QByteArray> PeerValueCodec::encode(const QVariant &value) {
    QByteArray out;
    out.reserve(256);
    if (!write(out, value, 0)) return std::nullopt;
    return out;
}

std::optional<QVariant> PeerValueCodec::decode(const QByteArray &bytes) {
    Reader reader(bytes);
    std::optional<QVariant> value = reader.value(0);
    // Bytes after the value are refused too: 02 alone is false, but 02 00 is nothing.
    if (!value || !reader.at_end()) return std::nullopt;
    return value;
}

}  // namespace kovrat

/*
 * Turns message maps into compact JSON bytes and back, and packs large snapshots into a zlib frame
 * behind a small header. On the way in, decode bounds the size, parses, walks the whole tree with
 * valid and only then converts it, so convert can read without checks. decode_from_server looks at
 * the first four bytes to tell a frame from plain JSON, and an inflated frame goes through decode
 * as well. Failure is an empty map or byte array, while compact_snapshot hands back its input when
 * a frame brings no gain.
 */
#include "online/dedicated_wire.h"

#include "core/sim/vec2.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QVariantList>

#include <zlib.h>

#include <cmath>

namespace kovrat {

namespace {

// Tags a Vec2 on the wire: Vec2(1, 2) travels as {"$v2":[1,2]}. An incoming object that uses this
// key for anything else is refused by valid.
const QString VECTOR_KEY = QStringLiteral("$v2");

// Counts a surrogate pair as one, so the limits are in Unicode characters rather than UTF-16
// units: a letter followed by an emoji outside the basic plane has size 3 but counts as 2. An
// unpaired surrogate counts as one.
qsizetype code_points(const QString &text) {
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
        ++count;
    }
    return count;
}

QJsonValue to_json(const QVariant &value);

QJsonArray to_json_array(const QVariantList &list) {
    QJsonArray array;
    for (const QVariant &element : list) array.append(to_json(element));
    return array;
}

QJsonValue to_json(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        QJsonObject object;
        for (auto it = map.cbegin(); it != map.cend(); ++it) object.insert(it.key(), to_json(it.value()));
        return object;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return to_json_array(value.toList());
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::Nullptr:
    case QMetaType::UnknownType:
        return QJsonValue(QJsonValue::Null);
    default:
        break;
    }
    // Vec2 has no constant type id to switch on, hence the test here. Comparing the exact type
    // keeps out types that merely have a conversion to Vec2; those go on to fromVariant.
    if (value.canConvert<Vec2>() && value.metaType() == QMetaType::fromType<Vec2>()) {
        const Vec2 v = value.value<Vec2>();
        return QJsonObject{{VECTOR_KEY, QJsonArray{double(v.x), double(v.y)}}};
    }
    return QJsonValue::fromVariant(value);
}

// The validation walk: every limit checked before anything is converted.
bool valid(const QJsonValue &value, int depth) {
    // The root is checked at depth 0 and each nesting adds one. Refusing here also bounds the
    // recursion of valid and, later, of convert.
    if (depth > DedicatedWire::MAX_DEPTH) return false;
    switch (value.type()) {
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        if (object.size() > DedicatedWire::MAX_MEMBERS) return false;
        if (object.contains(VECTOR_KEY)) {
            // The tag has to stand alone: {"$v2":[1,2],"a":0} is refused, because convert would
            // drop the extra member.
            if (object.size() != 1) return false;
            const QJsonValue pair = object.value(VECTOR_KEY);
            if (!pair.isArray()) return false;
            const QJsonArray array = pair.toArray();
            if (array.size() != 2 || !array.at(0).isDouble() || !array.at(1).isDouble()) return false;
            // The pair and its numbers are nested like any other value.
            if (depth + 2 > DedicatedWire::MAX_DEPTH) return false;
            return std::isfinite(array.at(0).toDouble()) && std::isfinite(array.at(1).toDouble());
        }
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            if (code_points(it.key()) > DedicatedWire::MAX_KEY_CHARACTERS) return false;
            if (!valid(it.value(), depth + 1)) return false;
        }
        return true;
    }
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        if (array.size() > DedicatedWire::MAX_ELEMENTS) return false;
        for (const QJsonValue &element : array) {
            if (!valid(element, depth + 1)) return false;
        }
        return true;
    }
    case QJsonValue::Double:
        return std::isfinite(value.toDouble());
    case QJsonValue::String:
        return code_points(value.toString()) <= DedicatedWire::MAX_STRING_CHARACTERS;
    case QJsonValue::Bool:
    case QJsonValue::Null:
        return true;
    case QJsonValue::Undefined:
        break;
    }
    return false;
}

QVariant number(const QJsonValue &value) {
    // Qt keeps integer literals that fit in 64 bits as integers; the wire's one number kind is a real.
    const double real = value.toDouble();
    // Whole values come back as int and the rest as double: 3.0 gives int 3, 2.5 stays 2.5. The
    // range is tested before the cast, since converting a double that int can't hold is undefined.
    if (real == std::floor(real) && std::fabs(real) <= double(DedicatedWire::MAX_INTEGER)) {
        return int(real);
    }
    return real;
}

QVariant convert(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        if (object.contains(VECTOR_KEY)) {
            const QJsonArray pair = object.value(VECTOR_KEY).toArray();
            return QVariant::fromValue(Vec2(float(pair.at(0).toDouble()), float(pair.at(1).toDouble())));
        }
        QVariantMap map;
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) map.insert(it.key(), convert(it.value()));
        return map;
    }
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        QVariantList list;
        list.reserve(array.size());
        for (const QJsonValue &element : array) list.append(convert(element));
        return list;
    }
    case QJsonValue::Double:
        return number(value);
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool();
    default:
        return QVariant::fromValue(nullptr);
    }
}

// Little-endian whatever the host's byte order, the mirror of write_u32. The caller has to make
// sure that four bytes are there from offset on.
quint32 read_u32(const QByteArray &bytes, int offset) {
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData()) + offset;
    return quint32(data[0]) | (quint32(data[1]) << 8) | (quint32(data[2]) << 16) | (quint32(data[3]) << 24);
}

void write_u32(QByteArray &bytes, quint32 value) {
    for (int shift = 0; shift < 32; shift += 8) bytes.append(char((value >> shift) & 0xff));
}

// Inflates at most `expected` bytes; empty unless the stream yields exactly that many and ends.
QByteArray inflate_exactly(const char *data, qsizetype size, quint32 expected) {
    QByteArray out(qsizetype(expected) + 1, Qt::Uninitialized);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return {};
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    stream.avail_in = uInt(size);
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    // One byte of room past the announcement tells a longer stream apart from an exact one.
    stream.avail_out = uInt(out.size());
    // With 100 bytes expected there is room for 101: a stream of 101 ends but fails the count, and
    // a longer one runs out of room before Z_STREAM_END.
    const int result = inflate(&stream, Z_FINISH);
    const uLong produced = stream.total_out;
    inflateEnd(&stream);
    if (result != Z_STREAM_END || produced != expected) return {};
    out.truncate(qsizetype(expected));
    return out;
}

}  // namespace

QByteArray DedicatedWire::encode(const QVariantMap &data) {
    QJsonObject object;
    for (auto it = data.cbegin(); it != data.cend(); ++it) object.insert(it.key(), to_json(it.value()));
    QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
    if (text.size() > MAX_BYTES) return {};
    return text;
}

QVariantMap DedicatedWire::decode(const QByteArray &bytes) {
    if (bytes.isEmpty() || bytes.size() > MAX_BYTES) return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return {};
    const QJsonValue root(document.object());
    if (!valid(root, 0)) return {};
    // Every accepted message has a string type, so its map is never empty and callers can take an
    // empty map as refusal.
    if (!root.toObject().value(QStringLiteral("type")).isString()) return {};
    return convert(root).toMap();
}

QVariantMap DedicatedWire::decode_from_server(const QByteArray &bytes, bool compact_enabled) {
    // The length test comes first because read_u32 needs four bytes. Anything without the magic is
    // treated as plain JSON, whether or not compact frames are enabled.
    if (bytes.size() < 4 || read_u32(bytes, 0) != SNAPSHOT_MAGIC) return decode(bytes);
    if (!compact_enabled || bytes.size() <= 14 || bytes.size() > MAX_BYTES) return {};
    const quint32 announced = read_u32(bytes, 4);
    // The announced size is bounded before inflate_exactly allocates that much, so a short frame
    // can't demand a huge buffer.
    if (announced < quint32(MIN_SNAPSHOT_BYTES) || announced > quint32(MAX_BYTES)) return {};
    const QByteArray text =
        inflate_exactly(bytes.constData() + SNAPSHOT_HEADER, bytes.size() - SNAPSHOT_HEADER, announced);
    if (text.isEmpty()) return {};
    QVariantMap message = decode(text);
    // Frames may carry only snapshots with a state object; a state written as a tagged vector has
    // become a Vec2 by now and fails the type test.
    if (message.value(QStringLiteral("type")).toString() != QLatin1String("snapshot") ||
        message.value(QStringLiteral("state")).typeId() != QMetaType::QVariantMap) {
        return {};
    }
    return message;
}

QByteArray DedicatedWire::compact_snapshot(const QByteArray &text) {
    if (text.size() < MIN_SNAPSHOT_BYTES || text.size() > MAX_BYTES) return text;
    uLongf bound = compressBound(uLong(text.size()));
    // Room for the header is left in front so that zlib writes straight into place. compress2 then
    // sets bound from the worst case to the real size.
    QByteArray frame(qsizetype(SNAPSHOT_HEADER) + qsizetype(bound), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(frame.data()) + SNAPSHOT_HEADER, &bound,
                  reinterpret_cast<const Bytef *>(text.constData()), uLong(text.size()), Z_BEST_SPEED) != Z_OK) {
        return text;
    }
    // A frame has to save more than 64 bytes over the plain text, header included. For 1000 bytes
    // of text and a header of two 32-bit words, 927 compressed bytes are framed and 928 are not.
    if (qsizetype(bound) + SNAPSHOT_HEADER + 64 >= text.size()) return text;
    QByteArray header;
    write_u32(header, SNAPSHOT_MAGIC);
    write_u32(header, quint32(text.size()));
    frame.replace(0, SNAPSHOT_HEADER, header);
    frame.truncate(SNAPSHOT_HEADER + qsizetype(bound));
    return frame;
}

}  // namespace kovrat

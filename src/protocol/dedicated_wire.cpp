#include "protocol/dedicated_wire.h"

#include "core/base/ordered_record.h"
#include "core/sim/vec2.h"
#include "protocol/snapshot_packer.h"
#include "protocol/wire_json_reader.h"
#include "protocol/message_keys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QVariantList>

#include <zlib.h>

#include <charconv>
#include <cmath>

namespace kovrat {

namespace {


// The writers take the depth of the value they write (the message is at 0) and return false, leaving `out` half
// written, for a value nested deeper than the decoder accepts.
bool write_value(QByteArray &out, const QVariant &value, int depth);

void write_string(QByteArray &out, const QString &text) {
    static const char HEX[] = "0123456789abcdef";
    out.append('"');
    // Keys, ids and most texts are printable ASCII: they go straight from their UTF-16 units.
    const char16_t *units = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype count = text.size();
    bool plain = true;
    for (qsizetype i = 0; i < count && plain; ++i) {
        plain = units[i] >= 0x20 && units[i] < 0x7f && units[i] != '"' && units[i] != '\\';
    }
    if (plain) {
        const qsizetype start = out.size();
        out.resize(start + count + 1);
        char *to = out.data() + start;
        for (qsizetype i = 0; i < count; ++i) to[i] = char(units[i]);
        to[count] = '"';
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    const char *run = utf8.constData();
    const char *const stop = run + utf8.size();
    // Runs of bytes that need no escape go in one append.
    for (const char *cursor = run; cursor < stop; ++cursor) {
        const auto byte = static_cast<unsigned char>(*cursor);
        if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
        out.append(run, cursor - run);
        if (byte < 0x20) {
            out.append("\\u00").append(HEX[byte >> 4]).append(HEX[byte & 0xf]);
        } else {
            out.append('\\').append(char(byte));
        }
        run = cursor + 1;
    }
    out.append(run, stop - run);
    out.append('"');
}

void write_real(QByteArray &out, double real) {
    // JSON has no infinities or NaN.
    if (!std::isfinite(real)) {
        out.append("null");
        return;
    }
    // The shortest digits that read back to the same double.
    char digits[32];
    const auto written = std::to_chars(digits, digits + sizeof digits, real);
    out.append(digits, written.ptr - digits);
}

void write_whole(QByteArray &out, qint64 whole) {
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, whole);
    out.append(digits, written.ptr - digits);
}

// A vector component is a 32-bit real: the shortest digits that read back to that float are enough, about
// half of what the same number printed as a double takes. The reader parses a double and narrows it; where
// that could land on another float the double's digits go instead.
void write_component(QByteArray &out, float component) {
    if (!std::isfinite(component)) {
        out.append("null");
        return;
    }
    char digits[32];
    const auto written = std::to_chars(digits, digits + sizeof digits, component);
    double back = 0.0;
    const auto read = std::from_chars(digits, written.ptr, back);
    if (written.ec != std::errc() || read.ec != std::errc() || float(back) != component) {
        write_real(out, double(component));
        return;
    }
    out.append(digits, written.ptr - digits);
}

bool write_map(QByteArray &out, const QVariantMap &map, int depth) {
    out.append('{');
    bool first = true;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (!first) out.append(',');
        first = false;
        write_string(out, it.key());
        out.append(':');
        if (!write_value(out, it.value(), depth + 1)) return false;
    }
    out.append('}');
    return true;
}

// Compact JSON text straight from the variant, the order of members carrying no meaning.
bool write_value(QByteArray &out, const QVariant &value, int depth) {
    if (depth > DedicatedWire::MAX_DEPTH) return false;
    switch (value.typeId()) {
    case QMetaType::QVariantMap:
        return write_map(out, value.toMap(), depth);
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        const QVariantList list = value.toList();
        out.append('[');
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (i) out.append(',');
            if (!write_value(out, list.at(i), depth + 1)) return false;
        }
        out.append(']');
        return true;
    }
    case QMetaType::Bool:
        out.append(value.toBool() ? "true" : "false");
        return true;
    case QMetaType::QString:
        write_string(out, value.toString());
        return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        write_whole(out, value.toLongLong());
        return true;
    case QMetaType::ULongLong:
        out.append(QByteArray::number(value.toULongLong()));
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
        write_real(out, value.toDouble());
        return true;
    case QMetaType::Nullptr:
    case QMetaType::UnknownType:
        out.append("null");
        return true;
    default:
        break;
    }
    if (value.metaType() == QMetaType::fromType<OrderedRecord>()) {
        // A record whose order is meaning (a snapshot's actors) goes out in its own order.
        const OrderedRecord record = value.value<OrderedRecord>();
        out.append('{');
        bool first = true;
        for (const auto &entry : record) {
            if (!first) out.append(',');
            first = false;
            write_string(out, entry.first);
            out.append(':');
            if (!write_value(out, entry.second, depth + 1)) return false;
        }
        out.append('}');
        return true;
    }
    if (value.metaType() == QMetaType::fromType<Vec2>()) {
        // Its components stand two levels deeper, inside the "$v2" object's array.
        if (depth + 2 > DedicatedWire::MAX_DEPTH) return false;
        const Vec2 v = value.value<Vec2>();
        out.append("{\"$v2\":[");
        write_component(out, v.x);
        out.append(',');
        write_component(out, v.y);
        out.append("]}");
        return true;
    }
    // Anything else travels as Qt's JSON form of it.
    out.append(QJsonDocument(QJsonArray{QJsonValue::fromVariant(value)}).toJson(QJsonDocument::Compact).mid(1).chopped(1));
    return true;
}

quint32 read_u32(const QByteArray &bytes, int offset) {
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData()) + offset;
    return quint32(data[0]) | (quint32(data[1]) << 8) | (quint32(data[2]) << 16) | (quint32(data[3]) << 24);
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
    const int result = inflate(&stream, Z_FINISH);
    const uLong produced = stream.total_out;
    inflateEnd(&stream);
    if (result != Z_STREAM_END || produced != expected) return {};
    out.truncate(qsizetype(expected));
    return out;
}

}  // namespace

bool DedicatedWire::append_value(QByteArray &out, const QVariant &value, int depth) {
    return write_value(out, value, depth);
}
void DedicatedWire::append_string(QByteArray &out, const QString &text) { write_string(out, text); }
void DedicatedWire::append_real(QByteArray &out, double real) { write_real(out, real); }
void DedicatedWire::append_whole(QByteArray &out, qint64 whole) { write_whole(out, whole); }

void DedicatedWire::append_vector(QByteArray &out, const Vec2 &vector) {
    out.append("{\"$v2\":[");
    write_component(out, vector.x);
    out.append(',');
    write_component(out, vector.y);
    out.append("]}");
}

QByteArray DedicatedWire::encode(const QVariantMap &data) {
    QByteArray text;
    text.reserve(1024);
    if (!write_map(text, data, 0) || text.size() > MAX_BYTES) return {};
    return text;
}

QVariantMap DedicatedWire::decode(const QByteArray &bytes) {
    if (bytes.isEmpty() || bytes.size() > MAX_BYTES) return {};
    QVariant root;
    if (!WireJsonReader::read(bytes, root) || root.typeId() != QMetaType::QVariantMap) return {};
    QVariantMap message = root.toMap();
    if (message.value(MessageKeys::TYPE).typeId() != QMetaType::QString) return {};
    return message;
}

std::optional<InputMessage> DedicatedWire::decode_input(const QByteArray &bytes) {
    if (bytes.isEmpty() || bytes.size() > MAX_BYTES) return std::nullopt;
    return WireJsonReader::read_input(bytes);
}

QVariantMap DedicatedWire::decode_from_server(const QByteArray &bytes, bool compact_enabled) {
    if (bytes.size() < 4 || read_u32(bytes, 0) != SNAPSHOT_MAGIC) return decode(bytes);
    if (!compact_enabled || bytes.size() <= 14 || bytes.size() > MAX_BYTES) return {};
    const quint32 announced = read_u32(bytes, 4);
    if (announced < quint32(MIN_SNAPSHOT_BYTES) || announced > quint32(MAX_BYTES)) return {};
    const QByteArray text =
        inflate_exactly(bytes.constData() + SNAPSHOT_HEADER, bytes.size() - SNAPSHOT_HEADER, announced);
    if (text.isEmpty()) return {};
    QVariantMap message = decode(text);
    if (message.value(MessageKeys::TYPE).toString() != QLatin1String("snapshot") ||
        message.value(MessageKeys::STATE).typeId() != QMetaType::QVariantMap) {
        return {};
    }
    return message;
}

std::optional<MatchSnapshot> DedicatedWire::read_snapshot_frame(const QByteArray &bytes, bool compact_enabled) {
    if (bytes.size() < 4 || read_u32(bytes, 0) != SNAPSHOT_MAGIC) return WireJsonReader::read_snapshot(bytes);
    if (!compact_enabled || bytes.size() <= 14 || bytes.size() > MAX_BYTES) return std::nullopt;
    const quint32 announced = read_u32(bytes, 4);
    if (announced < quint32(MIN_SNAPSHOT_BYTES) || announced > quint32(MAX_BYTES)) return std::nullopt;
    const QByteArray text =
        inflate_exactly(bytes.constData() + SNAPSHOT_HEADER, bytes.size() - SNAPSHOT_HEADER, announced);
    if (text.isEmpty()) return std::nullopt;
    return WireJsonReader::read_snapshot(text);
}

std::optional<MatchSnapshot> DedicatedWire::decode_snapshot(const QByteArray &bytes, bool compact_enabled) {
    if (std::optional<MatchSnapshot> typed = read_snapshot_frame(bytes, compact_enabled)) return typed;
    const QVariantMap message = decode_from_server(bytes, compact_enabled);
    const QVariant state = message.value(MessageKeys::STATE);
    if (message.value(MessageKeys::TYPE).toString() != QLatin1String("snapshot") ||
        state.typeId() != QMetaType::QVariantMap) {
        return std::nullopt;
    }
    return MatchSnapshot::parse(state.toMap());
}

QByteArray DedicatedWire::compact_snapshot(const QByteArray &text) {
    // One frame: a packer of its own. A sender of many keeps one SnapshotPacker instead.
    SnapshotPacker packer;
    return packer.pack(text);
}

}  // namespace kovrat

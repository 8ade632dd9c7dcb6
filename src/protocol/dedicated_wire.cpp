/*
 * Reads and writes the game server's socket messages as JSON text and opens compact snapshot
 * frames. Both roads for server frames look at the first four bytes: without the magic the bytes
 * go to a text reader as they are, with it the stream behind the header is inflated first and the
 * result goes to the same kind of reader. decode_snapshot() tries the typed road and falls back to
 * the generic one. Failures come back as an empty or absent value, so callers test the result.
 */
#include "protocol/dedicated_wire.h"

#include "core/base/ordered_record.h"
#include "core/sim/vec2.h"
#include "protocol/snapshot_packer.h"
#include "protocol/wire_json_reader.h"
#include "protocol/message_keys.h"

#include "core/wire/json_reader.h"
#include "core/wire/json_writer.h"

#include <QVariantList>

#include <zlib.h>


namespace kovrat {

namespace {

// The caller must know that four bytes exist from `offset` on, as nothing is checked here. Reading
// through unsigned char keeps a byte above 0x7f from being sign-extended into the higher bits; the
// bytes 00 02 00 00 give 512 on any host.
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
    // Input and output are both there in full, so one call has to finish. With 512 announced, the
    // buffer holds 513: a stream of 512 ends with total_out at 512, one of 513 ends with the wrong
    // total, and a longer or cut one does not reach Z_STREAM_END.
    const int result = inflate(&stream, Z_FINISH);
    const uLong produced = stream.total_out;
    inflateEnd(&stream);
    if (result != Z_STREAM_END || produced != expected) return {};
    out.truncate(qsizetype(expected));
    return out;
}

}  // namespace

JsonLimits DedicatedWire::limits() {
    JsonLimits wire;
    wire.form = JsonLimits::Form::WIRE;
    wire.max_depth = MAX_DEPTH;
    wire.max_members = MAX_MEMBERS;
    wire.max_elements = MAX_ELEMENTS;
    wire.max_key_characters = MAX_KEY_CHARACTERS;
    wire.max_string_characters = MAX_STRING_CHARACTERS;
    return wire;
}

QByteArray DedicatedWire::encode(const QVariantMap &data) {
    QByteArray text;
    text.reserve(1024);
    // The writer may have appended part of the message before it fails, so the text is dropped,
    // not returned. The size is judged on the finished text: 32768 bytes pass, 32769 do not.
    if (!JsonWriter::append_value(text, data, 0, limits()) || text.size() > MAX_BYTES) return {};
    return text;
}

QVariantMap DedicatedWire::decode(const QByteArray &bytes) {
    if (bytes.isEmpty() || bytes.size() > MAX_BYTES) return {};
    const Result<QVariant> root = JsonReader::read(bytes, limits());
    if (!root || root->typeId() != QMetaType::QVariantMap) return {};
    QVariantMap message = root->toMap();
    // A missing member yields an invalid QVariant, so this one test refuses both an absent "type"
    // and one that is not a text.
    if (message.value(MessageKeys::TYPE).typeId() != QMetaType::QString) return {};
    return message;
}

std::optional<InputMessage> DedicatedWire::decode_input(const QByteArray &bytes) {
    if (bytes.isEmpty() || bytes.size() > MAX_BYTES) return std::nullopt;
    return WireJsonReader::read_input(bytes);
}

bool DedicatedWire::decode_input(const QByteArray &bytes, InputMessage &into) {
    if (bytes.isEmpty() || bytes.size() > MAX_BYTES) return false;
    return WireJsonReader::read_input(bytes, into);
}

QVariantMap DedicatedWire::decode_from_server(const QByteArray &bytes, bool compact_enabled) {
    // The length test must come first, because read_u32() would otherwise read past a short
    // message. JSON text cannot begin with "K", so a text message is not taken for a frame.
    if (bytes.size() < 4 || read_u32(bytes, 0) != SNAPSHOT_MAGIC) return decode(bytes);
    if (!compact_enabled || bytes.size() <= 14 || bytes.size() > MAX_BYTES) return {};
    const quint32 announced = read_u32(bytes, 4);
    // This bound is what limits the buffer of inflate_exactly(): whatever a frame announces, at
    // most 32769 bytes are allocated.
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
    // The tests of a compact frame here and in decode_from_server() have to stay the same, or one
    // road would take a frame that the other refuses.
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
    // One snapshot returned from where it was read (a move of it copies its inline arrays).
    std::optional<MatchSnapshot> snapshot = read_snapshot_frame(bytes, compact_enabled);
    if (!snapshot) {
        const QVariantMap message = decode_from_server(bytes, compact_enabled);
        const QVariant state = message.value(MessageKeys::STATE);
        // The type is tested again because decode_from_server() returns a text message of any
        // type, not just a snapshot.
        if (message.value(MessageKeys::TYPE).toString() == QLatin1String("snapshot") &&
            state.typeId() == QMetaType::QVariantMap) {
            snapshot = MatchSnapshot::parse(state.toMap());
        }
    }
    return snapshot;
}

QByteArray DedicatedWire::compact_snapshot(const QByteArray &text) {
    // One frame: a packer of its own. A sender of many keeps one SnapshotPacker instead.
    SnapshotPacker packer;
    return packer.pack(text);
}

}  // namespace kovrat

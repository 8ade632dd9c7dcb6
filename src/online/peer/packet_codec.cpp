/*
 * Carries a message through three stages each way: value encoding, zlib, and fragments when the
 * stream exceeds one packet. Sending runs `encode`, `compress` and `split`; receiving runs
 * `receive`, which hands a whole stream or a finished reassembly to `decode_stream`. `_pending`
 * holds unfinished messages by sender and serial, while `_completed` and `_completed_order` hold
 * the same set of ended keys, one for lookup and one for age, and must change together. Times come
 * from the caller and must share one monotonic clock, since expiry compares them by subtraction.
 */
#include "online/peer/packet_codec.h"

#include "protocol/peer_value_codec.h"

#include <zlib.h>

#include <algorithm>

namespace kovrat {

namespace {

void put_u16(QByteArray &out, quint16 value) {
    out.append(char(value & 0xff));
    out.append(char(value >> 8));
}

void put_u32(QByteArray &out, quint32 value) {
    for (int shift = 0; shift < 32; shift += 8) out.append(char((value >> shift) & 0xff));
}

// The unsigned cast keeps bytes of 0x80 and above from being sign-extended, and the quint32 result
// lets `read_u32` shift the upper half by 16 without signed overflow. There is no bounds check, so
// the caller verifies the length first.
quint32 read_u16(const QByteArray &bytes, int offset) {
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData()) + offset;
    return quint32(p[0]) | (quint32(p[1]) << 8);
}

quint32 read_u32(const QByteArray &bytes, int offset) {
    return read_u16(bytes, offset) | (read_u16(bytes, offset + 2) << 16);
}

QString message_key(const QString &sender, quint32 serial) {
    return sender + QLatin1Char('/') + QString::number(serial);
}

// The slash right after the sender is required, so forgetting "ab" leaves the key "abc/7" alone.
bool is_sender_key(const QString &key, const QString &sender) {
    return key.size() > sender.size() && key.startsWith(sender) && key.at(sender.size()) == QLatin1Char('/');
}

}  // namespace

// `compressBound` gives the worst-case size, so the buffer fits incompressible input too;
// `compress2` then overwrites `size` with the length really written.
QByteArray PacketCodec::compress(const QByteArray &bytes) {
    uLongf size = compressBound(uLong(bytes.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(bytes.constData()),
                  uLong(bytes.size()), Z_BEST_COMPRESSION) != Z_OK) {
        return {};
    }
    out.truncate(qsizetype(size));
    return out;
}

QByteArray PacketCodec::decompress(const QByteArray &stream) {
    if (stream.size() < 6) return {};
    const auto first = quint8(stream[0]);
    const auto second = quint8(stream[1]);
    // Checks the two-byte zlib header before allocating: method 8 is deflate, and the pair read as
    // a big-endian number must be a multiple of 31. For example 0x78 0xDA is 30938, which is 31 *
    // 998.
    if ((first & 0x0f) != 8 || (first * 256 + second) % 31 != 0) return {};
    // One byte of room past the cap tells a stream that would exceed it from one that fills it exactly.
    QByteArray out(MAX_MESSAGE + 1, Qt::Uninitialized);
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return {};
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stream.constData()));
    z.avail_in = uInt(stream.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const int result = inflate(&z, Z_FINISH);
    const uLong produced = z.total_out;
    const uInt left = z.avail_in;
    inflateEnd(&z);
    // Bytes after the end of the stream are refused as well: a packet is one stream and nothing else.
    if (result != Z_STREAM_END || produced > uLong(MAX_MESSAGE) || left != 0) return {};
    out.truncate(qsizetype(produced));
    return out;
}

QVariantMap PacketCodec::decode_stream(const QByteArray &stream) {
    const QByteArray encoded = decompress(stream);
    if (encoded.size() < 4) return {};
    const std::optional<QVariant> value = PeerValueCodec::decode(encoded);
    if (!value || value->typeId() != QMetaType::QVariantMap) return {};
    QVariantMap message = value->toMap();
    // A missing "type" reads as an invalid QVariant, whose type is not QString, so it is refused
    // like one of the wrong type.
    if (message.size() > MAX_KEYS || message.value(QStringLiteral("type")).typeId() != QMetaType::QString) return {};
    return message;
}

// The caller must put a string under "type": its absence is not noticed here, but `decode_stream`
// refuses such a message on the receiving side.
QList<QByteArray> PacketCodec::encode(const QVariantMap &message) {
    if (message.size() > MAX_KEYS) return {};
    const std::optional<QByteArray> encoded = PeerValueCodec::encode(message);
    if (!encoded || encoded->size() > MAX_MESSAGE) return {};
    const QByteArray stream = compress(*encoded);
    if (stream.isEmpty()) return {};
    return split(stream);
}

QList<QByteArray> PacketCodec::split(const QByteArray &stream) {
    if (stream.isEmpty() || stream.size() > MAX_COMPRESSED) return {};
    if (stream.size() <= MAX_PACKET) return {stream};
    // Raised only for fragmented messages, because a whole packet carries no serial. All fragments
    // of one message share the value.
    ++_serial;
    const int total = int(stream.size());
    // Rounds up: 2500 bytes give (2500 + 1083) / 1084 = 3 parts with payloads of 1084, 1084 and
    // 332 bytes. The largest allowed stream, 33024 bytes, gives 31 parts, exactly MAX_PARTS, so a
    // change to the size limits must keep these in step.
    const int parts = (total + CHUNK - 1) / CHUNK;
    QList<QByteArray> packets;
    packets.reserve(parts);
    for (int index = 0; index < parts; ++index) {
        QByteArray packet;
        packet.reserve(MAX_PACKET);
        put_u32(packet, MAGIC);
        put_u32(packet, _serial);
        put_u16(packet, quint16(index));
        put_u16(packet, quint16(parts));
        put_u32(packet, quint32(total));
        packet.append(stream.mid(qsizetype(index) * CHUNK, CHUNK));
        packets.append(packet);
    }
    return packets;
}

QVariantMap PacketCodec::receive(const QString &sender, const QByteArray &frame, qint64 now) {
    // Runs first so that stale reassemblies do not use up the slots counted below.
    expire(now);
    if (frame.isEmpty() || frame.size() > MAX_PACKET) return {};
    if (frame.size() < 4 || read_u32(frame, 0) != MAGIC) return decode_stream(frame);
    if (frame.size() < HEADER) return {};

    const quint32 serial = read_u32(frame, 4);
    const int index = int(read_u16(frame, 8));
    const int parts = int(read_u16(frame, 10));
    const quint32 total = read_u32(frame, 12);
    // `total` is compared while still unsigned, so a huge value cannot turn negative in the cast
    // to int. Streams of up to MAX_PACKET bytes travel whole, so a fragment announcing such a
    // total is refused.
    if (total <= quint32(MAX_PACKET) || total > quint32(MAX_COMPRESSED) || parts < 2 || parts > MAX_PARTS ||
        index >= parts) {
        return {};
    }
    const int size = int(total);
    // The part count and payload length must be those `split` would produce: with a total of 2500,
    // index 2 must carry exactly 332 bytes. A full set of chunks therefore always adds up to
    // `total`.
    if (parts != (size + CHUNK - 1) / CHUNK || frame.size() - HEADER != std::min(CHUNK, size - index * CHUNK)) {
        return {};
    }

    const QString key = message_key(sender, serial);
    if (_completed.contains(key)) return {};
    auto it = _pending.find(key);
    if (it == _pending.end()) {
        if (_pending.size() >= MAX_PENDING || _pending_of(sender) >= MAX_PER_SENDER) return {};
        // `at` is the time of the first fragment and is not renewed by later ones, so the whole
        // message has TTL_MS to arrive.
        it = _pending.insert(key, Reassembly{sender, parts, size, now, {}});
    }
    const QByteArray payload = frame.mid(HEADER);
    Reassembly &reassembly = *it;
    const auto held = reassembly.chunks.constFind(index);
    // An identical repeat of a fragment is harmless. One that contradicts what is held ends the
    // message, and its key is remembered so that the remaining fragments do not open a new
    // reassembly.
    if (reassembly.parts != parts || reassembly.total != size ||
        (held != reassembly.chunks.cend() && *held != payload)) {
        _pending.erase(it);
        _remember(key, now);
        return {};
    }
    reassembly.chunks.insert(index, payload);
    if (reassembly.chunks.size() < reassembly.parts) return {};

    QByteArray stream;
    stream.reserve(reassembly.total);
    // QMap iterates in index order, so fragments may arrive in any order.
    for (const QByteArray &chunk : std::as_const(reassembly.chunks)) stream.append(chunk);
    _pending.erase(it);
    _remember(key, now);
    return decode_stream(stream);
}

void PacketCodec::expire(qint64 now) {
    for (auto it = _pending.begin(); it != _pending.end();) {
        it = now - it->at >= TTL_MS ? _pending.erase(it) : std::next(it);
    }
    const auto stale = [&](const QPair<QString, qint64> &entry) { return now - entry.second >= COMPLETED_TTL_MS; };
    if (std::any_of(_completed_order.cbegin(), _completed_order.cend(), stale)) {
        _completed_order.removeIf(stale);
        _completed.clear();
        // Rebuilt from the trimmed list so that both containers hold the same keys again.
        for (const auto &[key, at] : std::as_const(_completed_order)) _completed.insert(key, at);
    }
}

void PacketCodec::forget_sender(const QString &sender) {
    for (auto it = _pending.begin(); it != _pending.end();) {
        it = it->sender == sender ? _pending.erase(it) : std::next(it);
    }
    const auto of_sender = [&](const QPair<QString, qint64> &entry) { return is_sender_key(entry.first, sender); };
    _completed_order.removeIf(of_sender);
    for (auto it = _completed.begin(); it != _completed.end();) {
        it = is_sender_key(it.key(), sender) ? _completed.erase(it) : std::next(it);
    }
}

// The serial is kept because receivers may still remember earlier ones and would drop fragments
// that reused them.
void PacketCodec::clear() {
    _pending.clear();
    _completed_order.clear();
    _completed.clear();
}

void PacketCodec::_remember(const QString &key, qint64 now) {
    _completed_order.append({key, now});
    _completed.insert(key, now);
    // At the 513th key the oldest is dropped, from the list and the hash together.
    while (_completed_order.size() > MAX_COMPLETED) {
        _completed.remove(_completed_order.takeFirst().first);
    }
}

int PacketCodec::_pending_of(const QString &sender) const {
    return int(std::count_if(_pending.cbegin(), _pending.cend(),
                             [&](const Reassembly &reassembly) { return reassembly.sender == sender; }));
}

}  // namespace kovrat

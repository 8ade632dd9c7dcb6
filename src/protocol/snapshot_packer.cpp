#include "protocol/snapshot_packer.h"

#include "protocol/dedicated_wire.h"

#include <zlib.h>

namespace kovrat {

namespace {

// Snapshots are a few kilobytes; the window still spans the largest text a frame may carry.
constexpr int WINDOW_BITS = 15;
constexpr int MEMORY_LEVEL = 8;
// A snapshot's text is mostly digits of reals in a fixed frame of keys: the filtered strategy, which favours
// literals over short matches there, takes about 1 % off a 5 v 5 frame at the same cost; higher levels and a
// larger memory level take nothing more off it.
constexpr int STRATEGY = Z_FILTERED;

void put_u32(char *at, quint32 value) {
    for (int i = 0; i < 4; ++i) at[i] = char((value >> (8 * i)) & 0xff);
}

}  // namespace

SnapshotPacker::SnapshotPacker() : stream(std::make_unique<z_stream_s>()) {
    *stream = z_stream_s{};
    ready = deflateInit2(stream.get(), Z_DEFAULT_COMPRESSION, Z_DEFLATED, WINDOW_BITS, MEMORY_LEVEL,
                         STRATEGY) == Z_OK;
}

SnapshotPacker::~SnapshotPacker() {
    if (ready) deflateEnd(stream.get());
}

QByteArray SnapshotPacker::pack(const QByteArray &text) {
    if (!ready || text.size() < DedicatedWire::MIN_SNAPSHOT_BYTES || text.size() > DedicatedWire::MAX_BYTES) {
        return text;
    }
    if (deflateReset(stream.get()) != Z_OK) return text;
    // The stream is used only when it is more than COMPACT_SAVING bytes smaller than the text: no room for
    // more, so a stream that does not pay runs out of room and the text goes as it is.
    const qsizetype room = text.size() - DedicatedWire::COMPACT_SAVING - 1;
    QByteArray frame(DedicatedWire::SNAPSHOT_HEADER + room, Qt::Uninitialized);
    stream->next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.constData()));
    stream->avail_in = uInt(text.size());
    stream->next_out = reinterpret_cast<Bytef *>(frame.data()) + DedicatedWire::SNAPSHOT_HEADER;
    stream->avail_out = uInt(room);
    if (deflate(stream.get(), Z_FINISH) != Z_STREAM_END) return text;
    put_u32(frame.data(), DedicatedWire::SNAPSHOT_MAGIC);
    put_u32(frame.data() + 4, quint32(text.size()));
    frame.truncate(DedicatedWire::SNAPSHOT_HEADER + qsizetype(stream->total_out));
    return frame;
}

}  // namespace kovrat

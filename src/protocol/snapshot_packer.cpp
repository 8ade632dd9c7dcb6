#include "protocol/snapshot_packer.h"

#include "protocol/dedicated_wire.h"

#include <libdeflate.h>

namespace kovrat {

namespace {

// A snapshot is a few kilobytes compressed whole, once per broadcast, on the match threads: a whole-buffer
// compressor at its fastest level writes the same zlib stream format as a streaming one, in well under half
// the time of zlib's default level on these texts, and its frames come out no larger (its matcher and block
// splitting do better than zlib's on a snapshot's digits). Higher levels take under one percent more off.
constexpr int LEVEL = 1;

void put_u32(char *at, quint32 value) {
    for (int i = 0; i < 4; ++i) at[i] = char((value >> (8 * i)) & 0xff);
}

}  // namespace

SnapshotPacker::SnapshotPacker() : compressor(libdeflate_alloc_compressor(LEVEL)) {}

SnapshotPacker::~SnapshotPacker() { libdeflate_free_compressor(compressor); }

QByteArray SnapshotPacker::pack(const QByteArray &text) {
    if (!compressor || text.size() < DedicatedWire::MIN_SNAPSHOT_BYTES || text.size() > DedicatedWire::MAX_BYTES) {
        return text;
    }
    // The stream is used only when it is more than COMPACT_SAVING bytes smaller than the text: no room for
    // more, so a stream that does not pay runs out of room and the text goes as it is.
    const qsizetype room = text.size() - DedicatedWire::COMPACT_SAVING - 1;
    QByteArray frame(DedicatedWire::SNAPSHOT_HEADER + room, Qt::Uninitialized);
    const std::size_t written = libdeflate_zlib_compress(compressor, text.constData(), std::size_t(text.size()),
                                                         frame.data() + DedicatedWire::SNAPSHOT_HEADER,
                                                         std::size_t(room));
    if (written == 0) return text;
    put_u32(frame.data(), DedicatedWire::SNAPSHOT_MAGIC);
    put_u32(frame.data() + 4, quint32(text.size()));
    frame.truncate(DedicatedWire::SNAPSHOT_HEADER + qsizetype(written));
    return frame;
}

}  // namespace kovrat

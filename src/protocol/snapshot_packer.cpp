#include "protocol/snapshot_packer.h"

#include "protocol/dedicated_wire.h"

#include <isa-l/igzip_lib.h>

namespace kovrat {

namespace {

// A snapshot is a few kilobytes compressed whole, once per broadcast, on the match threads. Level 1 of this
// compressor writes the zlib stream any inflater reads in about three quarters of the time of the fastest
// level of a general whole-buffer compressor on these texts, its frames about one percent larger; level 0
// is faster still but its frames come out over half as large again, which a phone's data plan pays for.
constexpr quint32 LEVEL = 1;
// Its buffer for level 1 sized for texts of at most the wire's limit.
constexpr std::size_t LEVEL_BUFFER = ISAL_DEF_LVL1_SMALL;

void put_u32(char *at, quint32 value) {
    for (int i = 0; i < 4; ++i) at[i] = char((value >> (8 * i)) & 0xff);
}

}  // namespace

SnapshotPacker::SnapshotPacker()
    : stream(std::make_unique<isal_zstream>()), level_buffer(std::make_unique<quint8[]>(LEVEL_BUFFER)) {}

SnapshotPacker::~SnapshotPacker() = default;

QByteArray SnapshotPacker::pack(const QByteArray &text) {
    if (text.size() < DedicatedWire::MIN_SNAPSHOT_BYTES || text.size() > DedicatedWire::MAX_BYTES) return text;
    // The stream is used only when it is more than COMPACT_SAVING bytes smaller than the text: no room for
    // more, so a stream that does not pay runs out of room and the text goes as it is.
    const qsizetype room = text.size() - DedicatedWire::COMPACT_SAVING - 1;
    QByteArray frame(DedicatedWire::SNAPSHOT_HEADER + room, Qt::Uninitialized);
    isal_zstream &z = *stream;
    isal_deflate_stateless_init(&z);
    z.level = LEVEL;
    z.level_buf = level_buffer.get();
    z.level_buf_size = quint32(LEVEL_BUFFER);
    z.gzip_flag = IGZIP_ZLIB;
    z.end_of_stream = 1;
    z.flush = NO_FLUSH;
    z.next_in = reinterpret_cast<quint8 *>(const_cast<char *>(text.constData()));
    z.avail_in = quint32(text.size());
    z.next_out = reinterpret_cast<quint8 *>(frame.data()) + DedicatedWire::SNAPSHOT_HEADER;
    z.avail_out = quint32(room);
    if (isal_deflate_stateless(&z) != COMP_OK || z.avail_in != 0) return text;
    put_u32(frame.data(), DedicatedWire::SNAPSHOT_MAGIC);
    put_u32(frame.data() + 4, quint32(text.size()));
    frame.truncate(DedicatedWire::SNAPSHOT_HEADER + qsizetype(z.total_out));
    return frame;
}

}  // namespace kovrat

#include "protocol/snapshot_packer.h"

#include "protocol/dedicated_wire.h"

#include <isa-l/igzip_lib.h>

#include <algorithm>

namespace kovrat {

namespace {

// A snapshot is a few kilobytes compressed whole, once per broadcast, on the match threads. The fastest level
// of this compressor codes its matches and literals with one Huffman code given to it, written into each
// frame's block header; the higher levels build a code of their own for each frame, which on a text of a few
// kilobytes takes over half of their time for about three percent smaller frames than a code made for
// snapshots once. So: level 0 with a code built from the statistics of snapshot texts, still a zlib stream of
// one dynamic block that any inflater reads.
constexpr quint32 LEVEL = 0;

// What the snapshot code is built from: how often each literal or length symbol and each distance symbol of
// the fastest level's matching came up, per hundred snapshot texts, counted (isal_update_histogram) over 3,268
// snapshots spread over 1,000 s of a 3 v 3 and a 5 v 5 room playing the rooms bench's script. Digits, the
// separators and the few letters of the keys and hexadecimal ids lead; the code still gives every literal,
// length and distance a word, so any text compresses, only less well where it is unlike a snapshot.
constexpr quint64 LIT_LEN_COUNTS[ISAL_DEF_LIT_LEN_SYMBOLS] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 4104, 0, 100, 0, 0, 0, 0, 0, 0, 0, 4776, 979, 3743, 0,
    8702, 8909, 8438, 7985, 8118, 7786, 8709, 7994, 7171, 6814, 1912, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 936, 0, 1163, 0, 592,
    0, 2036, 2114, 2791, 2308, 3810, 2790, 195, 596, 1027, 0, 289, 843, 395, 303, 1378,
    491, 100, 627, 1294, 1663, 236, 200, 195, 0, 200, 0, 302, 0, 763, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    100, 0, 4515, 1691, 1154, 460, 782, 453, 336, 1102, 648, 313, 76, 103, 21, 131,
    1062, 361, 45, 2, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0,
};
constexpr quint64 DIST_COUNTS[ISAL_DEF_DIST_SYMBOLS] = {
    14, 2, 2, 1, 3, 2, 257, 187, 120, 321, 289, 775, 1410, 609, 2906, 541,
    1129, 916, 1486, 846, 661, 447, 332, 0, 0, 0, 0, 0, 0, 0,
};

// Built once for the process; the compressor only reads it.
isal_hufftables *snapshot_code() {
    static const std::unique_ptr<isal_hufftables> code = [] {
        const auto counts = std::make_unique<isal_huff_histogram>();
        std::copy(std::begin(LIT_LEN_COUNTS), std::end(LIT_LEN_COUNTS), counts->lit_len_histogram);
        std::copy(std::begin(DIST_COUNTS), std::end(DIST_COUNTS), counts->dist_histogram);
        auto built = std::make_unique<isal_hufftables>();
        // Counts as these always make a code; were it refused, the compressor's general code serves.
        if (isal_create_hufftables(built.get(), counts.get()) != 0) built.reset();
        return built;
    }();
    return code.get();
}

void put_u32(char *at, quint32 value) {
    for (int i = 0; i < 4; ++i) at[i] = char((value >> (8 * i)) & 0xff);
}

}  // namespace

SnapshotPacker::SnapshotPacker() : stream(std::make_unique<isal_zstream>()), code(snapshot_code()) {}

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
    if (code) z.hufftables = code;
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

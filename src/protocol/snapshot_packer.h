#pragma once

#include <QByteArray>

#include <memory>

struct isal_zstream;
struct isal_hufftables;

namespace kovrat {

// The server's side of compact snapshot frames (see DedicatedWire): the magic, the text's length and a zlib
// stream of the snapshot message's JSON text, used only when it saves more than DedicatedWire::COMPACT_SAVING
// bytes. Any zlib inflater reads the stream. One packer keeps its compressor from frame to frame, so a match
// loop that packs twenty snapshots a second does not set up and tear down the compressor's state for each; the
// Huffman code, made for snapshot texts, is built once for the process.
// A packer is used by one thread at a time.
class SnapshotPacker {
public:
    SnapshotPacker();
    ~SnapshotPacker();
    SnapshotPacker(const SnapshotPacker &) = delete;
    SnapshotPacker &operator=(const SnapshotPacker &) = delete;

    // The compact frame for `text`, or `text` unchanged when it is out of the frame's bounds or compressing
    // does not pay (or fails).
    QByteArray pack(const QByteArray &text);

private:
    std::unique_ptr<isal_zstream> stream;  // its state, some 80 KiB: kept from frame to frame
    isal_hufftables *code;  // the Huffman code made for snapshots, the process's one (or none: the general one)
};

}  // namespace kovrat

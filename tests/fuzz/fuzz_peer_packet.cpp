// Peer packets from the outside, fed to one codec as a run of records: [sender byte][time step byte][u16 length]
// [packet]. Whatever completes is a message within the codec's limits, so it encodes again and a fresh codec
// reads those packets back to the same message; the codec's holdings never pass its limits.
#include "fuzz_support.h"

#include "online/peer/packet_codec.h"
#include "protocol/peer_value_codec.h"

#include <algorithm>

using namespace kovrat;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    PacketCodec codec;
    qint64 now = 0;
    size_t offset = 0;
    while (offset + 4 <= size) {
        const QString sender = QString::number(data[offset] % 6);
        now += qint64(data[offset + 1]) * 40;
        const size_t length = size_t(data[offset + 2]) | (size_t(data[offset + 3]) << 8);
        offset += 4;
        const size_t take = std::min(length, size - offset);
        const QByteArray frame = fuzz::bytes(data + offset, take);
        offset += take;
        const QVariantMap message = codec.receive(sender, frame, now);
        fuzz::require(codec.pending_count() <= PacketCodec::MAX_PENDING);
        fuzz::require(codec.remembered_count() <= PacketCodec::MAX_COMPLETED);
        if (message.isEmpty()) continue;
        fuzz::require(message.size() <= PacketCodec::MAX_KEYS);
        fuzz::require(message.value(QStringLiteral("type")).typeId() == QMetaType::QString);
        PacketCodec writer;
        const QList<QByteArray> packets = writer.encode(message);
        fuzz::require(!packets.isEmpty());
        PacketCodec reader;
        QVariantMap again;
        for (const QByteArray &packet : packets) {
            fuzz::require(packet.size() <= PacketCodec::MAX_PACKET);
            again = reader.receive(sender, packet, 0);
        }
        // Compared as encoded bytes: exact in type and bits (a NaN real equals itself here).
        fuzz::require(!again.isEmpty() && PeerValueCodec::encode(again) == PeerValueCodec::encode(message));
    }
    return 0;
}

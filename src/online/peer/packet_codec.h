#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

namespace kovrat {

// Turns one peer message into the byte packets the peer mesh carries, and received packets back into
// messages. A message is encoded (PeerValueCodec), compressed as a zlib stream and, when the stream is larger
// than one packet, cut into fragments that each begin with a 16-byte header (little-endian: magic, serial,
// index, parts, total). Reassembly is per sender, under fixed limits, so the memory a codec holds is bounded.
// No thread, no timer: the caller passes its monotonic time in. Every failure is silent: encoding yields no
// packets, receiving an empty map.
class PacketCodec {
public:
    static constexpr int MAX_PACKET = 1100;
    static constexpr int MAX_MESSAGE = 32768;
    static constexpr int MAX_COMPRESSED = MAX_MESSAGE + 256;
    static constexpr int HEADER = 16;
    static constexpr int CHUNK = MAX_PACKET - HEADER;
    static constexpr int MAX_PARTS = 31;
    static constexpr int MAX_PENDING = 48;
    static constexpr int MAX_PER_SENDER = 4;
    static constexpr qint64 TTL_MS = 3000;
    static constexpr qint64 COMPLETED_TTL_MS = 2 * TTL_MS;
    static constexpr int MAX_KEYS = 24;
    static constexpr int MAX_COMPLETED = 512;
    // The bytes "KVF2" read as a little-endian u32. A zlib stream's first byte has 8 in its low four bits,
    // "K" has 11, so a fragment is never taken for a whole message.
    static constexpr quint32 MAGIC = 843470411;

    // The packets of one message in index order, one packet when it travels whole; none when it cannot be sent
    // (more than MAX_KEYS top-level keys, an encoded form over MAX_MESSAGE bytes, a value of no encodable type,
    // or a compressed form over MAX_COMPRESSED bytes).
    QList<QByteArray> encode(const QVariantMap &message);
    // The packets of one compressed stream: the stream itself up to MAX_PACKET bytes, fragments under a newly
    // raised serial up to MAX_COMPRESSED bytes, none beyond. The last step of `encode`.
    QList<QByteArray> split(const QByteArray &stream);
    // Feeds one received packet of `sender`: the completed message, or an empty map when the packet was
    // refused or further fragments are awaited.
    QVariantMap receive(const QString &sender, const QByteArray &frame, qint64 now);
    // Drops unfinished reassemblies older than TTL_MS and remembered keys older than COMPLETED_TTL_MS.
    void expire(qint64 now);
    // Drops every unfinished reassembly of the sender and every remembered key of its messages.
    void forget_sender(const QString &sender);
    // Drops all reassemblies and remembered keys; the serial runs on.
    void clear();

    // The zlib stream of `bytes`, and the inverse with its output capped at MAX_MESSAGE bytes (empty when the
    // stream is refused).
    static QByteArray compress(const QByteArray &bytes);
    static QByteArray decompress(const QByteArray &stream);
    // A compressed stream back to its message: empty unless it is a map of at most MAX_KEYS keys whose "type"
    // is a string.
    static QVariantMap decode_stream(const QByteArray &stream);

    quint32 serial() const { return _serial; }
    int pending_count() const { return int(_pending.size()); }
    int remembered_count() const { return int(_completed_order.size()); }

private:
    struct Reassembly {
        QString sender;
        int parts = 0;
        int total = 0;
        qint64 at = 0;
        QMap<int, QByteArray> chunks;
    };

    void _remember(const QString &key, qint64 now);
    int _pending_of(const QString &sender) const;

    quint32 _serial = 0;
    QHash<QString, Reassembly> _pending;
    // Remembered keys in insertion order, with the time each was remembered.
    QList<QPair<QString, qint64>> _completed_order;
    QHash<QString, qint64> _completed;
};

}  // namespace kovrat

#pragma once

#include "online/net/i_transport.h"
#include "online/peer/packet_codec.h"
#include "online/server/latency_window.h"

#include <QHash>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

namespace kovrat {

class MeshPeer;
class OnlineServicesBinding;

// The packet transport of a peer-to-peer room: a full mesh between the members of one lobby, through the
// online-services binding. Peers are named by their product user ids; every message goes through the packet
// codec. The transport keeps connections to exactly the lobby's members (others' requests are denied), pings
// every other member once a period, measures round trips per peer, and caps what each sender may deliver in a
// period. Main thread only, driven by `update`.
class EOSTransport : public ITransport {
    Q_OBJECT

public:
    static constexpr qint64 PING_PERIOD_MS = 1000;
    static constexpr int MAX_PACKETS_PER_FRAME = 64;
    static constexpr int MAX_PACKETS_PER_WINDOW = 256;
    static constexpr int MAX_MESSAGES_PER_WINDOW = 100;
    static constexpr qint64 MAX_PONG_AGE_MS = 10000;
    static constexpr qint64 RECONNECT_BAR_MS = 1000;
    static constexpr int RELIABLE_CHANNEL = 0;
    static constexpr int UNRELIABLE_CHANNEL = 1;

    explicit EOSTransport(OnlineServicesBinding *binding, QObject *parent = nullptr);
    ~EOSTransport() override;

    // The socket name of a room's mesh: "KV" and the first 24 hexadecimal digits of the SHA-256 of the lobby id.
    static QString mesh_socket_id(const QString &room_id);

    // Closes what was open and opens the mesh of the room; the binding's result code.
    int open(const QString &room_id);
    bool is_open() const { return peer != nullptr; }
    void sync_members(const QStringList &ids);
    QStringList member_ids() const { return members; }

    NetError send_packet(const QString &target, const QVariantMap &data, bool reliable = false) override;
    void broadcast(const QVariantMap &data, bool reliable = false);
    int get_ping(const QString &target) override;
    QVariantMap get_link_metrics(const QString &target) override;
    // Reconnects to a member; with `force`, forgets everything about the peer first and waits RECONNECT_BAR_MS.
    NetError retry_connection(const QString &target, bool force = false);
    void close();
    // The per-frame work: polling, the ping period, and at most MAX_PACKETS_PER_FRAME received packets.
    void update();

    // Monotonic milliseconds since program start; tests set their own.
    std::function<qint64()> clock;

signals:
    // A pong echoed the SHA-256 of a probe this device sent.
    void probe_echo_received(const QString &sender, const QString &digest);
    // A message could not be sent because it is too large to encode; the connection itself is fine, so this is
    // not a loss of it. `text` is for the user.
    void message_too_large(const QString &text);

private:
    void _drop_peer_state(const QString &id);
    void _handle(const QString &sender, const QVariantMap &message, qint64 now);
    void _measure_pong(const QString &sender, const QVariantMap &message, qint64 now);

    QPointer<OnlineServicesBinding> binding;
    std::unique_ptr<MeshPeer> peer;
    QStringList members;
    QHash<QString, LatencyWindow> latencies;
    QHash<QString, qint64> pong_times;
    qint64 last_ping = 0;
    QHash<QString, int> packets_by_sender;
    QHash<QString, int> messages_by_sender;
    PacketCodec codec;
    QHash<QString, qint64> retry_after;
};

}  // namespace kovrat

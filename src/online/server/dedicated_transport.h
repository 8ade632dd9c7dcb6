#pragma once

#include "core/wire/match_snapshot.h"
#include "online/net/i_transport.h"
#include "online/server/latency_window.h"
#include "online/server/server_socket.h"
#include "online/server/socket_pump.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace kovrat {

// The transport of the dedicated game server: one WebSocket to "/ws", opened with an admission ticket. The
// first message on every connection is the server's welcome (its feature flags and the agreement on compact
// snapshots); after it a ping goes out every 2000 ms. No welcome within 10000 ms of opening, or 15000 ms of
// silence, fails the connection. Every failure is reported once through connection_lost with an upper-case
// reason, after the transport has disconnected.
//
// `update()` is the transport's per-frame update. Its owner runs it first in each frame (the frame loop's
// priority -100), so that listeners see a message in the frame in which it is drained. With `background_poll`
// a SocketPump thread polls the socket every 4 ms and stamps arrivals; without it the update polls.
class DedicatedTransport : public ITransport {
    Q_OBJECT

public:
    static constexpr const char *SERVER = "@server";
    static constexpr qint64 PING_INTERVAL_MS = 2000;
    static constexpr qint64 WELCOME_TIMEOUT_MS = 10000;
    static constexpr qint64 SILENCE_TIMEOUT_MS = 15000;
    static constexpr qint64 MAX_WAITING_OUTBOUND_BYTES = ServerSocket::MAX_WAITING_BYTES;
    static constexpr int MAX_TICKET_CHARACTERS = 512;
    static constexpr qint64 OUTLIER_MS = 200;
    static constexpr int CLOSE_POLICY = 1008;
    using SocketFactory = std::function<std::unique_ptr<ServerSocket>()>;

    explicit DedicatedTransport(QObject *parent = nullptr);
    ~DedicatedTransport() override;

    NetError connect_server(const QString &url, const QString &ticket);
    void disconnect_server();
    NetError send_packet(const QString &target, const QVariantMap &data, bool reliable = false) override;
    int get_ping(const QString &target) override;
    QVariantMap get_link_metrics(const QString &target) override;
    void update();
    // Disconnects, then reports the loss; also used by owners to force a reconnection.
    void _fail(const QString &reason);

    // The one send path of the main thread and the pump: unavailable unless open, busy when the message was
    // too large (empty bytes) or more than 32768 bytes wait outbound.
    static NetError send_bytes(ServerSocket *peer, const QByteArray &bytes);

    // Makes the socket of each connection; the real QtServerSocket unless a test scripts one.
    SocketFactory socket_factory;

    std::unique_ptr<ServerSocket> socket;
    bool background_poll = false;
    std::unique_ptr<SocketPump> _pump;
    int _connection_serial = 0;
    QString actor;
    bool is_authenticated = false;
    bool voice_available = false;
    QString voice_mode = QStringLiteral("direct");
    // The loopback port of the online-services stand-in the server hosts for its clients; 0: none announced.
    quint16 services_port = 0;
    bool quick_match_available = false;
    bool weekly_cup_available = false;
    bool ranked_available = false;
    bool compact_snapshots = false;
    QString _ticket;
    bool _hello_sent = false;
    bool _connecting = false;
    qint64 _opened_ms = 0;
    qint64 _last_received_ms = 0;
    qint64 packet_received_at_ms = 0;
    qint64 _ping_at = 0;
    qint64 _ping = -1;
    LatencyWindow latency;
    qint64 _last_pong_at = -1;
    qint64 _last_poll_ms = 0;
    qint64 _pong_poll_gap_ms = 0;

signals:
    // A valid welcome arrived on this connection: emitted once per connection.
    void authenticated(const QString &actor);
    // A snapshot message that took the wire's typed road, read once into the typed snapshot (sent in place of
    // packet_received; a snapshot in any other form still arrives as packet_received).
    void snapshot_received(const kovrat::MatchSnapshot &snapshot);
    // A message too large for the wire was refused (send_packet returned busy); the connection stays up.
    void message_oversize(const QString &type, int limit_bytes);

private:
    NetError _send(const QVariantMap &message);
    ServerSocket::State _state();
    // Handles one arrival; false when the update must stop (a failure, or a listener that closed the link).
    bool _handle(const QByteArray &bytes, qint64 arrival_ms, qint64 poll_gap_ms, int serial);
    void _welcome(const QVariantMap &message);
    void _pong(const QVariantMap &message, qint64 arrival_ms, qint64 poll_gap_ms);
    void _ping_if_due(qint64 now);
    void _wipe_ticket();
};

}  // namespace kovrat

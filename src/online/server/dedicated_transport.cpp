/*
 * Runs the single socket link to the game server, driven by regular calls of update().
 * connect_server opens the socket and may hand it to a pump; update() then sends the hello with
 * the ticket, passes each arrived frame to _handle, pings, and watches for closing and timeouts.
 * Until a valid welcome arrives _handle accepts nothing else; afterwards it emits snapshots and
 * packets. _connecting stays true for the whole life of a link, not just its start.
 * _connection_serial changes on every disconnect, which lets update() notice that a slot has
 * closed or replaced the link.
 */
#include "online/server/dedicated_transport.h"

#include "core/base/log.h"
#include "core/base/monotonic_clock.h"
#include "protocol/dedicated_wire.h"
#include "online/server/qt_server_socket.h"
#include "protocol/message_keys.h"

#include <algorithm>

namespace kovrat {

namespace {

// DedicatedSession compares against the same two texts, so a new account code has to be added in
// both places.
bool is_account_code(const QString &code) {
    return code == QLatin1String("ACCOUNT_SESSION_REVOKED") || code == QLatin1String("ACCOUNT_IN_USE");
}

// "protocol" as an integer; anything but a whole number counts as missing.
qint64 integer_or(const QVariant &value, qint64 fallback) {
    // Goes by the stored type: a Double gives the fallback even when its value is whole, as does
    // numeric text.
    if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong) return value.toLongLong();
    return fallback;
}

// QVariant::toBool alone would also accept 1 or a text such as "yes".
bool exactly_true(const QVariant &value) {
    return value.typeId() == QMetaType::Bool && value.toBool();
}

}  // namespace

DedicatedTransport::DedicatedTransport(QObject *parent)
    : ITransport(parent), socket_factory([] { return std::make_unique<QtServerSocket>(); }) {}

DedicatedTransport::~DedicatedTransport() {
    disconnect_server();
}

// A link that is still up must be ended with disconnect_server first, or the call is refused.
// Success means only that opening has begun; the outcome comes later through authenticated or
// connection_lost.
NetError DedicatedTransport::connect_server(const QString &url, const QString &ticket) {
    if (_connecting || ticket.isEmpty() || ticket.size() > MAX_TICKET_CHARACTERS) return NetError::INVALID_PARAMETER;
    if (!url.startsWith(QLatin1String("wss://")) && !url.startsWith(QLatin1String("ws://127.0.0.1:"))) {
        return NetError::UNAUTHORIZED;
    }
    std::unique_ptr<ServerSocket> fresh = socket_factory();
    if (!fresh) return NetError::UNAVAILABLE;
    const NetError opened = fresh->open(url);
    // Stored even when opening failed; update() ignores it while _connecting is false, and the
    // next disconnect or connect replaces it.
    socket = std::move(fresh);
    if (opened != NetError::OK) return opened;
    if (background_poll) {
        _pump = std::make_unique<SocketPump>();
        // Without a thread the update polls the socket itself.
        if (_pump->start(socket.get()) != NetError::OK) _pump.reset();
    }
    const qint64 now = MonotonicClock::msec();
    _ticket = ticket;
    _connecting = true;
    _hello_sent = false;
    is_authenticated = false;
    voice_available = false;
    voice_mode = QStringLiteral("direct");
    services_port = 0;
    quick_match_available = false;
    weekly_cup_available = false;
    ranked_available = false;
    compact_snapshots = false;
    actor.clear();
    _ping_at = 0;
    // -1 stands for "not measured yet" and is sent as such in the first ping.
    _ping = -1;
    latency = LatencyWindow();
    _last_pong_at = -1;
    // The deadlines in update() count from here, so times left from an earlier link cannot trip
    // them.
    _opened_ms = now;
    _last_poll_ms = now;
    _last_received_ms = now;
    _pong_poll_gap_ms = 0;
    packet_received_at_ms = 0;
    return NetError::OK;
}

// Emits nothing and may be called repeatedly. actor, voice_mode and services_port keep their last
// values until the next connect_server.
void DedicatedTransport::disconnect_server() {
    // Makes a _handle call further up the stack return false, even if a slot reconnects right away
    // and _connecting is true again.
    ++_connection_serial;
    // The pump works on a raw pointer to the socket, so it has to stop before the socket is closed
    // and destroyed.
    if (_pump) {
        _pump->stop();
        _pump.reset();
    }
    _wipe_ticket();
    is_authenticated = false;
    voice_available = false;
    _connecting = false;
    quick_match_available = false;
    weekly_cup_available = false;
    ranked_available = false;
    compact_snapshots = false;
    latency = LatencyWindow();
    _ping = -1;
    if (socket) {
        socket->close(1000, QStringLiteral("leave"));
        socket.reset();
    }
}

void DedicatedTransport::_wipe_ticket() {
    _ticket.fill(QChar(u'\0'));
    _ticket.clear();
}

// The link is torn down before the signal, so a slot finds the transport idle and may connect
// again immediately.
void DedicatedTransport::_fail(const QString &reason) {
    disconnect_server();
    emit connection_lost(reason);
}

NetError DedicatedTransport::send_bytes(ServerSocket *peer, const QByteArray &bytes) {
    return ServerSocket::send_checked(peer, bytes);
}

// Has no check for a finished login, unlike send_packet, because the hello and the codec reply
// must go out before is_authenticated is set.
NetError DedicatedTransport::_send(const QVariantMap &message) {
    const QByteArray bytes = DedicatedWire::encode(message);
    if (_pump) return _pump->send(bytes);
    return send_bytes(socket.get(), bytes);
}

NetError DedicatedTransport::send_packet(const QString &target, const QVariantMap &data, bool) {
    if (!is_authenticated || target != QLatin1String(SERVER)) return NetError::UNAVAILABLE;
    const QByteArray bytes = DedicatedWire::encode(data);
    // An empty encoding is reported as an oversized message, naming its type, and nothing is sent.
    // The link stays up.
    if (bytes.isEmpty()) {
        emit message_oversize(data.value(MessageKeys::TYPE).toString(), DedicatedWire::MAX_BYTES);
        return NetError::BUSY;
    }
    if (_pump) return _pump->send(bytes);
    return send_bytes(socket.get(), bytes);
}

int DedicatedTransport::get_ping(const QString &) {
    // There is only one peer, so the target is ignored; a missing "rtt_ms" reads as 0.
    return latency.read(MonotonicClock::msec()).value(QStringLiteral("rtt_ms")).toInt();
}

QVariantMap DedicatedTransport::get_link_metrics(const QString &) {
    return latency.read(MonotonicClock::msec());
}

ServerSocket::State DedicatedTransport::_state() {
    if (_pump) return _pump->state();
    return socket ? socket->state() : ServerSocket::State::CLOSED;
}

void DedicatedTransport::update() {
    if (!_connecting || !socket) return;
    QList<SocketPump::Packet> arrived;
    if (!_pump) {
        const qint64 now = MonotonicClock::msec();
        for (const QByteArray &bytes : socket->poll(SocketPump::MAX_PENDING_PACKETS)) arrived.append({bytes, now});
    }
    const qint64 now = MonotonicClock::msec();
    // The time since the previous update(), which shows stalls of the calling thread rather than
    // of the network.
    const qint64 poll_gap = now - _last_poll_ms;
    _last_poll_ms = now;
    // With a pump the state must be read before the drain. In the other order a packet and a close
    // landing between the two calls would be lost, because _fail discards the pump.
    const ServerSocket::State state = _state();
    if (_pump) arrived = _pump->drain();
    // Messages that arrived before a close are handled before the close is reported, with or without a pump: a
    // refused hello (an error, then the close) ends with the refusal, not as a plain disconnect.

    if (state == ServerSocket::State::OPEN || !arrived.isEmpty()) {
        if (!_hello_sent) {
            // Set whether or not the send succeeds, so there is one hello per link; if it got
            // lost, the welcome deadline below ends the attempt.
            _hello_sent = true;
            _send({{MessageKeys::TYPE, MessageKeys::HELLO},
                   {MessageKeys::PROTOCOL, DedicatedWire::VERSION},
                   {MessageKeys::TICKET, _ticket}});
            _wipe_ticket();
        }
        // Slots run inside _handle and may disconnect or reconnect, so the serial of this link is
        // kept for comparison.
        const int serial = _connection_serial;
        for (const auto &[bytes, arrival] : std::as_const(arrived)) {
            // Leaves update() entirely: the socket may be gone or belong to a new link, and the
            // remaining packets are from the old one.
            if (!_handle(bytes, arrival, poll_gap, serial)) return;
        }
        if (is_authenticated) _ping_if_due(now);
    }
    if (state == ServerSocket::State::CLOSED) {
        // Copied out because _fail destroys the socket before it passes the reason on.
        const QString reason = socket->close_reason();
        _fail(socket->close_code() == CLOSE_POLICY && is_account_code(reason) ? reason
                                                                              : QStringLiteral("SERVER_DISCONNECTED"));
        return;
    }
    // The first deadline ends with the welcome, the second moves with each accepted message.
    // Packets queued during a long stall were handled above, so the stall itself does not count as
    // silence.
    if ((!is_authenticated && now - _opened_ms > WELCOME_TIMEOUT_MS) || now - _last_received_ms > SILENCE_TIMEOUT_MS) {
        _fail(QStringLiteral("SERVER_TIMEOUT"));
    }
}

// Returns true only while the link that delivered the frame is still the current one; update()
// must stop on false.
bool DedicatedTransport::_handle(const QByteArray &bytes, qint64 arrival_ms, qint64 poll_gap_ms, int serial) {
    // The message of every tick: read straight into the typed snapshot, once.
    if (is_authenticated) {
        if (const std::optional<MatchSnapshot> snapshot = DedicatedWire::read_snapshot_frame(bytes, compact_snapshots)) {
            _last_received_ms = arrival_ms;
            packet_received_at_ms = arrival_ms;
            emit snapshot_received(*snapshot);
            return _connecting && serial == _connection_serial;
        }
    }
    const QVariantMap message = DedicatedWire::decode_from_server(bytes, compact_snapshots);
    // One unreadable frame ends the link; it is not skipped.
    if (message.isEmpty()) {
        _fail(QStringLiteral("INVALID_SERVER_PACKET"));
        return false;
    }
    _last_received_ms = arrival_ms;
    packet_received_at_ms = arrival_ms;
    const QString type = message.value(MessageKeys::TYPE).toString();
    // An account code ends the link before or after the welcome. Any other error falls through:
    // before the welcome it becomes SERVER_AUTH_REJECTED, later it is emitted as an ordinary
    // packet.
    if (type == MessageKeys::ERROR) {
        const QVariant code = message.value(MessageKeys::CODE);
        if (code.typeId() == QMetaType::QString && is_account_code(code.toString())) {
            _fail(code.toString());
            return false;
        }
    }
    if (!is_authenticated) {
        const QVariant named = message.value(MessageKeys::ACTOR);
        if (type == MessageKeys::WELCOME && named.typeId() == QMetaType::QString &&
            message.value(MessageKeys::AUTHORITY).toString() == QLatin1String(SERVER) &&
            message.value(MessageKeys::AUTHORITY).typeId() == QMetaType::QString &&
            integer_or(message.value(MessageKeys::PROTOCOL), -1) == DedicatedWire::VERSION) {
            _welcome(message);
            return _connecting && serial == _connection_serial;
        }
        _fail(QStringLiteral("SERVER_AUTH_REJECTED"));
        return false;
    }
    if (type == MessageKeys::PONG) {
        _pong(message, arrival_ms, poll_gap_ms);
    } else {
        emit packet_received(QString::fromLatin1(SERVER), message);
    }
    return _connecting && serial == _connection_serial;
}

void DedicatedTransport::_welcome(const QVariantMap &message) {
    actor = message.value(MessageKeys::ACTOR).toString();
    voice_available = exactly_true(message.value(MessageKeys::VOICE_AVAILABLE));
    voice_mode = message.contains(MessageKeys::VOICE_MODE) ? message.value(MessageKeys::VOICE_MODE).toString()
                                                                 : QStringLiteral("direct");
    const qint64 port = integer_or(message.value(MessageKeys::SERVICES_PORT), 0);
    // Checked before the cast, which would wrap 70000 to 4464. 0 means that no usable port was
    // given.
    services_port = port > 0 && port <= 65535 ? quint16(port) : 0;
    quick_match_available = exactly_true(message.value(MessageKeys::QUICK_MATCH));
    weekly_cup_available = exactly_true(message.value(MessageKeys::WEEKLY_CUP));
    ranked_available = exactly_true(message.value(MessageKeys::RANKED_AVAILABLE));
    const QVariant codec = message.value(MessageKeys::SNAPSHOT_CODEC);
    if (codec.typeId() == QMetaType::QString && codec.toString() == QLatin1String(DedicatedWire::SNAPSHOT_CODEC)) {
        // Compact decoding is switched on only if the acceptance was sent, since the flag decides
        // how _handle reads later frames.
        compact_snapshots = _send({{MessageKeys::TYPE, MessageKeys::SNAPSHOT_CODEC},
                                   {MessageKeys::CODEC, QString::fromLatin1(DedicatedWire::SNAPSHOT_CODEC)}}) ==
                            NetError::OK;
    }
    if (exactly_true(message.value(MessageKeys::SPLIT))) {
        _send({{MessageKeys::TYPE, MessageKeys::SPLIT_SUPPORT}});
    }
    // Set after the fields and the replies above but before the signal, so a slot can read the
    // features and call send_packet at once.
    is_authenticated = true;
    emit authenticated(actor);
}

void DedicatedTransport::_pong(const QVariantMap &message, qint64 arrival_ms, qint64 poll_gap_ms) {
    const QVariant at = message.value(MessageKeys::AT);
    // Only the answer to the latest ping counts, and only once. With _ping_at 5000, a late pong
    // for 3000 or a second one for 5000 is ignored.
    if (_ping_at <= 0 || integer_or(at, -1) != _ping_at || _last_pong_at == _ping_at) return;
    // Uses the arrival stamp, not the current time: a ping at 5000 answered at 5042 gives 42 ms.
    // The wait until this handler is logged separately as dispatch_ms.
    _ping = arrival_ms - _ping_at;
    _last_pong_at = _ping_at;
    _pong_poll_gap_ms = poll_gap_ms;
    latency.record(_ping, arrival_ms);
    // Either a slow answer or a long gap between updates is logged, with both values, so the two
    // causes can be told apart.
    if (_ping >= OUTLIER_MS || poll_gap_ms >= OUTLIER_MS) {
        const qint64 dispatch = std::max<qint64>(0, MonotonicClock::msec() - arrival_ms);
        Log::event(QStringLiteral("link_outlier"), {{QStringLiteral("rtt_ms"), _ping},
                                                    {QStringLiteral("main_poll_gap_ms"), poll_gap_ms},
                                                    {QStringLiteral("dispatch_ms"), dispatch},
                                                    {QStringLiteral("background"), _pump != nullptr}});
    }
}

void DedicatedTransport::_ping_if_due(qint64 now) {
    // 0 means no ping yet: the first goes out with the welcome, however early in the program that is.
    if (_ping_at != 0 && now - _ping_at < PING_INTERVAL_MS) return;
    // now doubles as the key that _pong matches against. The previous_ fields report the last
    // accepted pong to the server.
    const NetError sent = _send({{MessageKeys::TYPE, MessageKeys::PING},
                                 {MessageKeys::AT, now},
                                 {QStringLiteral("previous_pong_at"), _last_pong_at},
                                 {QStringLiteral("previous_rtt_ms"), _ping},
                                 {QStringLiteral("previous_poll_gap_ms"), _pong_poll_gap_ms}});
    // Left unchanged when the send fails, so the next update() tries again without waiting for the
    // interval.
    if (sent == NetError::OK) _ping_at = now;
}

}  // namespace kovrat

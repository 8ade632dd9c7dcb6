/*
 * Carries messages between the members of one room over a peer-to-peer mesh. `open` creates the
 * mesh and starts with an empty member list, so `sync_members` has to follow it before anything
 * can be sent. After that `update` drives the work: it polls the mesh, runs the once-a-period
 * upkeep when it is due, then feeds received packets through the codec into `_handle`. Pings and
 * pongs end here as round-trip samples, while other messages leave through `packet_received`. The
 * state kept per peer is keyed by id and is dropped when that peer leaves the list.
 */
#include "online/peer/eos_transport.h"

#include "core/base/log.h"
#include "core/base/monotonic_clock.h"
#include "platform/mesh_peer.h"
#include "platform/online_services_binding.h"

#include <QCryptographicHash>

#include <cmath>

namespace kovrat {

namespace {

const QString TYPE = QStringLiteral("type");
const QString TIME = QStringLiteral("time");
const QString PROBE = QStringLiteral("probe");
const QString PROBE_HASH = QStringLiteral("probe_hash");

QString sha256_hex(const QByteArray &bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A whole number of a message, or the fallback for anything else (a real with no fraction counts).
qint64 whole_or(const QVariant &value, qint64 fallback) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::Double: {
        const double real = value.toDouble();
        // Below 2^53 a double holds whole numbers exactly, so the cast neither rounds nor
        // overflows: 12.0 gives 12, while 12.5, NaN and infinity give the fallback.
        if (std::isfinite(real) && real == std::floor(real) && std::fabs(real) < 9007199254740992.0) {
            return qint64(real);
        }
        return fallback;
    }
    default:
        return fallback;
    }
}

}  // namespace

EOSTransport::EOSTransport(OnlineServicesBinding *owner, QObject *parent)
    : ITransport(parent), clock([] { return MonotonicClock::msec(); }), binding(owner) {}

EOSTransport::~EOSTransport() {
    close();
}

QString EOSTransport::mesh_socket_id(const QString &room_id) {
    return QStringLiteral("KV") + sha256_hex(room_id.toUtf8()).left(24);
}

int EOSTransport::open(const QString &room_id) {
    close();
    if (!binding) return OnlineServicesBinding::NOT_CONFIGURED;
    std::unique_ptr<MeshPeer> mesh = binding->create_mesh_peer();
    if (!mesh) return OnlineServicesBinding::NOT_CONFIGURED;
    // Incoming requests must wait in `pending_requests` until `sync_members` has compared them
    // with the member list.
    mesh->set_auto_accept(false);
    connect(mesh.get(), &MeshPeer::connection_established, this, [](const QString &, const QVariantMap &info) {
        const auto field = [&](const char *key) {
            const QString value = info.value(QLatin1String(key)).toString();
            return value.isEmpty() ? QStringLiteral("unknown") : value;
        };
        Log::event(QStringLiteral("p2p established"), {{QStringLiteral("network_type"), field("network_type")},
                                                       {QStringLiteral("connection_type"), field("connection_type")}});
    });
    const int result = mesh->create_mesh(mesh_socket_id(room_id));
    // On failure the local mesh is destroyed on return and `peer` stays null, so `is_open` is
    // false and sends report UNAVAILABLE.
    if (result != OnlineServicesBinding::SUCCESS) return result;
    peer = std::move(mesh);
    return result;
}

void EOSTransport::sync_members(const QStringList &ids) {
    // `members` still holds the previous list here. `update` and `retry_connection` pass `members`
    // itself, in which case nobody is dropped and the call only renews missing connections and
    // answers requests.
    for (const QString &old : std::as_const(members)) {
        if (ids.contains(old)) continue;
        if (peer && peer->has_connection(old)) peer->disconnect_peer(old);
        _drop_peer_state(old);
    }
    members = ids;
    if (!peer) return;
    const qint64 now = clock();
    const QString local = peer->local_user();
    for (const QString &id : std::as_const(members)) {
        if (id == local || peer->has_connection(id)) continue;
        // A peer with no entry may be connected at once. After a forced retry at 5000 the entry is
        // 6000, so a sync at 5500 skips the peer and one at 6000 connects.
        if (now >= retry_after.value(id, 0)) peer->connect_peer(id);
    }
    for (const QString &requester : peer->pending_requests()) {
        if (members.contains(requester) && requester != local) {
            peer->accept(requester);
        } else {
            peer->deny(requester);
        }
    }
}

NetError EOSTransport::send_packet(const QString &target, const QVariantMap &data, bool reliable) {
    if (!peer || !members.contains(target) || !peer->has_connection(target)) return NetError::UNAVAILABLE;
    const QList<QByteArray> packets = codec.encode(data);
    // An empty list from the codec is treated as a message over the size limit, which is reported
    // apart from connection trouble.
    if (packets.isEmpty()) {
        emit message_too_large(QStringLiteral("Ağ mesajı güvenli boyut sınırını aşıyor (32 KiB)."));
        return NetError::INVALID_PARAMETER;
    }
    const int channel = reliable ? RELIABLE_CHANNEL : UNRELIABLE_CHANNEL;
    for (const QByteArray &packet : packets) {
        // The first refused packet ends the send. Packets of the same message before it have
        // already been handed to the mesh.
        switch (peer->put_packet(target, channel, reliable, packet)) {
        case OnlineServicesBinding::SUCCESS:
            break;
        case OnlineServicesBinding::INVALID_PARAMETERS:
            return NetError::INVALID_PARAMETER;
        case OnlineServicesBinding::LIMIT_EXCEEDED:
            return NetError::BUSY;
        default:
            return NetError::UNAVAILABLE;
        }
    }
    return NetError::OK;
}

void EOSTransport::broadcast(const QVariantMap &data, bool reliable) {
    if (!peer) return;
    const QString local = peer->local_user();
    // Iterates over a copy because `send_packet` can emit a signal, and a connected slot may
    // change `members` during the loop. Results are ignored so that one unreachable member does
    // not keep the message from the others.
    for (const QString &id : QStringList(members)) {
        if (id != local) send_packet(id, data, reliable);
    }
}

int EOSTransport::get_ping(const QString &target) {
    return get_link_metrics(target).value(QStringLiteral("rtt_ms")).toInt();
}

QVariantMap EOSTransport::get_link_metrics(const QString &target) {
    const auto it = latencies.constFind(target);
    if (it == latencies.cend()) {
        return {{QStringLiteral("rtt_ms"), -1}, {QStringLiteral("variation_ms"), -1}, {QStringLiteral("samples"), 0}};
    }
    return it->read(clock());
}

NetError EOSTransport::retry_connection(const QString &target, bool force) {
    if (!peer || !members.contains(target)) return NetError::UNAVAILABLE;
    if (!force) {
        // Without force this renews every missing member connection, not only the target's, and
        // still respects the waiting times.
        sync_members(members);
        return NetError::OK;
    }
    codec.forget_sender(target);
    latencies.remove(target);
    pong_times.remove(target);
    // Only the disconnect happens here. The new connection is made by a later `sync_members`,
    // normally the one in `update`, once this time has passed.
    retry_after.insert(target, clock() + RECONNECT_BAR_MS);
    if (peer->has_connection(target)) peer->disconnect_peer(target);
    return NetError::OK;
}

void EOSTransport::close() {
    if (peer) {
        peer->close();
        peer.reset();
    }
    members.clear();
    latencies.clear();
    pong_times.clear();
    packets_by_sender.clear();
    messages_by_sender.clear();
    retry_after.clear();
    codec.clear();
}

void EOSTransport::update() {
    if (!peer) return;
    peer->poll();
    const qint64 now = clock();
    // The upkeep shares the ping's timer, so the per-sender counters cover the time between two
    // pings. Requests to connect are also answered at this pace, not in each frame.
    if (now - last_ping >= PING_PERIOD_MS) {
        last_ping = now;
        packets_by_sender.clear();
        messages_by_sender.clear();
        codec.expire(now);
        sync_members(members);
        // The ping carries this device's own clock and the pong returns it unchanged, so the two
        // devices' clocks need not agree.
        broadcast({{TYPE, QStringLiteral("ping")}, {TIME, now}}, false);
    }
    // `peer` is tested again on each pass because a slot of `packet_received` may call `close`.
    // Packets beyond the frame's cap stay queued for the next call.
    for (int taken = 0; taken < MAX_PACKETS_PER_FRAME && peer && peer->available_packet_count() > 0; ++taken) {
        const MeshPeer::Packet packet = peer->take_packet();
        if (!members.contains(packet.sender) || packet.bytes.size() > PacketCodec::MAX_PACKET) continue;
        // Counted before decoding, so packet 257 of a window costs no codec work. Complete
        // messages have their own, lower cap below.
        if (++packets_by_sender[packet.sender] > MAX_PACKETS_PER_WINDOW) continue;
        const QVariantMap message = codec.receive(packet.sender, packet.bytes, now);
        if (message.isEmpty()) continue;
        if (++messages_by_sender[packet.sender] > MAX_MESSAGES_PER_WINDOW) continue;
        _handle(packet.sender, message, now);
    }
}

void EOSTransport::_drop_peer_state(const QString &id) {
    codec.forget_sender(id);
    retry_after.remove(id);
    latencies.remove(id);
    pong_times.remove(id);
    packets_by_sender.remove(id);
    messages_by_sender.remove(id);
}

void EOSTransport::_handle(const QString &sender, const QVariantMap &message, qint64 now) {
    const QString type = message.value(TYPE).toString();
    if (type == QStringLiteral("ping")) {
        QVariantMap pong{{TYPE, QStringLiteral("pong")}, {TIME, whole_or(message.value(TIME), 0)}};
        const QVariant probe = message.value(PROBE);
        if (probe.typeId() == QMetaType::QByteArray) {
            // The digest is taken over the lowercase hexadecimal text of the probe, not its raw
            // bytes: the bytes 01 AB are hashed as the four characters "01ab". Whoever compares it
            // must do the same.
            pong.insert(PROBE_HASH, sha256_hex(probe.toByteArray().toHex()));
        }
        send_packet(sender, pong, false);
    } else if (type == QStringLiteral("pong")) {
        _measure_pong(sender, message, now);
    } else {
        emit packet_received(sender, message);
    }
}

void EOSTransport::_measure_pong(const QString &sender, const QVariantMap &message, qint64 now) {
    const qint64 sent = whole_or(message.value(TIME), -1);
    // Each accepted pong must answer a later ping than the last one did, so duplicates and late
    // arrivals add no sample. With `now` 5200 and `sent` 5120 the sample is 80 ms, and a second
    // copy fails the strict comparison.
    if (sent >= 0 && sent > pong_times.value(sender, -1) && sent <= now && now - sent <= MAX_PONG_AGE_MS) {
        latencies[sender].record(now - sent, now);
        pong_times.insert(sender, sent);
    }
    const QVariant hash = message.value(PROBE_HASH);
    if (hash.typeId() == QMetaType::QString && hash.toString().size() == 64) {
        emit probe_echo_received(sender, hash.toString());
    }
}

}  // namespace kovrat

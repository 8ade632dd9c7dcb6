/*
 * Runs a client's side of a match simulated on a server: it sends the local player's commands,
 * predicts their effect and corrects the prediction from the server's snapshots. Snapshots come in
 * as generic packets or already typed, and both paths meet in `_take`, which restores the
 * simulation, feeds the render buffer and reconciles. `setup` must run first, as it builds the
 * simulation the other methods test for. `update` watches the time since the last snapshot and
 * reports a stall through `_lost`, and the next accepted snapshot ends that state.
 */
#include "online/server/dedicated_authority.h"

#include "core/base/monotonic_clock.h"
#include "core/sim/game_config.h"
#include "core/wire/match_snapshot.h"
#include "online/server/dedicated_transport.h"
#include "protocol/message_keys.h"

namespace kovrat {

DedicatedAuthority::DedicatedAuthority(QObject *parent) : IGameAuthority(parent) {}

DedicatedAuthority::~DedicatedAuthority() {
    disconnect(packet_callback);
    disconnect(snapshot_callback);
    disconnect(lost_callback);
}

void DedicatedAuthority::setup(ITransport *provider, const QString &local_actor, const QVariantMap &view) {
    transport = provider;
    actor = local_actor;
    build_simulation(view);
    render_buffer.reset(simulation->room_id, simulation->epoch);
    // The stall time counts from here, so a server that never sends a first snapshot is noticed
    // too.
    last_snapshot_ms = MonotonicClock::msec();
    // Old connections are cut before new ones are made, so a repeated setup does not handle each
    // packet twice.
    disconnect(packet_callback);
    disconnect(snapshot_callback);
    disconnect(lost_callback);
    if (!provider) return;
    packet_callback = connect(provider, &ITransport::packet_received, this, &DedicatedAuthority::_received);
    if (auto *socket = qobject_cast<DedicatedTransport *>(provider)) {
        snapshot_callback = connect(socket, &DedicatedTransport::snapshot_received, this, &DedicatedAuthority::_take);
    }
    lost_callback = connect(provider, &ITransport::connection_lost, this, &DedicatedAuthority::_lost);
}

bool DedicatedAuthority::submit_input(const QString &id, const InputCommand &input) {
    // Input is refused until a first snapshot has been applied, and again during a stall, because
    // the prediction then has no server state to start from.
    if (id != actor || !received_snapshot || timed_out || !simulation || simulation->finished ||
        !simulation->players.contains(actor) || !transport) {
        return false;
    }
    // A command the server would drop is neither sent nor predicted, so the prediction never runs ahead of
    // commands the server cannot acknowledge.
    if (!input.valid()) return false;
    const QVariantMap message{{MessageKeys::TYPE, MessageKeys::INPUT},
                              {MessageKeys::ROOM, simulation->room_id},
                              {MessageKeys::EPOCH, simulation->epoch},
                              {MessageKeys::INPUT, input.to_record()}};
    // Sent first and predicted after, so a command that failed to leave does not move the local
    // disc.
    if (transport->send_packet(SERVER, message) != NetError::OK) return false;
    prediction.step(input.move, input.yaw, GameConfig::DT, simulation->field, input.seq, input.down);
    return true;
}

// Only passes the request on: true means the signal was emitted, not that a connection exists.
bool DedicatedAuthority::retry_connection() {
    emit retry_requested();
    return true;
}

void DedicatedAuthority::detach() {
    disconnect(packet_callback);
    disconnect(snapshot_callback);
    disconnect(lost_callback);
    transport = nullptr;
}

void DedicatedAuthority::update() {
    if (!simulation || simulation->finished || timed_out) return;
    if (MonotonicClock::msec() - last_snapshot_ms > STALL_MS) _lost(QStringLiteral("SNAPSHOT_TIMEOUT"));
}

void DedicatedAuthority::_received(const QString &sender, const QVariantMap &data) {
    if (sender != SERVER || data.value(MessageKeys::TYPE) != QVariant(MessageKeys::SNAPSHOT) || !simulation) {
        return;
    }
    const QVariant raw = data.value(MessageKeys::STATE);
    if (raw.typeId() != QMetaType::QVariantMap) return;
    // Parsed once: the simulation, the render buffer and the listeners all take the typed snapshot.
    if (const std::optional<MatchSnapshot> state = MatchSnapshot::parse(raw.toMap())) _take(*state);
}

void DedicatedAuthority::_take(const MatchSnapshot &state) {
    if (!simulation) return;
    if (state.room != simulation->room_id || state.epoch != simulation->epoch) return;
    // Read before `restore` overwrites it, to detect a new kickoff below.
    const qint64 kickoff = simulation->kickoff;
    // A snapshot that is not accepted leaves the stall time running, so a stream of them still
    // ends in a timeout.
    if (!simulation->restore(state)) return;

    const qint64 handled = MonotonicClock::msec();
    // Arrival and handling are kept apart so that a busy main thread does not look like network
    // delay. With arrivals at 950 and 1000 and handling at 1012, the interval is 50 ms and the
    // dispatch delay 12 ms. Other transports give no arrival time, so their delay reads 0.
    qint64 arrival = handled;
    if (const auto *socket = qobject_cast<DedicatedTransport *>(transport.data())) arrival = socket->packet_received_at_ms;
    if (arrival <= 0) arrival = handled;
    if (snapshot_arrived_ms >= 0) last_snapshot_interval_ms = std::max<qint64>(0, arrival - snapshot_arrived_ms);
    snapshot_arrived_ms = arrival;
    last_dispatch_ms = std::max<qint64>(0, handled - arrival);
    last_snapshot_ms = handled;
    received_snapshot = true;
    if (timed_out) {
        timed_out = false;
        emit recovery_changed(HEALTHY);
    }
    render_buffer.push(state);
    if (const PlayerState *own = simulation->players.find(actor)) {
        // At a new kickoff, during a celebration or at the end, pending commands belong to play
        // that is over. They are dropped before `reconcile` so that they have no part in it.
        if (simulation->kickoff != kickoff || simulation->celebration > 0.0 || simulation->finished) {
            prediction.unacknowledged.clear();
            prediction.initialized = false;
        }
        prediction.configure_kickoff(*simulation, actor);
        prediction.reconcile(own->position, own->velocity, own->sequence);
    }
    emit state_received(state);
}

void DedicatedAuthority::_lost(const QString &reason) {
    // Reports a loss once: a connection loss followed by a snapshot timeout emits a single pair of
    // signals until a snapshot clears the flag.
    if (timed_out) return;
    timed_out = true;
    prediction.unacknowledged.clear();
    prediction.initialized = false;
    emit recovery_changed(FAILED);
    emit stalled(reason);
}

}  // namespace kovrat

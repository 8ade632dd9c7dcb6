// Sections: setup; input and roles; the fixed-rate step (host, guest); messages; migration and resume; helpers.
#include "online/peer/host_authority.h"

#include "core/base/log.h"
#include "core/base/monotonic_clock.h"
#include "core/base/strict.h"
#include "core/sim/game_config.h"
#include "core/wire/match_snapshot.h"
#include "online/peer/eos_lobby_service.h"
#include "online/peer/eos_transport.h"
#include "protocol/message_keys.h"

#include <algorithm>

namespace kovrat {

namespace {

const QString RESUME = QStringLiteral("resume");
// Travels inside the state map next to the snapshot's own fields, and is taken out again before
// the snapshot is parsed.
const QString HOST_HZ = QStringLiteral("host_hz");

// Members of a view on team 0 or 1, in member order, with their teams.
QList<QPair<QString, qint64>> players_of(const QVariantMap &view) {
    QList<QPair<QString, qint64>> out;
    // A QVariantMap iterates in key order, so players are listed by id whatever order they joined
    // in. A member without a readable team is left out.
    const QVariantMap members = view.value(MessageKeys::MEMBERS).toMap();
    for (auto it = members.cbegin(); it != members.cend(); ++it) {
        const std::optional<qint64> team = Strict::whole(it.value().toMap().value(MessageKeys::TEAM), 0, 2);
        if (team && *team < 2) out.append({it.key(), *team});
    }
    return out;
}

}  // namespace

// --- setup ---

HostAuthority::HostAuthority(QObject *parent) : IGameAuthority(parent) {}

HostAuthority::~HostAuthority() { disconnect(packet_callback); }

void HostAuthority::setup(EOSLobbyService *provider) {
    service = provider;
    // `actor` has to be set before `is_host` is asked below, and the simulation has to exist
    // before the render buffer takes its room and epoch.
    actor = provider ? provider->local_actor() : QString();
    const QVariantMap view = _view();
    build_simulation(view);
    render_buffer.reset(simulation->room_id, simulation->epoch);
    render_buffer.enabled = !is_host();
    // Someone without a player in the simulation has nothing to predict and skips this.
    if (const PlayerState *own = simulation->players.find(actor)) {
        prediction.configure_kickoff(*simulation, actor);
        prediction.reconcile(own->position, own->velocity, 0);
    }
    // Drops the link to an earlier transport first, so that a packet is not handled twice.
    disconnect(packet_callback);
    if (provider && provider->transport) {
        packet_callback = connect(provider->transport, &ITransport::packet_received, this, &HostAuthority::_received);
    }
    if (provider) {
        connect(provider, &EOSLobbyService::host_changed, this, &HostAuthority::_host_changed);
        connect(provider, &ILobbyService::resumed, this, &HostAuthority::_resumed);
    }
    const qint64 now = _now();
    // The wait for the first snapshot is counted from now.
    last_snapshot_ms = now;
    recovery.received(now);
}

// --- input and roles ---

bool HostAuthority::is_host() const {
    // The role is read from the view on each call instead of being stored, so it follows a host
    // change by itself. The test for an empty actor matters because a view without a host also
    // yields an empty string.
    return service && !actor.isEmpty() && service->view.value(MessageKeys::HOST).toString() == actor;
}

bool HostAuthority::recovering() const {
    if (is_host()) return false;
    return (service && service->resuming) || recovery.state != NetworkRecovery::HEALTHY;
}

bool HostAuthority::submit_input(const QString &id, const InputCommand &input) {
    // Only the local player's input is taken, and none while the match is stopped or the link is
    // recovering, so prediction does not run ahead of a host that cannot answer.
    if (!service || !simulation || id != actor || !service->accepted || timed_out || recovering()) return false;
    // The host's own input goes straight into the simulation, with no prediction and no message.
    if (is_host()) return simulation->apply(id, input);
    if (simulation->players.contains(actor)) {
        // The guest moves its own player at once and sends the same input with its sequence
        // number. `_snapshot` later reconciles this guess with the host's result.
        prediction.step(input.move, input.yaw, GameConfig::DT, simulation->field, input.seq, input.down);
    }
    const QVariantMap message{{MessageKeys::TYPE, MessageKeys::INPUT},
                              {MessageKeys::ROOM, simulation->room_id},
                              {MessageKeys::EPOCH, simulation->epoch},
                              {MessageKeys::INPUT, input.to_record()}};
    // True means that the transport took the message, not that the host has applied it. The local
    // prediction has advanced either way.
    return service->transport &&
           service->transport->send_packet(service->view.value(MessageKeys::HOST).toString(), message) == NetError::OK;
}

bool HostAuthority::retry_connection() {
    if (!service) return false;
    // For a host the test stops at `is_host`, so the transport is not touched and the failure is
    // reported directly.
    if (is_host() || !service->retry_transport(true)) {
        emit service->failed(QStringLiteral("Oda üyeliği sona erdi. Listeden yeniden katılın."));
        return false;
    }
    // Cleared because `submit_input` refuses everything while it is set.
    timed_out = false;
    recovery.begin_retry(_now());
    emit recovery_changed(recovery.state);
    return true;
}

// --- the fixed-rate step ---

void HostAuthority::update() {
    if (!service || !simulation || !service->holds_lobby() || !service->accepted) return;
    const qint64 now = _now();
    if (is_host()) {
        // A timed-out host stops stepping, whereas a timed-out guest is still polled below. Once
        // the match has finished the guest is no longer polled, so silence after the end raises no
        // timeout.
        if (!timed_out) _host_step(now);
    } else if (!simulation->finished) {
        _guest_step(now);
    }
}

void HostAuthority::_host_step(qint64 now) {
    MatchSimulation &sim = *simulation;
    const QVariantMap view = _view();
    const QList<QPair<QString, qint64>> wanted = players_of(view);
    const bool arena = sim.mode() == Gameplay::ARENA;
    // Runs on each tick, so someone who joins or gets a team takes part from the next step on.
    for (const auto &[id, team] : wanted) {
        if (sim.players.contains(id)) continue;
        // In the arena only the holders of a goal slot play.
        if (arena && !sim.event_state.slot_ids.contains(id)) continue;
        sim.add_player(id, team);
    }
    const QVariantMap members = view.value(MessageKeys::MEMBERS).toMap();
    for (const QString &id : sim.players.ids()) {
        // Membership alone decides here: a member who no longer has team 0 or 1 keeps the player.
        if (!members.contains(id)) sim.players.remove(id);
    }
    sim.step();

    // A negative `measure_ms` means that no measurement has begun. The rate is renewed after at
    // least a second: 60 ticks in 1005 ms give about 59.7.
    if (measure_ms < 0) measure_ms = now;
    measure_ticks += 1;
    if (now - measure_ms >= 1000) {
        host_hz = double(measure_ticks) * 1000.0 / double(std::max<qint64>(1, now - measure_ms));
        measure_ms = now;
        measure_ticks = 0;
    }
    network_tick += 1;
    if (network_tick % SNAPSHOT_EVERY != 0) return;
    for (auto it = members.cbegin(); it != members.cend(); ++it) {
        // Sent to members without a player too, so they can watch. Delivery is unreliable because
        // a lost snapshot is soon replaced by the next one.
        if (it.key() != actor) _send_snapshot(it.key(), false, true);
    }
}

void HostAuthority::_guest_step(qint64 now) {
    // `poll` decides from the time since the last snapshot what is due; this method only carries
    // out the verdict.
    const QVariantMap verdict = recovery.poll(now);
    if (verdict.value(QStringLiteral("changed")).toBool()) {
        timed_out = recovery.state == NetworkRecovery::FAILED;
        emit recovery_changed(recovery.state);
        if (timed_out) {
            emit service->failed(
                QStringLiteral("30 saniyedir maç verisi alınamadı. Tekrar bağlanı seçin veya odadan çıkın."));
        }
    }
    const bool reopen = verdict.value(QStringLiteral("reopen")).toBool();
    const bool probe = verdict.value(QStringLiteral("probe")).toBool();
    // A reopen takes precedence over a probe. Either one is followed by a resume request, which
    // makes the host send a snapshot outside its usual rhythm.
    if (reopen) {
        service->retry_transport(true);
    } else if (probe) {
        service->retry_transport(false);
    }
    if (reopen || probe) _send_resume();
}

// --- messages ---

void HostAuthority::_received(const QString &sender, const QVariantMap &data) {
    if (!service || !simulation || !service->accepted) return;
    // Both values must match, and a missing epoch counts as -1. After a migration from epoch 2 to
    // 3, packets still under way with epoch 2 are dropped here.
    if (data.value(MessageKeys::ROOM) != QVariant(simulation->room_id) ||
        data.value(MessageKeys::EPOCH, -1) != QVariant(simulation->epoch)) {
        return;
    }
    const QString type = data.value(MessageKeys::TYPE).toString();
    const bool member = _view().value(MessageKeys::MEMBERS).toMap().contains(sender);
    if (is_host()) {
        if (!member) return;
        if (type == RESUME) {
            service->publish();
            // Sent reliably because the guest is waiting for this one. It carries no rate, so the
            // guest's `host_hz` reads 0 until the next regular snapshot.
            _send_snapshot(sender, true, false);
        } else if (type == MessageKeys::INPUT) {
            const QVariant input = data.value(MessageKeys::INPUT);
            // The player is named by the transport's sender, not by anything in the message, so a
            // member can steer only their own player.
            if (input.typeId() == QMetaType::QVariantMap) simulation->command(sender, input.toMap());
        }
        return;
    }
    // Guests take state from the current host alone, and a snapshot sent by another member is
    // ignored.
    if (type == MessageKeys::SNAPSHOT && sender == _view().value(MessageKeys::HOST).toString()) {
        _snapshot(sender, data, _now());
    }
}

void HostAuthority::_snapshot(const QString &, const QVariantMap &data, qint64 now) {
    const QVariant raw = data.value(MessageKeys::STATE);
    if (raw.typeId() != QMetaType::QVariantMap) return;
    QVariantMap record = raw.toMap();
    const QVariant rate = record.take(HOST_HZ);
    // Parsed once: the simulation, the render buffer and the listeners all take the typed snapshot.
    const std::optional<MatchSnapshot> state = MatchSnapshot::parse(record);
    if (!state) return;
    // Remembered before `restore` overwrites it, to notice below that a new kickoff has begun.
    const qint64 kickoff = simulation->kickoff;
    // A snapshot that does not parse or is refused returns before the recovery timer is touched,
    // so it does not count as a sign of life from the host.
    if (!simulation->restore(*state)) return;
    host_hz = std::clamp(Strict::finite(rate).value_or(0.0), 0.0, MAX_HOST_HZ);
    render_buffer.push(*state);
    if (const PlayerState *own = simulation->players.find(actor)) {
        // Moves predicted before a new kickoff, during a celebration or before the end no longer
        // fit the received position, so they are dropped before reconciling.
        if (simulation->kickoff != kickoff || simulation->celebration > 0.0 || simulation->finished) {
            prediction.unacknowledged.clear();
            prediction.initialized = false;
        }
        prediction.configure_kickoff(*simulation, actor);
        prediction.reconcile(own->position, own->velocity, own->sequence);
    }
    // Has to be read before `received` is called, which may change the state.
    const bool was_recovering = recovery.state != NetworkRecovery::HEALTHY;
    last_snapshot_ms = now;
    timed_out = false;
    recovery.received(now);
    if (was_recovering) {
        // Polls at once so that the signal below reports the updated state instead of waiting for
        // the next guest step.
        recovery.poll(now);
        Log::event(QStringLiteral("match recovered"), {{QStringLiteral("tick"), simulation->tick}});
        emit recovery_changed(recovery.state);
    }
    received_snapshot = true;
    emit state_received(*state);
}

// --- migration and resume ---

void HostAuthority::_host_changed(const QString &, qint64 epoch) {
    if (!simulation) return;
    // A new host can only continue from a state it has. With no snapshot received and no tick
    // played there is none, and `timed_out` then keeps `update` from stepping the match as host.
    if (!received_snapshot && simulation->tick == 0) {
        timed_out = true;
        emit service->failed(QStringLiteral("Maç devri için önceki host snapshot yok; maç durduruldu."));
        return;
    }
    // From here on `_received` drops messages of the previous host's epoch, and outgoing messages
    // carry the new one.
    simulation->epoch = epoch;
    render_buffer.reset(simulation->room_id, epoch);
    render_buffer.enabled = !is_host();
    const QVariantMap members = _view().value(MessageKeys::MEMBERS).toMap();
    // Removes players whose members have left, which includes the previous host if it is gone from
    // the view.
    for (const QString &id : simulation->players.ids()) {
        if (!members.contains(id)) simulation->players.remove(id);
    }
    prediction.unacknowledged.clear();
    prediction.initialized = false;
    prediction.last_sequence = -1;
    // The new host measures its own rate and counts its snapshots afresh.
    network_tick = 0;
    measure_ms = -1;
    measure_ticks = 0;
    const qint64 now = _now();
    // Restarts the waiting time, so silence before the change is not held against the new host.
    last_snapshot_ms = now;
    timed_out = false;
    recovery.received(now);
    recovery.poll(now);
    emit recovery_changed(recovery.state);
}

void HostAuthority::_resumed() {
    if (!simulation) return;
    // The simulation keeps its last state; only the buffered snapshots are discarded until the
    // host answers the request below.
    render_buffer.reset(simulation->room_id, simulation->epoch);
    timed_out = false;
    recovery.begin_retry(_now());
    emit recovery_changed(recovery.state);
    _send_resume();
}

void HostAuthority::_send_resume() {
    if (!service || !service->transport || !simulation) return;
    // Sent reliably, with the room and epoch that the host's `_received` checks before it answers.
    service->transport->send_packet(_view().value(MessageKeys::HOST).toString(),
                                    {{MessageKeys::TYPE, RESUME},
                                     {MessageKeys::ROOM, simulation->room_id},
                                     {MessageKeys::EPOCH, simulation->epoch}},
                                    true);
}

// --- helpers ---

void HostAuthority::_send_snapshot(const QString &target, bool reliable, bool with_rate) {
    if (!service || !service->transport) return;
    QVariantMap state = simulation->snapshot();
    if (with_rate) state.insert(HOST_HZ, host_hz);
    service->transport->send_packet(target,
                                    {{MessageKeys::TYPE, MessageKeys::SNAPSHOT},
                                     {MessageKeys::ROOM, simulation->room_id},
                                     {MessageKeys::EPOCH, simulation->epoch},
                                     {MessageKeys::STATE, state}},
                                    reliable);
}

QVariantMap HostAuthority::_view() const { return service ? service->view : QVariantMap(); }

qint64 HostAuthority::_now() const { return clock ? clock() : MonotonicClock::msec(); }

}  // namespace kovrat

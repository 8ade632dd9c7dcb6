#pragma once

#include "core/base/monotonic_clock.h"
#include "core/sim/input_command.h"
#include "core/sim/match_simulation.h"
#include "online/net/i_game_authority.h"

#include <QVariantMap>

#include <deque>
#include <memory>
#include <optional>

namespace kovrat::testing {

// An online authority on loopback: a server simulation steps the submitted commands and every third tick sends
// a real snapshot, which reaches this device `latency_ms` later; each arrival restores the client's copy (the
// simulation the stadium shows), feeds the render buffer and reconciles the prediction, as the dedicated
// server's authority does.
class LoopbackAuthority : public IGameAuthority {
public:
    MatchSimulation server;
    qint64 latency_ms = 60;
    QString actor = QStringLiteral("local");

    LoopbackAuthority() {
        server.room_id = QStringLiteral("loopback");
        server.epoch = 2;
        simulation = std::make_unique<MatchSimulation>();
        simulation->room_id = server.room_id;
        simulation->epoch = server.epoch;
        render_buffer.reset(server.room_id, server.epoch);
    }

    // The first snapshot, delivered at once, before the stadium is built.
    void start() {
        _arrive(server.snapshot());
    }

    bool submit_input(const QString &id, const InputCommand &input) override {
        pending = input;
        prediction.step(input.move, input.yaw, GameConfig::DT, simulation->field, input.seq, input.down);
        return id == actor;
    }

    // One server tick at the current clock, then every snapshot whose time has come is delivered.
    void tick() {
        if (pending) {
            server.apply(actor, *pending);
        }
        server.step();
        if (server.tick % 3 == 0) {
            in_flight.push_back({MonotonicClock::msec() + latency_ms, server.snapshot()});
        }
        while (!in_flight.empty() && in_flight.front().first <= MonotonicClock::msec()) {
            _arrive(in_flight.front().second);
            in_flight.pop_front();
        }
    }

    std::optional<InputCommand> pending;
    std::deque<std::pair<qint64, QVariantMap>> in_flight;

private:
    // The wire snapshot is parsed once and handed on typed.
    void _arrive(const QVariantMap &record) {
        const std::optional<MatchSnapshot> snapshot = MatchSnapshot::parse(record);
        if (!snapshot || !simulation->restore(*snapshot)) {
            return;
        }
        last_snapshot_ms = MonotonicClock::msec();
        render_buffer.push(*snapshot);
        prediction.configure_kickoff(*simulation, actor);
        const PlayerState *player = simulation->players.find(actor);
        prediction.reconcile(player->position, player->velocity, player->sequence);
        emit state_received(*snapshot);
    }
};

}  // namespace kovrat::testing

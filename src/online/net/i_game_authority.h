#pragma once

#include "core/sim/input_command.h"
#include "core/sim/match_simulation.h"
#include "core/view/snapshot_interpolation.h"
#include "core/view/visual_prediction.h"
#include "core/wire/match_snapshot.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>

namespace kovrat {

// The authority of one online match (the dedicated game server or a peer-to-peer host), created when the match
// opens and freed when it stops. The stadium reads `render_buffer` and `prediction`; the motion trace reads
// `last_snapshot_ms`. The base is an authority that never receives anything: its buffer stays empty and its
// prediction uninitialised, so whatever shows it falls back to the simulation it was handed.
class IGameAuthority : public QObject {
    Q_OBJECT

public:
    // The recovery state carried by recovery_changed.
    enum Recovery { HEALTHY = 0, RECOVERING = 1, FAILED = 2 };

    explicit IGameAuthority(QObject *parent = nullptr);

    // Empty until a concrete authority builds the match; the authority owns it.
    std::unique_ptr<MatchSimulation> simulation;
    VisualPrediction prediction;
    // Made with continue_motion on; the authority resets it to the room and epoch when the match starts, resumes
    // or changes host, and pushes every snapshot it receives. A peer-to-peer host disables it.
    SnapshotInterpolation render_buffer;
    bool timed_out = false;
    qint64 last_snapshot_ms = 0;  // monotonic ms of the last accepted snapshot, 0 before the first
    double host_hz = 0.0;

    // Hands the local input command of one tick to the authority, typed: it becomes a record only where it
    // leaves for the wire.
    virtual bool submit_input(const QString &actor, const InputCommand &input);
    // Whether this device steps the simulation.
    virtual bool is_host() const;
    // Whether the match link is recovering or lost.
    virtual bool recovering() const;
    // The user asked to reconnect.
    virtual bool retry_connection();

protected:
    // A new simulation of the match a room view describes: its gameplay, room id, epoch, duration, goal limit,
    // field and goal width, and every member on team 0 or 1 as a player, in member order.
    void build_simulation(const QVariantMap &view);

signals:
    // A snapshot the simulation took, parsed once on arrival and handed on typed.
    void state_received(const MatchSnapshot &state);
    void recovery_changed(int state);
};

}  // namespace kovrat

#pragma once

#include "online/net/i_game_authority.h"
#include "online/server/network_recovery.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace kovrat {

class EOSLobbyService;

// The authority of a match in a peer-to-peer room. On the hosting device it owns the authoritative simulation,
// steps it at the fixed rate with the host's own commands and the guests', and sends a snapshot to every other
// member on every third step. On a guest it sends its commands to the host, predicts its own disc, applies the
// host's snapshots and watches their flow, asking the host to resume and reconnecting when they stop. When the
// lobby passes to another member the match goes on from the last snapshot the new host applied, under the
// room's new epoch. Main thread only: `update` is the fixed-rate step.
class HostAuthority : public IGameAuthority {
    Q_OBJECT

public:
    static constexpr qint64 SNAPSHOT_EVERY = 3;
    static constexpr double MAX_HOST_HZ = 120.0;

    explicit HostAuthority(QObject *parent = nullptr);
    ~HostAuthority() override;

    // Prepares the match from the service's current room view; once, before the first update.
    void setup(EOSLobbyService *provider);
    bool submit_input(const QString &id, const InputCommand &input) override;
    bool is_host() const override;
    bool recovering() const override;
    bool retry_connection() override;
    // One fixed-rate step (60 a second).
    void update();

    QString local_actor() const { return actor; }
    bool snapshot_applied() const { return received_snapshot; }
    qint64 host_ticks() const { return network_tick; }
    NetworkRecovery::State recovery_state() const { return recovery.state; }

    // Monotonic milliseconds since program start; tests set their own.
    std::function<qint64()> clock;

private:
    void _host_step(qint64 now);
    void _guest_step(qint64 now);
    void _received(const QString &sender, const QVariantMap &data);
    void _snapshot(const QString &sender, const QVariantMap &data, qint64 now);
    void _host_changed(const QString &new_host, qint64 epoch);
    void _resumed();
    void _send_resume();
    void _send_snapshot(const QString &target, bool reliable, bool with_rate);
    QVariantMap _view() const;
    qint64 _now() const;

    QPointer<EOSLobbyService> service;
    QString actor;
    bool received_snapshot = false;
    qint64 network_tick = 0;
    qint64 measure_ms = -1;
    qint64 measure_ticks = 0;
    NetworkRecovery recovery;
    QMetaObject::Connection packet_callback;
};

}  // namespace kovrat

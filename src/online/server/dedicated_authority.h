#pragma once

#include "online/net/i_game_authority.h"

#include <QMetaObject>
#include <QPointer>

namespace kovrat {

class ITransport;

// The authority of a match that the game server steps: one input command goes up per tick, every snapshot of
// this room and epoch is applied to the local simulation, fed to the interpolation buffer and used to
// reconcile the prediction of the own disc. 3000 ms without a snapshot declares the link lost; it does not
// reconnect by itself but reports the loss through `stalled` and a user's request through `retry_requested`.
class DedicatedAuthority : public IGameAuthority {
    Q_OBJECT

public:
    static constexpr qint64 STALL_MS = 3000;
    static inline const QString SERVER = QStringLiteral("@server");

    explicit DedicatedAuthority(QObject *parent = nullptr);
    ~DedicatedAuthority() override;

    void setup(ITransport *provider, const QString &local_actor, const QVariantMap &view);
    // Sends a valid command of the own disc once the first snapshot of this epoch came, and predicts it.
    bool submit_input(const QString &id, const InputCommand &input) override;
    bool is_host() const override { return false; }
    bool retry_connection() override;
    // The stall rule; called once per frame.
    void update();
    // Stops taking the transport's snapshots and losses; the simulation keeps the last state it was given.
    void detach();

    QPointer<ITransport> transport;
    QString actor;
    bool received_snapshot = false;
    qint64 last_snapshot_interval_ms = -1;
    qint64 snapshot_arrived_ms = -1;
    qint64 last_dispatch_ms = -1;

signals:
    void stalled(const QString &reason);
    void retry_requested();

private:
    void _received(const QString &sender, const QVariantMap &data);
    // A snapshot from the server, typed once on arrival, whichever road it came by.
    void _take(const MatchSnapshot &state);
    void _lost(const QString &reason);

    QMetaObject::Connection packet_callback;
    QMetaObject::Connection snapshot_callback;
    QMetaObject::Connection lost_callback;
};

}  // namespace kovrat

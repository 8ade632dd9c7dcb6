#pragma once

#include "server/accounts/ranked_store.h"
#include "server/rooms/competition_timings.h"
#include "server/rooms/queue_timings.h"
#include "server/rooms/ranked_ladder.h"

#include <QObject>

class QTimer;

namespace kovrat::server {

class AccountFace;
class RoomHub;
class SocketFace;

// The ranked queue on the socket: routes the ranked messages of admitted actors to the ladder, hands it the
// room hub's finished matches and the sockets that went, drives its clock from a timer on the monotonic clock,
// and keeps the standings in the accounts' database. It tells the welcome that ranked play is served.
class CompetitionFace : public QObject {
    Q_OBJECT

public:
    static constexpr int LOOP_INTERVAL_MS = 20;

    CompetitionFace(SocketFace &sockets, RoomHub &rooms, AccountFace &accounts, CompetitionTimings timings,
                    QueueTimings queue, QObject *parent = nullptr);

    RankedLadder &ladder() { return ranked; }
    RankedStore &standings() { return store; }

private:
    RankedLadder::Player _player(const QString &actor);
    std::optional<QVariantMap> _standing(const QString &actor);
    bool _record(const QString &room, const QList<RankedLadder::Outcome> &outcomes);
    void _advance();

    SocketFace &sockets;
    RoomHub &rooms;
    AccountFace &accounts;
    RankedStore store;
    RankedLadder ranked;
    QTimer *loop;
};

}  // namespace kovrat::server

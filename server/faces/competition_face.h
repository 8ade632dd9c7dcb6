#pragma once

#include "server/accounts/ranked_store.h"
#include "server/rooms/competition_timings.h"
#include "server/rooms/cup_schedule.h"
#include "server/rooms/queue_timings.h"
#include "server/rooms/ranked_ladder.h"

#include <QObject>

class QTimer;

namespace kovrat::server {

class AccountFace;
class DatabaseWorker;
class PartyHub;
class RoomHub;
class SocketFace;

// The ranked queue and the cups on the socket: routes the ranked and cup messages of admitted actors to the
// ladder and the cup schedule, hands both the room hub's finished matches and the sockets that went, drives
// them from a timer, and keeps the standings and the cup registrations in the accounts' database. It tells the
// welcome that ranked play and cups are served.
class CompetitionFace : public QObject {
    Q_OBJECT

public:
    static constexpr int LOOP_INTERVAL_MS = 20;

    // `parties` gives the cups their team rosters; without it a team's registration is refused ROSTER_REQUIRED.
    // Given a database worker and the accounts that live on it, the final whistle's results (the standings
    // and the decided cup matches) are written there, never in a tick.
    CompetitionFace(SocketFace &sockets, RoomHub &rooms, AccountFace &accounts, CompetitionTimings timings,
                    QueueTimings queue, PartyHub *parties = nullptr, DatabaseWorker *worker = nullptr,
                    AccountFace *worker_accounts = nullptr, QObject *parent = nullptr);

    RankedLadder &ladder() { return ranked; }
    RankedStore &standings() { return store; }
    CupSchedule &cups() { return cup; }

private:
    RankedLadder::Player _player(const QString &actor);
    std::optional<QVariantMap> _standing(const QString &actor);
    // What the two read from `from`, on whichever thread owns it.
    static RankedLadder::Player _player_of(AccountStore &from, const QString &actor, qint64 now);
    static std::optional<QVariantMap> _standing_of(AccountStore &from, const QString &actor, qint64 now);
    bool _record(const QString &room, const QList<RankedLadder::Outcome> &outcomes);
    void _finish(const QString &room, const QList<RankedLadder::Outcome> &outcomes, RankedLadder::Finished done);
    void _advance();

    SocketFace &sockets;
    RoomHub &rooms;
    AccountFace &accounts;
    DatabaseWorker *worker;
    AccountFace *worker_accounts;  // used on the worker only
    RankedStore store;
    RankedLadder ranked;
    CupSchedule cup;
    QTimer *loop;
};

}  // namespace kovrat::server

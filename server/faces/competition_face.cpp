/*
 * Ties the ranked ladder and the cup schedule to the sockets, the room hub and the accounts'
 * database. Both live on this object's thread: socket messages, departures and finished matches
 * reach them there, and a timer advances them in between. With a usable worker, most of their
 * database work is posted to it, runs on the worker's own accounts, and its answer is queued back
 * to this thread; without one the work is done at once on this thread's accounts. Posted jobs go
 * through this object, so it must outlive them.
 */
#include "server/faces/competition_face.h"

#include "core/base/monotonic_clock.h"
#include "server/accounts/account_face.h"
#include "server/database_worker.h"
#include "server/faces/socket_face.h"
#include "server/rooms/party_hub.h"
#include "server/rooms/room_hub.h"

#include <QTimer>

namespace kovrat::server {

namespace {

// Only the offer time comes from the competition's timings; intro and match length are the
// ordinary queue's, and whatever else Timings holds keeps its default.
RankedLadder::Timings ladder_timings(const CompetitionTimings &timings, const QueueTimings &queue) {
    RankedLadder::Timings ladder;
    ladder.offer_ms = timings.ranked_offer_ms;
    ladder.intro_ms = queue.intro_ms;
    ladder.match_seconds = queue.match_seconds;
    return ladder;
}

}  // namespace

// The worker is kept only when it exists, is running and comes with its own accounts; if one of
// the three is lacking, `worker` is null and everything below takes the direct path. Members are
// initialised in their declared order, so sockets, accounts and store are ready before the ladder
// and the schedule receive callbacks that use them.
CompetitionFace::CompetitionFace(SocketFace &socket_face, RoomHub &room_hub, AccountFace &account_face,
                                 CompetitionTimings timings, QueueTimings queue, PartyHub *parties,
                                 DatabaseWorker *database_worker, AccountFace *accounts_on_worker, QObject *parent)
    : QObject(parent), sockets(socket_face), rooms(room_hub), accounts(account_face),
      worker(database_worker && database_worker->running() && accounts_on_worker ? database_worker : nullptr),
      worker_accounts(accounts_on_worker), store(account_face.store()),
      ranked(room_hub,
             [this](const QString &actor, const QVariantMap &message) {
                 // An actor without a socket is skipped, so a message to a player who has gone is
                 // dropped, not kept for its return.
                 if (SocketClient *client = sockets.client_of(actor)) sockets.send(*client, message);
             },
             RankedLadder::Records{[this](const QString &actor) { return _player(actor); },
                                   [this](const QString &actor) { return _standing(actor); },
                                   [this](const QString &room, const QList<RankedLadder::Outcome> &outcomes) {
                                       // These three callbacks read and write this thread's
                                       // accounts directly; the hooks set in the constructor's
                                       // body offer the ways that can go through the worker.
                                       return _record(room, outcomes);
                                   }},
             ladder_timings(timings, queue)),
      cup(room_hub,
          [this](const QString &actor, const QVariantMap &message) {
              if (SocketClient *client = sockets.client_of(actor)) sockets.send(*client, message);
          },
          CupSchedule::Hooks{[this](const QString &actor) {
                                 // A missing account and an account without a username both come
                                 // out as an empty name.
                                 const std::optional<Account> account = accounts.store().for_actor(actor, accounts.now());
                                 return account ? account->username : QString();
                             },
                             [parties](const QString &actor) -> std::optional<CupSchedule::Roster> {
                                 // A team registers as its party of three: the party service's roster.
                                 const std::optional<PartyHub::Roster> party = parties ? parties->roster_of(actor)
                                                                                       : std::nullopt;
                                 // The actor has no roster when there is no party service or when
                                 // the service knows none for it.
                                 if (!party) return std::nullopt;
                                 return CupSchedule::Roster{party->leader, party->actors, party->names, party->ready};
                             },
                             [this] { return accounts.now(); }},
          timings, &account_face.store()),
      loop(new QTimer(this)) {
    // Set with or without a worker, since _finish() itself chooses where the records are written.
    ranked.finish_records = [this](const QString &room, const QList<RankedLadder::Outcome> &outcomes,
                                   RankedLadder::Finished done) { _finish(room, outcomes, std::move(done)); };
    if (worker) {
        // The ranked requests read the player (which may store its guest account) and the standing there.
        ranked.read_player = [this](const QString &actor, RankedLadder::PlayerAnswer done) {
            // The time is taken before posting: `accounts` belongs to this thread, and a job that
            // waits in the worker's queue still judges by the moment of the request.
            const qint64 now = accounts.now();
            worker->post([this, actor, now, done = std::move(done)] {
                AccountStore &into = worker_accounts->store();
                const RankedLadder::Player player = _player_of(into, actor, now);
                // _player_of() returns before it reads a standing when the account does not
                // qualify, so that case reads it here in the same job. An open player already
                // carries its marks, and the answer's standing stays empty.
                const std::optional<QVariantMap> standing = player.access == RankedLadder::Access::ACCOUNT_REQUIRED
                                                                ? _standing_of(into, actor, now)
                                                                : std::nullopt;
                into.release();
                QMetaObject::invokeMethod(
                    this,
                    [this, actor, player, standing, done] {
                        // Asked again on this thread because the player may have left while the
                        // job ran; then `done` is never called.
                        if (sockets.client_of(actor)) done(player, standing);
                    },
                    Qt::QueuedConnection);
            });
        };
        // Unlike read_player, this answers whether or not the actor still has a socket; nullopt
        // tells the ladder that the standing could not be read.
        ranked.read_standing = [this](const QString &actor, RankedLadder::StandingAnswer done) {
            const qint64 now = accounts.now();
            worker->post([this, actor, now, done = std::move(done)] {
                AccountStore &into = worker_accounts->store();
                const std::optional<QVariantMap> standing = _standing_of(into, actor, now);
                into.release();
                QMetaObject::invokeMethod(this, [standing, done] { done(standing); }, Qt::QueuedConnection);
            });
        };
        cup.register_elsewhere = [this](const QString &actor, bool solo, CupSchedule::EntryJob store_entry,
                                        CupSchedule::EntryDone done) {
            const qint64 now = accounts.now();
            worker->post([this, actor, solo, now, store_entry = std::move(store_entry), done = std::move(done)] {
                AccountStore &into = worker_accounts->store();
                QString name;
                // Only a solo entry needs its username looked up. For a team, or when no account
                // is found, `name` stays empty, and store_entry is still called and decides what
                // to make of it.
                if (solo) {
                    const std::optional<Account> account = into.for_actor(actor, now);
                    if (account) name = account->username;
                }
                const bool stored = store_entry(into, name);
                into.release();
                // Answered even when the player went meanwhile: its entry is stored and stays.
                QMetaObject::invokeMethod(this, [done, name, stored] { done(name, stored); }, Qt::QueuedConnection);
            });
        };
        // Nothing is reported back from this write, so the schedule cannot learn here whether it
        // succeeded.
        cup.write_results = [this](std::function<void(AccountStore &)> write) {
            worker->post([this, write = std::move(write)] { write(worker_accounts->store()); });
        };
    }
    sockets.ranked_available = true;
    sockets.weekly_cup_available = true;
    for (const QString &type : CupSchedule::message_types()) {
        sockets.set_handler(type, [this](SocketClient &client, const QVariantMap &message) {
            cup.receive(client.actor, message);
            accounts.store().release();
        });
    }
    for (const QString &type : RankedLadder::message_types()) {
        sockets.set_handler(type, [this](SocketClient &client, const QVariantMap &message) {
            // The ladder is brought up to the present before it sees the message; otherwise a
            // request could meet a state that is a timer interval (20 ms) or more old, such as an
            // offer whose time has already run out.
            _advance();
            ranked.receive(client.actor, message);
            accounts.store().release();
        });
    }
    connect(&sockets, &SocketFace::departed, this, [this](const QString &actor) {
        ranked.disconnected(actor);
        cup.disconnected(actor);
    });
    // Both are told of every finished match, with no check here of whose room it was, so each has
    // to recognise its own.
    connect(&rooms, &RoomHub::match_finished, this, [this](const QString &room, const QVariantMap &result) {
        ranked.match_finished(room, result);
        cup.match_finished(room, result);
        accounts.store().release();
    });
    connect(loop, &QTimer::timeout, this, &CompetitionFace::_advance);
    loop->start(LOOP_INTERVAL_MS);
    // The cups of now are made (their registrations read back) while the server starts, not in its first pass;
    // those of later periods read theirs back on the worker.
    _advance();
    if (worker) {
        // Installed only after the first _advance(), which therefore finds no such hook and reads
        // directly. `done` is queued after `read` has returned, so what was read is complete by
        // then.
        cup.load_elsewhere = [this](std::function<void(AccountStore &)> read, std::function<void()> done) {
            worker->post([this, read = std::move(read), done = std::move(done)] {
                read(worker_accounts->store());
                QMetaObject::invokeMethod(this, done, Qt::QueuedConnection);
            });
        };
    }
}

void CompetitionFace::_advance() {
    // The ladder runs on the monotonic clock, which changes of the system time do not move; the
    // schedule asks for accounts.now() through its hook. The store is released at the end of each
    // pass, as after each message.
    ranked.advance_to(MonotonicClock::msec());
    cup.advance();
    accounts.store().release();
}

RankedLadder::Player CompetitionFace::_player(const QString &actor) {
    return _player_of(accounts.store(), actor, accounts.now());
}

std::optional<QVariantMap> CompetitionFace::_standing(const QString &actor) {
    return _standing_of(accounts.store(), actor, accounts.now());
}

// Takes the store and the time as arguments and touches no member, so either thread may run it on
// the store it owns. Three results are possible: the default Player when the account or standing
// cannot be had, ACCOUNT_REQUIRED, or OPEN with marks and name.
RankedLadder::Player CompetitionFace::_player_of(AccountStore &from, const QString &actor, qint64 now) {
    RankedLadder::Player player;
    const std::optional<Account> account = from.for_actor(actor, now);
    if (!account) return player;
    // Ranked play counts on a profile that keeps: one linked to Google and with a username chosen.
    if (account->google_subject.isEmpty() || account->username.isEmpty()) {
        // Both conditions must hold: an account linked to Google but without a username lands
        // here, and so does one linked by email alone.
        player.access = RankedLadder::Access::ACCOUNT_REQUIRED;
        return player;
    }
    // Season and reading time come from the same `now`, so they cannot fall on different sides of
    // a season's end.
    const std::optional<RankedStore::Standing> standing = RankedStore(from).standing(actor, RankedStore::season_of(now), now);
    if (!standing) return player;
    player.access = RankedLadder::Access::OPEN;
    player.marks = standing->marks;
    player.name = account->username;
    player.skin = QStringLiteral("plain");
    return player;
}

std::optional<QVariantMap> CompetitionFace::_standing_of(AccountStore &from, const QString &actor, qint64 now) {
    const std::optional<RankedStore::Standing> standing = RankedStore(from).standing(actor, RankedStore::season_of(now), now);
    if (!standing) return std::nullopt;
    return standing->record();
}

// The direct counterpart of _finish(): it writes on this thread and reports only success. Every
// result but FAILED counts as stored.
bool CompetitionFace::_record(const QString &room, const QList<RankedLadder::Outcome> &outcomes) {
    QList<RankedStore::Outcome> moved;
    for (const RankedLadder::Outcome &outcome : outcomes) moved.append({outcome.actor, outcome.result});
    return store.record(room, RankedStore::season_of(accounts.now()), moved, accounts.now()) !=
           RankedStore::Recorded::FAILED;
}

void CompetitionFace::_finish(const QString &room, const QList<RankedLadder::Outcome> &outcomes,
                              RankedLadder::Finished done) {
    const qint64 now = accounts.now();
    const QString season = RankedStore::season_of(now);
    // Read and written in one place: at once here, or on the worker with its accounts.
    const auto move = [room, outcomes, now, season](AccountStore &into) {
        RankedStore standings(into);
        QList<RankedStore::Outcome> moved;
        for (const RankedLadder::Outcome &outcome : outcomes) moved.append({outcome.actor, outcome.result});
        const bool stored = standings.record(room, season, moved, now) != RankedStore::Recorded::FAILED;
        QHash<QString, QVariantMap> read;
        // Read after the record was written, so the standings include this match. An actor whose
        // standing cannot be read is absent from the hash, not present with an empty record.
        for (const RankedLadder::Outcome &outcome : outcomes) {
            if (const std::optional<RankedStore::Standing> standing = standings.standing(outcome.actor, season, now)) {
                read.insert(outcome.actor, standing->record());
            }
        }
        into.release();
        return std::make_pair(stored, read);
    };
    // Without a worker `done` runs before _finish() returns; with one it runs later from the event
    // loop. A caller must cope with both.
    if (!worker) {
        const auto [stored, read] = move(accounts.store());
        return done(stored, read);
    }
    worker->post([this, move, done = std::move(done)] {
        // Kept as a pair: clang before 16 cannot capture the names of a structured binding.
        const auto moved = move(worker_accounts->store());
        QMetaObject::invokeMethod(this, [done, moved] { done(moved.first, moved.second); }, Qt::QueuedConnection);
    });
}

}  // namespace kovrat::server

#pragma once

#include "server/rooms/competition_timings.h"
#include "server/rooms/room_hub.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace kovrat::server {

class AccountStore;

// The cups: knock-out tournaments for single players (1v1) and for teams of three (3v3) on a schedule: the
// Sunday cups of each week (registration Saturday 12:00 to Sunday 12:00, the draw at 15:00, the start at 19:00
// for players and 19:30 for teams, Turkish time), and the test cups, one a period (an hour by default), each
// taking registrations through one period and starting at its end. At the draw the entries (2 to 16) are
// placed in a bracket of up to four rounds, byes where the count is short of a power of two. When a match's
// two sides are known and the cup is running, its check-in opens: every member confirms within the check-in
// window; when all have, the room hub opens the cup room at once, and when the window closes with one side
// short, the other goes through ("no_show"; neither: "double_no_show"). Winners advance until the final.
//
// Requests are {"type": "cup_" + kind, "event", "match", "skin"}: "get" subscribes to the cup state,
// "unsubscribe" ends that, "register" and "withdraw" act for the caller (a team's registration changes only
// through its leader, checked against the caller), and "checkin" confirms the caller's place in a match it is
// a member of. Refusals answer {"type": "cup_error", "code"}. The state {"type": "cup", "schema": 1,
// "available", "now", "events"} is the caller's own: its entry, whether it leads it and its check-ins. The
// registrations and every decided match (its winner, reason and score) are kept in the database, so that a
// restart in the middle of a cup draws the same bracket again and resumes it where it was: matches decided stay
// decided, and one that was being played or checked in for starts its check-in again.
//
// Wall-clock time (Unix seconds) comes from `wall_clock`; advance_to() moves the cups along it.
class CupSchedule : public QObject {
    Q_OBJECT

public:
    static constexpr int CAPACITY = 16;
    static constexpr int MAX_NAME = 24;
    static constexpr qint64 TURKISH_OFFSET_S = 3 * 3600;

    using Sender = std::function<void(const QString &actor, const QVariantMap &message)>;
    // A team's roster as the parties know it: the leader, every member's actor and name, and whether all are
    // ready to play. None: the actor is in no party.
    struct Roster {
        QString leader;
        QStringList actors;
        QStringList names;
        bool ready = false;
    };
    struct Hooks {
        std::function<QString(const QString &actor)> name_of;
        std::function<std::optional<Roster>(const QString &actor)> roster_of;
        std::function<qint64()> wall_clock;
    };

    CupSchedule(RoomHub &rooms, Sender sender, Hooks hooks, CompetitionTimings timings, AccountStore *store,
                QObject *parent = nullptr);

    static QStringList message_types();
    void receive(const QString &actor, const QVariantMap &message);
    void disconnected(const QString &actor);
    // Registration windows, draws, starts, check-in deadlines, up to the wall clock.
    void advance();
    void match_finished(const QString &room_id, const QVariantMap &result);
    // Where the decided matches are written: runs `write` with the store there, in order (the database worker,
    // so that a final whistle never waits on the disk); none: at once with the schedule's store.
    std::function<void(std::function<void(AccountStore &store)> write)> write_results;
    // Where a registration reads the player's name and stores its entry (the database worker, so that no
    // request waits on the disk in the loop): runs `store_entry` there with the account's username when `solo`
    // ("" for a team, or when it cannot be read), then `done` here with that name and what `store_entry`
    // returned. None: at once with the hooks and the schedule's store. The player's later cup messages wait for
    // its registration's answer, so that its answers keep their order.
    using EntryJob = std::function<bool(AccountStore &store, const QString &name)>;
    using EntryDone = std::function<void(const QString &name, bool stored)>;
    std::function<void(const QString &actor, bool solo, EntryJob store_entry, EntryDone done)> register_elsewhere;
    // Where a new cup reads back its stored registrations: runs `read` with the store there, then `done` here.
    // None: at once with the schedule's store. Cup messages that come meanwhile wait for the cup.
    std::function<void(std::function<void(AccountStore &store)> read, std::function<void()> done)> load_elsewhere;

    // The state the actor is sent.
    QVariantMap state_of(const QString &actor);

private:
    struct Entry {
        QString id;
        QString leader;
        QString name;
        QStringList actors;
        QStringList names;
    };
    struct Match {
        QString id;
        QString status = QStringLiteral("waiting");
        QString red;
        QString blue;
        QString winner;
        qint64 deadline = 0;
        int round = 1;
        QStringList checked;
        QString reason;
        QVariantList score;
        QString room;
        bool decided = false;  // its outcome has gone on to the next match
    };
    struct Event {
        QString id;
        int size = 1;
        bool test = false;
        qint64 open = 0, close = 0, publish = 0, start = 0;
        QString phase = QStringLiteral("registration");
        QList<Entry> entries;
        QList<Match> matches;
        QString champion;
        bool drawn = false;
        bool loading = false;  // its registrations are being read back elsewhere
    };

    void _schedule(qint64 now);
    Event *_make(const QString &id, int size, bool test, qint64 open, qint64 close, qint64 publish, qint64 start);
    void _move(Event &event, qint64 now);
    void _draw(Event &event);
    void _settle(Event &event, qint64 now);
    void _open_checkins(Event &event, qint64 now);
    void _open_room(Event &event, qsizetype index);
    static QString _signature(const Event &event);
    void _decide(Event &event, qsizetype index, const QString &winner, const QString &reason);
    void _register(const QString &actor, const QString &event_id, const QString &skin);
    void _withdraw(const QString &actor, const QString &event_id);
    void _checkin(const QString &actor, const QString &event_id, const QString &match_id, const QString &skin);
    void _error(const QString &actor, const QString &code);
    void _push(const Event &event);
    void _push_all();
    QList<const Event *> _visible(const QString &actor) const;
    static QString _entry_of(const Event &event, const QString &actor);
    static const Entry *_find(const Event &event, const QString &entry_id);
    static QString _phase_at(const Event &event, qint64 now);
    bool _store_entry(const Event &event, const Entry &entry);
    static bool _insert_entry(AccountStore &into, const QString &event_id, const Entry &entry, qint64 at);
    // The names a registration shows: a solo player's own (cleaned), a team's members'.
    static void _name_entry(Entry &entry, bool solo, const QString &solo_name);
    // A registration whose entry was stored elsewhere comes back: kept when its cup still takes it.
    void _registered(const QString &actor, const QString &event_id, Entry entry, const QString &skin, bool stored);
    bool _pending_in(const QString &event_id, const QString &actor) const;
    bool _remove_entry(const Event &event, const Entry &entry);
    void _load(Event &event);
    static QList<Entry> _read_entries(AccountStore &from, const QString &event_id, int size);
    void _loaded(const QString &event_id, const QList<Entry> &entries);
    bool _store_result(const Event &event, const Match &match);
    // Decides again, in bracket order, the matches stored as decided (after a restart's draw); false when they
    // are being read elsewhere, and the cup waits for them.
    bool _replay(Event &event);
    struct StoredResult {
        QString winner, reason;
        qint64 red = -1, blue = -1;
    };
    static QHash<QString, StoredResult> _read_results(AccountStore &from, const QString &event_id);
    void _apply_results(Event &event, const QHash<QString, StoredResult> &stored);

    RoomHub &rooms;
    Sender send;
    Hooks hooks;
    CompetitionTimings timings;
    AccountStore *store;
    QHash<QString, Event> events;
    QSet<QString> subscribers;
    QHash<QString, QString> skins;  // the skin each player last sent with a request
    bool replaying = false;         // stored results are being decided again: nothing to store
    struct Pending {
        QString event;
        QStringList actors;
    };
    QHash<QString, Pending> pending;                // registering actor -> its entry being stored elsewhere
    QHash<QString, QList<QVariantMap>> held;        // registering actor -> its cup messages that wait
    int loading = 0;                                 // cups whose registrations are being read back
    QList<QPair<QString, QVariantMap>> waiting;      // the cup messages that came meanwhile, in order
};

}  // namespace kovrat::server

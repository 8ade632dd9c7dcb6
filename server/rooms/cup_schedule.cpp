// Sections: schedule and phases · the draw and the bracket · requests · the caller's state · storage
#include "server/rooms/cup_schedule.h"

#include "core/base/display_name.h"
#include "core/base/log.h"
#include "protocol/message_keys.h"
#include "server/accounts/account_store.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <memory>
#include <utility>

namespace kovrat::server {

namespace {

const QString PREFIX = QStringLiteral("cup_");
constexpr qint64 DAY_S = 86400;

// Division that rounds down for negative numbers too, where C++ rounds toward zero: floor_div(-1,
// 7) is -((1 + 6) / 7) = -1, not 0. It expects a positive divisor.
qint64 floor_div(qint64 a, qint64 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

QString size_tag(int size) { return size == 1 ? QStringLiteral("1v1") : QStringLiteral("3v3"); }

// The two end phases. A cup in either is no longer moved, and it is the state that lets _schedule
// forget it soon after its start.
bool finished(const QString &phase) { return phase == u"completed" || phase == u"cancelled"; }

}  // namespace

// A null store is allowed: the storage methods then report success without writing, and the cups
// live in memory only.
CupSchedule::CupSchedule(RoomHub &room_hub, Sender sender, Hooks cup_hooks, CompetitionTimings settings,
                         AccountStore *entries_store, QObject *parent)
    : QObject(parent), rooms(room_hub), send(std::move(sender)), hooks(std::move(cup_hooks)), timings(settings),
      store(entries_store) {
    // Every time decision here goes through this hook, so replacing it moves the whole schedule.
    // Left unset, it is the system clock in whole seconds.
    if (!hooks.wall_clock) hooks.wall_clock = [] { return QDateTime::currentSecsSinceEpoch(); };
}

QStringList CupSchedule::message_types() {
    return {PREFIX + "get", PREFIX + "register", PREFIX + "withdraw", PREFIX + "checkin", PREFIX + "unsubscribe"};
}

// --- schedule and phases ---

void CupSchedule::_schedule(qint64 now) {
    // The Sunday cups of the week (Monday 00:00 to Monday 00:00, Turkish time).
    const qint64 day = floor_div(now + TURKISH_OFFSET_S, DAY_S);
    // Day 0 is a Thursday, three days past its Monday, hence the + 3: (0 + 3) % 7 steps back 3
    // days. The offset is added before the division to find the local day and taken off again to
    // get back to UTC seconds.
    const qint64 monday = (day - ((day + 3) % 7)) * DAY_S - TURKISH_OFFSET_S;  // 1970-01-01 was a Thursday
    // The date in the id is the Sunday's. The offset is added back first, because local midnight
    // read as UTC could fall on the day before.
    const QString date = QDateTime::fromSecsSinceEpoch(monday + 6 * DAY_S + TURKISH_OFFSET_S, Qt::UTC)
                             .toString(QStringLiteral("yyyyMMdd"));
    for (int size : {1, 3}) {
        // Both sizes share registration (Saturday 12:00 to Sunday 12:00) and publication (Sunday
        // 15:00). Only the start differs: 19:00 for 1v1 and 19:30 for 3v3.
        const qint64 start = monday + 6 * DAY_S + 19 * 3600 + (size == 3 ? 1800 : 0);
        _make(QStringLiteral("sunday-%1-%2").arg(size_tag(size), date), size, false, monday + 5 * DAY_S + 12 * 3600,
              monday + 6 * DAY_S + 12 * 3600, monday + 6 * DAY_S + 15 * 3600, start);
    }
    // The test cups: the one taking registrations now and the one that started at the beginning of this period.
    const qint64 period = std::max<qint64>(timings.cup_period_s, 8);
    // Period n registers from n * period and starts at (n + 1) * period. With a period of 3600 and
    // now = 7300, k is 2: cup 1 started at 7200, and cup 2 closes at 10200, is published at 10500
    // and starts at 10800. With the floor of 8 seconds the integer shares still differ: 6, 7 and 8
    // seconds after opening.
    const qint64 k = floor_div(now, period);
    for (qint64 n : {k - 1, k}) {
        const qint64 open = n * period;
        for (int size : {1, 3}) {
            _make(QStringLiteral("test-%1-%2").arg(size_tag(size)).arg(n), size, true, open, open + period * 5 / 6,
                  open + period * 11 / 12, open + period);
        }
    }
    // Cups that ended are forgotten two periods (test) or a day (Sunday) after their start.
    for (auto it = events.begin(); it != events.end();) {
        // A cup still being played outlives this time, but no longer than seven days past its
        // start, so one that never reaches a final does not stay in memory for good. Cup k - 1,
        // made above, started at most one period ago and so is not dropped here.
        const qint64 keep = it->test ? 2 * period : DAY_S;
        const bool old = now >= it->start + keep && (finished(it->phase) || now >= it->start + 7 * DAY_S);
        it = old ? events.erase(it) : std::next(it);
    }
}

// Runs for each scheduled id on every advance(), so a known cup is returned as it is: building it
// again would lose its draw and running matches. A new cup gets its stored entries, either read at
// once or through load_elsewhere.
CupSchedule::Event *CupSchedule::_make(const QString &id, int size, bool test, qint64 open, qint64 close,
                                       qint64 publish, qint64 start) {
    auto found = events.find(id);
    if (found != events.end()) return &found.value();
    const qint64 now = hooks.wall_clock();
    // A cup long over is not brought back (a restart after it).
    if (now >= start + (test ? 2 * std::max<qint64>(timings.cup_period_s, 8) : DAY_S)) return nullptr;
    Event event;
    event.id = id;
    event.size = size;
    event.test = test;
    event.open = open;
    event.close = close;
    event.publish = publish;
    event.start = start;
    if (store && load_elsewhere) {
        // While the flag is set, _move leaves this cup alone, so it is not drawn or cancelled on
        // an entry list that has not arrived. The counter covers all outstanding reads and makes
        // receive() queue messages.
        event.loading = true;
        ++loading;
        // The first callback fills the shared list from the store it is given, and the second
        // hands it to _loaded. The cup is captured by id and looked up again later, since a
        // reference into the map might not last until then.
        auto read = std::make_shared<QList<Entry>>();
        load_elsewhere([read, id, size](AccountStore &from) { *read = _read_entries(from, id, size); },
                       [this, read, id] { _loaded(id, *read); });
        return &events.insert(id, event).value();
    }
    _load(event);
    return &events.insert(id, event).value();
}

// Finishes one read begun in _make. The counter goes down even when the cup is gone by now;
// otherwise receive() would queue messages forever.
void CupSchedule::_loaded(const QString &event_id, const QList<Entry> &entries) {
    --loading;
    auto found = events.find(event_id);
    if (found != events.end()) {
        found->entries = entries;
        found->loading = false;
        // A cup whose publication time has passed is drawn right here. That can start a read of
        // its stored results, which raises the counter again, so the messages keep waiting until
        // the bracket is restored as well.
        _move(found.value(), hooks.wall_clock());
    }
    if (loading > 0) return;
    // The queue is emptied before it is replayed, because receive() may start another read and
    // append the remaining messages to it again, in the same order.
    const QList<QPair<QString, QVariantMap>> later = std::exchange(waiting, {});
    for (const auto &message : later) receive(message.first, message.second);
}

// Each boundary belongs to the later phase: at exactly `close` the cup is closed. The time before
// `open` also counts as registration, so _register compares with `open` itself.
QString CupSchedule::_phase_at(const Event &event, qint64 now) {
    if (now < event.close) return QStringLiteral("registration");
    if (now < event.publish) return QStringLiteral("closed");
    if (now < event.start) return QStringLiteral("published");
    return QStringLiteral("live");
}

// Cups are added and dropped first, so _schedule does not change the map while the loop below
// walks it. Besides the caller's own calls, receive() runs this before it handles a message.
void CupSchedule::advance() {
    const qint64 now = hooks.wall_clock();
    _schedule(now);
    for (Event &event : events) _move(event, now);
}

// Brings one cup up to `now`: phase, draw, stored results, then matches. Followers are told once
// at the end, and only if the signature changed on the way.
void CupSchedule::_move(Event &event, qint64 now) {
    if (finished(event.phase) || event.loading) return;
    const QString before = _signature(event);
    // The phase may jump. A cup created after its start, as following a restart, goes straight to
    // live, which is why the draw below is made for a live cup too, guarded by `drawn`.
    const QString due = _phase_at(event, now);
    // Once running, a cup stays live until its final is decided.
    if (due != event.phase && event.phase != u"live") event.phase = due;
    if ((event.phase == u"published" || event.phase == u"live") && !event.drawn) {
        _draw(event);
        // False means the stored results are still being read. The matches must not move until
        // then, or games already decided would open for check-in again; the read's callback pushes
        // the state and calls _move once more.
        if (!_replay(event)) return;
    }
    if (event.phase == u"live") {
        // Settling comes first: a decision there can complete the pairing of a later match, whose
        // check-in then opens in the same pass.
        _settle(event, now);
        _open_checkins(event, now);
    }
    if (_signature(event) != before) _push(event);
}

// What counts as a change worth pushing from _move. Scores and the number of players checked in
// are not part of it; _checkin and match_finished push on their own.
QString CupSchedule::_signature(const Event &event) {
    QString signature = event.phase + u'|' + event.champion;
    for (const Match &match : event.matches) {
        signature += u'|' + match.status + u',' + match.red + u',' + match.blue + u',' + match.winner;
    }
    return signature;
}

// --- the draw and the bracket ---

void CupSchedule::_draw(Event &event) {
    // Set before the entry count is looked at, so a cup cancelled for lack of entries is not drawn
    // again either.
    event.drawn = true;
    const int count = int(event.entries.size());
    if (count < 2) {
        event.phase = QStringLiteral("cancelled");
        Log::event(QStringLiteral("cup_cancelled"), {{QStringLiteral("event"), event.id}, {QStringLiteral("entries"), count}});
        return;
    }
    // The order of the draw follows a digest of the event and entry ids: another process, or this one after a
    // restart, draws the same bracket.
    QList<Entry> order = event.entries;
    auto key = [&](const Entry &entry) {
        return QCryptographicHash::hash((event.id + u'/' + entry.id).toUtf8(), QCryptographicHash::Sha256);
    };
    std::sort(order.begin(), order.end(), [&](const Entry &a, const Entry &b) { return key(a) < key(b); });
    // The bracket is the smallest power of two that holds all entries. Five entries give 8 places,
    // 4 opening matches and 3 byes: the first pairing takes two entries and the other three take
    // one each. As places / 2 is less than the count, there are fewer byes than opening matches,
    // so at least one is really played.
    int places = 2;
    while (places < count) places *= 2;
    const int first_round = places / 2;
    const int byes = places - count;
    QStringList sides;
    qsizetype next = 0;
    for (int i = 0; i < first_round; ++i) {
        sides.append(order[next++].id);
        // The byes go to the last pairings of the first round: a side against nobody.
        sides.append(i >= first_round - byes ? QString() : order[next++].id);
    }
    int round = 1;
    // Matches are laid out round by round, 4 + 2 + 1 for eight places, with later rounds empty.
    // _decide, round_offset and _apply_results depend on this order, and the final is the last
    // element.
    for (int in_round = first_round; in_round >= 1; in_round /= 2, ++round) {
        for (int i = 0; i < in_round; ++i) {
            Match match;
            // The id uses only the last eight characters of the cup's id. For Sunday cups that is
            // the date, which both sizes share, so a match is identified by cup and match id
            // together, as _checkin and the results table do.
            match.id = QStringLiteral("%1-r%2-m%3").arg(event.id.right(8)).arg(round).arg(i + 1);
            match.round = round;
            if (round == 1) {
                match.red = sides[2 * i];
                match.blue = sides[2 * i + 1];
            }
            event.matches.append(match);
        }
    }
    // Byes wait until the whole bracket exists, because _decide writes the winner into the next
    // round's match.
    for (qsizetype i = 0; i < first_round; ++i) {
        if (event.matches[i].blue.isEmpty()) _decide(event, i, event.matches[i].red, QStringLiteral("bye"));
    }
    Log::event(QStringLiteral("cup_drawn"), {{QStringLiteral("event"), event.id}, {QStringLiteral("entries"), count}});
}

// The index of the first match of `round` and how many the round holds, in a bracket of `first` opening matches.
static qsizetype round_offset(qsizetype first, int round) {
    // With 4 opening matches, round 1 starts at 0, round 2 at 4 and round 3 at 4 + 2 = 6.
    qsizetype offset = 0;
    for (int r = 1; r < round; ++r) {
        offset += first;
        first /= 2;
    }
    return offset;
}

// Closes one match and carries its winner into the next round, calling itself again when that
// match has at most one side left. An empty winner means that nobody goes on. The match's score
// has to be set before the call, since the result is stored here.
void CupSchedule::_decide(Event &event, qsizetype index, const QString &winner, const QString &reason) {
    Match &match = event.matches[index];
    match.status = QStringLiteral("done");
    match.winner = winner;
    // An empty reason keeps whatever the match already has.
    if (!reason.isEmpty()) match.reason = reason;
    // Kept apart from the winner, because a double no-show is decided yet has an empty winner.
    match.decided = true;
    // Byes follow from the draw and the other results; a result that cannot be stored is still played on.
    if (!replaying && match.reason != u"bye" && !_store_result(event, match)) {
        Log::event(QStringLiteral("cup_result_unstored"), {{QStringLiteral("event"), event.id}});
    }
    // A bracket of n opening matches holds 2n - 1 in all, so 7 matches give first = 4. Index 5 is
    // then in round 2: offset 4, two matches in the round, position 1. Its parent is 4 + 2 + 1 / 2
    // = 6, and the odd position makes it the blue side.
    const qsizetype first = (event.matches.size() + 1) / 2;
    const qsizetype offset = round_offset(first, match.round);
    const qsizetype in_round = first >> (match.round - 1);
    const qsizetype position = index - offset;
    if (in_round == 1) {
        // The final: the cup is over.
        event.champion = winner;
        // Without a winner in the final the cup has no champion and ends as cancelled.
        event.phase = winner.isEmpty() ? QStringLiteral("cancelled") : QStringLiteral("completed");
        Log::event(QStringLiteral("cup_completed"), {{QStringLiteral("event"), event.id}, {QStringLiteral("phase"), event.phase}});
        return;
    }
    const qsizetype parent = offset + in_round + position / 2;
    Match &next = event.matches[parent];
    (position % 2 == 0 ? next.red : next.blue) = winner;
    // Flipping the lowest bit gives the other match of the pair: 2 and 3 feed the same parent.
    // Until it is decided, an empty side of the parent only means "not known yet", so nobody may
    // go through on it.
    const qsizetype sibling = offset + (position ^ 1);
    if (!event.matches[sibling].decided) return;
    // Both feeders are decided: a side short of an opponent goes through; none at all, nobody does.
    if (next.red.isEmpty() || next.blue.isEmpty()) {
        const QString through = next.red.isEmpty() ? next.blue : next.red;
        _decide(event, parent, through, through.isEmpty() ? QStringLiteral("double_no_show") : QStringLiteral("bye"));
    }
}

// Opens check-in for each waiting match whose two sides are known. A later round does not wait for
// the rest of its round, only for its own two feeders.
void CupSchedule::_open_checkins(Event &event, qint64 now) {
    if (finished(event.phase)) return;
    for (Match &match : event.matches) {
        if (match.status != u"waiting" || match.red.isEmpty() || match.blue.isEmpty()) continue;
        match.status = QStringLiteral("checkin");
        // The window starts when this runs, not at the cup's start. Deadlines are not stored, so
        // after a restart an undecided match gets a full new window.
        match.deadline = now + std::max<qint64>(timings.cup_checkin_s, 1);
    }
}

// Handles running matches whose room is gone and check-ins whose time is up. The loop looks at the
// phase each time round, because a decision can finish the cup.
void CupSchedule::_settle(Event &event, qint64 now) {
    for (qsizetype i = 0; i < event.matches.size() && !finished(event.phase); ++i) {
        Match &match = event.matches[i];
        if (match.status == u"running" && !match.room.isEmpty() && !rooms.room(match.room)) {
            // The room closed without a result (everybody left before the whistle).
            _decide(event, i, QString(), QStringLiteral("double_no_show"));
            continue;
        }
        if (match.status != u"checkin" || now < match.deadline) continue;
        const Entry *red = _find(event, match.red);
        const Entry *blue = _find(event, match.blue);
        // A side is present only when all its players have checked in; one missing member of a
        // team of three makes the whole side absent. An entry that cannot be found counts as
        // absent too.
        auto present = [&](const Entry *entry) {
            return entry && std::all_of(entry->actors.cbegin(), entry->actors.cend(),
                                        [&](const QString &actor) { return match.checked.contains(actor); });
        };
        const bool red_here = present(red);
        const bool blue_here = present(blue);
        if (red_here && blue_here) {
            _open_room(event, i);
        } else if (red_here || blue_here) {
            // The side that is there wins without a game, so no score is set, and its reason tells
            // it apart from a played match.
            _decide(event, i, red_here ? match.red : match.blue, QStringLiteral("no_show"));
        } else {
            _decide(event, i, QString(), QStringLiteral("double_no_show"));
        }
    }
}

// Seats both sides, red as team 0 and blue as team 1, and links the match to its room by the id
// that match_finished later looks for. A player with no recorded skin gets "plain".
void CupSchedule::_open_room(Event &event, qsizetype index) {
    Match &match = event.matches[index];
    QList<RoomHub::QueueSeat> seats;
    for (int team = 0; team < 2; ++team) {
        const Entry *entry = _find(event, team == 0 ? match.red : match.blue);
        if (!entry) continue;
        for (qsizetype m = 0; m < entry->actors.size(); ++m) {
            seats.append({entry->actors[m], entry->names.value(m), skins.value(entry->actors[m], QStringLiteral("plain")), team});
        }
    }
    // Matches are in bracket order, so the last one is the final.
    const bool final = index == event.matches.size() - 1;
    RoomHub::QueueRoomKind kind;
    kind.cup = true;
    kind.name = final ? QStringLiteral("Kupa finali") : QStringLiteral("Kupa · %1. tur").arg(match.round);
    match.room = rooms.open_queue_room(seats, event.size, timings.cup_ceremony_ms, timings.cup_match_seconds, kind);
    // Set before the check for an empty id: on failure _decide then turns the status into "done",
    // which this line would otherwise overwrite.
    match.status = QStringLiteral("running");
    if (match.room.isEmpty()) {
        // The room could not be opened: the match is decided as drawn, the red side (placed first) going on.
        _decide(event, index, match.red, QString());
    }
}

// Takes the result of a room and finds its match by room id. A result that is not a cup's is
// ignored, and so is a second report for the same room, because the match is then no longer
// running.
void CupSchedule::match_finished(const QString &room_id, const QVariantMap &result) {
    if (!result.value(QStringLiteral("cup")).toBool()) return;
    for (Event &event : events) {
        for (qsizetype i = 0; i < event.matches.size(); ++i) {
            Match &match = event.matches[i];
            if (match.room != room_id || match.status != u"running") continue;
            const qint64 red = result.value(QStringLiteral("red")).toLongLong();
            const qint64 blue = result.value(QStringLiteral("blue")).toLongLong();
            // Each side's goals are held between 0 and 99, and they are set before _decide so that
            // they are stored with the result.
            match.score = {std::clamp<qint64>(red, 0, 99), std::clamp<qint64>(blue, 0, 99)};
            // A side whose every player left before the whistle gives the match away.
            bool gone[2] = {true, true};
            const QVariantMap players = result.value(QStringLiteral("players")).toMap();
            for (auto it = players.cbegin(); it != players.cend(); ++it) {
                const QVariantMap player = it.value().toMap();
                const int team = player.value(QStringLiteral("team")).toInt();
                // One player still there keeps the side in the match. A side with no players in
                // the result counts as gone.
                if (team >= 0 && team < 2 && !player.value(QStringLiteral("left")).toBool()) gone[team] = false;
            }
            QString winner;
            // Only when exactly one side is gone does that settle it, whatever the score: red wins
            // at 0-3 if all of blue left. With both gone or both present the goals decide.
            if (gone[0] != gone[1]) {
                winner = gone[0] ? match.blue : match.red;
            } else {
                // Still level after the golden-goal phase: the red side, placed first in the draw, goes on.
                winner = blue > red ? match.blue : match.red;
            }
            _decide(event, i, winner, QString());
            // The next round's check-in opens at once when both feeders are in, without waiting
            // for the next advance(). The push is unconditional, so the new score goes out as
            // well.
            _open_checkins(event, hooks.wall_clock());
            _push(event);
            return;
        }
    }
}

// --- requests ---

void CupSchedule::receive(const QString &actor, const QVariantMap &message) {
    // Entry point for the cup messages. While a read from storage is outstanding, every player's
    // messages are queued, since an answer given now would rest on missing entries or results.
    if (loading > 0) {
        waiting.append({actor, message});
        return;
    }
    // Only the player whose registration is being stored waits here. A withdrawal sent right
    // behind it would otherwise find no entry and be answered NOT_REGISTERED.
    if (pending.contains(actor)) {
        held[actor].append(message);
        return;
    }
    const QString type = message.value(MessageKeys::TYPE).toString();
    // Texts from the message are cut to a fixed length before they are used as keys or kept.
    const QString event = message.value(QStringLiteral("event")).toString().left(32);
    const QString match = message.value(QStringLiteral("match")).toString().left(64);
    const QString skin = message.value(QStringLiteral("skin")).toString().left(64);
    // Brings the phases up to the present first, so the request is judged by the clock and not by
    // the last pass.
    advance();
    if (type == PREFIX + "get") {
        subscribers.insert(actor);
        // The skin is remembered per player, not per cup, and is read when a room opens. An empty
        // one leaves the earlier choice in place.
        if (!skin.isEmpty()) skins.insert(actor, skin);
        send(actor, state_of(actor));
    } else if (type == PREFIX + "unsubscribe") {
        subscribers.remove(actor);
    } else if (type == PREFIX + "register") {
        _register(actor, event, skin);
    } else if (type == PREFIX + "withdraw") {
        _withdraw(actor, event);
    } else if (type == PREFIX + "checkin") {
        _checkin(actor, event, match, skin);
    }
}

// Entries and skins stay, so a player who comes back under the same actor is still in the cup and
// can check in.
void CupSchedule::disconnected(const QString &actor) {
    subscribers.remove(actor);
    // What it asked behind a registration has no one to answer; the registration itself stands.
    held.remove(actor);
}

void CupSchedule::_error(const QString &actor, const QString &code) {
    send(actor, {{MessageKeys::TYPE, QStringLiteral("cup_error")}, {MessageKeys::CODE, code}});
}

// Refuses step by step, and the first failed check gives the code: the cup's time, the roster,
// double registration, capacity, then storage. Nothing is kept before all the checks pass. The
// entry joins the cup only in _registered, after it has been stored.
void CupSchedule::_register(const QString &actor, const QString &event_id, const QString &skin) {
    auto found = events.find(event_id);
    if (found == events.end()) return _error(actor, QStringLiteral("REGISTRATION_CLOSED"));
    Event &event = found.value();
    const qint64 now = hooks.wall_clock();
    // The clock is compared as well as the phase, because the phase reads "registration" even
    // before the cup opens.
    if (event.phase != u"registration" || now < event.open || now >= event.close) {
        return _error(actor, QStringLiteral("REGISTRATION_CLOSED"));
    }
    Entry entry;
    const bool solo = event.size == 1;
    if (solo) {
        entry.leader = actor;
        entry.actors = {actor};
    } else {
        const std::optional<Roster> roster = hooks.roster_of ? hooks.roster_of(actor) : std::nullopt;
        // A member of someone else's roster is told that the leader must register; a player with
        // no roster, or a leader whose roster is not three ready players, gets ROSTER_REQUIRED.
        if (roster && roster->leader != actor && roster->actors.contains(actor)) {
            return _error(actor, QStringLiteral("LEADER_REQUIRED"));
        }
        if (!roster || roster->leader != actor || roster->actors.size() != 3 || !roster->ready) {
            return _error(actor, QStringLiteral("ROSTER_REQUIRED"));
        }
        entry.leader = actor;
        entry.actors = roster->actors;
        entry.names = roster->names;
        for (const QString &member : std::as_const(entry.actors)) {
            if (!rooms.room_of(member).isEmpty()) return _error(actor, QStringLiteral("ROSTER_REQUIRED"));
        }
    }
    // Every member is checked, not only the caller, against stored entries and those still being
    // stored. This keeps a player in at most one entry per cup, which _entry_of relies on.
    for (const QString &member : std::as_const(entry.actors)) {
        if (!_entry_of(event, member).isEmpty() || _pending_in(event.id, member)) {
            return _error(actor, QStringLiteral("ALREADY_REGISTERED"));
        }
    }
    // Registrations still being stored count as taken places. Otherwise two players asking for the
    // last place at the same moment would both get it.
    qsizetype storing = 0;
    for (const Pending &other : std::as_const(pending)) storing += other.event == event.id;
    if (event.entries.size() + storing >= CAPACITY) return _error(actor, QStringLiteral("FULL"));
    entry.id = RoomState::secure_hex(8);
    if (entry.id.isEmpty()) return _error(actor, QStringLiteral("STORAGE_UNAVAILABLE"));
    if (register_elsewhere) {
        // Marked before the work is handed over, so that this player's next messages are held and
        // the members and the place count as taken.
        pending.insert(actor, {event.id, entry.actors});
        const QString id = event.id;
        // The time of asking is what gets stored, however long the write takes, and entries are
        // read back in that order.
        const qint64 at = hooks.wall_clock();
        register_elsewhere(
            actor, solo,
            [id, entry, solo, at](AccountStore &into, const QString &name) {
                // Both callbacks name their own copy through the same function and from the same
                // name, so the stored row and the entry in memory agree.
                Entry named = entry;
                _name_entry(named, solo, name);
                return _insert_entry(into, id, named, at);
            },
            [this, actor, id, entry, solo, skin](const QString &name, bool stored) {
                Entry named = entry;
                _name_entry(named, solo, name);
                _registered(actor, id, named, skin, stored);
            });
        return;
    }
    _name_entry(entry, solo, solo && hooks.name_of ? hooks.name_of(actor) : QString());
    if (!_store_entry(event, entry)) return _error(actor, QStringLiteral("STORAGE_UNAVAILABLE"));
    _registered(actor, event.id, entry, skin, true);
}

bool CupSchedule::_pending_in(const QString &event_id, const QString &actor) const {
    for (const Pending &other : pending) {
        if (other.event == event_id && other.actors.contains(actor)) return true;
    }
    return false;
}

// Cleans the names and gives a fallback to one that ends up empty. The entry's name comes from the
// first name, after cleaning: the player's own, or for a team that name with a suffix.
void CupSchedule::_name_entry(Entry &entry, bool solo, const QString &solo_name) {
    if (solo) entry.names = {solo_name};
    for (QString &name : entry.names) {
        name = DisplayName::clean(name, MAX_NAME);
        if (name.isEmpty()) name = QStringLiteral("Oyuncu");
    }
    entry.name = solo ? entry.names.first() : entry.names.first() + QStringLiteral(" ve takımı");
}

void CupSchedule::_registered(const QString &actor, const QString &event_id, Entry entry, const QString &skin,
                              bool stored) {
    // Tells a registration stored elsewhere from one stored on the spot. The mark has to go before
    // the held messages are replayed, or receive() would hold them all over again.
    const bool waited = pending.remove(actor) > 0;
    const auto replay_held = [this, actor, waited] {
        if (!waited) return;
        const QList<QVariantMap> later = held.take(actor);
        for (const QVariantMap &message : later) receive(actor, message);
    };
    // Each way out answers the registration first and replays what was held afterwards, so the
    // player gets the answers in the order of asking.
    if (!stored) {
        _error(actor, QStringLiteral("STORAGE_UNAVAILABLE"));
        return replay_held();
    }
    // The cup is looked up again because time may have passed: it can have closed or been dropped.
    // Without a wait the caller has only just found it, so only the other case is checked.
    auto found = events.find(event_id);
    if (waited && (found == events.end() || found->phase != u"registration" || hooks.wall_clock() >= found->close)) {
        // The cup closed while the entry was being stored: it missed the draw, so it goes again.
        const auto remove = [event_id, entry](AccountStore &from) {
            from.run(QStringLiteral("DELETE FROM cup_entries WHERE event = ? AND entry = ?"), {event_id, entry.id});
            from.release();
        };
        if (write_results) write_results(remove);
        else if (store) remove(*store);
        _error(actor, QStringLiteral("REGISTRATION_CLOSED"));
        return replay_held();
    }
    Event &event = found.value();
    if (!skin.isEmpty()) skins.insert(actor, skin);
    event.entries.append(entry);
    Log::event(QStringLiteral("cup_registered"), {{QStringLiteral("event"), event.id},
                                                  {QStringLiteral("entries"), int(event.entries.size())}});
    subscribers.insert(actor);
    _push(event);
    replay_held();
}

// Only the leader can withdraw, and for the whole entry. After the close it is refused, because
// the draw is made from the entry list and the matches point to entries by id.
void CupSchedule::_withdraw(const QString &actor, const QString &event_id) {
    auto found = events.find(event_id);
    if (found == events.end()) return _error(actor, QStringLiteral("REGISTRATION_CLOSED"));
    Event &event = found.value();
    const QString own = _entry_of(event, actor);
    if (own.isEmpty()) return _error(actor, QStringLiteral("NOT_REGISTERED"));
    const Entry *entry = _find(event, own);
    if (entry->leader != actor) return _error(actor, QStringLiteral("LEADER_REQUIRED"));
    if (event.phase != u"registration" || hooks.wall_clock() >= event.close) {
        return _error(actor, QStringLiteral("REGISTRATION_CLOSED"));
    }
    // The stored row goes first: if that fails, the entry stays in memory as well, and the two do
    // not drift apart.
    if (!_remove_entry(event, *entry)) return _error(actor, QStringLiteral("STORAGE_UNAVAILABLE"));
    // Removed by the copied id, since `entry` points into the very list being changed and must not
    // be used after this.
    event.entries.removeIf([&](const Entry &e) { return e.id == own; });
    _push(event);
    // The one who withdrew hears it even when it no longer follows the cups.
    if (!subscribers.contains(actor)) send(actor, state_of(actor));
}

void CupSchedule::_checkin(const QString &actor, const QString &event_id, const QString &match_id, const QString &skin) {
    auto found = events.find(event_id);
    if (found == events.end()) return _error(actor, QStringLiteral("CHECKIN_CLOSED"));
    Event &event = found.value();
    const QString own = _entry_of(event, actor);
    for (qsizetype i = 0; i < event.matches.size(); ++i) {
        Match &match = event.matches[i];
        if (match.id != match_id) continue;
        // Only a member of one of the two sides confirms a place in this match.
        if (own.isEmpty() || (match.red != own && match.blue != own)) return _error(actor, QStringLiteral("NOT_A_PLAYER"));
        // The deadline is checked in addition to the status, because the status changes only when
        // _settle gets to the match.
        if (match.status != u"checkin" || hooks.wall_clock() >= match.deadline) {
            return _error(actor, QStringLiteral("CHECKIN_CLOSED"));
        }
        if (!skin.isEmpty()) skins.insert(actor, skin);
        // Each player is listed once, so checking in twice does not count twice; the comparison
        // below needs that.
        if (!match.checked.contains(actor)) match.checked.append(actor);
        const Entry *red = _find(event, match.red);
        const Entry *blue = _find(event, match.blue);
        // The room opens as soon as everyone is in, 2 players in a 1v1 or 6 in a 3v3, without
        // waiting for the deadline.
        if (red && blue && match.checked.size() == red->actors.size() + blue->actors.size()) _open_room(event, i);
        // Pushed directly, because the number of check-ins is not in the signature that _move
        // compares.
        _push(event);
        return;
    }
    _error(actor, QStringLiteral("CHECKIN_CLOSED"));
}

// --- the caller's state ---

QString CupSchedule::_entry_of(const Event &event, const QString &actor) {
    for (const Entry &entry : event.entries) {
        if (entry.actors.contains(actor)) return entry.id;
    }
    return QString();
}

// An empty id, which a match has for a side not yet known or a bye, gives null. The pointer goes
// into the cup's entry list and is good only until that list changes.
const CupSchedule::Entry *CupSchedule::_find(const Event &event, const QString &entry_id) {
    if (entry_id.isEmpty()) return nullptr;
    for (const Entry &entry : event.entries) {
        if (entry.id == entry_id) return &entry;
    }
    return nullptr;
}

// Picks the cups one player is shown, ordered by start and then id so that the order is stable.
// The list is cut to six, which drops those starting last.
QList<const CupSchedule::Event *> CupSchedule::_visible(const QString &actor) const {
    QList<const Event *> shown;
    const qint64 now = hooks.wall_clock();
    for (const Event &event : events) {
        if (!event.test) shown.append(&event);
    }
    // Of the test cups of a size: the one taking registrations, and the latest that started, the player's own
    // running cup first.
    for (int size : {1, 3}) {
        const Event *upcoming = nullptr;
        const Event *started = nullptr;
        for (const Event &event : events) {
            if (!event.test || event.size != size) continue;
            if (now < event.start) {
                if (!upcoming || event.start > upcoming->start) upcoming = &event;
                continue;
            }
            const bool own = !_entry_of(event, actor).isEmpty();
            const bool own_best = started && !_entry_of(*started, actor).isEmpty();
            // A cup the player entered beats one they did not, even a newer one; between two of
            // the same kind the later start wins.
            if (!started || (own && !own_best) || (own == own_best && event.start > started->start)) started = &event;
        }
        if (started) shown.append(started);
        if (upcoming) shown.append(upcoming);
    }
    std::sort(shown.begin(), shown.end(), [](const Event *a, const Event *b) {
        return a->start != b->start ? a->start < b->start : a->id < b->id;
    });
    return shown.mid(0, 6);
}

// Built anew for each recipient, because the choice of cups, `own`, `leader` and `checked` depend
// on who asks. Other players appear by entry id and display name; their actor ids are not sent.
QVariantMap CupSchedule::state_of(const QString &actor) {
    QVariantList list;
    for (const Event *event : _visible(actor)) {
        const QString own = _entry_of(*event, actor);
        QVariantMap entries;
        for (const Entry &entry : event->entries) {
            entries.insert(entry.id, QVariantMap{{QStringLiteral("name"), entry.name},
                                                 {QStringLiteral("members"), entry.names}});
        }
        QVariantList matches;
        for (const Match &match : event->matches) {
            matches.append(QVariantMap{{QStringLiteral("id"), match.id},
                                       {QStringLiteral("status"), match.status},
                                       {QStringLiteral("checked"), match.checked.contains(actor)},
                                       {QStringLiteral("red"), match.red},
                                       {QStringLiteral("blue"), match.blue},
                                       {QStringLiteral("winner"), match.winner},
                                       {QStringLiteral("deadline"), std::max<qint64>(match.deadline, 0)},
                                       {QStringLiteral("round"), match.round},
                                       {QStringLiteral("ready_count"), int(match.checked.size())},
                                       {QStringLiteral("reason"), match.reason},
                                       {QStringLiteral("score"), match.score}});
        }
        // Null when the player is not registered, which makes `leader` false below.
        const Entry *own_entry = _find(*event, own);
        list.append(QVariantMap{{QStringLiteral("id"), event->id},
                                {QStringLiteral("size"), event->size},
                                {QStringLiteral("phase"), event->phase},
                                {QStringLiteral("open"), event->open},
                                {QStringLiteral("close"), event->close},
                                {QStringLiteral("publish"), event->publish},
                                {QStringLiteral("start"), event->start},
                                {QStringLiteral("count"), int(event->entries.size())},
                                {QStringLiteral("capacity"), CAPACITY},
                                {QStringLiteral("own"), own},
                                {QStringLiteral("champion"), event->champion},
                                {QStringLiteral("leader"), own_entry && own_entry->leader == actor},
                                {QStringLiteral("entries"), entries},
                                {QStringLiteral("matches"), matches}});
    }
    return {{MessageKeys::TYPE, QStringLiteral("cup")},
            {QStringLiteral("schema"), 1},
            {QStringLiteral("available"), true},
            {QStringLiteral("now"), hooks.wall_clock()},
            {QStringLiteral("events"), list}};
}

void CupSchedule::_push(const Event &event) {
    // Subscribers follow every cup; the players of this one hear of it even when they stopped following.
    QSet<QString> to = subscribers;
    // Collected in a set, so a subscriber who also plays in this cup gets the state once.
    for (const Entry &entry : event.entries) {
        for (const QString &actor : entry.actors) to.insert(actor);
    }
    for (const QString &actor : std::as_const(to)) send(actor, state_of(actor));
}

// --- storage ---

bool CupSchedule::_store_entry(const Event &event, const Entry &entry) {
    if (!store) return true;
    return _insert_entry(*store, event.id, entry, hooks.wall_clock());
}

// Uses no state of the schedule, so it can run with whichever store it is handed. The members go
// in as a JSON array of [actor, name] pairs, such as [["a","Ada"],["b","Bo"]], the form
// _read_entries takes apart again.
bool CupSchedule::_insert_entry(AccountStore &into, const QString &event_id, const Entry &entry, qint64 at) {
    QJsonArray members;
    for (qsizetype i = 0; i < entry.actors.size(); ++i) members.append(QJsonArray{entry.actors[i], entry.names.value(i)});
    const bool stored = into.run(QStringLiteral("INSERT INTO cup_entries (event, entry, leader, name, members, "
                                                "registered_at) VALUES (?, ?, ?, ?, ?, ?)"),
                                 {event_id, entry.id, entry.leader, entry.name,
                                  QString::fromUtf8(QJsonDocument(members).toJson(QJsonDocument::Compact)), at})
                          .has_value();
    into.release();
    return stored;
}

bool CupSchedule::_remove_entry(const Event &event, const Entry &entry) {
    if (!store) return true;
    const bool removed = store->run(QStringLiteral("DELETE FROM cup_entries WHERE event = ? AND entry = ?"),
                                    {event.id, entry.id})
                             .has_value();
    store->release();
    return removed;
}

// Stores one decision. True means either that it was written or, when write_results is set, that
// it was handed over.
bool CupSchedule::_store_result(const Event &event, const Match &match) {
    if (!store) return true;
    // A match decided without a game has no score and is stored as -1 and -1, which _apply_results
    // reads as "no score".
    const qint64 red = match.score.size() == 2 ? match.score[0].toLongLong() : -1;
    const qint64 blue = match.score.size() == 2 ? match.score[1].toLongLong() : -1;
    // An empty text goes in as "", never as NULL: a played match has no reason, a double no-show no winner.
    const auto text = [](const QString &value) { return value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value); };
    // All values, the time included, are taken now and copied into the callback, which then needs
    // neither the cup nor the match when it runs.
    const QVariantList values{event.id, match.id, text(match.winner), text(match.reason), red, blue, hooks.wall_clock()};
    const auto write = [event_id = event.id, match_id = match.id, values](AccountStore &into) {
        // One row a match: a decision is made once, but a second one must not fail for the first.
        const bool stored = into.run(QStringLiteral("DELETE FROM cup_results WHERE event = ? AND match_id = ?"),
                                     {event_id, match_id}) &&
                            into.run(QStringLiteral("INSERT INTO cup_results (event, match_id, winner, reason, red, "
                                                    "blue, decided_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                                     values);
        into.release();
        return stored;
    };
    if (!write_results) return write(*store);
    write_results([write, event_id = event.id](AccountStore &into) {
        if (!write(into)) Log::event(QStringLiteral("cup_result_unstored"), {{QStringLiteral("event"), event_id}});
    });
    return true;  // a failure is logged where it is written
}

// Brings back the decisions made before a restart, right after the draw. True means the cup can go
// on at once, including when there is no store or the cup was cancelled without a bracket. False
// means a read has begun and the caller must stop.
bool CupSchedule::_replay(Event &event) {
    if (!store || event.matches.isEmpty()) return true;
    if (!load_elsewhere) {
        _apply_results(event, _read_results(*store, event.id));
        return true;
    }
    // Same scheme as in _make: the flag stops _move for this cup, and the counter makes receive()
    // queue messages until the callback has run.
    event.loading = true;
    ++loading;
    auto read = std::make_shared<QHash<QString, StoredResult>>();
    const QString id = event.id;
    load_elsewhere([read, id](AccountStore &from) { *read = _read_results(from, id); },
                   [this, read, id] {
                       --loading;
                       auto found = events.find(id);
                       if (found != events.end()) {
                           found->loading = false;
                           _apply_results(found.value(), *read);
                           // The draw is told now, with what was decided before.
                           _push(found.value());
                           // Runs after the push because _move compares only with the state it
                           // finds on entry and would not report the restored bracket itself.
                           _move(found.value(), hooks.wall_clock());
                       }
                       if (loading > 0) return;
                       const QList<QPair<QString, QVariantMap>> later = std::exchange(waiting, {});
                       for (const auto &message : later) receive(message.first, message.second);
                   });
    return false;
}

// Results are keyed by match id, which fits the new bracket because the draw gives the same one
// for the same entries. A query that fails gives an empty map, and the cup then goes on as if
// nothing had been decided.
QHash<QString, CupSchedule::StoredResult> CupSchedule::_read_results(AccountStore &from, const QString &event_id) {
    QHash<QString, StoredResult> stored;
    auto query = from.run(QStringLiteral("SELECT match_id, winner, reason, red, blue FROM cup_results WHERE event = ?"),
                          {event_id});
    while (query && query->next()) {
        stored.insert(query->value(0).toString(), StoredResult{query->value(1).toString(), query->value(2).toString(),
                                                               query->value(3).toLongLong(), query->value(4).toLongLong()});
    }
    // The query is let go before the store is released; _read_entries keeps the same order.
    query.reset();
    from.release();
    return stored;
}

void CupSchedule::_apply_results(Event &event, const QHash<QString, StoredResult> &stored) {
    // While this is set, _decide does not write, so the results just read are not stored a second
    // time.
    replaying = true;
    // The matches are in bracket order, each round after the one that feeds it: a result is decided again only
    // once both of its sides are known and only for one of them, as when it was played.
    for (qsizetype i = 0; i < event.matches.size() && !finished(event.phase); ++i) {
        Match &match = event.matches[i];
        const auto found = stored.constFind(match.id);
        // Byes, and matches that followed from earlier results, are already decided by the time
        // the loop gets here.
        if (match.decided || found == stored.cend()) continue;
        const StoredResult &result = found.value();
        const bool sides_known = !match.red.isEmpty() && !match.blue.isEmpty();
        const bool winner_fits = result.winner.isEmpty() || result.winner == match.red || result.winner == match.blue;
        // A result that does not fit the drawn sides is skipped, and the match stays open to be
        // played. With four entries, the results of matches 0 and 1 fill both sides of match 2
        // before the loop reaches it.
        if (!sides_known || !winner_fits) continue;
        if (result.red >= 0 && result.blue >= 0) match.score = {result.red, result.blue};
        _decide(event, i, result.winner, result.reason);
    }
    replaying = false;
    if (!stored.isEmpty()) {
        Log::event(QStringLiteral("cup_resumed"), {{QStringLiteral("event"), event.id}, {QStringLiteral("results"), int(stored.size())}});
    }
}

void CupSchedule::_load(Event &event) {
    if (!store) return;
    event.entries = _read_entries(*store, event.id, event.size);
}

// Reads a cup's entries in order of registration, with the entry id breaking ties, and stops at
// the capacity.
QList<CupSchedule::Entry> CupSchedule::_read_entries(AccountStore &from, const QString &event_id, int size) {
    QList<Entry> entries;
    auto query = from.run(QStringLiteral("SELECT entry, leader, name, members FROM cup_entries WHERE event = ? "
                                         "ORDER BY registered_at, entry"),
                          {event_id});
    while (query && query->next() && entries.size() < CAPACITY) {
        Entry entry;
        entry.id = query->value(0).toString();
        entry.leader = query->value(1).toString();
        entry.name = query->value(2).toString();
        for (const QJsonValue &member : QJsonDocument::fromJson(query->value(3).toString().toUtf8()).array()) {
            entry.actors.append(member.toArray().at(0).toString());
            entry.names.append(member.toArray().at(1).toString());
        }
        // A row whose member count does not match the cup's size is left out. Text that is not
        // valid JSON gives an empty array, so such a row has 0 members and goes the same way.
        if (entry.actors.size() == size) entries.append(entry);
    }
    query.reset();
    from.release();
    return entries;
}

}  // namespace kovrat::server

/*
 * Matches searching players by closeness of marks and carries them through a ready check into a
 * room and on to a stored result. An actor moves from searches to offers to assigned, and the
 * hashes queued and offer_ids say where it stands, so each move must change the list and its hash
 * together. Messages from players arrive in receive(); advance_to() supplies the clock, expires
 * offers and pairs. Answers go through _send_state, which works out the actor's state from those
 * containers, so callers update them first. When standings are read asynchronously, outbox holds
 * an actor's answers back to keep their order.
 */
#include "server/rooms/ranked_ladder.h"

#include "core/base/log.h"
#include "core/base/strict.h"
#include "protocol/message_keys.h"

#include <algorithm>

namespace kovrat::server {

namespace {

const QString JOIN = QStringLiteral("ranked_join");
const QString CANCEL = QStringLiteral("ranked_cancel");
const QString READY = QStringLiteral("ranked_ready");
const QString POLL = QStringLiteral("ranked_poll");
const QString STANDING = QStringLiteral("ranked_standing");
const QString STATE = QStringLiteral("ranked_state");

QVariantMap message(const QString &state) { return {{MessageKeys::TYPE, STATE}, {QStringLiteral("state"), state}}; }

}  // namespace

// The hub is held by reference and must outlive the ladder. The sender is called without a test,
// so it must be callable, while the optional hooks (busy_elsewhere, finish_records, read_player,
// read_standing) are tested before use.
RankedLadder::RankedLadder(RoomHub &room_hub, Sender sender, Records ladder_records, Timings settings, QObject *parent)
    : QObject(parent), rooms(room_hub), send(std::move(sender)), records(std::move(ladder_records)), timings(settings) {}

// These are the types receive() acts on; it drops others without an answer, so a new type has to
// be added in both places.
QStringList RankedLadder::message_types() { return {JOIN, CANCEL, READY, POLL, STANDING}; }

void RankedLadder::receive(const QString &actor, const QVariantMap &data) {
    const QString type = data.value(MessageKeys::TYPE).toString();
    if (type == JOIN) return _join(actor);
    if (type == CANCEL) return _cancel(actor);
    if (type == READY) return _ready(actor, data);
    if (type == POLL) return _send_state(actor);
    if (type == STANDING) return _send_state(actor, QString(), true);
}

// Whole seconds, then whole steps: after 47 s the window is 3 + 47 / 5 = 12 marks, and it reaches
// the 120 limit after 585 s. A start later than `now` counts as no wait.
qint64 RankedLadder::_window(const Search &search, qint64 now) {
    const qint64 waited_s = std::max<qint64>(now - search.since_ms, 0) / 1000;
    return std::min(MAX_WINDOW, BASE_WINDOW + waited_s / WIDEN_S);
}

// Returns the position in searches, or -1. The marks kept in queued lead a binary search to the
// right block, so they must equal the marks of the stored search. The position holds only until
// searches next changes.
qsizetype RankedLadder::_search_of(const QString &actor) const {
    const auto marks = queued.constFind(actor);
    if (marks == queued.cend()) return -1;
    // The searches of one mark value lie together; the actor's is among them.
    auto it = std::lower_bound(searches.cbegin(), searches.cend(), *marks,
                               [](const Search &search, qint64 value) { return search.marks < value; });
    // Several players can share the same marks, so the block is walked until the actor turns up.
    for (; it != searches.cend() && it->marks == *marks; ++it) {
        if (it->actor == actor) return it - searches.cbegin();
    }
    return -1;
}

QString RankedLadder::_offer_of(const QString &actor) const { return offer_ids.value(actor); }

// The upper bound places a search behind those of equal marks, which keeps the vector sorted for
// _search_of and _pair. The actor must not be queued already: queued has room for one entry per
// actor, and a second search would be left behind when the first is removed.
void RankedLadder::_insert(const Search &search) {
    auto at = std::upper_bound(searches.begin(), searches.end(), search.marks,
                               [](qint64 value, const Search &other) { return value < other.marks; });
    searches.insert(at, search);
    queued.insert(search.actor, search.marks);
}

// Nothing tells the ladder that a player left its room, so a stale entry is found and erased here,
// on the next question about it.
QString RankedLadder::_assigned_room(const QString &actor) {
    const auto found = assigned.find(actor);
    if (found == assigned.end()) return QString();
    // The player is assigned while it stays in the ranked room opened for it.
    if (rooms.room_of(actor) == found.value()) return found.value();
    assigned.erase(found);
    return QString();
}

// The same test as _assigned_room, but const: a stale entry counts as inactive and stays for a
// later call to erase.
bool RankedLadder::active(const QString &actor) const {
    if (queued.contains(actor) || offer_ids.contains(actor)) return true;
    const auto room = assigned.constFind(actor);
    return room != assigned.cend() && rooms.room_of(actor) == room.value();
}

bool RankedLadder::_join_checks(const QString &actor) {
    // An actor already in the ladder is told its present state instead of being refused. This must
    // come before the room test below, or a player in its own ranked room would get ACTOR_BUSY.
    if (_search_of(actor) >= 0 || !_offer_of(actor).isEmpty() || !_assigned_room(actor).isEmpty()) {
        _send_state(actor);
        return false;
    }
    QString refused;
    if (!rooms.room_of(actor).isEmpty()) refused = QStringLiteral("ACTOR_BUSY");
    else if (busy_elsewhere && busy_elsewhere(actor)) refused = QStringLiteral("CANCEL_FIRST");
    else if (int(searches.size()) >= MAX_SEARCHES) refused = QStringLiteral("RANKED_UNAVAILABLE");
    if (refused.isEmpty()) return true;
    _send_state(actor, refused);
    return false;
}

void RankedLadder::_join(const QString &actor) {
    if (!_join_checks(actor)) return;
    if (read_player) {
        // The player is read off this thread; what changed meanwhile is checked again when it is back.
        return read_player(actor, [this, actor](const Player &player, const std::optional<QVariantMap> &standing) {
            if (_join_checks(actor)) _join_as(actor, player, standing);
        });
    }
    // With no player reader the default Player stands in, whose access is UNAVAILABLE, so the join
    // is refused.
    const Player player = records.player ? records.player(actor) : Player{};
    _join_as(actor, player, std::nullopt);
}

void RankedLadder::_join_as(const QString &actor, const Player &player, const std::optional<QVariantMap> &standing) {
    if (player.access == Access::ACCOUNT_REQUIRED) {
        // The standing came with the player, so it is passed on as known. Even an empty one counts
        // as known, which spares a second read.
        if (read_player) return _send_state(actor, QStringLiteral("RANKED_ACCOUNT_REQUIRED"), true, standing);
        return _send_state(actor, QStringLiteral("RANKED_ACCOUNT_REQUIRED"), true);
    }
    if (player.access != Access::OPEN) return _send_state(actor, QStringLiteral("RANKED_UNAVAILABLE"));
    Search search;
    search.actor = actor;
    search.name = player.name.isEmpty() ? QStringLiteral("Oyuncu") : player.name;
    search.skin = player.skin;
    search.marks = player.marks;
    // The wait counts from here, after any read of the player, and not from the moment the join
    // arrived.
    search.since_ms = now_ms;
    _insert(search);
    Log::event(QStringLiteral("ranked_joined"), {{QStringLiteral("searching"), int(searches.size())}});
    _send_state(actor);
}

// A search or a ready check ends here; an actor already assigned to a room only gets its state, as
// the room is not the ladder's to close.
void RankedLadder::_cancel(const QString &actor) {
    const qsizetype index = _search_of(actor);
    if (index >= 0) {
        searches.erase(searches.begin() + index);
        queued.remove(actor);
        return _send_state(actor, QString(), true);
    }
    const QString offered = _offer_of(actor);
    // A cancel during the ready check is its decline.
    if (!offered.isEmpty()) return _drop_offer(offered, {actor});
    _send_state(actor, QString(), true);
}

void RankedLadder::_ready(const QString &actor, const QVariantMap &data) {
    const QString index = _offer_of(actor);
    const QString id = data.value(QStringLiteral("offer")).toString().toLower();
    // The clock is tested as well because an offer past its time stays in offers until the next
    // advance_to(). The lookup comes last, so offers[index] is reached only with an id that exists
    // and cannot insert an empty offer.
    if (index.isEmpty() || id != index || now_ms >= offers[index].until_ms) {
        return _send_state(actor, QStringLiteral("OFFER_EXPIRED"));
    }
    // Anything but a true value, a missing one included, is a decline.
    if (data.value(QStringLiteral("accept")) != QVariant(true)) return _drop_offer(index, {actor});
    Offer &offer = offers[index];
    offer.accepted[offer.players[0].actor == actor ? 0 : 1] = true;
    // The second acceptance opens the room at once, so an offer accepted by both never waits in
    // offers to expire.
    if (offer.accepted[0] && offer.accepted[1]) return _open_room(index);
    _send_state(offer.players[0].actor);
    _send_state(offer.players[1].actor);
}

void RankedLadder::disconnected(const QString &actor) {
    // Its messages have no socket to go to now; a read still out finds nothing to answer.
    outbox.remove(actor);
    const qsizetype index = _search_of(actor);
    if (index >= 0) {
        searches.erase(searches.begin() + index);
        queued.remove(actor);
    }
    const QString offered = _offer_of(actor);
    if (!offered.isEmpty()) _drop_offer(offered, {actor});
}

void RankedLadder::advance_to(qint64 now) {
    // The clock never runs back, even when an earlier time is passed in.
    now_ms = std::max(now_ms, now);
    // The ids are collected first, since _drop_offer takes entries out of offers and would upset
    // the iteration.
    QStringList expired;
    for (auto it = offers.cbegin(); it != offers.cend(); ++it) {
        if (now_ms >= it->until_ms) expired.append(it.key());
    }
    for (const QString &id : std::as_const(expired)) {
        QStringList late;
        for (int side = 0; side < 2; ++side) {
            // Only those who had not accepted are put out; if neither had, both go idle.
            if (!offers[id].accepted[side]) late.append(offers[id].players[side].actor);
        }
        _drop_offer(id, late);
    }
    // Pairing comes last, so a player just returned from an expired check can be matched in this
    // same pass.
    _pair();
}

void RankedLadder::_pair() {
    if (searches.size() < 2) return;
    // One walk along the marks: neighbours are the closest pairs there are, so a search takes the next one
    // when both windows allow it. The taken ones are swept out at the end in one pass.
    std::vector<qsizetype> taken;
    for (size_t i = 0; i + 1 < searches.size();) {
        const Search &a = searches[i];
        const Search &b = searches[i + 1];
        const qint64 gap = b.marks - a.marks;
        // The narrower window decides, so both players must accept the gap. With fresh searches at
        // 10, 12 and 13 marks, 10 and 12 pair (gap 2, window 3) and 13 waits, although it is
        // nearer to 12.
        if (gap <= std::min(_window(a, now_ms), _window(b, now_ms))) {
            taken.push_back(qsizetype(i));
            i += 2;
        } else {
            i += 1;
        }
    }
    if (taken.empty()) return;
    // The players are copied into offers before the sweep below moves searches about, as the
    // positions in taken mean nothing afterwards.
    QList<Offer> made;
    for (qsizetype at : taken) {
        Offer offer;
        offer.id = RoomState::secure_hex(16);
        // At least 1 ms, so that an offer is never born expired, whatever the setting.
        offer.until_ms = now_ms + std::clamp<qint64>(timings.offer_ms, 1, MAX_OFFER_MS);
        offer.players[0] = searches[size_t(at)];
        offer.players[1] = searches[size_t(at) + 1];
        made.append(offer);
    }
    // Closes the gaps in place and keeps the order. The walk left taken ascending and its pairs
    // apart, so one cursor is enough: with four searches and taken = {1}, entries 1 and 2 are
    // dropped, entry 3 moves to slot 1 and the size becomes 2.
    size_t next = 0, write = 0;
    for (size_t read = 0; read < searches.size(); ++read) {
        if (next < taken.size() && (read == size_t(taken[next]) || read == size_t(taken[next]) + 1)) {
            if (read == size_t(taken[next]) + 1) ++next;
            queued.remove(searches[read].actor);
            continue;
        }
        if (write != read) searches[write] = std::move(searches[read]);
        ++write;
    }
    searches.resize(write);
    // Messages go out only now, with the queue consistent again and both offer_ids set, so that
    // each player is shown the ready check.
    for (const Offer &offer : made) {
        offers.insert(offer.id, offer);
        offer_ids.insert(offer.players[0].actor, offer.id);
        offer_ids.insert(offer.players[1].actor, offer.id);
        _send_state(offer.players[0].actor);
        _send_state(offer.players[1].actor);
    }
    Log::event(QStringLiteral("ranked_checks"), {{QStringLiteral("made"), int(made.size())}});
}

void RankedLadder::_drop_offer(const QString &id, const QStringList &out) {
    // The offer leaves both containers before any message is sent; otherwise _send_state would
    // still report the ready check. The copy keeps the players' searches for reinsertion.
    const Offer offer = offers.take(id);
    offer_ids.remove(offer.players[0].actor);
    offer_ids.remove(offer.players[1].actor);
    for (int side = 0; side < 2; ++side) {
        const Search &player = offer.players[side];
        if (out.contains(player.actor)) {
            _send_state(player.actor, QString(), true);
        } else {
            // The player who was ready keeps its search and its waiting time.
            _insert(player);
            _send_state(player.actor);
        }
    }
}

// The offer is used up whether or not a room opens: when the hub returns no room, both players go
// idle with START_REJECTED and have to join again.
void RankedLadder::_open_room(const QString &id) {
    const Offer offer = offers.take(id);
    offer_ids.remove(offer.players[0].actor);
    offer_ids.remove(offer.players[1].actor);
    const QList<RoomHub::QueueSeat> seats{{offer.players[0].actor, offer.players[0].name, offer.players[0].skin},
                                          {offer.players[1].actor, offer.players[1].name, offer.players[1].skin}};
    RoomHub::QueueRoomKind kind;
    kind.ranked = true;
    const QString room = rooms.open_queue_room(seats, 1, timings.intro_ms, timings.match_seconds, kind);
    for (const Search &player : offer.players) {
        if (room.isEmpty()) {
            _send_state(player.actor, QStringLiteral("START_REJECTED"), true);
        } else {
            // Recorded before the message, as _send_state answers "assigned" from this entry.
            assigned.insert(player.actor, room);
            _send_state(player.actor);
        }
    }
    if (!room.isEmpty()) Log::event(QStringLiteral("ranked_room_opened"), {{QStringLiteral("room"), room}});
}

// Turns the hub's result into one outcome per player. Red 2, blue 1 gives team 0 a win and team 1
// a loss; had the team 0 player left, the same score would give it the loss and its opponent the
// win. If both left, both lose.
void RankedLadder::match_finished(const QString &room_id, const QVariantMap &result) {
    if (!result.value(QStringLiteral("ranked")).toBool()) return;
    const QVariantMap players = result.value(QStringLiteral("players")).toMap();
    const qint64 red = result.value(QStringLiteral("red")).toLongLong();
    const qint64 blue = result.value(QStringLiteral("blue")).toLongLong();
    QList<Outcome> outcomes;
    bool anyone_left = false;
    // A pass of its own, because the one who left may come later in the map than the one who
    // stayed.
    for (auto it = players.cbegin(); it != players.cend(); ++it) anyone_left |= it.value().toMap().value("left").toBool();
    for (auto it = players.cbegin(); it != players.cend(); ++it) {
        const QVariantMap player = it.value().toMap();
        const bool left = player.value(QStringLiteral("left")).toBool();
        const int team = player.value(QStringLiteral("team")).toInt();
        const qint64 own = team == 0 ? red : blue;
        const qint64 other = team == 0 ? blue : red;
        QString outcome = own > other ? QStringLiteral("win") : own < other ? QStringLiteral("loss") : QStringLiteral("draw");
        // Leaving a ranked match loses it; the player who stayed wins it whatever the score.
        if (left) outcome = QStringLiteral("loss");
        else if (anyone_left) outcome = QStringLiteral("win");
        outcomes.append({it.key(), outcome});
    }
    if (finish_records) {
        // The standings move where they are stored; the players hear of them once they have.
        for (const Outcome &outcome : std::as_const(outcomes)) assigned.remove(outcome.actor);
        // The outcomes are captured by copy, as the answer may come after this call has returned.
        // An actor missing from the standings is passed on as known but empty, so it gets
        // RANKED_UNAVAILABLE and no further read.
        finish_records(room_id, outcomes, [this, outcomes](bool stored, const QHash<QString, QVariantMap> &standings) {
            for (const Outcome &outcome : outcomes) {
                const auto read = standings.constFind(outcome.actor);
                _send_state(outcome.actor, stored ? QString() : QStringLiteral("RANKED_UNAVAILABLE"), true,
                            read == standings.cend() ? std::optional<QVariantMap>() : std::optional<QVariantMap>(*read));
            }
        });
        return;
    }
    // Recording comes before the messages below, which read the standing anew and so show the
    // moved one. Without a record function the match counts as not stored.
    const bool stored = records.record && records.record(room_id, outcomes);
    for (const Outcome &outcome : std::as_const(outcomes)) {
        assigned.remove(outcome.actor);
        _send_state(outcome.actor, stored ? QString() : QStringLiteral("RANKED_UNAVAILABLE"), true);
    }
}

// Builds the answer from where the actor stands now: ready check, search, room, else idle. `known`
// has two levels: the outer one empty means no read was made yet, the inner one empty means a read
// was made and gave nothing.
void RankedLadder::_send_state(const QString &actor, const QString &code, bool with_standing,
                               const std::optional<std::optional<QVariantMap>> &known) {
    QVariantMap state;
    const QString offered = _offer_of(actor);
    const qsizetype index = !offered.isEmpty() ? -1 : _search_of(actor);
    if (!offered.isEmpty()) {
        const Offer &offer = offers[offered];
        const int side = offer.players[0].actor == actor ? 0 : 1;
        state = message(QStringLiteral("ready_check"));
        state.insert(QStringLiteral("offer"), offer.id);
        state.insert(QStringLiteral("accepted"), offer.accepted[side]);
        state.insert(QStringLiteral("remaining_ms"), std::clamp<qint64>(offer.until_ms - now_ms, 0, MAX_OFFER_MS));
        state.insert(QStringLiteral("total"), 2);
        state.insert(QStringLiteral("accepted_count"), int(offer.accepted[0]) + int(offer.accepted[1]));
    } else if (index >= 0) {
        state = message(QStringLiteral("searching"));
        state.insert(QStringLiteral("wait_ms"),
                     std::clamp<qint64>(now_ms - searches[size_t(index)].since_ms, 0, MAX_WAIT_MS));
    } else if (!_assigned_room(actor).isEmpty()) {
        state = message(QStringLiteral("assigned"));
    } else {
        state = message(QStringLiteral("idle"));
        // An idle answer carries the standing even when the caller did not ask for it.
        with_standing = true;
    }
    // A standing that could not be read is reported as RANKED_UNAVAILABLE only when there is no
    // other code; a refusal's own code is kept.
    const auto finish = [](QVariantMap &state, const QString &code, const std::optional<QVariantMap> &standing) {
        if (standing) state.insert(QStringLiteral("standing"), *standing);
        else if (code.isEmpty()) state.insert(MessageKeys::CODE, QStringLiteral("RANKED_UNAVAILABLE"));
    };
    if (with_standing && !known && read_standing) {
        // The standing is read off this thread: this message, and the actor's later ones, wait for it.
        outbox[actor].append({state, code, true});
        // The message is in the outbox before the read starts, so an answer given at once finds it
        // too.
        read_standing(actor, [this, actor, finish](const std::optional<QVariantMap> &standing) {
            const auto waiting = outbox.find(actor);
            // No entry means the actor disconnected and its messages were discarded.
            if (waiting == outbox.end()) return;
            // The answer belongs to the oldest message still waiting, which holds because one
            // actor's reads are answered in the order they were asked.
            for (Outgoing &out : *waiting) {
                if (!out.waiting) continue;
                finish(out.state, out.code, standing);
                if (!out.code.isEmpty()) out.state.insert(MessageKeys::CODE, out.code);
                out.waiting = false;
                break;
            }
            _flush(actor);
        });
        return;
    }
    if (with_standing && (known || records.standing)) finish(state, code, known ? *known : records.standing(actor));
    if (!code.isEmpty()) state.insert(MessageKeys::CODE, code);
    // While an earlier message waits for its standing, this one lines up behind it; sent directly,
    // it would overtake an older state. Its contents stay as they were when it was made.
    const auto behind = outbox.find(actor);
    if (behind == outbox.end()) return send(actor, state);
    behind->append({state, code, false});
}

// Sends from the front up to the first message still waiting. With one just answered, a plain one
// and one waiting, the first two go out and the third stays.
void RankedLadder::_flush(const QString &actor) {
    const auto waiting = outbox.find(actor);
    if (waiting == outbox.end()) return;
    QList<QVariantMap> ready;
    while (!waiting->isEmpty() && !waiting->first().waiting) ready.append(waiting->takeFirst().state);
    // An emptied list must go, since the mere presence of an entry makes _send_state queue instead
    // of send.
    if (waiting->isEmpty()) outbox.erase(waiting);
    // Sending works from the local list after outbox is settled, so whatever send sets off cannot
    // disturb this loop.
    for (const QVariantMap &state : std::as_const(ready)) send(actor, state);
}

}  // namespace kovrat::server

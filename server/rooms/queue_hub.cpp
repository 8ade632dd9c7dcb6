/*
 * Each player moves from the searches list into an offer and from there into a room, or back to
 * searches when the offer falls through. Joins, cancels, replies, lost connections and clock ticks
 * all edit these two lists, and an actor stands in at most one of them, once. Whatever can
 * complete a match ends in _match_queues, which turns searches into offers until nothing more
 * fits. Deadlines are compared with now_ms, which advance_to moves, so nothing runs out between
 * its calls. List indices are passed between the methods and hold only until the next insertion or
 * removal.
 */
#include "server/rooms/queue_hub.h"

// Sections:
//   1. messages from the players: join, cancel, reply to an offer, a dropped connection
//   2. the clock: matching the queues' searches into offers
//   3. party groups in the queue
//   4. offers: sending, dropping, and opening the matched room
//   5. the state a player is sent

#include "core/base/display_name.h"
#include "core/base/log.h"
#include "core/base/strict.h"
#include "core/catalog/cosmetic_catalog.h"
#include "protocol/message_keys.h"

#include <algorithm>

namespace kovrat::server {

namespace {

const QString JOIN = QStringLiteral("queue_join");
const QString CANCEL = QStringLiteral("queue_cancel");
const QString REPLY = QStringLiteral("queue_reply");
const QString POLL = QStringLiteral("queue_poll");

// Upper bounds in milliseconds. The offer, cooldown and penalty bounds limit both the configured
// timings and the figures sent to players; the wait bound limits only the reported figure and ends
// no search.
constexpr qint64 MAX_WAIT_MS = 28800000;
constexpr qint64 MAX_OFFER_MS = 15000;
constexpr qint64 MAX_COOLDOWN_MS = 15000;
constexpr qint64 MAX_PENALTY_MS = 30000;

// Only an offer and a penalty count down. For the other phases the bound is 0, so the clamp in
// state_of reports no remaining time, whatever the caller passed.
qint64 remaining_bound(const QString &phase) {
    if (phase == u"offer") return MAX_OFFER_MS;
    return phase == u"penalty" ? MAX_PENALTY_MS : 0;
}

// Every queue state is built here, so all phases carry the same keys. Times are clamped at both
// ends: a deadline that passed 200 ms ago gives -200 and is sent as 0.
QVariantMap state_of(const QString &phase, int size, qint64 remaining, qint64 wait, int accepted_count, int total,
                     qint64 cooldown, bool accepted, const QString &offer, const QString &reason) {
    return {{MessageKeys::TYPE, QStringLiteral("queue")},
            {QStringLiteral("schema"), 1},
            {QStringLiteral("phase"), phase},
            {MessageKeys::SIZE, size},
            {QStringLiteral("remaining_ms"), std::clamp<qint64>(remaining, 0, remaining_bound(phase))},
            {QStringLiteral("wait_ms"), std::clamp<qint64>(wait, 0, MAX_WAIT_MS)},
            {QStringLiteral("accepted_count"), accepted_count},
            {QStringLiteral("total"), total},
            {QStringLiteral("cooldown_ms"), std::clamp<qint64>(cooldown, 0, MAX_COOLDOWN_MS)},
            {QStringLiteral("accepted"), accepted},
            {QStringLiteral("offer"), offer},
            {QStringLiteral("reason"), reason.left(40)}};
}

}  // namespace

QueueHub::QueueHub(RoomHub &room_hub, Sender sender, Timings settings, QObject *parent)
    : QObject(parent), rooms(room_hub), send(std::move(sender)), timings(settings) {
    // The debt is a set entry, so walking out twice before serving it still costs one penalty. It
    // is collected at the actor's next join, not here. Passing this as context ends the connection
    // together with the hub.
    connect(&rooms, &RoomHub::deserted, this, [this](const QString &actor) { penalties_owed.insert(actor); });
}

QStringList QueueHub::message_types() { return {JOIN, CANCEL, REPLY, POLL}; }

// A type outside the four is ignored without an answer.
void QueueHub::receive(const QString &actor, const QVariantMap &message) {
    const QString type = message.value(MessageKeys::TYPE).toString();
    if (type == JOIN) return _join(actor, message);
    if (type == CANCEL) return _cancel(actor);
    if (type == REPLY) return _reply(actor, message);
    if (type == POLL) return _send_state(actor);
}

qsizetype QueueHub::_search_of(const QString &actor) const {
    for (qsizetype i = 0; i < searches.size(); ++i) {
        if (searches[i].actor == actor) return i;
    }
    return -1;
}

// Gives the first offer holding the actor, or -1. One hit is enough because an actor joins only
// when it is in neither list, and _make_offer takes a search out of one list as it enters the
// other.
qsizetype QueueHub::_offer_of(const QString &actor) const {
    for (qsizetype i = 0; i < offers.size(); ++i) {
        for (const Search &player : offers[i].players) {
            if (player.actor == actor) return i;
        }
    }
    return -1;
}

void QueueHub::_error(const QString &actor, const QString &code) const {
    send(actor, {{MessageKeys::TYPE, QStringLiteral("queue_error")}, {MessageKeys::CODE, code}});
}

// The checks run from the actor's own situation to the queue's capacity, and the first that fails
// gives the answer. Nothing is changed until all have passed, so a refused join leaves an older
// end reason or cooldown as it was.
void QueueHub::_join(const QString &actor, const QVariantMap &message) {
    const std::optional<qint64> size = Strict::whole(message.value(MessageKeys::SIZE), 1, 3);
    if (!size) return _error(actor, QStringLiteral("QUEUE_REJECTED"));
    if (!rooms.room_of(actor).isEmpty()) return _error(actor, QStringLiteral("ACTOR_BUSY"));
    const qsizetype queued = _search_of(actor);
    const qsizetype offered = _offer_of(actor);
    // The size the actor is already searching or being offered, 0 for none; valid sizes start at
    // 1, so 0 is free to mean that. Asking again for the same size just repeats the state and
    // keeps the place in the queue, while another size needs a cancel first.
    const int current = queued >= 0 ? searches[queued].size : (offered >= 0 ? offers[offered].size : 0);
    if (current != 0) {
        if (current != int(*size)) return _error(actor, QStringLiteral("CANCEL_FIRST"));
        return _send_state(actor);
    }
    if (busy_elsewhere && busy_elsewhere(actor)) return _error(actor, QStringLiteral("CANCEL_FIRST"));
    // An actor without an entry reads as 0, which is never later than now_ms, as the clock starts
    // at 0 and does not go back.
    if (cooldown_until.value(actor) > now_ms) return _error(actor, QStringLiteral("QUEUE_COOLDOWN"));
    // Searches serving a penalty count towards the limit as well; players holding an offer do not,
    // as they have left this list.
    const auto same_size = std::count_if(searches.cbegin(), searches.cend(),
                                         [&](const Search &search) { return search.size == int(*size); });
    if (same_size >= MAX_SEARCHES) return _error(actor, QStringLiteral("QUEUE_FULL"));
    Search search;
    search.actor = actor;
    // Names other players see are cleaned of control and reordering characters before anything keeps them.
    search.name = DisplayName::clean(message.value(MessageKeys::NAME).toString(), MAX_NAME);
    if (search.name.isEmpty()) search.name = QStringLiteral("Oyuncu");
    search.disk_skin = message.value(MessageKeys::DISK_SKIN).toString();
    search.size = int(*size);
    search.since_ms = now_ms;
    // The debt stays in penalties_owed until advance_to sees it served. Cancelling halfway
    // therefore gains nothing: the next join starts the full time again. Waiting is counted from
    // the end of the penalty: joining at 50000 with a 10000 ms penalty sets both times to 60000.
    if (penalties_owed.contains(actor)) {
        search.penalty_until_ms = now_ms + std::clamp<qint64>(timings.penalty_ms, 0, MAX_PENALTY_MS);
        search.since_ms = search.penalty_until_ms;
    }
    searches.append(search);
    cooldown_until.remove(actor);
    end_reasons.remove(actor);
    Log::event(QStringLiteral("queue_joined"), {{QStringLiteral("size"), search.size}});
    _match_queues();
    // If the join completed a match, _make_offer has already sent the offer state, and a second
    // one would only repeat it.
    if (_offer_of(actor) < 0) _send_state(actor);
}

void QueueHub::_cancel(const QString &actor) {
    const qsizetype queued = _search_of(actor);
    if (queued >= 0) {
        // A group searches as one: any of its players ends the search for all of them.
        const QString group = searches[queued].group;
        // The names are collected before anything is removed, since the removals shift the indices
        // and drop the searches that carry the group tag.
        const QStringList out = _with_group(actor, group);
        for (const QString &player : out) {
            if (const qsizetype index = _search_of(player); index >= 0) searches.removeAt(index);
            end_reasons.remove(player);
        }
        // States go out only once the whole group is off the list, so each player is told idle.
        // The signal comes last, when group_active already answers false for this group.
        for (const QString &player : out) _send_state(player);
        if (!group.isEmpty()) emit group_ended(group);
        return;
    }
    const qsizetype offered = _offer_of(actor);
    if (offered >= 0) {
        // A cancel during an offer is its decline: the decliner waits out the cooldown, the others search on.
        _drop_offer(offered, {actor}, QStringLiteral("OFFER_DECLINED"), true);
        return;
    }
    _send_state(actor);
}

// A reply must name the offer the actor holds now, so a late answer to an earlier offer cannot
// accept the next one. The deadline itself is already too late, matching the test in advance_to,
// even if the offer has not been dropped yet.
void QueueHub::_reply(const QString &actor, const QVariantMap &message) {
    const qsizetype index = _offer_of(actor);
    const std::optional<QString> id = Strict::hex(message.value(QStringLiteral("offer")), 32);
    if (index < 0 || !id || *id != offers[index].id || now_ms >= offers[index].until_ms) {
        return _error(actor, QStringLiteral("OFFER_EXPIRED"));
    }
    // Only a true value accepts; a message without the key counts as a decline, cooldown included.
    if (message.value(QStringLiteral("accept")) != QVariant(true)) {
        _drop_offer(index, {actor}, QStringLiteral("OFFER_DECLINED"), true);
        return;
    }
    Offer &offer = offers[index];
    // Accepting twice must not add the actor twice, because the next line compares the number of
    // names with the number of players. Bots are not in either list and so never hold the room up.
    if (!offer.accepted.contains(actor)) offer.accepted.append(actor);
    if (offer.accepted.size() == offer.players.size()) return _open_room(index);
    _send_offer(offer);
}

// A lost connection costs no cooldown, but one already running stays, and so does an owed leave
// penalty. Group mates still searching are taken out too and told why; the lost actor is sent
// nothing on that path.
void QueueHub::disconnected(const QString &actor) {
    const qsizetype queued = _search_of(actor);
    if (queued >= 0 && !searches[queued].group.isEmpty()) {
        const QString group = searches[queued].group;
        for (const QString &player : _with_group(actor, group)) {
            if (const qsizetype index = _search_of(player); index >= 0) searches.removeAt(index);
            if (player == actor) continue;
            end_reasons.insert(player, QStringLiteral("PLAYER_DISCONNECTED"));
            _send_state(player);
        }
        emit group_ended(group);
    } else if (queued >= 0) {
        searches.removeAt(queued);
    }
    const qsizetype offered = _offer_of(actor);
    if (offered >= 0) _drop_offer(offered, {actor}, QStringLiteral("PLAYER_DISCONNECTED"), false);
    // Comes last because _drop_offer has just stored a reason for this actor.
    end_reasons.remove(actor);
}

void QueueHub::advance_to(qint64 now) {
    // The clock never runs backwards, even if a caller passes an earlier time.
    now_ms = std::max(now_ms, now);
    // Walking from the end keeps the remaining indices valid: _drop_offer removes entry i, and any
    // new offer it makes is appended behind the ones still to be visited.
    for (qsizetype i = offers.size() - 1; i >= 0; --i) {
        if (now_ms < offers[i].until_ms) continue;
        QStringList late;
        for (const Search &player : std::as_const(offers[i].players)) {
            if (!offers[i].accepted.contains(player.actor)) late.append(player.actor);
        }
        _drop_offer(i, late, QStringLiteral("OFFER_TIMEOUT"), true);
    }
    // Runs after the offers, so a search that just came back with its old start time can expire in
    // the same tick. One serving a penalty has a start in the future, which makes its waiting time
    // negative here.
    for (qsizetype i = searches.size() - 1; i >= 0; --i) {
        if (now_ms - searches[i].since_ms < timings.search_limit_ms) continue;
        const QString actor = searches.takeAt(i).actor;
        end_reasons.insert(actor, QStringLiteral("QUEUE_EXPIRED"));
        _send_state(actor);
    }
    for (Search &search : searches) {
        if (search.penalty_until_ms == 0 || search.serving_penalty(now_ms)) continue;
        // The penalty is served: the search joins its queue from now on.
        search.penalty_until_ms = 0;
        penalties_owed.remove(search.actor);
        _send_state(search.actor);
    }
    for (auto it = cooldown_until.begin(); it != cooldown_until.end();) {
        it = it.value() <= now_ms ? cooldown_until.erase(it) : std::next(it);
    }
    // Matching waits until expired searches are gone and served penalties are cleared, so it sees
    // the queue as it stands at this time.
    _match_queues();
}

void QueueHub::_match_queues() {
    for (int size = 1; size <= 3; ++size) {
        // Ends because each success removes at least one search: the first unit always fits an
        // empty team, as join_group admits no group larger than the team size.
        while (_match_size(size)) {
        }
    }
}

bool QueueHub::_match_size(int size) {
    // Units in order of arrival: a lone search, or a group's searches (which stand together in the list).
    QList<QList<qsizetype>> units;
    QHash<QString, qsizetype> unit_of_group;
    for (qsizetype i = 0; i < searches.size(); ++i) {
        const Search &search = searches[i];
        // A search serving its penalty is passed over but keeps its position in the list for when
        // it is done.
        if (search.size != size || search.serving_penalty(now_ms)) continue;
        if (!search.group.isEmpty() && unit_of_group.contains(search.group)) {
            units[unit_of_group.value(search.group)].append(i);
            continue;
        }
        if (!search.group.isEmpty()) unit_of_group.insert(search.group, units.size());
        units.append(QList<qsizetype>{i});
    }
    if (units.isEmpty()) return false;
    QList<qsizetype> picked;
    QList<int> teams;
    int count[2] = {0, 0};
    bool grouped = false;
    for (const QList<qsizetype> &unit : std::as_const(units)) {
        // A unit goes whole onto the first team with room and is skipped if neither has any. In
        // 3v3, units of 2, 2, 2, 1 and 1 go to team 0, team 1, nowhere, team 0 and team 1, which
        // fills both; the third pair stays queued with its place kept.
        const int team = count[0] + unit.size() <= size ? 0 : (count[1] + unit.size() <= size ? 1 : -1);
        if (team < 0) continue;
        count[team] += int(unit.size());
        grouped = grouped || !searches[unit.first()].group.isEmpty();
        for (qsizetype index : unit) {
            picked.append(index);
            teams.append(team);
        }
        if (count[0] == size && count[1] == size) break;
    }
    const bool full = count[0] == size && count[1] == size;
    const qint64 oldest = searches[units.first().first()].since_ms;
    // A setting of 0 turns bot filling off. The wait measured is that of the first unit in the
    // list, which is always among those picked, so a due fill never leaves out the player it is
    // for.
    const bool bots_due = timings.bot_fill_after_ms > 0 && now_ms - oldest >= timings.bot_fill_after_ms;
    if (!full && !bots_due) return false;
    // Bots take the open seats: a lone 2v2 search that waited long enough gets 4 - 1 - 0 = 3.
    // Without any group the teams are passed empty, which leaves the seating to the room.
    _make_offer(size, picked, grouped ? teams : QList<int>(), size * 2 - count[0] - count[1]);
    return true;
}

void QueueHub::_make_offer(int size, const QList<qsizetype> &picked, const QList<int> &teams, int bots) {
    Offer offer;
    offer.size = size;
    offer.bots = bots;
    offer.id = RoomState::secure_hex(16);
    offer.until_ms = now_ms + std::clamp<qint64>(timings.offer_ms, 1, MAX_OFFER_MS);
    // In queue order, so that a lone search's seat alternates over the teams as before.
    QList<std::pair<qsizetype, int>> order;
    for (qsizetype i = 0; i < picked.size(); ++i) order.append({picked[i], teams.isEmpty() ? -1 : teams[i]});
    std::sort(order.begin(), order.end());
    for (const auto &[index, team] : order) {
        offer.players.append(searches[index]);
        if (team >= 0) offer.teams.append(team);
    }
    // Removal goes from the highest index down, so the smaller ones still point at the right
    // searches.
    for (auto it = order.crbegin(); it != order.crend(); ++it) searches.removeAt(it->first);
    offers.append(offer);
    Log::event(QStringLiteral("queue_offer"), {{QStringLiteral("size"), size}, {QStringLiteral("bots"), bots}});
    _send_offer(offers.last());
}

QStringList QueueHub::_with_group(const QString &actor, const QString &group) const {
    QStringList out{actor};
    if (group.isEmpty()) return out;
    for (const Search &search : searches) {
        if (search.group == group && !out.contains(search.actor)) out.append(search.actor);
    }
    for (const Offer &offer : offers) {
        for (const Search &player : offer.players) {
            if (player.group == group && !out.contains(player.actor)) out.append(player.actor);
        }
    }
    return out;
}

bool QueueHub::group_active(const QString &group) const {
    if (group.isEmpty()) return false;
    return std::any_of(searches.cbegin(), searches.cend(), [&](const Search &s) { return s.group == group; }) ||
           std::any_of(offers.cbegin(), offers.cend(), [&](const Offer &offer) {
               return std::any_of(offer.players.cbegin(), offer.players.cend(),
                                  [&](const Search &s) { return s.group == group; });
           });
}

// All or nothing: every player is checked before the first is appended, so a refusal leaves the
// queue untouched. A group may be smaller than the team, and the matcher then adds others beside
// it.
QString QueueHub::join_group(const QString &group, const QList<GroupSeat> &players, int size) {
    if (group.isEmpty() || players.isEmpty() || players.size() > size || size < 2 || size > 3) {
        return QStringLiteral("QUEUE_REJECTED");
    }
    if (group_active(group)) return QStringLiteral("CANCEL_FIRST");
    bool owes = false;
    for (const GroupSeat &player : players) {
        if (!rooms.room_of(player.actor).isEmpty() || _search_of(player.actor) >= 0 || _offer_of(player.actor) >= 0 ||
            (busy_elsewhere && busy_elsewhere(player.actor))) {
            return QStringLiteral("ACTOR_BUSY");
        }
        if (cooldown_until.value(player.actor) > now_ms) return QStringLiteral("QUEUE_COOLDOWN");
        owes = owes || penalties_owed.contains(player.actor);
    }
    const auto same_size = std::count_if(searches.cbegin(), searches.cend(),
                                         [&](const Search &search) { return search.size == size; });
    // Counts the whole group: with 4094 searches of this size a party of three would make 4097 and
    // is refused, while a pair still fits.
    if (same_size + players.size() > MAX_SEARCHES) return QStringLiteral("QUEUE_FULL");
    // One who owes a leave penalty makes the whole group serve it.
    const qint64 starts = owes ? now_ms + std::clamp<qint64>(timings.penalty_ms, 0, MAX_PENALTY_MS) : now_ms;
    for (const GroupSeat &player : players) {
        Search search;
        search.actor = player.actor;
        search.name = DisplayName::clean(player.name, MAX_NAME);
        if (search.name.isEmpty()) search.name = QStringLiteral("Oyuncu");
        search.disk_skin = player.disk_skin;
        search.size = size;
        search.since_ms = starts;
        // All members share one start and one penalty end, so they become available to the matcher
        // together and are not split by it.
        search.penalty_until_ms = owes ? starts : 0;
        search.group = group;
        searches.append(search);
        end_reasons.remove(player.actor);
    }
    Log::event(QStringLiteral("queue_group_joined"), {{QStringLiteral("size"), size},
                                                      {QStringLiteral("players"), int(players.size())}});
    _match_queues();
    for (const GroupSeat &player : players) {
        if (_offer_of(player.actor) < 0) _send_state(player.actor);
    }
    return QString();
}

void QueueHub::_send_offer(const Offer &offer) {
    // Bots count as accepted from the start: a 2v2 offer with three players and one bot shows 1 of
    // 4, then 2 of 4 after the first accept.
    const int accepted = int(offer.accepted.size()) + offer.bots;
    for (const Search &player : offer.players) {
        send(player.actor, state_of(QStringLiteral("offer"), offer.size, offer.until_ms - now_ms,
                                    now_ms - player.since_ms, accepted, offer.size * 2, 0,
                                    offer.accepted.contains(player.actor), offer.id, QString()));
    }
}

void QueueHub::_drop_offer(qsizetype index, const QStringList &dropped, const QString &reason, bool cooldown) {
    // Taken out first, as a copy, so the states sent below no longer find the offer and report
    // searching or idle instead.
    const Offer offer = offers.takeAt(index);
    QList<Search> back;
    // A group leaves with any of its players that leaves; only those who declined or lapsed wait out a cooldown.
    QStringList out = dropped;
    QSet<QString> ended_groups;
    for (const Search &player : offer.players) {
        if (dropped.contains(player.actor) && !player.group.isEmpty()) ended_groups.insert(player.group);
    }
    for (const Search &player : offer.players) {
        if (ended_groups.contains(player.group) && !out.contains(player.actor)) out.append(player.actor);
    }
    for (const Search &player : offer.players) {
        if (out.contains(player.actor)) {
            if (cooldown && dropped.contains(player.actor)) {
                cooldown_until.insert(player.actor, now_ms + std::clamp<qint64>(timings.cooldown_ms, 0, MAX_COOLDOWN_MS));
            }
            end_reasons.insert(player.actor, reason);
        } else {
            back.append(player);
        }
    }
    // Those who were ready keep their place: they go back ahead of everybody who began to search later.
    for (qsizetype i = back.size() - 1; i >= 0; --i) searches.prepend(back[i]);
    for (const Search &player : offer.players) _send_state(player.actor, out.contains(player.actor) ? reason : QString());
    for (const Search &player : back) {
        // Their search goes on; the state they get tells why the offer went.
        send(player.actor, state_of(QStringLiteral("searching"), player.size, 0, now_ms - player.since_ms, 0, 0, 0,
                                    false, QString(), reason));
    }
    for (const QString &group : std::as_const(ended_groups)) emit group_ended(group);
    // Must follow the sends, since players who just went back may be matched at once, and their
    // new offer state has to be the last one they get.
    _match_queues();
}

// Players are told they are matched before the room is opened. If opening fails they are in
// neither list any more, so _send_state gives them idle with ROOM_FAILED, and they have to join
// again. Their groups end in both cases.
void QueueHub::_open_room(qsizetype index) {
    const Offer offer = offers.takeAt(index);
    QList<RoomHub::QueueSeat> seats;
    QSet<QString> groups;
    for (qsizetype i = 0; i < offer.players.size(); ++i) {
        const Search &player = offer.players[i];
        seats.append({player.actor, player.name, player.disk_skin, offer.teams.isEmpty() ? -1 : offer.teams[i],
                      player.group});
        if (!player.group.isEmpty()) groups.insert(player.group);
    }
    for (const Search &player : offer.players) {
        send(player.actor, state_of(QStringLiteral("matched"), offer.size, 0, now_ms - player.since_ms, 0, 0, 0,
                                    false, QString(), QString()));
    }
    if (rooms.open_queue_room(seats, offer.size, timings.intro_ms, timings.match_seconds).isEmpty()) {
        for (const Search &player : offer.players) {
            end_reasons.insert(player.actor, QStringLiteral("ROOM_FAILED"));
            _send_state(player.actor);
        }
    }
    for (const QString &group : std::as_const(groups)) emit group_ended(group);
}

// Looks for an offer first, then a search, and falls back to idle. The reason given is used only
// for idle, where it goes before the stored end reason; an actor without a cooldown entry gets
// now_ms as default and so 0 left.
void QueueHub::_send_state(const QString &actor, const QString &reason) {
    const qsizetype offered = _offer_of(actor);
    if (offered >= 0) {
        const Offer &offer = offers[offered];
        for (const Search &player : offer.players) {
            if (player.actor != actor) continue;
            send(actor, state_of(QStringLiteral("offer"), offer.size, offer.until_ms - now_ms, now_ms - player.since_ms,
                                 int(offer.accepted.size()) + offer.bots, offer.size * 2, 0,
                                 offer.accepted.contains(actor), offer.id, QString()));
        }
        return;
    }
    const qsizetype queued = _search_of(actor);
    if (queued >= 0) {
        const Search &search = searches[queued];
        if (search.serving_penalty(now_ms)) {
            send(actor, state_of(QStringLiteral("penalty"), search.size, search.penalty_until_ms - now_ms, 0, 0, 0, 0,
                                 false, QString(), QString()));
            return;
        }
        send(actor, state_of(QStringLiteral("searching"), search.size, 0, now_ms - search.since_ms, 0, 0, 0, false,
                             QString(), QString()));
        return;
    }
    const QString why = reason.isEmpty() ? end_reasons.value(actor) : reason;
    send(actor, state_of(QStringLiteral("idle"), 0, 0, 0, 0, 0, cooldown_until.value(actor, now_ms) - now_ms, false,
                         QString(), why));
}

}  // namespace kovrat::server

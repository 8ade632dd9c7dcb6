#include "server/rooms/replacement_votes.h"

#include "core/base/log.h"
#include "core/base/strict.h"
#include "protocol/message_keys.h"
#include "server/rooms/match_loop.h"

namespace kovrat::server {

ReplacementVotes::ReplacementVotes(RoomHub &room_hub) : hub(room_hub) {}

void ReplacementVotes::answer(const QString &actor, const QVariantMap &message) {
    RoomHub::Room *own = hub._own_room(actor);
    const std::optional<QString> id = Strict::hex(message.value(MessageKeys::ID), 32);
    const std::optional<bool> accept = Strict::boolean(message.value(MessageKeys::ACCEPT));
    if (!own || !id || !accept) return hub._error(actor, QStringLiteral("ACTION_REJECTED"));
    const auto open = std::find_if(own->votes.begin(), own->votes.end(),
                                   [&](const ReplacementVote &vote) { return vote.id == *id; });
    if (open == own->votes.end() || !open->voters.contains(actor) || open->answers.contains(actor)) {
        return hub._error(actor, QStringLiteral("ACTION_REJECTED"));
    }
    open->answers.insert(actor, *accept);
    if (open->answers.size() == open->voters.size()) {
        _close(*own, open - own->votes.begin(), open->yes() > open->no());
    } else {
        _send(*open, false, false);
    }
}

void ReplacementVotes::advance(RoomHub::Room &room) {
    _close_votes(room, false);
    _open(room);
}

void ReplacementVotes::close_all(RoomHub::Room &room) { _close_votes(room, true); }

void ReplacementVotes::returned(RoomHub::Room &room, const QString &actor) {
    for (qsizetype i = room.votes.size() - 1; i >= 0; --i) {
        if (room.votes.at(i).target == actor) _close(room, i, false);
    }
}

void ReplacementVotes::_open(RoomHub::Room &room) {
    const qint64 now_ms = hub.now_ms;
    QStringList nobody_votes;  // deserters with no teammate to ask
    for (auto it = room.dropped_ms.cbegin(); it != room.dropped_ms.cend(); ++it) {
        const QString &target = it.key();
        if (now_ms - it.value() < RoomHub::REPLACEMENT_AFTER_MS || room.vote_held.contains(target)) continue;
        const PlayerState *disc = room.match->players.find(target);
        if (!disc) continue;
        const int team = int(disc->team);
        if (std::any_of(room.votes.cbegin(), room.votes.cend(), [&](const auto &vote) { return vote.team == team; })) {
            continue;  // a team answers one vote at a time; this one waits for the next pass
        }
        ReplacementVote vote;
        vote.target = target;
        vote.team = team;
        for (const QString &member : room.state.arrival) {
            if (vote.voters.size() == RoomHub::MAX_VOTERS) break;
            const QVariantMap record = room.state.members.value(member).toMap();
            if (record.isEmpty() || record.value(MessageKeys::BOT).toBool()) continue;
            if (record.value(MessageKeys::TEAM).toInt() == team && room.match->players.contains(member)) vote.voters.append(member);
        }
        room.vote_held.append(target);
        vote.id = RoomState::secure_hex(16);
        if (vote.voters.isEmpty() && room.deserters.contains(target)) {
            nobody_votes.append(target);
            continue;
        }
        if (vote.voters.isEmpty() || vote.id.isEmpty()) continue;
        vote.closes_at_ms = now_ms + RoomHub::VOTE_MS;
        room.votes.append(vote);
        Log::event(QStringLiteral("replacement_vote_opened"), {{QStringLiteral("room"), room.state.id},
                                                              {QStringLiteral("voters"), int(vote.voters.size())}});
        _send(vote, false, false);
    }
    for (const QString &target : std::as_const(nobody_votes)) _hand_to_bot(room, target);
}

// The vote as each voter sees it: "answered" is that voter's own.
void ReplacementVotes::_send(const ReplacementVote &vote, bool closed, bool added) {
    const qint64 remaining = closed ? 0 : std::clamp<qint64>(vote.closes_at_ms - hub.now_ms, 0, RoomHub::VOTE_MS);
    for (const QString &voter : vote.voters) {
        hub.send(voter, {{MessageKeys::TYPE, MessageKeys::REPLACEMENT_VOTE},
                         {MessageKeys::ID, vote.id},
                         {MessageKeys::REMAINING_MS, remaining},
                         {MessageKeys::YES, vote.yes()},
                         {MessageKeys::NO, vote.no()},
                         {MessageKeys::TOTAL, int(vote.voters.size())},
                         {MessageKeys::ANSWERED, vote.answers.contains(voter)},
                         {MessageKeys::CLOSED, closed},
                         {MessageKeys::ADDED, added}});
    }
}

void ReplacementVotes::_close(RoomHub::Room &room, qsizetype index, bool added) {
    const ReplacementVote vote = room.votes.takeAt(index);
    _send(vote, true, added);
    Log::event(QStringLiteral("replacement_vote_closed"), {{QStringLiteral("room"), room.state.id},
                                                          {QStringLiteral("added"), added}});
    if (!room.match || !room.match->players.contains(vote.target)) return;
    if (added) return _hand_to_bot(room, vote.target);
    if (room.deserters.removeAll(vote.target) > 0) {
        // Nobody takes a deserter's disc: it leaves the match as its player left the room.
        room.dropped_ms.remove(vote.target);
        room.match->players.remove(vote.target);
    }
}

void ReplacementVotes::_hand_to_bot(RoomHub::Room &room, const QString &target) {
    // The bot takes the disc for the rest of the match and the place kept for the member ends with it: a
    // member coming back could not take the disc over, its commands being behind the bot's.
    const bool deserter = room.deserters.removeAll(target) > 0;
    room.dropped_ms.remove(target);
    room.state.reservations.remove(target);
    hub.actor_rooms.remove(target);
    MatchLoop::add_bot(room, target);
    // A queue player who dropped and stayed away walked out on the match like one who left it.
    if (room.matchmaking && !deserter) emit hub.deserted(target);
    hub._broadcast_view(room);
}

// Closes the votes whose time is up, or every open one, without a bot.
void ReplacementVotes::_close_votes(RoomHub::Room &room, bool all) {
    for (qsizetype i = room.votes.size() - 1; i >= 0; --i) {
        const ReplacementVote &vote = room.votes.at(i);
        if (!all && hub.now_ms < vote.closes_at_ms) continue;
        _close(room, i, !all && vote.yes() > vote.no());
    }
}

}  // namespace kovrat::server

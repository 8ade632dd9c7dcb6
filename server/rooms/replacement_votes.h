#pragma once

#include "server/rooms/room_hub.h"

namespace kovrat::server {

// The replacement votes of running matches: a member who dropped and stays away REPLACEMENT_AFTER_MS (or left
// a queue's match) has its connected teammates, at most MAX_VOTERS, vote for VOTE_MS on letting a bot play its
// disc; a team answers one vote at a time. A deserter nobody can vote on goes to a bot at once, and one the
// vote keeps from a bot leaves the match.
class ReplacementVotes {
public:
    explicit ReplacementVotes(RoomHub &hub);

    // One "replacement_vote" answer: one per voter, on an open vote of the voter's own room only.
    void answer(const QString &actor, const QVariantMap &message);
    // Closes the votes whose time is up, then opens the ones now due.
    void advance(RoomHub::Room &room);
    // Closes every open vote without a bot (the match ended or changed).
    void close_all(RoomHub::Room &room);
    // The member is back: a vote on its disc closes without a bot.
    void returned(RoomHub::Room &room, const QString &actor);

private:
    void _open(RoomHub::Room &room);
    void _send(const ReplacementVote &vote, bool closed, bool added);
    void _close(RoomHub::Room &room, qsizetype index, bool added);
    void _close_votes(RoomHub::Room &room, bool all);
    void _hand_to_bot(RoomHub::Room &room, const QString &target);

    RoomHub &hub;
};

}  // namespace kovrat::server

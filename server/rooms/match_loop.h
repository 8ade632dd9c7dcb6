#pragma once

#include "protocol/snapshot_packer.h"
#include "server/rooms/match_threads.h"
#include "server/rooms/room_hub.h"

#include <QVariantMap>

#include <memory>
#include <vector>

namespace kovrat::server {

// The match loop of the hub's started rooms: sets a room's match up with its bots, steps it at 60 Hz on the
// clock's grid with the inputs received, drives the bots one command per step, sends the members a snapshot
// every third step and ends the match at its whistle (a cup match level at the whistle plays on to a golden
// goal). The rooms themselves stay the hub's.
//
// The rooms due in a pass are stepped, and their snapshots written and compressed, on the match threads, each
// room on one of them. With match sockets, the thread stepping a room also serves its members' sockets: before
// the steps it reads what they sent and applies their inputs, after them it writes the snapshot. What else goes
// out (views, the end of a match; snapshots without match sockets) is sent afterwards on the hub's thread, room
// after room in the pass's order, as a loop on one thread would send it.
class MatchLoop {
public:
    // The fewest rooms a match thread is woken for in a pass.
    static constexpr std::size_t MIN_ROOMS_PER_THREAD = 4;

    explicit MatchLoop(RoomHub &hub);
    ~MatchLoop();

    void set_frame_sender(RoomHub::FrameSender frames) { send_frames = std::move(frames); }
    void set_match_sockets(RoomHub::MatchSockets *sockets) { match_sockets = sockets; }
    // The number of match threads (the hub's own among them); 0: one per core.
    void set_threads(int count);
    int thread_count() const { return threads->count(); }

    // The room's match begins with the members on its teams; bots among them play through the core's bot.
    void start(RoomHub::Room &room);
    // Whether the room has a match to step: started, not paused and not over.
    static bool running(const RoomHub::Room &room);
    // The steps of a running room's match due by `now_ms` on its 60 Hz grid (none or fewer: not yet its time).
    static qint64 steps_due(const RoomHub::Room &room, qint64 now_ms);
    // When the step after the room's next `steps` comes due on its grid.
    static qint64 next_step_at(const RoomHub::Room &room, qint64 steps);
    // Steps each room's match up to `now_ms`, then sends its snapshot or finishes it.
    void step(const std::vector<RoomHub::Room *> &rooms, qint64 now_ms);
    // The snapshot a member coming back takes at once, as a message.
    QVariantMap snapshot_message(const RoomHub::Room &room) const;
    // The server drives this disc from now on.
    static void add_bot(RoomHub::Room &room, const QString &id);
    static void forget_bot(RoomHub::Room &room, const QString &id);

private:
    // What one room's part of a pass left to send; each on cache lines of its own, since neighbours in a pass
    // are written by different threads.
    struct alignas(64) Stepped {
        bool overtime = false;  // the golden goal began
        bool over = false;
        bool snapshot = false;
        bool sent = false;               // the snapshot went out on the match thread
        RoomHub::SnapshotFrames frames;  // with a frame sender
        QVariantMap message;             // without one
    };

    // The part of a pass that runs on match thread `lane`: touches only `room`, `packer` and the sockets of the
    // room's members.
    Stepped _advance(RoomHub::Room &room, qint64 now_ms, SnapshotPacker &packer, int lane) const;
    // The members whose sockets the room's match thread serves: its people (not its bots) whose room it is,
    // kept in the room's list until its members or the actors' rooms change.
    template <typename Visit>
    void _each_member(RoomHub::Room &room, Visit visit) const;
    // An input read on the room's own match thread: what RoomHub::input() does for a member of this room.
    static void _apply(RoomHub::Room &room, const QString &actor, const InputMessage &message);
    void _encode(const RoomHub::Room &room, SnapshotPacker &packer, Stepped &out) const;
    void _deliver(RoomHub::Room &room, const Stepped &stepped);
    static void _drive_bots(RoomHub::Room &room);
    static void _start_overtime(RoomHub::Room &room);
    void _send(const RoomHub::Room &room, const Stepped &encoded);
    void _finish(RoomHub::Room &room);

    RoomHub &hub;
    RoomHub::FrameSender send_frames;
    RoomHub::MatchSockets *match_sockets = nullptr;
    std::unique_ptr<MatchThreads> threads;
    // One compressor per match thread: each keeps its tables from frame to frame.
    std::vector<std::unique_ptr<SnapshotPacker>> packers;
};

}  // namespace kovrat::server

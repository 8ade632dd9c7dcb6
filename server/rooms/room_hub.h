#pragma once

#include "core/bots/ball_forecast.h"
#include "core/bots/training_bot.h"
#include "core/catalog/cosmetic_catalog.h"
#include "core/catalog/remote_market.h"
#include "core/sim/match_simulation.h"
#include "protocol/input_message.h"
#include "protocol/room_state.h"
#include "server/rate_window.h"
#include "server/rooms/replacement_vote.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kovrat::server {

// Which room each actor is in (members and reserved places alike), counting its changes: what is worked out from
// it, a running room's list of the members its match thread serves, is worked out again once the count moved.
class ActorRooms {
public:
    using Table = QHash<QString, QString>;
    QString value(const QString &actor) const { return table.value(actor); }
    Table::const_iterator constFind(const QString &actor) const { return table.constFind(actor); }
    Table::const_iterator cend() const { return table.cend(); }
    void insert(const QString &actor, const QString &room) {
        table.insert(actor, room);
        count += 1;
    }
    void remove(const QString &actor) {
        table.remove(actor);
        count += 1;
    }
    QString take(const QString &actor) {
        count += 1;
        return table.take(actor);
    }
    // Removes every actor for whom gone(actor, room) holds.
    template <typename Gone>
    void remove_if(Gone gone) {
        table.removeIf([&](const Table::iterator &it) { return gone(it.key(), it.value()); });
        count += 1;
    }
    quint64 changes() const { return count; }

private:
    Table table;
    quint64 count = 0;
};

// The game server's rooms: routes the room messages and keeps the rooms and who is in which. Room rules are the
// shared RoomState's; the hub adds what only the server decides: who may send what (members of that room only,
// inputs only for the sender's own disc in its room and epoch), rate limits on joins and chat, the room views
// and list rows. Its parts act on the rooms it keeps: the MatchLoop steps each started room's match at 60 Hz
// with the inputs received, drives its bots and sends snapshots; the ReplacementVotes let a bot take the disc
// of a member who dropped; the RoomAdmin carries the admin actions. A refused request answers {"type":
// "error", "code": CODE} and changes nothing.
//
// Time comes in through advance_to(), in monotonic milliseconds, so tests and benchmarks drive the loop
// themselves; the game server calls it from a timer.
class MatchLoop;
class ReplacementVotes;
class RoomAdmin;

class RoomHub : public QObject {
    Q_OBJECT

public:
    static inline const QString SERVER = QStringLiteral("@server");
    static constexpr int SNAPSHOT_EVERY_STEPS = 3;
    static constexpr int CHAT_LIMIT = 180;
    static constexpr int CHAT_BURST = 5;
    static constexpr qint64 CHAT_WINDOW_MS = 5000;
    static constexpr int JOIN_BURST = 8;
    static constexpr qint64 JOIN_WINDOW_MS = 10000;
    static constexpr qint64 MAX_STEPS_PER_ADVANCE = 30;
    // A room's match that ended brings its room back to the lobby this long after the end (the clients show
    // the end meanwhile, as a host of its own room does); a rematch asked for sooner brings it back at once.
    static constexpr qint64 RETURN_AFTER_FINISH_MS = 3000;
    // The level of the server's bots ("Normal"), fixed: a room has no setting for it.
    static constexpr qint64 BOT_LEVEL = 1;
    // A member of a running match that dropped and is not back after this long: its connected teammates (at
    // most MAX_VOTERS) vote for VOTE_MS on letting a bot play in its place.
    static constexpr qint64 REPLACEMENT_AFTER_MS = 10000;
    static constexpr qint64 VOTE_MS = 8000;
    static constexpr int MAX_VOTERS = 2;

    using ReplacementVote = server::ReplacementVote;

    using Sender = std::function<void(const QString &actor, const QVariantMap &message)>;
    // A snapshot message encoded once for every member it goes to: its JSON text and its compact frame (the
    // text itself when compressing does not pay).
    struct SnapshotFrames {
        QByteArray text;
        QByteArray compact;
    };
    using FrameSender = std::function<void(const QString &actor, const SnapshotFrames &frames)>;
    // The members' sockets as the match threads serve them. During a pass the hub's thread waits, and each
    // room's members belong to the one match thread (`lane`) stepping the room: read() serves what a member
    // sent (its inputs go to `apply` there and then, the rest waits for end_pass()), send() writes a snapshot.
    // begin_pass() and end_pass() run on the hub's thread around the pass.
    class MatchSockets {
    public:
        using Apply = std::function<void(const QString &actor, const InputMessage &input)>;
        virtual ~MatchSockets() = default;
        virtual void begin_pass(int lanes) = 0;
        virtual void read(int lane, const QString &actor, qint64 now_ms, const Apply &apply) = 0;
        virtual void send(int lane, const QString &actor, const SnapshotFrames &frames) = 0;
        virtual void end_pass(qint64 now_ms) = 0;
    };

    struct Room {
        RoomState state;
        std::unique_ptr<MatchSimulation> match;
        qint64 steps = 0;
        qint64 inputs_applied = 0;  // commands the match took; a repeated or stale one is not counted
        qint64 loop_origin_ms = 0;  // where step 0 lies on the clock; moved on by pauses and stalls
        qint64 paused_at_ms = 0;
        bool matchmaking = false;
        qint64 start_at_ms = 0;      // a queue's room starts its match by itself at this time (0: not a queue's)
        int match_seconds = 0;       // a queue's match length set by the server's settings (0: the room's own)
        bool ranked = false;         // a ranked queue's room: its result moves the players' standings
        bool cup = false;            // a cup match's room: its view carries the cup ceremony's clock
        qint64 ceremony_ms = 0;      // a cup room's pre-match ceremony length (its start_at_ms - opening)
        bool overtime = false;       // a cup match level at the whistle plays on to a golden goal
        QVariantMap starters;        // actor -> {"team", "name"} of each human player when the match began
        qint64 match_started_ms = 0;
        qint64 finished_at_ms = 0;  // when the match of a room (not a queue's) ended; 0 while none has
        // A queue match's result id (32 hex digits) from its start: the match records, the experience and the
        // coin rewards of the match carry it, so a client can tell which of them this match earned.
        QString result_id;
        // A queue room's party voice channels: each player of a party that came in with two or more of its
        // players, to its party's channel (24 hexadecimal digits). Only a member's own view carries its party's.
        QHash<QString, QString> party_voice;
        // The discs the server drives, in the match's order: seated bots, and players a bot replaced.
        std::vector<std::pair<QString, TrainingBot>> bots;
        // Each seated bot's level (0..3) as the admin chose it with "add_bot"; a bot not in here (one a queue
        // seated, or one that took a leaver's disc) plays at BOT_LEVEL.
        QHash<QString, qint64> bot_levels;
        BallForecast bot_forecast;          // the room's bots' one forecast of the ball
        QHash<QString, qint64> dropped_ms;  // members of the running match whose socket went, and when
        QStringList vote_held;              // dropped members a replacement vote was already held for
        QList<ReplacementVote> votes;       // open votes, one a team at most
        // Players who left a running queue match: their disc stays for the replacement vote, and goes with them
        // when the vote lets no bot take it.
        QStringList deserters;
        // The members whose sockets the room's match thread serves (its people, not its bots, whose room it is),
        // as the match loop last worked them out from the members and the hub's ActorRooms: worked out again
        // once either changed (`members` shares the room's table until that table changes).
        struct Served {
            std::vector<QString> actors;
            QVariantMap members;
            quint64 changes = ~quint64(0);
        } served;
    };

    explicit RoomHub(Sender sender, QObject *parent = nullptr);

    // Whether two members have blocked each other (either way): their chat lines do not reach each other.
    std::function<bool(const QString &a, const QString &b)> chat_blocked;
    // Given, it takes the place of chat_blocked where the blocks wait on the database elsewhere: it answers
    // `deliver`, later and on this thread, with those of `members` who may read `actor`'s line (the sender
    // always), the lines of one sender in the order they were written.
    using ChatDelivery = std::function<void(const QStringList &readers)>;
    std::function<void(const QString &actor, const QStringList &members, ChatDelivery deliver)> chat_readers;
    ~RoomHub() override;

    // Snapshots go through `frames` from now on, encoded once per broadcast; without one they go through the
    // sender as messages.
    void set_frame_sender(FrameSender frames);
    // The members' sockets are served on the match threads from now on (null: on the hub's thread, snapshots
    // through the frame sender).
    void set_match_sockets(MatchSockets *sockets);
    // How many threads step the matches (the hub's own among them; 0: one per core). One by default.
    void set_match_threads(int count);
    int match_threads() const;

    // The newest catalogue the server serves: its signed envelope and the catalogue inside, or nothing.
    struct Market {
        QVariantMap envelope;
        MarketCatalog catalog;
    };
    // Where rooms read the served market from; without one they know the built-in cosmetics only.
    std::function<std::optional<Market>()> market_source;
    // The product keys `actor`'s account owns, read where the accounts are kept and handed to `answer` later on
    // this thread (nothing when they could not be read). A member wears a disc skin or a style that is not free
    // only once this has said that it owns it; until then, and when it does not, it wears the default. Without
    // one (a hub with no accounts behind it), a room takes every cosmetic the catalogue knows.
    using OwnedItems = std::function<void(const std::optional<QStringList> &items)>;
    std::function<void(const QString &actor, OwnedItems answer)> owned_items;
    // The market catalogue revision the rooms judge cosmetics by (0: the built-in cosmetics only).
    qint64 market_revision() const { return market.revision(); }

    // One message from an admitted actor.
    void receive(const QString &actor, const QVariantMap &message);
    // One "input" message from an admitted actor, typed (the socket face reads inputs straight into this form);
    // receive() hands a decoded "input" record here too.
    void input(const QString &actor, const InputMessage &message);
    // The message types receive() takes; the socket face routes these here.
    QStringList message_types() const { return handlers.keys(); }
    // The actor's socket closed: in a running match its place is kept for the rejoin window; otherwise it
    // leaves its room.
    void disconnected(const QString &actor);
    // Steps every running, unpaused match up to `now_ms` and expires reservations.
    void advance_to(qint64 now_ms);
    // Brings the hub's clock up to `now_ms` and nothing else: what a message is judged by. The stepping and the
    // expiries are left to the loop's next advance_to(), so that serving a message never walks every room.
    void keep_time(qint64 now) { now_ms = std::max(now_ms, now); }
    // What the loop's timer calls, several times a tick so that a pass begins soon after its tick: advance_to()
    // once a running room has a step due or a tick's time went by since the last walk of the rooms (the other
    // deadlines are seconds long), else keep_time() alone, so the rooms are walked about once a tick.
    void advance_loop(qint64 now);

    // One seat of a queue's room: a player the matchmaker matched.
    struct QueueSeat {
        QString actor;
        QString name;
        QString disk_skin;
        int team = -1;  // 0 or 1 to seat the player on that team; -1: the seats alternate
        QString party = QString();  // the party the player searched with; "" alone
    };
    // Opens the room of a matched queue: the players split over the two teams in turn (or as their seats say), bots filling each team
    // up to `size`, the server as admin and host; its match starts by itself `start_after_ms` from now (the
    // players see the match intro until then) and lasts `match_seconds` (0: the room's default). Every seated
    // player leaves the room it was in. The room id, or "" when the seats cannot be taken.
    QString open_queue_room(const QList<QueueSeat> &seats, int size, qint64 start_after_ms, int match_seconds);
    // What kind of queue's room: a ranked match or a cup match (with its room name); a plain quick match when
    // both are off.
    struct QueueRoomKind {
        bool ranked = false;
        bool cup = false;
        QString name;
    };
    QString open_queue_room(const QList<QueueSeat> &seats, int size, qint64 start_after_ms, int match_seconds,
                            const QueueRoomKind &kind);

    const Room *room(const QString &room_id) const;
    Room *room(const QString &room_id);
    QString room_of(const QString &actor) const { return actor_rooms.value(actor); }
    int room_count() const { return int(rooms.size()); }

    // The view sent to members in "room" messages: the RoomView with the server's own keys.
    // The room's view as `member` sees it: its own party's voice channel, "" for everybody else.
    static QVariantMap view_of(const Room &room, qint64 now_ms = 0, const QString &member = QString());
    // The row of the "rooms" list.
    static QVariantMap row_of(const Room &room);

    qint64 now_ms = 0;
    // The longest the loop's timer leaves the rooms unwalked.
    static constexpr qint64 WALK_EVERY_MS = 1000 / 60 + 1;

signals:
    // A match began: `players` maps the actor id of each human player on a team (bots and spectators are left
    // out) to its member record.
    void match_started(const QString &room_id, const QVariantMap &players);
    // A match ended at its whistle: {"room", "size", "red", "blue", "matchmaking", "ranked", "cup", "elapsed_s",
    // "players"},
    // "players" mapping each human who began it to {"team", "name", "left"}, "left" true when the player had
    // gone (left the room, or dropped and not back) by the end.
    void match_finished(const QString &room_id, const QVariantMap &result);
    // A player walked out of a running queue match: by leaving it, or by dropping and having its disc given to
    // a bot. The matchmaker makes its next search wait out a leave penalty.
    void deserted(const QString &actor);

private:
    // The parts of the hub that act on its rooms: the match loop, the replacement votes and the admin actions.
    friend class MatchLoop;
    friend class ReplacementVotes;
    friend class RoomAdmin;
    using Handler = std::function<void(const QString &actor, const QVariantMap &message)>;

    void _list(const QString &actor, const QVariantMap &message);
    void _create(const QString &actor, const QVariantMap &message);
    void _join(const QString &actor, const QVariantMap &message);
    void _leave(const QString &actor, const QVariantMap &message);
    void _resume(const QString &actor, const QVariantMap &message);
    void _input(const QString &actor, const QVariantMap &message);
    void _ready(const QString &actor, const QVariantMap &message);
    void _start(const QString &actor, const QVariantMap &message);
    void _team(const QString &actor, const QVariantMap &message);
    void _skin(const QString &actor, const QVariantMap &message);
    void _cosmetics(const QString &actor, const QVariantMap &message);
    void _chat(const QString &actor, const QVariantMap &message);
    void _reset(const QString &actor, const QVariantMap &message);
    // The room's ended match is let go: not started, nobody ready, the epoch kept.
    void _return_to_lobby(Room &room);
    void _share_invite(const QString &actor, const QVariantMap &message);
    // The skin a member wears while what it owns is read: the one asked for when that needs no reading.
    QString _skin_until_read(const QVariant &asked) const;
    // Asks what `actor` owns and, should it still be in room `room_id` and this be its newest ask of `kind`
    // ("skin" or "styles"), lets `apply` change its member record; a changed record is shown to the room.
    void _read_owned(const QString &kind, const QString &actor, const QString &room_id,
                     std::function<bool(Room &room, const QStringList &owned)> apply);
    // The newest skin of `actor` once it is known to own it (a member that joined in the default meanwhile).
    void _read_skin(const QString &actor, const QString &room_id, const QString &asked);
    // Puts on `actor` the skin a read judged (the catalogue's, checked again); whether it is a member.
    bool _wear_skin(Room &room, const QString &actor, const QString &skin);

    Room *_own_room(const QString &actor);
    void _error(const QString &actor, const QString &code);
    void _broadcast_view(Room &room);
    void _send_management(Room &room);
    void _depart(const QString &actor, const QString &reply);
    bool _desert(Room &room, const QString &actor);
    void _drop_if_empty(const QString &room_id);
    double _seconds() const { return double(now_ms) / 1000.0; }

    Sender send;
    QHash<QString, Handler> handlers;
    QHash<QString, std::shared_ptr<Room>> rooms;
    ActorRooms actor_rooms;
    qint64 walked_ms = 0;            // when advance_to() last walked the rooms
    qint64 next_step_ms = 0;         // the soonest a running room's next step is due, as that walk saw it
    QHash<QString, quint64> owned_reads;  // "kind:actor" -> the newest read of what it owns that counts
    quint64 owned_read_serial = 0;
    RateWindow chat_log{CHAT_BURST, CHAT_WINDOW_MS};
    RateWindow join_log{JOIN_BURST, JOIN_WINDOW_MS};
    // Rooms judge skins and styles by the same signed market the server serves (market_source), so that a
    // product a client accepts is one the room accepts too.
    void _refresh_market();
    RemoteMarket market;
    const CosmeticCatalog catalog{market};
    std::unique_ptr<MatchLoop> loop;
    std::unique_ptr<ReplacementVotes> votes;
    std::unique_ptr<RoomAdmin> admin;
};

}  // namespace kovrat::server

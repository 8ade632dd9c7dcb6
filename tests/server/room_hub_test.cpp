/*
 * Exercises RoomHub in process, with no sockets and no real clock: client messages go in through
 * receive, each reply lands in an inbox kept per actor, and hub time moves when a test calls
 * advance_to, advance_loop or VoteRoom::run_to. RoomHubTest holds the hub, the inboxes and helpers
 * that build a two-player room and start its match; RoomHubOwnershipTest adds answers about owned
 * items that the test can hold back. VoteRoom is a separate four-player setup for the replacement
 * votes, so that one test can build several. A typical test sets up a room, empties the inboxes,
 * sends one message or advances time, then reads the replies and the room's state. The helpers
 * that read an inbox often empty it as well, so the order of the checks matters.
 */
#include "core/sim/input_command.h"
#include "online/server/dedicated_lobby_service.h"
#include "core/sim/game_config.h"
#include "core/wire/match_snapshot.h"
#include "protocol/dedicated_wire.h"
#include "server/rooms/match_loop.h"
#include "server/rooms/room_hub.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <optional>

namespace kovrat::server {
namespace {

// Repeats one character 32 times, so id_of('b') is thirty-two b's. Different characters give
// different actors, and the same call gives the same actor again, which lets tests write
// id_of('e') in place for a fifth one.
QString id_of(char digit) { return QString(32, QLatin1Char(digit)); }

const QString ADMIN = id_of('a');
const QString GUEST = id_of('b');
const QString THIRD = id_of('c');
const QString OUTSIDER = id_of('d');

// GoogleTest builds this fixture anew for each TEST_F, so no room, message or hub time carries
// over from one test to the next.
class RoomHubTest : public ::testing::Test {
protected:
    // The callback files each outgoing message under its receiver. A broadcast to two members
    // therefore shows up as one message in each of two lists, which is how tests count who was
    // told.
    RoomHubTest()
        : hub([this](const QString &actor, const QVariantMap &message) { inbox[actor].append(message); }) {}

    // The hub answers during the call: tests look in the inbox right after send, without advancing
    // time or running an event loop.
    void send(const QString &actor, QVariantMap message) { hub.receive(actor, message); }

    // Returns the messages of one type in the order they came, or all of them when type is empty.
    QList<QVariantMap> take(const QString &actor, const QString &type = QString()) {
        QList<QVariantMap> out;
        for (const QVariantMap &m : std::as_const(inbox[actor])) {
            if (type.isEmpty() || m.value("type").toString() == type) out.append(m);
        }
        // Clears everything the actor has, also the messages of other types that were not
        // returned. Asking for "room" and afterwards for "error" would lose the errors, so a test
        // that needs several types has to take them in one call without a type.
        inbox[actor].clear();
        return out;
    }
    // Gives the code of the newest error since the inbox was last emptied, or an empty string when
    // there was none, which tests read as "accepted". It goes through take and so empties the
    // actor's inbox too.
    QString last_error(const QString &actor) {
        const QList<QVariantMap> errors = take(actor, "error");
        return errors.isEmpty() ? QString() : errors.last().value("code").toString();
    }

    // A room of ADMIN with GUEST on the other team, both ready.
    QString make_room(const QVariantMap &options = {{"size", 1}}) {
        send(ADMIN, {{"type", "create"}, {"options", options}});
        const QString room = hub.room_of(ADMIN);
        // options.value("password") is an invalid QVariant when the options name no password, and
        // an open room takes the join all the same. With {"password", "gizli"} the guest sends
        // just that, so one helper serves both kinds of room.
        send(GUEST, {{"type", "join"}, {"room", room}, {"password", options.value("password")}, {"name", "Misafir"},
                     {"disk_skin", "plain"}});
        // Drops the replies to creating and joining, errors included. A setup that failed shows up
        // later, for instance when start_match finds no match.
        inbox.clear();
        return room;
    }
    void start_match(const QString &room) {
        send(ADMIN, {{"type", "ready"}, {"ready", true}});
        send(GUEST, {{"type", "ready"}, {"ready", true}});
        send(ADMIN, {{"type", "start"}});
        // ASSERT_TRUE returns from this helper and not from the test that called it, so the test
        // goes on after a failure here. The streamed last_error, which empties ADMIN's inbox, is
        // evaluated just when the assertion fails.
        ASSERT_TRUE(hub.room(room)->match) << last_error(ADMIN).toStdString();
        inbox.clear();
    }
    // A second room, THIRD's with OUTSIDER, whose match THIRD starts (the caller checks that it runs).
    QString start_second_room() {
        // Returns the room id, and a function with a return value cannot use ASSERT macros, so the
        // check for a running match is left to the caller. The inboxes are not cleared either,
        // which keeps THIRD's error readable for the caller's failure message.
        send(THIRD, {{"type", "create"}, {"options", QVariantMap{{"size", 1}}}});
        const QString room = hub.room_of(THIRD);
        send(OUTSIDER, {{"type", "join"}, {"room", room}, {"password", QVariant()}, {"name", "Misafir"},
                        {"disk_skin", "plain"}});
        send(THIRD, {{"type", "ready"}, {"ready", true}});
        send(OUTSIDER, {{"type", "ready"}, {"ready", true}});
        send(THIRD, {{"type", "start"}});
        return room;
    }
    // The room must exist, since hub.room gives null for a closed one and the result is
    // dereferenced. The map is returned by value, so a view taken before an action can be compared
    // with one taken after it.
    QVariantMap view(const QString &room) { return RoomHub::view_of(*hub.room(room)); }
    // Builds a command that pushes right, (1, 0), with the given sequence number. A negative epoch
    // means the room's current one, and then the room must exist; an explicit epoch is sent as it
    // is, which lets a test name a wrong one.
    QVariantMap input(const QString &room, qint64 seq, qint64 epoch = -1) {
        return {{"type", "input"}, {"room", room},
                {"epoch", epoch < 0 ? hub.room(room)->state.epoch : epoch},
                {"input", InputCommand::make(seq, Vec2{1.0f, 0.0f}, 0.0, false)}};
    }

    // Declared before hub on purpose: members are built in this order and destroyed in reverse, so
    // the list the hub's callback writes to exists for the hub's whole life.
    QHash<QString, QList<QVariantMap>> inbox;
    RoomHub hub;
};

TEST_F(RoomHubTest, CreateJoinListAndViewsAsTheClientReadsThem) {
    // The name carries U+202E, the right-to-left override, and the size of 9 is one the hub does
    // not keep: the view below reads 1.
    send(ADMIN, {{"type", "create"}, {"options", QVariantMap{{"name", "Akşam\u202e maçı"}, {"size", 9}, {"player_name", "Yönetici"}}}});
    const QString room = hub.room_of(ADMIN);
    // Ids are 24 characters long. The made-up ids in other tests, such as 24 zeros, have the same
    // length, so they stand for a well-formed room that does not exist.
    ASSERT_EQ(room.size(), 24);
    const QList<QVariantMap> views = take(ADMIN, "room");
    ASSERT_EQ(views.size(), 1);
    const QVariantMap v = views.first().value("view").toMap();
    // Host and admin are separate roles: the server is the host in every client's view, while the
    // creator holds the admin's rights.
    EXPECT_EQ(v.value("host").toString(), RoomHub::SERVER);
    EXPECT_EQ(v.value("admin").toString(), ADMIN);
    EXPECT_EQ(v.value("size").toInt(), 1);
    EXPECT_EQ(v.value("name").toString(), QStringLiteral("Akşam maçı")) << "reordering marks are dropped";
    EXPECT_TRUE(v.value("members").toMap().contains(ADMIN));

    send(GUEST, {{"type", "join"}, {"room", room}, {"password", ""}, {"name", "Misafir"}, {"disk_skin", "plain"}});
    // ADMIN's inbox was emptied by the take above, so this single message is the one the join
    // caused.
    EXPECT_EQ(take(ADMIN, "room").size(), 1) << "members see the newcomer";
    EXPECT_EQ(take(GUEST, "room").last().value("view").toMap().value("members").toMap().size(), 2);

    send(THIRD, {{"type", "create"}, {"options", QVariantMap{{"visibility", "private"}}}});
    send(OUTSIDER, {{"type", "list"}});
    const QVariantList rows = take(OUTSIDER, "rooms").first().value("rooms").toList();
    ASSERT_EQ(rows.size(), 1) << "private rooms stay off the list";
    const QVariantMap row = rows.first().toMap();
    // A QVariantMap gives its keys sorted, so this compares the complete set: a field added to or
    // dropped from the row fails here, whatever its value.
    EXPECT_EQ(row.keys(), (QStringList{"arena_theme", "capacity", "count", "gameplay", "id", "name", "size", "visibility"}));
    EXPECT_EQ(row.value("count").toInt(), 2);
    // A room of size 1 holds four members though two play. The "full" case in JoinErrorCodes
    // relies on the same number: ADMIN, GUEST, OUTSIDER and id_of('e') fill the room, and THIRD is
    // refused.
    EXPECT_EQ(row.value("capacity").toInt(), 4);
}

TEST_F(RoomHubTest, JoinErrorCodes) {
    // The message is a function because the room id exists only once the loop has made the room.
    // The optional prepare brings the room into the state that refuses THIRD; nullptr leaves it an
    // empty std::function, which the loop tests before calling.
    struct Case {
        const char *label;
        std::function<QVariantMap(const QString &room)> message;
        std::function<void(const QString &room)> prepare;
        const char *code;
    };
    auto join = [](const QString &room, const QString &password = QString()) {
        return QVariantMap{{"type", "join"}, {"room", room}, {"password", password}, {"name", "x"}, {"disk_skin", "plain"}};
    };
    const QList<Case> cases{
        {"unknown room", [&](const QString &) { return join(QString(24, QLatin1Char('0'))); }, nullptr, "JOIN_REJECTED"},
        {"malformed id", [&](const QString &) { return join("../etc"); }, nullptr, "JOIN_REJECTED"},
        {"wrong password", [&](const QString &r) { return join(r, "yanlis"); }, nullptr, "BAD_PASSWORD"},
        {"wait after wrong", [&](const QString &r) { return join(r, "gizli"); },
         [&](const QString &r) { send(THIRD, join(r, "yanlis")); take(THIRD); }, "RATE_LIMIT"},
        {"full", [&](const QString &r) { return join(r, "gizli"); },
         [&](const QString &r) { send(OUTSIDER, join(r, "gizli")); send(id_of('e'), join(r, "gizli")); }, "FULL"},
        {"banned", [&](const QString &r) { return join(r, "gizli"); },
         [&](const QString &r) { send(THIRD, join(r, "gizli")); send(ADMIN, {{"type", "ban"}, {"actor", THIRD}}); take(THIRD); },
         "BANNED"},
        {"match running", [&](const QString &r) { return join(r, "gizli"); },
         [&](const QString &r) { start_match(r); }, "MATCH_LOCKED"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        inbox.clear();
        // Moves past the window in which a wrong password blocks further tries. THIRD is the
        // joiner in each case, so without this step a wrong try from an earlier case could turn a
        // later one, such as "full", into RATE_LIMIT.
        hub.advance_to(hub.now_ms + RoomHub::JOIN_WINDOW_MS);
        const QString room = make_room({{"size", 1}, {"visibility", "password"}, {"password", "gizli"}});
        if (c.prepare) c.prepare(room);
        // Taken after prepare, so the comparison below covers THIRD's refused join and not the
        // preparation.
        const QVariantMap before = view(room);
        send(THIRD, c.message(room));
        EXPECT_EQ(last_error(THIRD), QString::fromLatin1(c.code));
        EXPECT_EQ(view(room), before) << "a refused join changes nothing";
        // Everyone a case may have let in leaves, so the next make_room starts with free actors.
        // THIRD is left out: had its join wrongly gone through, the room would still have a member
        // and the count below would not be 0. In the last case the members leave while a match
        // runs, and the room closes then too.
        send(ADMIN, {{"type", "leave"}});
        send(GUEST, {{"type", "leave"}});
        send(OUTSIDER, {{"type", "leave"}});
        send(id_of('e'), {{"type", "leave"}});
        EXPECT_EQ(hub.room_count(), 0);
    }
    // Stands outside the table because the table's rooms come from make_room, whose GUEST joins
    // without an invitation and would itself be turned away from a private room.
    send(ADMIN, {{"type", "create"}, {"options", QVariantMap{{"visibility", "private"}}}});
    send(THIRD, join(hub.room_of(ADMIN)));
    EXPECT_EQ(last_error(THIRD), QStringLiteral("INVITE_REQUIRED"));
}

TEST_F(RoomHubTest, RightsAreTheServersAndRefusalsChangeNothing) {
    const QString room = make_room({{"size", 2}});
    // Gives the kick, ban and team cases a real member as their target, so the refusal comes from
    // the sender's lack of rights and not from a missing target.
    send(THIRD, {{"type", "join"}, {"room", room}, {"password", ""}, {"name", "Uc"}, {"disk_skin", "plain"}});
    struct Case { const char *label; QString sender; QVariantMap message; const char *code; };
    const QList<Case> lobby_cases{
        {"guest starts", GUEST, {{"type", "start"}}, "ACTION_REJECTED"},
        {"guest kicks", GUEST, {{"type", "kick"}, {"actor", THIRD}}, "ACTION_REJECTED"},
        {"guest bans", GUEST, {{"type", "ban"}, {"actor", THIRD}}, "ACTION_REJECTED"},
        {"guest moves another", GUEST, {{"type", "team"}, {"actor", THIRD}, {"team", 2}}, "ACTION_REJECTED"},
        {"guest hands admin", GUEST, {{"type", "admin"}, {"actor", GUEST}}, "ACTION_REJECTED"},
        {"guest adds bot", GUEST, {{"type", "add_bot"}, {"team", 1}}, "ACTION_REJECTED"},
        {"guest invites", GUEST, {{"type", "invite"}, {"actor", OUTSIDER}}, "ACTION_REJECTED"},
        {"guest share link", GUEST, {{"type", "share_invite"}}, "INVITE_REJECTED"},
        {"admin kicks outsider", ADMIN, {{"type", "kick"}, {"actor", OUTSIDER}}, "ACTION_REJECTED"},
        {"admin kicks self", ADMIN, {{"type", "kick"}, {"actor", ADMIN}}, "ACTION_REJECTED"},
        {"outsider chats", OUTSIDER, {{"type", "chat"}, {"text", "merhaba"}}, "ACTION_REJECTED"},
        {"outsider readies", OUTSIDER, {{"type", "ready"}, {"ready", true}}, "ACTION_REJECTED"},
        {"outsider votes", OUTSIDER, {{"type", "replacement_vote"}, {"id", id_of('e')}, {"accept", true}}, "ACTION_REJECTED"},
        {"vote with none open", GUEST, {{"type", "replacement_vote"}, {"id", id_of('e')}, {"accept", true}}, "ACTION_REJECTED"},
        {"team out of range", ADMIN, {{"type", "team"}, {"actor", GUEST}, {"team", 5}}, "ACTION_REJECTED"},
        {"pause before start", ADMIN, {{"type", "pause"}, {"paused", true}}, "ACTION_REJECTED"},
        {"reset before match", ADMIN, {{"type", "reset"}}, "ACTION_REJECTED"},
    };
    // The cases share one room and run one after another, which works because each must leave the
    // view as it was. A refusal with a side effect is caught in its own case before it can disturb
    // the next.
    for (const Case &c : lobby_cases) {
        SCOPED_TRACE(c.label);
        const QVariantMap before = view(room);
        send(c.sender, c.message);
        EXPECT_EQ(last_error(c.sender), QString::fromLatin1(c.code));
        EXPECT_EQ(view(room), before);
    }
    // start_match readies ADMIN and GUEST alone, so THIRD leaves first and no member is left who
    // has not said ready. GUEST is put on team 1 to give each side a player.
    send(THIRD, {{"type", "leave"}});
    send(ADMIN, {{"type", "team"}, {"actor", GUEST}, {"team", 1}});
    start_match(room);
    // Two kinds of refusal during a match: ACTION_REJECTED where the sender lacks the right,
    // MATCH_LOCKED where the member changes its own team or skin while play is on. No time is
    // advanced in the loop, so the views can be compared exactly.
    const QList<Case> match_cases{
        {"guest pauses", GUEST, {{"type", "pause"}, {"paused", true}}, "ACTION_REJECTED"},
        {"guest restores", GUEST, {{"type", "restore_spectator"}, {"actor", GUEST}, {"team", 0}}, "ACTION_REJECTED"},
        {"team change locked", GUEST, {{"type", "team"}, {"actor", GUEST}, {"team", 0}}, "MATCH_LOCKED"},
        {"skin locked", GUEST, {{"type", "skin"}, {"disk_skin", "plain"}}, "MATCH_LOCKED"},
        {"outsider pauses", OUTSIDER, {{"type", "pause"}, {"paused", true}}, "ACTION_REJECTED"},
    };
    for (const Case &c : match_cases) {
        SCOPED_TRACE(c.label);
        const QVariantMap before = view(room);
        send(c.sender, c.message);
        EXPECT_EQ(last_error(c.sender), QString::fromLatin1(c.code));
        EXPECT_EQ(view(room), before);
    }
    // The counterpart of "guest pauses": the same message from the admin is accepted, which shows
    // that the sender made the difference.
    send(ADMIN, {{"type", "pause"}, {"paused", true}});
    EXPECT_EQ(last_error(ADMIN), QString());
    EXPECT_TRUE(view(room).value("paused").toBool());
}

// Rooms started apart step on the hub's one 60 Hz grid, in the same passes: a room started between two of its
// ticks takes its first step at the next one, not a tick after its own start.
TEST_F(RoomHubTest, RoomsStartedApartStepOnTheSameTicks) {
    const QString first = make_room();
    start_match(first);
    // At 7 ms the first tick, due at 16.7 ms, is still ahead, so the second match starts between
    // two ticks of the hub.
    hub.advance_to(7);
    const QString second = start_second_room();
    ASSERT_TRUE(hub.room(second)->match) << last_error(THIRD).toStdString();
    // Timed from its own start, the second room would step first at 7 + 16.7 = 23.7 ms and still
    // be at 0 steps at 17 ms; the table expects 1 for both rooms. At exactly 50 ms the third step
    // already counts as due.
    struct Moment {
        qint64 at;
        qint64 steps;
    };
    // The hub's ticks fall at 16.7, 33.3 and 50 ms.
    for (const Moment m : {Moment{16, 0}, Moment{17, 1}, Moment{33, 1}, Moment{34, 2}, Moment{50, 3}}) {
        hub.advance_to(m.at);
        EXPECT_EQ(hub.room(first)->steps, m.steps) << m.at;
        EXPECT_EQ(hub.room(second)->steps, m.steps) << m.at;
    }
    // Goes on in turns of 4 ms up to one second, where 60 steps are due for both rooms: the 7 ms
    // between the starts costs the second room no step.
    for (qint64 at = 52; at <= 1000; at += 4) hub.advance_to(at);
    EXPECT_EQ(hub.room(first)->steps, 60);
    EXPECT_EQ(hub.room(second)->steps, 60);
}

// The loop's timer turns several times a tick but walks the rooms only when a step is due (or a tick went by):
// every running room, one on the hub's grid and one a pause put off it, has no step left due after any turn.
TEST_F(RoomHubTest, TheLoopsTimerLeavesNoStepDueAfterAnyTurn) {
    const QString first = make_room();
    start_match(first);
    const QString second = start_second_room();
    ASSERT_TRUE(hub.room(second)->match) << last_error(THIRD).toStdString();
    hub.advance_loop(100);
    // The pause runs from 100 ms, the sixth tick, to 107 ms. From then on the second room's steps
    // fall 7 ms after those of the first, so the loop has two different sets of due times to
    // watch.
    send(THIRD, {{"type", "pause"}, {"paused", true}});
    hub.advance_loop(107);
    send(THIRD, {{"type", "pause"}, {"paused", false}});
    ASSERT_EQ(last_error(THIRD), QString());
    // Checks every millisecond, so a turn that passed over a room with a step due is caught at
    // once, even if the following turn would have made up for it.
    for (qint64 at = 108; at <= 1200; ++at) {
        hub.advance_loop(at);
        for (const QString &room : {first, second}) {
            ASSERT_EQ(MatchLoop::steps_due(*hub.room(room), at), 0) << "at " << at << " ms";
        }
    }
    // 1200 ms at 60 Hz makes 72 steps. The second room has 1200 - 7 = 1193 ms of play, which is
    // 71.58 steps, so 71 are complete.
    EXPECT_EQ(hub.room(first)->steps, 72);
    EXPECT_EQ(hub.room(second)->steps, 71) << "seven milliseconds of pause put it behind the grid";
}

TEST_F(RoomHubTest, MatchLoopStepsAtSixtyHertzAndSendsEveryThirdStep) {
    const QString room = make_room();
    start_match(room);
    // 250 turns of 4 ms give 60 steps: the number of steps follows from the time that has passed,
    // not from how often the hub is called.
    for (qint64 at = 4; at <= 1000; at += 4) hub.advance_to(at);
    // The pointer is used again after later advance_to calls, so the test counts on the room
    // staying open and keeping its place in memory.
    const RoomHub::Room *running = hub.room(room);
    EXPECT_EQ(running->steps, 60);
    EXPECT_EQ(running->match->tick, 60);
    const QList<QVariantMap> snapshots = take(GUEST, "snapshot");
    // One snapshot for every third step: 60 / 3 = 20.
    EXPECT_EQ(snapshots.size(), 20);
    const QVariantMap state = snapshots.last().value("state").toMap();
    EXPECT_EQ(state.value("room").toString(), room);
    EXPECT_EQ(state.value("epoch").toLongLong(), running->state.epoch);

    send(ADMIN, {{"type", "pause"}, {"paused", true}});
    // Jumps four seconds in a single call while paused. If paused time counted, the steps at 5500
    // ms would be 330; the 500 ms of play after the pause add 30 to the 60 taken before it, which
    // gives 90.
    hub.advance_to(5000);
    EXPECT_EQ(running->steps, 60) << "a paused match does not step";
    send(ADMIN, {{"type", "pause"}, {"paused", false}});
    for (qint64 at = 5004; at <= 5500; at += 4) hub.advance_to(at);
    EXPECT_EQ(running->steps, 90) << "and does not catch up the paused time";
}

// One broadcast is one frame: every member gets the same bytes, and a client that restores each frame holds the
// server's match state, digest for digest, over ten seconds of play (kicks, effects and bounces included).
TEST_F(RoomHubTest, EveryMemberGetsTheSameFrameAndRestoresTheServersState) {
    QHash<QString, QList<QByteArray>> frames;
    QList<QString> digests;  // the server's state at each broadcast
    // The digest is taken inside the sender, while the server's match is still in the state being
    // sent. Recording it for GUEST alone gives one digest per broadcast instead of one per member,
    // so digests.at(i) belongs to frames[GUEST].at(i).
    hub.set_frame_sender([&](const QString &actor, const RoomHub::SnapshotFrames &sent) {
        frames[actor].append(sent.compact);
        if (actor == GUEST) digests.append(MatchSnapshot::digest(hub.room(hub.room_of(actor))->match->snapshot()));
    });
    // Every gameplay: each carries state of its own (event rules, fields, goals) that the frames must restore.
    for (const QString &gameplay : GameConfig::GAMEPLAY_MODES) {
        SCOPED_TRACE(gameplay.toStdString());
        frames.clear();
        digests.clear();
        // 600 seconds of play keep the clock from ending the match within the ten seconds tested.
        const QString room = make_room({{"size", 1}, {"gameplay", gameplay}, {"seconds", 600}});
        // Written out instead of calling start_match, which would fail the test when no match
        // starts; here that outcome is expected for some gameplays and skips them.
        send(ADMIN, {{"type", "ready"}, {"ready", true}});
        send(GUEST, {{"type", "ready"}, {"ready", true}});
        send(ADMIN, {{"type", "start"}});
        inbox.clear();
        if (!hub.room(room)->match) {
            // A gameplay that two players alone cannot start (the arena is two a side).
            send(ADMIN, {{"type", "leave"}});
            send(GUEST, {{"type", "leave"}});
            continue;
        }
        ASSERT_EQ(hub.room(room)->match->gameplay, gameplay);
        // One client simulation takes all the frames of a match in order. A value left over from
        // an earlier frame that a later one does not overwrite would therefore show as a wrong
        // digest.
        MatchSimulation client;
        client.room_id = room;
        qint64 seq = 0;
        // Hub time runs on from one gameplay to the next, so each match is timed from the present
        // moment and not from zero.
        const qint64 from = hub.now_ms;
        for (qint64 at = from + 4; at <= from + 10000; at += 4) {
            // Turns are 4 ms long, so this holds on every fourth one, and each player gets a new
            // command every 16 ms, about one per step.
            if (at % 16 == 0) {
                seq += 1;
                const Vec2 ball = hub.room(room)->match->ball;
                // Both players head for the ball from their own positions, which brings them into
                // contact with it and with each other. A player without a disc is skipped.
                for (const QString &actor : {ADMIN, GUEST}) {
                    const PlayerState *disc = hub.room(room)->match->players.find(actor);
                    if (!disc) continue;
                    InputMessage message{room, hub.room(room)->state.epoch, InputCommand{}};
                    message.command->seq = seq;
                    message.command->move = (ball - disc->position).normalized();
                    // Integer division: kick is 0 for seq 1 to 14, 1 from seq 15 and 2 from seq
                    // 30, so it rises about every 240 ms.
                    message.command->kick = seq / 15;
                    // Hands over the command as a typed InputMessage through hub.input, where
                    // other tests send a message map through receive.
                    hub.input(actor, message);
                }
            }
            hub.advance_to(at);
            if (!hub.room(room) || !hub.room(room)->match) break;
        }
        // Ten seconds at one frame per three steps come to about 200. The lower bound matters
        // because two empty lists would also pass the comparison that follows.
        ASSERT_GE(frames[GUEST].size(), 100);
        EXPECT_EQ(frames[GUEST], frames[ADMIN]);
        ASSERT_EQ(digests.size(), frames[GUEST].size());
        // Replays the client's side: decode the bytes, restore the state, compare digests. The
        // assertions stop at the first frame that differs, and its index is printed.
        for (qsizetype i = 0; i < frames[GUEST].size(); ++i) {
            const QVariantMap message = DedicatedWire::decode_from_server(frames[GUEST].at(i), true);
            ASSERT_EQ(message.value("type").toString(), QStringLiteral("snapshot")) << i;
            ASSERT_TRUE(client.restore(message.value("state").toMap())) << i;
            ASSERT_EQ(MatchSnapshot::digest(client.snapshot()), digests.at(i)) << "frame " << i;
        }
        // Makes sure the run had kicks in it; otherwise the digests could agree without the
        // effects ever having been part of a frame.
        EXPECT_GT(hub.room(room)->match->effect_sequence, 0) << "the play kicked the ball";
        send(ADMIN, {{"type", "leave"}});
        send(GUEST, {{"type", "leave"}});
    }
}

// A seated bot plays through the core's TrainingBot, one command per step taken like a player's: the server's
// match equals the same match stepped offline with the same bot.
TEST_F(RoomHubTest, SeatedBotsPlayAsTheOfflineMatchDrivesThem) {
    send(ADMIN, {{"type", "create"}, {"options", QVariantMap{{"size", 1}}}});
    const QString room = hub.room_of(ADMIN);
    send(ADMIN, {{"type", "add_bot"}, {"team", 1}});
    // Only ADMIN says ready: a seated bot needs no ready message for the match to start.
    send(ADMIN, {{"type", "ready"}, {"ready", true}});
    send(ADMIN, {{"type", "start"}});
    ASSERT_TRUE(hub.room(room)->match) << last_error(ADMIN).toStdString();
    const RoomHub::Room &running = *hub.room(room);
    // The test counts on the player ids coming with ADMIN first and the bot second; the prefix
    // check below guards that.
    const QStringList ids = running.match->players.ids();
    ASSERT_EQ(ids.size(), 2);
    const QString bot = ids.at(1);
    ASSERT_TRUE(bot.startsWith("bot-"));

    // Built from the running match's settings before either has stepped, with the players added to
    // the same teams. ADMIN sends no command in either match, so the bot is the sole source of
    // input.
    MatchSimulation offline;
    offline.gameplay = running.match->gameplay;
    offline.room_id = running.match->room_id;
    offline.epoch = running.match->epoch;
    offline.duration = running.match->duration;
    offline.goal_limit = running.match->goal_limit;
    offline.field = running.match->field;
    offline.goal_width = running.match->goal_width;
    offline.add_player(ADMIN, 0);
    offline.add_player(bot, 1);
    // The bot was added without a level, so the hub plays it at BOT_LEVEL and the offline driver
    // has to use the same one.
    TrainingBot driver(RoomHub::BOT_LEVEL);
    for (int i = 0; i < 120; ++i) {
        // The command is worked out from the state before the step and applied before the step.
        // Swapping the two would let the bot react one tick later than the served one, and the
        // positions would drift apart. Numbers continue from the disc's last sequence, and an
        // empty command is not applied.
        const QVariantMap command = driver.command(offline, bot, offline.players.find(bot)->sequence + 1);
        if (!command.isEmpty()) offline.command(bot, command);
        offline.step();
    }
    // 2000 ms at 60 Hz give the 120 steps that the offline loop took.
    for (qint64 at = 4; at <= 2000; at += 4) hub.advance_to(at);
    ASSERT_EQ(running.match->tick, 120);
    const PlayerState *served = running.match->players.find(bot);
    // These two checks come before the comparison because two bots that did nothing would agree as
    // well. The distance is measured from the disc's starting spot.
    EXPECT_GT(served->sequence, 100) << "the bot commands its disc every step";
    EXPECT_GT((served->position - MatchSimulation::start_spot(1, 0)).length(), 0.5f) << "and moves it";
    // Exact equality is meant: both matches run the same calculations on the same input, so no
    // tolerance is needed.
    EXPECT_EQ(served->position, offline.players.find(bot)->position);
    EXPECT_EQ(running.match->ball, offline.ball);
}

// Each seated bot plays at the level its seat was given ("Kolay" to "Efsane"); one given none plays at the room's
// usual level, and a level outside the four is refused without seating anybody.
TEST_F(RoomHubTest, EachBotSeatPlaysAtItsOwnLevel) {
    send(ADMIN, {{"type", "create"}, {"options", QVariantMap{{"size", 2}}}});
    const QString room = hub.room_of(ADMIN);
    struct Refused {
        const char *what;
        QVariant level;
    };
    // 4 and -1 lie just outside the range 0 to 3. "3" and 1.5 would land inside it if they were
    // merely converted to an integer, so the type of the value has to be judged too.
    for (const Refused &bad : {Refused{"four", 4}, Refused{"below zero", -1}, Refused{"a text", "3"},
                               Refused{"a fraction", 1.5}}) {
        send(ADMIN, {{"type", "add_bot"}, {"team", 1}, {"level", bad.level}});
        EXPECT_EQ(last_error(ADMIN), "ACTION_REJECTED") << bad.what;
    }
    ASSERT_EQ(hub.room(room)->state.members.size(), 1) << "no bot was seated";
    send(ADMIN, {{"type", "add_bot"}, {"team", 1}, {"level", 3}});
    send(ADMIN, {{"type", "add_bot"}, {"team", 1}, {"level", 0}});
    // No level is given here, so this seat takes BOT_LEVEL. It also evens the sides: ADMIN and
    // this bot against the two on team 1.
    send(ADMIN, {{"type", "add_bot"}, {"team", 0}});
    send(ADMIN, {{"type", "ready"}, {"ready", true}});
    send(ADMIN, {{"type", "start"}});
    const RoomHub::Room &running = *hub.room(room);
    ASSERT_TRUE(running.match) << last_error(ADMIN).toStdString();
    ASSERT_EQ(running.bots.size(), 3u);
    QList<qint64> levels;
    for (const auto &[id, bot] : running.bots) levels.append(bot.difficulty);
    // Sorted because the order in which the bots are stored is not what is tested. The expected
    // list is itself in rising order, which holds as long as BOT_LEVEL lies between 0 and 3.
    std::sort(levels.begin(), levels.end());
    EXPECT_EQ(levels, (QList<qint64>{0, RoomHub::BOT_LEVEL, 3}));
}

// A room of three on red (ADMIN, GUEST, THIRD) and one on blue (OUTSIDER), its match running; GUEST's socket
// goes at `dropped_at` ms. Everything each actor is sent lands in `inbox`.
struct VoteRoom {
    // Comes before hub for the same reason as in RoomHubTest: the hub's callback writes here and
    // must not outlive it.
    QHash<QString, QList<QVariantMap>> inbox;
    RoomHub hub{[this](const QString &actor, const QVariantMap &message) { inbox[actor].append(message); }};
    QString room;
    qint64 epoch = 0;
    qint64 at = 0;

    // By the end the match is running, GUEST has just dropped, at equals dropped_at and the
    // inboxes are empty. The time until a vote opens is thus counted from dropped_at, and whatever
    // the inboxes hold later came after the drop.
    explicit VoteRoom(qint64 dropped_at = 1000) {
        hub.receive(ADMIN, {{"type", "create"}, {"options", QVariantMap{{"size", 3}}}});
        room = hub.room_of(ADMIN);
        for (const QString &actor : {GUEST, THIRD, OUTSIDER}) {
            hub.receive(actor, {{"type", "join"}, {"room", room}, {"password", ""}, {"name", "x"}, {"disk_skin", "plain"}});
        }
        hub.receive(ADMIN, {{"type", "team"}, {"actor", OUTSIDER}, {"team", 1}});
        for (const QString &actor : {ADMIN, GUEST, THIRD, OUTSIDER}) hub.receive(actor, {{"type", "ready"}, {"ready", true}});
        hub.receive(ADMIN, {{"type", "start"}});
        // Kept because a resume has to name the epoch of the match it returns to.
        epoch = hub.room(room)->state.epoch;
        run_to(dropped_at);
        hub.disconnected(GUEST);
        inbox.clear();
    }
    // Advances in turns of 4 ms and cuts the last one short so that the clock stops exactly at
    // until: from 1000 to 1006 it goes 1004, 1006. A time already reached does nothing. The hub
    // should be advanced through this function alone, or at and the hub's clock part ways.
    void run_to(qint64 until) {
        while (at < until) hub.advance_to(at = std::min(until, at + 4));
    }
    // Unlike RoomHubTest::take, this leaves the inbox as it is, so a test can ask for the count
    // and then for the first or last vote of the same list.
    QList<QVariantMap> votes(const QString &actor) {
        QList<QVariantMap> out;
        for (const QVariantMap &m : std::as_const(inbox[actor])) {
            if (m.value("type") == QVariant("replacement_vote")) out.append(m);
        }
        return out;
    }
    // Returns the error code, or an empty string when the answer was accepted. The actor's inbox
    // is emptied first so that an older error is not mistaken for this one; its earlier vote
    // messages go with it, while the other actors keep theirs.
    QString answer(const QString &actor, const QString &id, bool accept) {
        inbox[actor].clear();
        hub.receive(actor, {{"type", "replacement_vote"}, {"id", id}, {"accept", accept}});
        for (const QVariantMap &m : std::as_const(inbox[actor])) {
            if (m.value("type") == QVariant("error")) return m.value("code").toString();
        }
        return QString();
    }
};

// Every vote message is one the client's check takes: nine keys, id of 32 hex digits, counts within total.
void expect_valid_vote(const QVariantMap &vote) {
    EXPECT_TRUE(DedicatedLobbyService::valid_replacement_vote(vote));
    // The keys come sorted and must match completely. The message carries counts and the
    // receiver's own "answered", with no field that tells who voted how.
    EXPECT_EQ(vote.keys(), (QStringList{"added", "answered", "closed", "id", "no", "remaining_ms", "total", "type", "yes"}));
    EXPECT_EQ(vote.value("id").toString().size(), 32);
    // Less than the total while somebody is silent, equal to it once all have answered.
    EXPECT_LE(vote.value("yes").toInt() + vote.value("no").toInt(), vote.value("total").toInt());
    EXPECT_LE(vote.value("total").toInt(), RoomHub::MAX_VOTERS);
    EXPECT_GE(vote.value("remaining_ms").toInt(), 0);
    EXPECT_LE(vote.value("remaining_ms").toInt(), RoomHub::VOTE_MS);
}

TEST(RoomHubVotes, ADroppedMembersTeammatesVoteAndAnAcceptedBotDrivesItsDisc) {
    VoteRoom v;
    // Stops two turns before the vote is due and then goes on to the exact millisecond, which pins
    // the opening to REPLACEMENT_AFTER_MS after the drop.
    v.run_to(1000 + RoomHub::REPLACEMENT_AFTER_MS - 8);
    EXPECT_TRUE(v.votes(ADMIN).isEmpty()) << "no vote while the member may still come back";
    v.run_to(1000 + RoomHub::REPLACEMENT_AFTER_MS);
    const QList<QVariantMap> opened = v.votes(ADMIN);
    ASSERT_EQ(opened.size(), 1);
    expect_valid_vote(opened.first());
    EXPECT_EQ(opened.first().value("total").toInt(), 2) << "ADMIN and THIRD, the connected teammates";
    // The vote opened in the very turn that just ran, so none of its time has been used yet.
    EXPECT_EQ(opened.first().value("remaining_ms").toInt(), RoomHub::VOTE_MS);
    EXPECT_FALSE(opened.first().value("answered").toBool());
    EXPECT_EQ(v.votes(THIRD).size(), 1);
    EXPECT_TRUE(v.votes(OUTSIDER).isEmpty()) << "the other team has no say";
    const QString id = opened.first().value("id").toString();

    // None of these three refused answers may count. The tally read further down would show it,
    // since it expects a single yes.
    EXPECT_EQ(v.answer(OUTSIDER, id, true), "ACTION_REJECTED") << "not a voter";
    EXPECT_EQ(v.answer(ADMIN, QString(32, QLatin1Char('0')), true), "ACTION_REJECTED") << "not the open vote";
    EXPECT_EQ(v.answer(ADMIN, "kisa", true), "ACTION_REJECTED");
    // Empties THIRD's inbox as well. answer clears just ADMIN's, so THIRD then holds what ADMIN's
    // two answers caused: one tally for the first, nothing for the refused second.
    v.inbox.clear();
    EXPECT_EQ(v.answer(ADMIN, id, true), QString());
    EXPECT_EQ(v.answer(ADMIN, id, false), "ACTION_REJECTED") << "one answer per voter";
    const QList<QVariantMap> tally = v.votes(THIRD);
    ASSERT_EQ(tally.size(), 1);
    expect_valid_vote(tally.first());
    EXPECT_EQ(tally.first().value("yes").toInt(), 1);
    EXPECT_FALSE(tally.first().value("answered").toBool()) << "THIRD's own answer is not in yet";

    const RoomHub::Room &running = *v.hub.room(v.room);
    // The disc's last command number while nobody steers it, taken before the second yes seats the
    // bot.
    const qint64 coasting = running.match->players.find(GUEST)->sequence;
    // The second of two voters answers, so the vote closes at once, without waiting for the rest
    // of VOTE_MS.
    EXPECT_EQ(v.answer(THIRD, id, true), QString());
    const QVariantMap closed = v.votes(ADMIN).last();
    expect_valid_vote(closed);
    EXPECT_TRUE(closed.value("closed").toBool());
    EXPECT_TRUE(closed.value("added").toBool());
    EXPECT_TRUE(closed.value("answered").toBool());
    // One second is 60 steps, and more than 50 new commands must have reached the disc. The bot
    // carries on from the disc's own numbering.
    v.run_to(v.at + 1000);
    EXPECT_GT(running.match->players.find(GUEST)->sequence, coasting + 50) << "the bot commands the disc every step";
    v.hub.receive(GUEST, {{"type", "resume"}, {"room", v.room}, {"epoch", v.epoch}});
    EXPECT_EQ(v.inbox[GUEST].last().value("code").toString(), "RESERVATION_EXPIRED") << "its place went to the bot";
    EXPECT_EQ(v.answer(ADMIN, id, true), "ACTION_REJECTED") << "a closed vote takes no answer";
}

TEST(RoomHubVotes, OutcomesByAnswersTimeAndReturn) {
    struct Case {
        const char *label;
        std::optional<bool> admin, third;  // no value: that voter stays silent
        bool comes_back;
        bool closes_at_once;
        bool added;
    };
    // The outcomes follow one rule: a bot comes when there are more yes than no answers among
    // those given. 1 to 0 with one voter silent is enough, 1 to 1 is not, and 0 to 0 is not. The
    // vote closes early once both have answered or the member returns, and a return outweighs a
    // yes already given.
    const QList<Case> cases{
        {"both yes", true, true, false, true, true},
        {"yes and no", true, false, false, true, false},
        {"both no", false, false, false, true, false},
        {"one yes, one silent", true, std::nullopt, false, false, true},
        {"one no, one silent", false, std::nullopt, false, false, false},
        {"nobody answers", std::nullopt, std::nullopt, false, false, false},
        {"the member comes back", true, std::nullopt, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // A new hub for each case, so no vote, bot or dropped member is left over from the case
        // before.
        VoteRoom v;
        v.run_to(1000 + RoomHub::REPLACEMENT_AFTER_MS);
        ASSERT_EQ(v.votes(ADMIN).size(), 1);
        const QString id = v.votes(ADMIN).first().value("id").toString();
        // Tests whether ADMIN answers at all, not what it answers: an optional holding false
        // counts as true here. The answer itself is *c.admin.
        if (c.admin) {
            EXPECT_EQ(v.answer(ADMIN, id, *c.admin), QString());
        }
        if (c.third) {
            EXPECT_EQ(v.answer(THIRD, id, *c.third), QString());
        }
        if (c.comes_back) v.hub.receive(GUEST, {{"type", "resume"}, {"room", v.room}, {"epoch", v.epoch}});
        if (!c.closes_at_once) {
            // The answers took no hub time, so v.at is still the moment the vote opened. It must
            // be open 8 ms before its end and closed at the end.
            v.run_to(v.at + RoomHub::VOTE_MS - 8);
            EXPECT_FALSE(v.votes(ADMIN).last().value("closed").toBool()) << "open for its whole time";
            v.run_to(v.at + 8);
        }
        const QVariantMap last = v.votes(ADMIN).last();
        expect_valid_vote(last);
        EXPECT_TRUE(last.value("closed").toBool());
        EXPECT_EQ(last.value("added").toBool(), c.added);
        EXPECT_EQ(v.hub.room(v.room)->bots.size(), c.added ? 1u : 0u);
        EXPECT_TRUE(v.hub.room(v.room)->votes.isEmpty());
        // Twenty more seconds bring no further vote message, whatever the outcome was. An
        // unchanged last message shows it, because ADMIN's inbox is not emptied in between.
        v.run_to(v.at + 20000);
        EXPECT_EQ(v.votes(ADMIN).last(), last) << "a member gets one vote per drop";
    }
}

TEST(RoomHubVotes, NoVoteWithoutAConnectedTeammate) {
    VoteRoom v;
    // OUTSIDER drops at the same 1000 ms as GUEST, so a vote about it would have opened by the
    // time checked below too.
    v.hub.disconnected(OUTSIDER);  // blue's only member: nobody to ask
    v.run_to(1000 + RoomHub::REPLACEMENT_AFTER_MS + 100);
    EXPECT_TRUE(v.votes(THIRD).size() == 1 && v.votes(THIRD).first().value("total").toInt() == 2)
        << "red's vote on GUEST goes on";
    EXPECT_EQ(v.hub.room(v.room)->votes.size(), 1) << "and none opens on blue";
}

// A matchmaking room lives for one match: at its end the members get the last state and "left", and it is gone.
TEST_F(RoomHubTest, AMatchmakingRoomClosesAfterItsMatch) {
    const QString room = make_room();
    // Set straight on the room, in place of a queue that would have made it. GUEST had joined by
    // then; from here on the room is hidden from the list and closed to THIRD.
    hub.room(room)->matchmaking = true;
    send(OUTSIDER, {{"type", "list"}});
    EXPECT_TRUE(take(OUTSIDER, "rooms").first().value("rooms").toList().isEmpty()) << "queue rooms are not listed";
    send(THIRD, {{"type", "join"}, {"room", room}, {"password", ""}, {"name", "x"}, {"disk_skin", "plain"}});
    EXPECT_EQ(last_error(THIRD), "JOIN_REJECTED") << "nor joined from outside the queue";
    start_match(room);
    // Shortened after the start, so half a second, or 30 steps, ends the match. The loop below
    // looks the room up again each turn because the hub removes it during advance_to.
    hub.room(room)->match->duration = 0.5;
    for (qint64 at = 4; at <= 2000 && hub.room(room); at += 4) hub.advance_to(at);
    EXPECT_EQ(hub.room(room), nullptr);
    for (const QString &member : {ADMIN, GUEST}) {
        SCOPED_TRACE(member.left(1).toStdString());
        // Takes all types in one call, because the order is what counts: the finished state has to
        // come just before "left".
        const QList<QVariantMap> got = take(member);
        ASSERT_GE(got.size(), 2);
        EXPECT_EQ(got.last().value("type").toString(), "left");
        EXPECT_TRUE(got.at(got.size() - 2).value("state").toMap().value("finished").toBool());
        EXPECT_EQ(hub.room_of(member), QString());
    }
    send(ADMIN, {{"type", "create"}, {"options", QVariantMap{}}});
    EXPECT_EQ(hub.room_count(), 1) << "its members are free to go on";
}

TEST_F(RoomHubTest, AFinishedMatchReportsWhoBeganItAndWhoHadGone) {
    const QString room = make_room();
    start_match(room);
    QList<QVariantMap> results;
    // Sender and receiver live in one thread, so Qt calls the lambda directly while advance_to
    // runs. The loop can therefore watch results without an event loop.
    QObject::connect(&hub, &RoomHub::match_finished, &hub,
                     [&](const QString &, const QVariantMap &result) { results.append(result); });
    hub.room(room)->match->duration = 0.5;
    // GUEST drops before the first step, yet the result below still lists two players: it covers
    // those who began the match, with "left" telling who was gone at the end.
    hub.disconnected(GUEST);
    for (qint64 at = 4; at <= 2000 && results.isEmpty(); at += 4) hub.advance_to(at);
    ASSERT_EQ(results.size(), 1);
    const QVariantMap result = results.first();
    EXPECT_EQ(result.value("room"), room);
    EXPECT_EQ(result.value("size"), 1);
    EXPECT_EQ(result.value("matchmaking"), false);
    const QVariantMap players = result.value("players").toMap();
    ASSERT_EQ(players.size(), 2);
    EXPECT_EQ(players.value(ADMIN).toMap().value("left"), false);
    EXPECT_EQ(players.value(GUEST).toMap().value("left"), true) << "dropped and not back by the whistle";
    EXPECT_EQ(players.value(GUEST).toMap().value("name"), "Misafir");
    EXPECT_NE(players.value(ADMIN).toMap().value("team"), players.value(GUEST).toMap().value("team"));
}

// The goal that reaches the limit finishes the match, but its celebration still plays: members get its
// snapshots to the end, the last one finished with no celebration left (a client waits for that to close
// its match), and nothing after it. A member whose socket went during the celebration resumes into that
// last state.
TEST_F(RoomHubTest, TheLastGoalsCelebrationPlaysOutBeforeTheMatchCloses) {
    const QString room = make_room({{"size", 1}, {"goals", 1}});
    start_match(room);
    // Refers into the room, so it may be read only until the room lets its match go, at the last
    // advance_to of this test.
    MatchSimulation &match = *hub.room(room)->match;
    const qint64 epoch = hub.room(room)->state.epoch;
    // Puts the ball on the right, moving further right, so a goal for team 0 follows without any
    // player touching it. With a limit of 1 goal it also decides the match.
    match.ball = Vec2(15.0f, 0.0f);
    match.ball_velocity = Vec2(12.0f, 0.0f);
    qint64 at = 0;
    while (!match.finished && at < 1000) hub.advance_to(at += 4);
    ASSERT_TRUE(match.finished);
    ASSERT_EQ(match.score, (std::array<qint64, 2>{1, 0}));
    const qint64 goal_tick = match.tick;
    // From here on the inboxes hold what is sent during the celebration, which is what the counts
    // below are about.
    inbox.clear();

    // -1 is a disc's sequence before any command, so it shows that command 7 was not taken,
    // although the match still steps for its celebration.
    send(ADMIN, input(room, 7));
    EXPECT_EQ(match.players.find(ADMIN)->sequence, -1) << "no command after the final whistle";
    hub.disconnected(GUEST);
    // Up to the match's end: a while later the room lets its match go (below).
    for (; at <= 10000 && hub.room(room)->finished_at_ms == 0; at += 4) hub.advance_to(at);
    // Rounded up, because a part of a tick still takes a whole step. The measured length may
    // differ from it by one tick.
    const qint64 celebration_ticks = qint64(std::ceil(GameConfig::GOAL_CELEBRATION_SECONDS * GameConfig::TICK_RATE));
    EXPECT_NEAR(double(match.tick - goal_tick), double(celebration_ticks), 1.0);
    const QList<QVariantMap> got = take(ADMIN, "snapshot");
    // One snapshot falls on every SNAPSHOT_EVERY_STEPS steps; one fewer is allowed because the
    // goal may come at any point between two of them.
    ASSERT_GE(got.size(), celebration_ticks / RoomHub::SNAPSHOT_EVERY_STEPS - 1);
    // Holds the previous snapshot's value, starting at the full length, so each state may show at
    // most as much time left as the one before it.
    double left = GameConfig::GOAL_CELEBRATION_SECONDS;
    for (const QVariantMap &snapshot : got) {
        const QVariantMap state = snapshot.value("state").toMap();
        EXPECT_TRUE(state.value("finished").toBool());
        EXPECT_LE(state.value("celebration").toDouble(), left) << "the celebration runs down";
        left = state.value("celebration").toDouble();
    }
    const QVariantMap last = got.last().value("state").toMap();
    EXPECT_EQ(last.value("celebration").toDouble(), 0.0);
    EXPECT_EQ(last.value("tick").toLongLong(), match.tick) << "the last state is the match's end";
    EXPECT_EQ(last.value("score").toList().value(0).toLongLong(), 1);
    const qint64 ended = hub.room(room)->finished_at_ms;
    ASSERT_GT(ended, 0);
    // 500 ms before the room returns to its lobby: the match is over but its last state is still
    // there to resume into.
    hub.advance_to(ended + RoomHub::RETURN_AFTER_FINISH_MS - 500);
    EXPECT_TRUE(take(ADMIN, "snapshot").isEmpty()) << "an ended match sends nothing more";

    send(GUEST, {{"type", "resume"}, {"room", room}, {"epoch", epoch}});
    const QList<QVariantMap> resumed = take(GUEST, "snapshot");
    ASSERT_EQ(resumed.size(), 1) << last_error(GUEST).toStdString();
    // The resumed member gets exactly the state that was broadcast last, so it sees the same end
    // as the members who stayed.
    EXPECT_EQ(resumed.first().value("state").toMap(), last);
    EXPECT_TRUE(view(room).value("started").toBool()) << "the end shows for a while";
    // No client asks for the room back: the server brings it back to its lobby by itself, nobody ready.
    hub.advance_to(ended + RoomHub::RETURN_AFTER_FINISH_MS);
    // By now the match is gone from the room, so all further checks read the view and no longer
    // the match reference above.
    const QVariantMap back = view(room);
    EXPECT_FALSE(back.value("started").toBool());
    EXPECT_EQ(back.value("epoch").toLongLong(), epoch) << "the epoch stays";
    EXPECT_FALSE(back.value("members").toMap().value(ADMIN).toMap().value("ready").toBool());
    send(ADMIN, {{"type", "reset"}});
    EXPECT_EQ(last_error(ADMIN), "ACTION_REJECTED") << "nothing is left to reset";
}

TEST_F(RoomHubTest, InputsMoveOnlyTheSendersDiscInItsRoomAndEpoch) {
    const QString room = make_room();
    // Gives THIRD a room of its own, so below it is an actor with a room who names somebody
    // else's.
    send(THIRD, {{"type", "create"}, {"options", QVariantMap{}}});
    start_match(room);
    // Reads the number of the last command applied to an actor's disc, -1 before the first. The
    // test never advances time, so these values show that a command is judged as it is received.
    auto sequence = [&](const QString &actor) { return hub.room(room)->match->players.find(actor)->sequence; };

    send(GUEST, input(room, 1, hub.room(room)->state.epoch + 1));
    EXPECT_EQ(sequence(GUEST), -1) << "another epoch";
    QVariantMap elsewhere = input(room, 1);
    elsewhere.insert("room", QString(24, QLatin1Char('f')));
    send(GUEST, elsewhere);
    EXPECT_EQ(sequence(GUEST), -1) << "another room";
    QVariantMap foreign = input(room, 1);
    send(THIRD, foreign);
    EXPECT_EQ(sequence(GUEST), -1);
    EXPECT_EQ(sequence(ADMIN), -1) << "an outsider moves nobody";

    // The same command with the right room and epoch goes through, so the refusals above came from
    // the one thing each of them had wrong. ADMIN's disc stays at -1: a command reaches its
    // sender's disc alone.
    send(GUEST, input(room, 1));
    EXPECT_EQ(sequence(GUEST), 1);
    EXPECT_EQ(sequence(ADMIN), -1);
    send(GUEST, input(room, 1));
    send(GUEST, input(room, 0));
    EXPECT_EQ(sequence(GUEST), 1) << "a repeated or older command is not applied again";
}

TEST_F(RoomHubTest, DroppedMemberResumesIntoTheSameMatchWithinTheWindow) {
    const QString room = make_room();
    start_match(room);
    hub.advance_to(500);
    const qint64 epoch = hub.room(room)->state.epoch;
    hub.disconnected(GUEST);
    // Membership and the disc are separate: the drop ends the first at once and leaves the second
    // in play, which is what a resume later connects to again.
    EXPECT_FALSE(hub.room(room)->state.members.contains(GUEST));
    EXPECT_TRUE(hub.room(room)->match->players.contains(GUEST)) << "the disc stays in the match";

    struct Case { const char *label; QVariantMap message; const char *code; };
    const QList<Case> refusals{
        {"unknown room", {{"type", "resume"}, {"room", QString(24, QLatin1Char('0'))}, {"epoch", epoch}}, "ROOM_EXPIRED"},
        {"old epoch", {{"type", "resume"}, {"room", room}, {"epoch", epoch - 1}}, "MATCH_CHANGED"},
    };
    // The refused attempts do not use up GUEST's place: the resume at 59000 ms still succeeds.
    for (const Case &c : refusals) {
        SCOPED_TRACE(c.label);
        send(GUEST, c.message);
        EXPECT_EQ(last_error(GUEST), QString::fromLatin1(c.code));
    }
    send(OUTSIDER, {{"type", "resume"}, {"room", room}, {"epoch", epoch}});
    EXPECT_EQ(last_error(OUTSIDER), QStringLiteral("RESERVATION_EXPIRED")) << "no place was kept for an outsider";

    // 58.5 seconds after the drop at 500 ms, so still within the window.
    hub.advance_to(59000);
    send(GUEST, {{"type", "resume"}, {"room", room}, {"epoch", epoch}});
    QStringList answer;
    for (const QVariantMap &m : take(GUEST)) answer.append(m.value("type").toString());
    EXPECT_EQ(answer, (QStringList{"room", "snapshot"})) << "the view, then the state at once";
    EXPECT_TRUE(hub.room(room)->state.members.contains(GUEST));
    // The resumed member steers the same disc as before, and its commands are accepted again.
    send(GUEST, input(room, 5));
    EXPECT_EQ(hub.room(room)->match->players.find(GUEST)->sequence, 5);

    hub.disconnected(GUEST);
    // Exactly 60 seconds after the second drop the place is already gone, so the window ends no
    // later than that.
    hub.advance_to(59000 + 60000);
    send(GUEST, {{"type", "resume"}, {"room", room}, {"epoch", epoch}});
    EXPECT_EQ(last_error(GUEST), QStringLiteral("RESERVATION_EXPIRED"));
}

TEST_F(RoomHubTest, ChatIsCappedCleanedAndRateLimited) {
    make_room();
    // 300 characters and a direction mark go in, 180 characters come out. The cap applies to the
    // text alone; the "Misafir: " that the server puts in front is not counted.
    send(GUEST, {{"type", "chat"}, {"text", QString(300, QLatin1Char('x')) + "\u202e"}});
    const QList<QVariantMap> lines = take(ADMIN, "chat");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.first().value("text").toString(), QStringLiteral("Misafir: ") + QString(180, QLatin1Char('x')));
    // Together with the long line above this makes CHAT_BURST + 1 lines at the same moment, so the
    // last one is over the limit.
    for (int i = 0; i < RoomHub::CHAT_BURST; ++i) send(GUEST, {{"type", "chat"}, {"text", "a"}});
    EXPECT_EQ(last_error(GUEST), QStringLiteral("RATE_LIMIT"));
    // The earlier lines were all sent at time 0, so one millisecond past the window none of them
    // counts any more.
    hub.advance_to(RoomHub::CHAT_WINDOW_MS + 1);
    send(GUEST, {{"type", "chat"}, {"text", "b"}});
    EXPECT_EQ(last_error(GUEST), QString());
}

TEST_F(RoomHubTest, KickBanShareAndLeave) {
    const QString room = make_room({{"size", 2}});
    send(ADMIN, {{"type", "share_invite"}});
    const QList<QVariantMap> links = take(ADMIN, "invite_link");
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links.first().value("token").toString().size(), 48);

    send(ADMIN, {{"type", "ban"}, {"actor", GUEST}});
    // The banned member is told with "removed" and is free of the room at once, while the admin
    // gets a "management" message with the new ban in it.
    EXPECT_EQ(take(GUEST, "removed").size(), 1);
    EXPECT_EQ(hub.room_of(GUEST), QString());
    const QList<QVariantMap> management = take(ADMIN, "management");
    ASSERT_FALSE(management.isEmpty());
    EXPECT_EQ(management.last().value("bans").toList().size(), 1);
    // ADMIN is the last member after the ban, so its leaving empties the room.
    send(ADMIN, {{"type", "leave"}});
    EXPECT_EQ(take(ADMIN, "left").size(), 1);
    EXPECT_EQ(hub.room(room), nullptr) << "an empty room closes";
}

}  // namespace
}  // namespace kovrat::server

namespace kovrat::server {
namespace {

// The room hub judges discs by the market the server serves: a disc of the served catalogue is accepted once
// it is published, an unknown one never.
TEST_F(RoomHubTest, SkinsAreJudgedByTheServedMarket) {
    const QString room = make_room();
    send(GUEST, {{"type", "skin"}, {"disk_skin", "zephyr"}});
    EXPECT_FALSE(last_error(GUEST).isEmpty()) << "no market served: built-in discs only";

    MarketCatalog served;
    served.revision = 4;
    // Offers every built-in item of each market category, free or at 100, so that "zephyr", added
    // further down, is the one disc known through the served catalogue alone.
    for (const QString &category : CosmeticCatalog::MARKET_CATEGORIES) {
        for (const QString &id : CosmeticCatalog::builtin_ids(category)) {
            MarketProduct product;
            // The catalogue names products with their category, as in "disk:zephyr", while a skin
            // message carries the bare "zephyr".
            product.id = category + u':' + id;
            product.name = id;
            product.template_id = id;
            served.products.append(product);
            served.offers.append(MarketOffer{product.id, CosmeticCatalog::FREE.contains(product.id) ? 0 : 100, true, {}});
        }
    }
    MarketProduct zephyr;
    zephyr.id = "disk:zephyr";
    zephyr.name = "Zefir";
    // A served disc is drawn from a built-in template, so a new id can be published on top of an
    // existing look.
    zephyr.template_id = "nova";
    served.products.append(zephyr);
    served.offers.append(MarketOffer{zephyr.id, 300, true, {}});
    int asked = 0;
    // Counts how often the hub asks for the market, which the last check of this test needs.
    hub.market_source = [&]() -> std::optional<RoomHub::Market> {
        ++asked;
        return RoomHub::Market{{{"payload", "x"}, {"signature", "y"}}, served};
    };
    // The very message refused above is now accepted, the served catalogue being the one
    // difference. This fixture sets no owned_items, so the price of 300 plays no part.
    send(GUEST, {{"type", "skin"}, {"disk_skin", "zephyr"}});
    EXPECT_TRUE(last_error(GUEST).isEmpty());
    EXPECT_EQ(hub.market_revision(), 4);
    EXPECT_GE(asked, 1);
    EXPECT_EQ(view(room).value("members").toMap().value(GUEST).toMap().value("disk_skin"), "zephyr")
        << "the room shows the served disc";
    send(GUEST, {{"type", "skin"}, {"disk_skin", "no_such_disc"}});
    EXPECT_FALSE(last_error(GUEST).isEmpty());
    // Inputs do not look at the market.
    const int before = asked;
    send(GUEST, {{"type", "ready"}, {"ready", true}});
    EXPECT_EQ(asked, before);
}

}  // namespace
}  // namespace kovrat::server

namespace kovrat::server {
namespace {

// What members own, read as the server reads it, on another thread: each ask waits in `asks` until the test
// answers it, so an answer can come after the member left, after a newer ask, or after the kickoff.
class RoomHubOwnershipTest : public RoomHubTest {
protected:
    // The hub's question is stored with its callback instead of being answered, so the test
    // decides when, and in which order, the answers arrive.
    RoomHubOwnershipTest() {
        hub.owned_items = [this](const QString &actor, RoomHub::OwnedItems answer) {
            asks.append({actor, std::move(answer)});
        };
    }
    // Answers the waiting question at the given index; 0 is the oldest. No value means the read
    // failed, an empty list that the actor owns nothing.
    void answer(qsizetype index, const std::optional<QStringList> &items) {
        ASSERT_LT(index, asks.size());
        // Taken out of the list before it is called, so each question is answered once and the
        // list holds just the open ones.
        const auto ask = asks.takeAt(index);
        ask.second(items);
    }
    // Reads the skin from the room's view, that is, what the members are shown and not what has
    // been asked for.
    QString skin_of(const QString &room, const QString &actor) {
        return view(room).value("members").toMap().value(actor).toMap().value("disk_skin").toString();
    }
    // Returns the join's error code, or an empty string when it was accepted. A skin that still
    // has to be read does not hold up the join: the member comes in and the skin follows with the
    // answer.
    QString join(const QString &actor, const QString &room, const QString &skin) {
        send(actor, {{"type", "join"}, {"room", room}, {"password", ""}, {"name", "Misafir"}, {"disk_skin", skin}});
        return last_error(actor);
    }

    QList<std::pair<QString, RoomHub::OwnedItems>> asks;
};

TEST_F(RoomHubOwnershipTest, AnAnswerIsWornOnlyByTheMemberThatStillAsksForIt) {
    const QString room = make_room({{"size", 2}});
    ASSERT_TRUE(asks.isEmpty()) << "the default needs no reading";

    // Unknown ids are refused before anything is read.
    send(GUEST, {{"type", "skin"}, {"disk_skin", "no_such_disc"}});
    EXPECT_EQ(last_error(GUEST), "ACTION_REJECTED");
    EXPECT_EQ(join(THIRD, room, "no_such_disc"), "JOIN_REJECTED");
    EXPECT_TRUE(asks.isEmpty());

    struct Case {
        const char *label;
        std::optional<QStringList> owned;
        const char *worn;
    };
    const QList<Case> answers{
        {"the database did not answer", std::nullopt, "plain"},
        {"a guest with no account row owns nothing", QStringList{}, "plain"},
        {"another skin is owned", QStringList{"disk:aurora", "no_such:key"}, "plain"},
        {"owned, bought while in the room", QStringList{"disk:nova"}, "nova"},
    };
    for (const Case &c : answers) {
        SCOPED_TRACE(c.label);
        // Puts GUEST back in the default, so each case starts alike. It needs no read, and so the
        // nova request that follows leaves exactly one open question.
        send(GUEST, {{"type", "skin"}, {"disk_skin", "plain"}});
        send(GUEST, {{"type", "skin"}, {"disk_skin", "nova"}});
        ASSERT_EQ(asks.size(), 1);
        EXPECT_EQ(skin_of(room, GUEST), "plain") << "nothing is shown before the read";
        inbox.clear();
        answer(0, c.owned);
        EXPECT_EQ(skin_of(room, GUEST), QString::fromLatin1(c.worn));
        // The room is told once in all four cases, also when the answer leaves the member in the
        // default.
        EXPECT_EQ(take(ADMIN, "room").size(), 1) << "the room hears the answer";
    }

    // A newer ask decides: the older answer changes nothing, whether the newer one needed a read or not.
    send(GUEST, {{"type", "skin"}, {"disk_skin", "aurora"}});
    send(GUEST, {{"type", "skin"}, {"disk_skin", "plain"}});
    answer(0, QStringList{"disk:aurora"});
    EXPECT_EQ(skin_of(room, GUEST), "plain");

    // The one who leaves and comes back in the default keeps it, though what it asked before was owned.
    EXPECT_EQ(join(THIRD, room, "nova"), "");
    send(THIRD, {{"type", "leave"}});
    EXPECT_EQ(join(THIRD, room, "plain"), "");
    answer(0, QStringList{"disk:nova"});
    EXPECT_EQ(skin_of(room, THIRD), "plain");

    // Answers for a member that left, and for a room that closed, meet nobody.
    EXPECT_EQ(join(OUTSIDER, room, "nova"), "");
    send(OUTSIDER, {{"type", "leave"}});
    inbox.clear();
    answer(0, QStringList{"disk:nova"});
    EXPECT_EQ(take(ADMIN, "room").size(), 0);
    // A skin can be asked for when creating a room too. The room is closed before its answer
    // comes, so the callback has to cope with a room that no longer exists.
    send(THIRD, {{"type", "create"}, {"options", QVariantMap{{"disk_skin", "nova"}}}});
    const QString gone = hub.room_of(THIRD);
    send(THIRD, {{"type", "leave"}});
    ASSERT_EQ(hub.room(gone), nullptr);
    inbox.clear();
    answer(0, QStringList{"disk:nova"});
    EXPECT_TRUE(inbox.value(THIRD).isEmpty());
}

// A skin asked for before the kickoff is worn once read, even when the match began meanwhile, as a queue's
// room does by itself; a member's own change during the match stays refused.
TEST_F(RoomHubOwnershipTest, AnAnswerAfterTheKickoffIsStillWorn) {
    // Made by hand because make_room lets GUEST join in the default, and here the read has to be
    // open when the match starts.
    send(ADMIN, {{"type", "create"}, {"options", QVariantMap{{"size", 1}}}});
    const QString room = hub.room_of(ADMIN);
    EXPECT_EQ(join(GUEST, room, "nova"), "");
    ASSERT_EQ(asks.size(), 1);
    // The open question does not hold up the start. start_match also empties the inboxes, so the
    // one "room" message counted below is the answer's.
    start_match(room);
    answer(0, QStringList{"disk:nova"});
    EXPECT_EQ(skin_of(room, GUEST), "nova");
    EXPECT_EQ(take(ADMIN, "room").size(), 1);
    // Shows both sides of the lock: the skin asked for before the start was still put on, a
    // request made during the match is refused and changes nothing.
    send(GUEST, {{"type", "skin"}, {"disk_skin", "plain"}});
    EXPECT_EQ(last_error(GUEST), "MATCH_LOCKED");
    EXPECT_EQ(skin_of(room, GUEST), "nova");
}

}  // namespace
}  // namespace kovrat::server

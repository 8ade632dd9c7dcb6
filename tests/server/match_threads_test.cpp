#include "server/rooms/match_threads.h"
#include "core/base/monotonic_clock.h"
#include "core/bots/ball_forecast.h"
#include "core/bots/training_bot.h"
#include "core/sim/game_config.h"
#include "core/sim/input_command.h"
#include "server/faces/room_face.h"
#include "server/faces/socket_face.h"
#include "server/rooms/room_hub.h"
#include "server/socket_players.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace kovrat::server {
namespace {

TEST(MatchThreads, EveryItemRunsOnceOnOneLaneAThreadAndThePassWaitsForAll) {
    MatchThreads threads(4);
    ASSERT_EQ(threads.count(), 4);
    // Passes of every width and length, many times over: a worker that slept through a narrow pass must still
    // take part in the next wide one, no item may run twice or be left out, and a lane is one thread.
    for (int round = 0; round < 300; ++round) {
        const int lanes = 1 + round % 4;
        const std::size_t items = std::size_t(round % 7 == 0 ? 1 : 3 + round % 40);
        std::vector<std::atomic<int>> runs(items);
        std::mutex mutex;
        std::map<int, std::set<std::thread::id>> threads_of_lane;
        threads.share(items, lanes, [&](std::size_t item, int lane) {
            runs[item] += 1;
            std::lock_guard lock(mutex);
            threads_of_lane[lane].insert(std::this_thread::get_id());
        });
        for (std::size_t item = 0; item < items; ++item) ASSERT_EQ(runs[item], 1) << round << " item " << item;
        std::set<std::thread::id> all;
        for (const auto &[lane, ids] : threads_of_lane) {
            ASSERT_LT(lane, lanes) << round;
            ASSERT_EQ(ids.size(), 1U) << "lane " << lane << " ran on one thread";
            all.insert(*ids.begin());
        }
        ASSERT_EQ(all.size(), threads_of_lane.size()) << "each lane a thread of its own";
        if (threads_of_lane.contains(0)) {
            ASSERT_TRUE(threads_of_lane[0].contains(std::this_thread::get_id())) << "lane 0 is the caller's";
        }
    }
    std::atomic<int> wide = 0;
    threads.share(100, 9, [&](std::size_t, int lane) {
        EXPECT_LT(lane, 4);
        wide += 1;
    });
    EXPECT_EQ(wide, 100);
    MatchThreads one(1);
    std::set<int> one_lanes;
    one.share(5, 3, [&](std::size_t, int lane) { one_lanes.insert(lane); });
    EXPECT_EQ(one_lanes, std::set<int>{0}) << "one thread, one lane";
    EXPECT_GE(MatchThreads(0).count(), 1) << "one per core";
}

// A lane held up by one costly item (or by a machine that runs its thread late) does not keep the rest of its
// share waiting: the other lanes take them all. Were the pass split into fixed shares with nothing taken from
// another's, the held lane's share would wait for it, and so would the held item here, until its wait ran out.
TEST(MatchThreads, ALaneHeldUpByOneItemLeavesTheRestToTheOthers) {
    MatchThreads threads(4);
    for (int round = 0; round < 20; ++round) {
        constexpr std::size_t ITEMS = 40;
        std::mutex mutex;
        std::condition_variable others_done;
        std::size_t finished = 0;
        bool held_timed_out = false;
        int held_lane = -1;
        bool taken_while_held = false;  // by the held lane, after its item began
        threads.share(ITEMS, 4, [&](std::size_t item, int lane) {
            std::unique_lock lock(mutex);
            if (item == 0) {
                held_lane = lane;
                held_timed_out = !others_done.wait_for(lock, std::chrono::seconds(20),
                                                       [&] { return finished == ITEMS - 1; });
                return;
            }
            taken_while_held = taken_while_held || lane == held_lane;
            finished += 1;
            if (finished == ITEMS - 1) others_done.notify_all();
        });
        ASSERT_FALSE(held_timed_out) << round << ": the items after the held one waited for its lane";
        EXPECT_EQ(finished, ITEMS - 1);
        EXPECT_FALSE(taken_while_held) << "the held lane took nothing else meanwhile";
    }
}

QString actor_of(int n) { return QString(QStringLiteral("%1").arg(n, 32, 16, QLatin1Char('0'))); }

QString moment(const MatchSimulation &match) {
    return QStringLiteral("%1 %2 %3 %4:%5")
        .arg(match.tick)
        .arg(double(match.ball.x), 0, 'g', 9)
        .arg(double(match.ball.y), 0, 'g', 9)
        .arg(match.score[0])
        .arg(match.score[1]);
}

// The same match stepped offline as the server's loop steps it: its bots drive their discs, one command a
// step, and the moment of every third step is what a snapshot then shows.
// The moments of the snapshots the server sends on its grid, or (`every_tick`) of every tick.
QStringList offline_moments(MatchSimulation match, const QStringList &bots, bool every_tick = false) {
    std::vector<std::pair<QString, TrainingBot>> drivers;
    for (const QString &bot : bots) drivers.emplace_back(bot, TrainingBot(RoomHub::BOT_LEVEL));
    BallForecast forecast;
    QStringList moments;
    while (!(match.finished && match.celebration <= 0.0)) {
        for (auto &[id, driver] : drivers) {
            const PlayerState *disc = match.players.find(id);
            if (const std::optional<InputCommand> command = driver.input(match, id, disc->sequence + 1, forecast)) {
                match.apply(id, *command);
            }
        }
        match.step(GameConfig::DT);
        const bool on_grid = every_tick || match.tick % RoomHub::SNAPSHOT_EVERY_STEPS == 0;
        if (on_grid && !(match.finished && match.celebration <= 0.0)) {
            moments.append(moment(match));
        }
    }
    moments.append(moment(match));  // the last snapshot, sent at the whistle
    return moments;
}

// Rooms of one player and bots (sizes 1 to 3), all started at once on a hub of four match threads and played
// to their whistle, beside the same matches stepped offline.
TEST(MatchThreads, RoomsOnSeveralThreadsPlayAndFinishAsOfflineMatches) {
    constexpr int ROOMS = 16;  // four rooms a thread at least: every pass wakes all four threads
    RoomHub hub{[](const QString &, const QVariantMap &) {}};
    hub.set_match_threads(4);
    ASSERT_EQ(hub.match_threads(), 4);
    QHash<QString, QStringList> seen;
    hub.set_frame_sender([&](const QString &actor, const RoomHub::SnapshotFrames &frames) {
        const RoomHub::Room *room = hub.room(hub.room_of(actor));
        ASSERT_NE(room, nullptr);
        ASSERT_FALSE(frames.text.isEmpty());
        seen[actor].append(moment(*room->match));
    });
    QHash<QString, QVariantMap> results;  // by the room's one player
    QObject::connect(&hub, &RoomHub::match_finished, &hub, [&](const QString &, const QVariantMap &result) {
        for (const QString &actor : result.value("players").toMap().keys()) results.insert(actor, result);
    });
    QHash<QString, QStringList> expected;
    for (int n = 0; n < ROOMS; ++n) {
        const QString actor = actor_of(n + 1);
        const int size = 1 + n % 3;
        hub.receive(actor, {{"type", "create"}, {"options", QVariantMap{{"size", size}}}});
        for (int bot = 0; bot < size * 2 - 1; ++bot) hub.receive(actor, {{"type", "add_bot"}, {"team", bot % 2 == 0 ? 1 : 0}});
        hub.receive(actor, {{"type", "ready"}, {"ready", true}});
        hub.receive(actor, {{"type", "start"}});
        RoomHub::Room *room = hub.room(hub.room_of(actor));
        ASSERT_TRUE(room->match) << n;
        // Short matches of different lengths: the rooms end on different passes.
        room->match->duration = 2.0 + 0.25 * n;
        QStringList bots;
        for (const auto &[id, bot] : room->bots) bots.append(id);
        ASSERT_EQ(bots.size(), size * 2 - 1);
        expected.insert(actor, offline_moments(*room->match, bots));
    }
    for (qint64 at = 4; at <= 20000 && results.size() < ROOMS; at += 4) hub.advance_to(at);
    ASSERT_EQ(results.size(), ROOMS) << "every room reached its whistle";
    for (int n = 0; n < ROOMS; ++n) {
        SCOPED_TRACE(n);
        const QString actor = actor_of(n + 1);
        ASSERT_GE(seen.value(actor).size(), 30);
        EXPECT_EQ(seen.value(actor), expected.value(actor)) << "every snapshot as the offline match shows it";
        const QStringList last = expected.value(actor).last().split(' ').last().split(':');
        EXPECT_EQ(results.value(actor).value("red").toString(), last.at(0));
        EXPECT_EQ(results.value(actor).value("blue").toString(), last.at(1));
    }
}

// The members' sockets as a match thread serves them: which actors each pass read and wrote to.
class ServedSockets : public RoomHub::MatchSockets {
public:
    void begin_pass(int) override {
        std::lock_guard lock(mutex);
        read_now.clear();
        sent_now.clear();
    }
    void read(int, const QString &actor, qint64, const Apply &) override {
        std::lock_guard lock(mutex);
        read_now.append(actor);
    }
    void send(int, const QString &actor, const RoomHub::SnapshotFrames &) override {
        std::lock_guard lock(mutex);
        sent_now.append(actor);
    }
    void end_pass(qint64) override {
        std::lock_guard lock(mutex);
        read_now.sort();
        sent_now.sort();
        if (!read_now.isEmpty()) last_read = read_now;
        if (!sent_now.isEmpty()) last_sent = sent_now;
    }
    QStringList last_read;  // of the last pass that read any socket
    QStringList last_sent;  // of the last pass that wrote a snapshot

private:
    std::mutex mutex;
    QStringList read_now;
    QStringList sent_now;
};

// A running room's match thread serves the sockets of its people whose room it is, each once a pass: the room
// keeps that list until its members or the actors' rooms change, so a member who leaves, one who moves to
// another room and one who joins a room whose match then starts are each served by the room they are in now.
TEST(MatchThreads, EachPassServesTheMembersOfTheRoomTheyAreInNow) {
    RoomHub hub{[](const QString &actor, const QVariantMap &message) {
        ASSERT_NE(message.value("type"), QVariant("error")) << actor.toStdString() << " " << message.value("code").toString().toStdString();
    }};
    hub.set_match_threads(2);
    ServedSockets sockets;
    hub.set_match_sockets(&sockets);
    hub.set_frame_sender([](const QString &, const RoomHub::SnapshotFrames &) {});
    qint64 now = 0;
    auto play = [&](int passes) {
        for (int i = 0; i < passes; ++i) hub.advance_to(now += 17);
    };
    auto started = [&](const QStringList &actors) {
        hub.receive(actors[0], {{"type", "create"}, {"options", QVariantMap{{"size", 2}}}});
        const QString room = hub.room_of(actors[0]);
        for (const QString &actor : actors.mid(1)) {
            hub.receive(actor, {{"type", "join"}, {"room", room}, {"password", ""}, {"name", "P"}, {"disk_skin", "plain"}});
        }
        hub.receive(actors[0], {{"type", "add_bot"}, {"team", 1}});
        for (const QString &actor : actors) hub.receive(actor, {{"type", "ready"}, {"ready", true}});
        hub.receive(actors[0], {{"type", "start"}});
        return room;
    };
    const QString a1 = actor_of(0xa1), a2 = actor_of(0xa2), b1 = actor_of(0xb1), b2 = actor_of(0xb2);
    const QString c1 = actor_of(0xc1);
    const QString room_a = started({a1, a2});
    const QString room_b = started({b1, b2});
    ASSERT_TRUE(hub.room(room_a)->match && hub.room(room_b)->match);
    play(6);
    EXPECT_EQ(sockets.last_read, QStringList({a1, a2, b1, b2})) << "every person, no bot, once";
    EXPECT_EQ(sockets.last_sent, QStringList({a1, a2, b1, b2}));

    hub.receive(a2, {{"type", "leave"}});
    play(6);
    EXPECT_EQ(sockets.last_read, QStringList({a1, b1, b2})) << "one who left is served by no room";
    EXPECT_EQ(sockets.last_sent, QStringList({a1, b1, b2}));

    // b2 goes to a room of its own, c1 joins it there, and its match starts.
    hub.receive(b2, {{"type", "create"}, {"options", QVariantMap{{"size", 1}}}});
    const QString room_c = hub.room_of(b2);
    ASSERT_NE(room_c, room_b);
    play(6);
    EXPECT_EQ(sockets.last_read, QStringList({a1, b1})) << "one who moved to a room not playing yet";
    hub.receive(c1, {{"type", "join"}, {"room", room_c}, {"password", ""}, {"name", "P"}, {"disk_skin", "plain"}});
    for (const QString &actor : {b2, c1}) hub.receive(actor, {{"type", "ready"}, {"ready", true}});
    hub.receive(b2, {{"type", "start"}});
    ASSERT_TRUE(hub.room(room_c)->match);
    play(6);
    EXPECT_EQ(sockets.last_read, QStringList({a1, b1, b2, c1})) << "served once, by the room it is in now";
    EXPECT_EQ(sockets.last_sent, QStringList({a1, b1, b2, c1}));
}

// A snapshot as a member's socket received it, read as moment() writes the match's own.
QString moment_of(const QVariantMap &snapshot) {
    const QVariantMap state = snapshot.value("state").toMap();
    const std::optional<Vec2> ball = Vec2::from_variant(state.value("ball"));
    const QVariantList score = state.value("score").toList();
    if (!ball || score.size() != 2) return QStringLiteral("unreadable");
    return QStringLiteral("%1 %2 %3 %4:%5")
        .arg(state.value("tick").toLongLong())
        .arg(double(ball->x), 0, 'g', 9)
        .arg(double(ball->y), 0, 'g', 9)
        .arg(score.at(0).toLongLong())
        .arg(score.at(1).toLongLong());
}

class MatchThreadSocketsTest : public SocketPlayersTest {};

// The same rooms as above on the real server, each with one player on a real socket: the socket is served by
// the match thread stepping its room, and the player still sees every snapshot of the offline match and its
// score; an input the player sends is read and applied there.
TEST_F(MatchThreadSocketsTest, MembersServedOnFourMatchThreadsSeeTheOfflineMatch) {
    constexpr int ROOMS = 16;
    RoomHub &hub = server.room_face().hub();
    hub.set_match_threads(4);
    std::vector<std::unique_ptr<Player>> players;
    for (int n = 0; n <= ROOMS; ++n) players.push_back(connect(QStringLiteral("player%1.pem").arg(n)));
    QHash<QString, QVariantMap> results;
    QObject::connect(&hub, &RoomHub::match_finished, &hub, [&](const QString &, const QVariantMap &result) {
        for (const QString &actor : result.value("players").toMap().keys()) results.insert(actor, result);
    });
    const auto open_room = [&](const QString &actor, int size) -> RoomHub::Room * {
        hub.receive(actor, {{"type", "create"}, {"options", QVariantMap{{"size", size}}}});
        for (int bot = 0; bot < size * 2 - 1; ++bot) hub.receive(actor, {{"type", "add_bot"}, {"team", bot % 2 == 0 ? 1 : 0}});
        hub.receive(actor, {{"type", "ready"}, {"ready", true}});
        hub.receive(actor, {{"type", "start"}});
        return hub.room(hub.room_of(actor));
    };
    // Every room starts before the event loop runs again: none has stepped when its offline copy is taken.
    QHash<QString, QStringList> expected;
    QHash<QString, QStringList> every_tick;
    for (int n = 0; n < ROOMS; ++n) {
        const QString actor = players[std::size_t(n)]->actor;
        RoomHub::Room *room = open_room(actor, 1 + n % 3);
        ASSERT_TRUE(room && room->match) << n;
        room->match->duration = 2.0 + 0.25 * n;
        QStringList bots;
        for (const auto &[id, bot] : room->bots) bots.append(id);
        expected.insert(actor, offline_moments(*room->match, bots));
        every_tick.insert(actor, offline_moments(*room->match, bots, true));
    }
    // The steps begin now, not when the first room opened.
    for (int n = 0; n < ROOMS; ++n) hub.room(hub.room_of(players[std::size_t(n)]->actor))->loop_origin_ms = MonotonicClock::msec();
    // One more room whose player sends inputs, beside the others.
    Player &mover = *players.back();
    RoomHub::Room *moving = open_room(mover.actor, 1);
    ASSERT_TRUE(moving && moving->match);
    moving->match->duration = 30.0;
    const QString moving_id = moving->state.id;
    const qint64 epoch = moving->state.epoch;
    int most_served = 0;
    qint64 sequence = 0;
    const bool finished = QTest::qWaitFor([&] {
        most_served = std::max(most_served, server.socket_face().match_served_count());
        sequence += 1;
        mover.send({{"type", "input"}, {"room", moving_id}, {"epoch", epoch},
                    {"input", InputCommand::make(sequence, Vec2{1.0f, 0.0f}, 0.0, false)}});
        // A room message among the inputs: served on the hub's thread after the pass that read it, and its
        // handler steps the hub again from there.
        if (sequence == 40) mover.send({{"type", "chat"}, {"text", "selam"}});
        return results.size() >= ROOMS;
    }, 30000);
    ASSERT_TRUE(finished) << "every room reached its whistle";
    EXPECT_GE(most_served, ROOMS) << "the members' sockets were served by the match threads";
    const RoomHub::Room *still = hub.room(moving_id);
    ASSERT_NE(still, nullptr);
    EXPECT_GT(still->inputs_applied, 0) << "the mover's inputs reached its match";
    EXPECT_TRUE(mover.next("chat").value("text").toString().endsWith(QStringLiteral(": selam")));
    for (int n = 0; n < ROOMS; ++n) {
        SCOPED_TRACE(n);
        Player &player = *players[std::size_t(n)];
        const QStringList &offline = expected.value(player.actor);
        QStringList seen;
        // The last snapshot goes out with the whistle, just before the result, but over a real socket: on a busy
        // machine it may still be on its way when the result is known here.
        const auto read_seen = [&] {
            seen.clear();
            for (const QVariantMap &message : std::as_const(player.received)) {
                if (message.value("type") == QVariant("snapshot")) seen.append(moment_of(message));
            }
            return !seen.isEmpty() && seen.last() == offline.last();
        };
        // The checks below say what is missing when it never comes.
        (void)QTest::qWaitFor(read_seen, 5000);
        // Real time runs here: a pass the machine delays past a snapshot's tick steps every tick due and sends
        // only the newest state, which may lie off the grid; so some snapshots are left out (more on a loaded
        // machine), but each one sent is the offline match at its tick, in order, up to the whistle's.
        ASSERT_GE(seen.size(), offline.size() * 3 / 4);
        const QStringList &ticks = every_tick.value(player.actor);
        qsizetype at = 0;
        for (const QString &moment : std::as_const(seen)) {
            while (at < ticks.size() && ticks.at(at) != moment) ++at;
            ASSERT_LT(at, ticks.size()) << "not the offline match at its tick, or out of order: " << moment.toStdString();
        }
        EXPECT_EQ(seen.last(), offline.last());
        const QStringList last = expected.value(player.actor).last().split(' ').last().split(':');
        EXPECT_EQ(results.value(player.actor).value("red").toString(), last.at(0));
        EXPECT_EQ(results.value(player.actor).value("blue").toString(), last.at(1));
    }
}

// A member's socket is read by the match thread while its match plays; once the match no longer serves it (the
// whistle), this thread reads it again: what the player sends then is answered here.
TEST_F(MatchThreadSocketsTest, ASocketItsMatchNoLongerServesIsReadByTheHubsThreadAgain) {
    RoomHub &hub = server.room_face().hub();
    hub.set_match_threads(2);
    std::unique_ptr<Player> player = connect(QStringLiteral("player.pem"));
    bool finished = false;
    QObject::connect(&hub, &RoomHub::match_finished, &hub, [&](const QString &, const QVariantMap &) { finished = true; });
    const QString &actor = player->actor;
    RoomHub::Room *room = started_with_a_bot(actor);
    ASSERT_TRUE(room);
    room->match->duration = 1.5;
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.socket_face().match_served_count() == 1; }, 5000))
        << "the match thread serves the member's socket";
    // A ping while the match reads the socket: served here after the pass that read it.
    player->send({{"type", "ping"}, {"at", 1}});
    EXPECT_EQ(player->next("pong").value("at").toInt(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 10000)) << "the match reached its whistle";
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.socket_face().match_served_count() == 0; }, 5000))
        << "the socket went back to the hub's thread";
    for (int at = 2; at <= 4; ++at) {
        SCOPED_TRACE(at);
        player->send({{"type", "ping"}, {"at", at}});
        EXPECT_EQ(player->next("pong").value("at").toInt(), at) << "read and answered by the hub's thread";
    }
}

}  // namespace
}  // namespace kovrat::server

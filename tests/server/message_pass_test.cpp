#include "core/base/monotonic_clock.h"
#include "server/socket_players.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace kovrat::server {
namespace {

// A message on the socket is judged at the hub's time brought up to now, and the rooms step in the loop's
// passes alone: a pass for every message walked every room (while a thousand rooms were being set up, one turn
// of the sockets took 0.6 s). With the loop's timer held, half a second of steps due stays due through the
// room, queue, party and social messages of a player outside the room, and the loop steps it once it runs again.
TEST_F(SocketPlayersTest, AMessageBringsTheClockUpAndLeavesTheSteppingToTheLoop) {
    ManualClock clock(MonotonicClock::msec());
    auto ana = connect("ana.pem");
    auto bora = connect("bora.pem");
    RoomHub &hub = server.room_face().hub();
    RoomHub::Room *room = started_with_a_bot(ana->actor);
    ASSERT_NE(room, nullptr);
    clock.advance(100);
    ana->next("snapshot");
    QTimer *loop = server.room_face().findChild<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(loop, nullptr);
    loop->stop();

    struct Case {
        QVariantMap message;
        QString answer;
    };
    const Case cases[] = {
        {{{"type", "list"}}, "rooms"},
        {{{"type", "queue_poll"}}, "queue"},
        {{{"type", "party_get"}}, "party"},
        {{{"type", "social_get"}, {"target", ""}, {"name", "Bora"}}, "social"},
        {{{"type", "create"}, {"options", QVariantMap{{"size", 1}}}}, "room"},
    };
    for (const Case &c : cases) {
        const qint64 steps = room->steps;
        clock.advance(500);
        bora->send(c.message);
        EXPECT_FALSE(bora->next(c.answer).isEmpty()) << c.answer.toStdString();
        EXPECT_EQ(room->steps, steps) << c.answer.toStdString() << ": the message stepped the room";
        EXPECT_EQ(hub.now_ms, clock.now()) << c.answer.toStdString() << ": judged at the hub's old time";
    }

    const qint64 held = room->steps;
    loop->start();
    ana->received.clear();
    ana->next("snapshot");
    EXPECT_GT(room->steps, held) << "the loop steps what came due";
}

}  // namespace
}  // namespace kovrat::server

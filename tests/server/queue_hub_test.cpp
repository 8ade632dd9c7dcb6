/*
 * Runs the matchmaking queue and the room hub together on a clock moved by hand, and reads the
 * messages each actor is sent. A search leads to an offer, the offered players answer, and when
 * all accept a room is made that shows an intro, plays one match and closes. Both hubs write into
 * one inbox per actor, so the order between queue and room messages can be checked. Time passes
 * only in advance, while requests act at once at the current moment.
 */
#include "core/sim/game_config.h"
#include "server/rooms/queue_hub.h"
#include "server/rooms/room_hub.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace kovrat::server {
namespace {

// Repeats one character 32 times, which has the form of a real id, so the result can also serve as
// an offer id that was never given out.
QString id_of(char digit) { return QString(32, QLatin1Char(digit)); }

const QString ANA = id_of('a');
const QString BORA = id_of('b');
const QString CAN = id_of('c');

class QueueHubTest : public ::testing::Test {
protected:
    // In order, as the tests below show: an offer stands for 2000 ms, a decline costs 3000 ms of
    // cooldown, the intro lasts 1000 ms, 0 means no bots fill in, a search expires after 60000 ms
    // and a match lasts 2 seconds.
    QueueHubTest() { make(QueueTimings{2000, 3000, 1000, 0, 60000, 2}); }

    // Replaces both hubs, so no search, cooldown or room outlives the call. The clock is not set
    // back: it runs on from its last value.
    void make(QueueTimings timings) {
        inbox.clear();
        // The queue hub is built on the room hub, so it has to go before the assignment below
        // destroys the old rooms.
        queues.reset();
        rooms = std::make_unique<RoomHub>([this](const QString &actor, const QVariantMap &m) { inbox[actor].append(m); });
        queues = std::make_unique<QueueHub>(
            *rooms, [this](const QString &actor, const QVariantMap &m) { inbox[actor].append(m); }, timings);
        advance(1000);
    }
    // Rooms move first, so the queues see rooms already brought to the same moment.
    void advance(qint64 ms) {
        now += ms;
        rooms->advance_to(now);
        queues->advance_to(now);
    }
    // size is the number of players on a team: size 1 needs 2 players in all, size 2 needs 4.
    void join(const QString &actor, int size = 1) {
        queues->receive(actor, {{"type", "queue_join"}, {"size", size}, {"name", "Oyuncu " + actor.left(1)},
                                {"disk_skin", "plain"}});
    }
    void cancel(const QString &actor) { queues->receive(actor, {{"type", "queue_cancel"}}); }
    void accept(const QString &actor, const QString &offer) {
        queues->receive(actor, {{"type", "queue_reply"}, {"offer", offer}, {"accept", true}});
    }
    // Returns the messages of one type but empties the actor's whole inbox, other types included.
    // To check two types from the same moment, read the inbox itself.
    QList<QVariantMap> take(const QString &actor, const QString &type) {
        QList<QVariantMap> out;
        for (const QVariantMap &m : std::as_const(inbox[actor])) {
            if (m.value("type").toString() == type) out.append(m);
        }
        inbox[actor].clear();
        return out;
    }
    // The last queue state sent to the actor (the inbox is emptied).
    QVariantMap state(const QString &actor) {
        const QList<QVariantMap> states = take(actor, "queue");
        return states.isEmpty() ? QVariantMap() : states.last();
    }
    QString error(const QString &actor) {
        const QList<QVariantMap> errors = take(actor, "queue_error");
        return errors.isEmpty() ? QString() : errors.last().value("code").toString();
    }

    qint64 now = 0;
    QHash<QString, QList<QVariantMap>> inbox;
    // Declared before queues and therefore destroyed after it, which the queue hub built on it
    // needs.
    std::unique_ptr<RoomHub> rooms;
    std::unique_ptr<QueueHub> queues;
};

TEST_F(QueueHubTest, TwoPlayersAcceptAndPlayTheirQueueRoomToTheEnd) {
    join(ANA);
    EXPECT_EQ(state(ANA).value("phase"), "searching");
    // These 500 ms come back as the wait_ms of the first player's offer.
    advance(500);
    join(BORA);
    // The second join completes the pair, and the offer goes out within that call, without any
    // advance.
    const QVariantMap offer = state(ANA);
    ASSERT_EQ(offer.value("phase"), "offer");
    EXPECT_EQ(offer.size(), 12);
    EXPECT_EQ(offer.value("total"), 2);
    EXPECT_EQ(offer.value("accepted_count"), 0);
    EXPECT_EQ(offer.value("remaining_ms"), 2000);
    EXPECT_EQ(offer.value("wait_ms"), 500);
    const QString id = offer.value("offer").toString();
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(id).hasMatch());
    EXPECT_EQ(state(BORA).value("offer"), id);

    accept(ANA, id);
    EXPECT_EQ(state(ANA).value("accepted"), true);
    const QVariantMap other = state(BORA);
    EXPECT_EQ(other.value("accepted_count"), 1);
    EXPECT_EQ(other.value("accepted"), false) << "each sees its own acceptance";

    accept(BORA, id);
    // A copy, because the take further down would empty the inbox. It was last emptied after the
    // first acceptance, so its first message stems from the second one.
    const QList<QVariantMap> seen = inbox[ANA];
    ASSERT_GE(seen.size(), 2);
    EXPECT_EQ(seen.first().value("phase"), "matched") << "the matched state comes before the room";
    const QString room_id = rooms->room_of(ANA);
    ASSERT_FALSE(room_id.isEmpty());
    EXPECT_EQ(rooms->room_of(BORA), room_id);
    const QVariantMap view = take(ANA, "room").last().value("view").toMap();
    EXPECT_EQ(view.value("matchmaking"), true);
    EXPECT_EQ(view.value("started"), false) << "the players see the match intro first";
    const QVariantMap members = view.value("members").toMap();
    // Teams are filled in turn: the first to join gets team 0, the second team 1.
    EXPECT_EQ(members.value(ANA).toMap().value("team"), 0);
    EXPECT_EQ(members.value(BORA).toMap().value("team"), 1);
    EXPECT_EQ(view.value("admin"), RoomHub::SERVER) << "no player administers a queue's room";

    // Exactly the length of the intro, after which the match exists.
    advance(1000);
    ASSERT_TRUE(rooms->room(room_id)->match);
    EXPECT_EQ(take(BORA, "room").last().value("view").toMap().value("started"), true);
    EXPECT_EQ(rooms->room(room_id)->match->duration, 2.0) << "the match length is the server's setting";

    // At most 200 steps of 50 ms, 10 seconds of clock for a match of 2, and it stops as soon as
    // the room is gone.
    for (int i = 0; i < 200 && rooms->room(room_id); ++i) advance(50);
    EXPECT_EQ(rooms->room(room_id), nullptr) << "a queue's room lives for one match";
    EXPECT_FALSE(take(ANA, "left").isEmpty());
    join(ANA);
    EXPECT_EQ(state(ANA).value("phase"), "searching") << "after the match the player may search again";
}

// Both ways to end an offer run through the same checks, as they differ only in the reason and in
// the time that has passed.
TEST_F(QueueHubTest, DeclineAndLapseEndTheOfferWithCooldownAndReason) {
    struct Case {
        const char *name;
        bool decline;
        const char *reason;
    };
    for (const Case &c : {Case{"decline", true, "OFFER_DECLINED"}, Case{"lapse", false, "OFFER_TIMEOUT"}}) {
        SCOPED_TRACE(c.name);
        make(QueueTimings{2000, 3000, 1000, 0, 60000, 2});
        join(ANA);
        advance(100);
        join(BORA);
        const QString id = state(ANA).value("offer").toString();
        inbox.clear();
        accept(ANA, id);
        // Drops the answers to the acceptance, so what is read next was sent by the end of the
        // offer.
        inbox.clear();
        if (c.decline) {
            // A cancel while an offer is open counts as declining it, so it brings the cooldown.
            cancel(BORA);
        } else {
            advance(2000);
        }
        const QVariantMap out = state(BORA);
        EXPECT_EQ(out.value("phase"), "idle");
        EXPECT_EQ(out.value("reason"), c.reason);
        EXPECT_EQ(out.value("cooldown_ms"), 3000);
        const QVariantMap back = state(ANA);
        EXPECT_EQ(back.value("phase"), "searching") << "who was ready searches on";
        EXPECT_EQ(back.value("reason"), c.reason);
        // 100 ms before the offer came; in the lapse the 2000 ms of the offer are added, which
        // gives 2100.
        EXPECT_EQ(back.value("wait_ms"), c.decline ? 100 : 2100) << "its waiting time is kept";

        join(BORA);
        EXPECT_EQ(error(BORA), "QUEUE_COOLDOWN");
        advance(3000);
        // Joins ahead of the player whose cooldown has just run out, so that the order of the
        // queue decides who gets the offer.
        join(CAN);
        join(BORA);
        // The one who was ready is at the front: it is offered with the first newcomer.
        const QVariantMap second = state(ANA);
        EXPECT_EQ(second.value("phase"), "offer");
        EXPECT_EQ(state(CAN).value("offer"), second.value("offer"));
        EXPECT_EQ(state(BORA).value("phase"), "searching");
    }
}

// The steps share one fixture and build on each other: each refusal depends on the search, room or
// callback set up just before it.
TEST_F(QueueHubTest, RefusedRequestsAnswerTheirCodes) {
    join(ANA, 4);
    EXPECT_EQ(error(ANA), "QUEUE_REJECTED");
    EXPECT_TRUE(state(ANA).isEmpty());

    join(ANA, 2);
    // Another size during a search is refused and does not replace it; the join after it still
    // finds size 2.
    join(ANA, 3);
    EXPECT_EQ(error(ANA), "CANCEL_FIRST");
    join(ANA, 2);
    EXPECT_EQ(state(ANA).value("size"), 2) << "the same join again only answers the state";
    cancel(ANA);
    EXPECT_EQ(state(ANA).value("phase"), "idle");
    EXPECT_EQ(state(ANA).value("cooldown_ms"), QVariant()) << "nothing more was sent";

    // No offer with this id exists; it gets the same answer as one that has ended.
    queues->receive(ANA, {{"type", "queue_reply"}, {"offer", id_of('f')}, {"accept", true}});
    EXPECT_EQ(error(ANA), "OFFER_EXPIRED");

    // Puts the player into a room without the queue, and a room member cannot search.
    rooms->receive(CAN, {{"type", "create"}, {"options", QVariantMap{{"size", 1}}}});
    ASSERT_FALSE(rooms->room_of(CAN).isEmpty());
    join(CAN);
    EXPECT_EQ(error(CAN), "ACTOR_BUSY");

    // A player searching in the ranked queue searches nowhere else until that search is cancelled: alone it is
    // told to cancel first, and a party with it does not start.
    queues->busy_elsewhere = [](const QString &actor) { return actor == BORA; };
    join(BORA);
    EXPECT_EQ(error(BORA), "CANCEL_FIRST");
    EXPECT_FALSE(queues->active(BORA));
    // A party's refusal is returned to the caller as a code. It is all or nothing: the first
    // player is free, yet is not queued because the other is busy.
    EXPECT_EQ(queues->join_group(id_of('9'), {{ANA, "Ana", "plain"}, {BORA, "Bora", "plain"}}, 2), "ACTOR_BUSY");
    EXPECT_FALSE(queues->active(ANA));
}

TEST_F(QueueHubTest, LosingAPlayerEndsTheOfferForEverybody) {
    join(ANA);
    join(BORA);
    inbox.clear();
    // Only the queue hub is told of the drop, since no room exists while the offer is open.
    queues->disconnected(BORA);
    const QVariantMap back = state(ANA);
    EXPECT_EQ(back.value("phase"), "searching");
    EXPECT_EQ(back.value("reason"), "PLAYER_DISCONNECTED");
    join(BORA);
    // The new pair forms at once, without an advance, so no waiting time was imposed.
    EXPECT_EQ(state(BORA).value("phase"), "offer") << "a dropped player gets no cooldown";
}

TEST_F(QueueHubTest, ALongSearchIsFilledWithBotsThatPlay) {
    // Bots fill in after 3000 ms here, the intro is 500 ms, and a 60-second match leaves time to
    // watch them.
    make(QueueTimings{2000, 3000, 500, 3000, 60000, 60});
    join(ANA, 2);
    advance(2900);
    EXPECT_EQ(state(ANA).value("phase"), "searching");
    // Completes 2900 + 100 = 3000 ms; the limit itself is already enough.
    advance(100);
    const QVariantMap offer = state(ANA);
    ASSERT_EQ(offer.value("phase"), "offer");
    EXPECT_EQ(offer.value("total"), 4);
    EXPECT_EQ(offer.value("accepted_count"), 3) << "bots accept at once";
    // With three bots counted as accepted, this one answer completes the offer and the room exists
    // on return.
    accept(ANA, offer.value("offer").toString());
    const QString room_id = rooms->room_of(ANA);
    ASSERT_FALSE(room_id.isEmpty());
    const QVariantMap members = RoomHub::view_of(*rooms->room(room_id)).value("members").toMap();
    ASSERT_EQ(members.size(), 4);
    int bots = 0;
    for (const QVariant &member : members) bots += member.toMap().value("bot").toBool() ? 1 : 0;
    EXPECT_EQ(bots, 3);

    advance(500);
    // The pointer is kept over the steps below. They take 3000 ms of a 60-second match, so the
    // room does not close meanwhile.
    const RoomHub::Room *room = rooms->room(room_id);
    ASSERT_TRUE(room && room->match);
    for (int i = 0; i < 60; ++i) advance(50);
    int moved = 0;
    for (const auto &[id, bot] : room->bots) {
        const PlayerState *disc = room->match->players.find(id);
        // Counts a disc by its sequence number and not by its place, so one that has come back to
        // its spot still counts.
        if (disc && disc->sequence > 0) moved += 1;
    }
    EXPECT_EQ(moved, 3) << "the server drives every bot's disc";
}

TEST_F(QueueHubTest, ASearchPastItsLimitExpires) {
    // Without bots and with nobody else searching, the limit of 5000 ms is the only way this
    // search can end.
    make(QueueTimings{2000, 3000, 500, 0, 5000, 0});
    join(ANA);
    inbox.clear();
    // Exactly the limit: a search expires on reaching it, not just past it.
    advance(5000);
    const QVariantMap out = state(ANA);
    EXPECT_EQ(out.value("phase"), "idle");
    EXPECT_EQ(out.value("reason"), "QUEUE_EXPIRED");
}

}  // namespace
}  // namespace kovrat::server

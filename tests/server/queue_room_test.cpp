/*
 * Takes players through the queue into a running match, then lets them leave, drop out or play on,
 * and checks who drives each disc and what the leaver's next search is told. The room hub holds
 * the match, its bots and the votes; the queue hub holds searches, offers and penalties. Both
 * share one hand-moved clock and one inbox per actor. Most checks first need a kicked-off match,
 * which play provides with emptied inboxes, so what is read afterwards was caused by the test
 * itself.
 */
#include "core/sim/game_config.h"
#include "server/rooms/queue_hub.h"
#include "server/rooms/room_hub.h"

#include <gtest/gtest.h>

#include <algorithm>

// A queue's room as a match: its bots play, a player who walks out leaves a disc for a replacement vote and
// owes a leave penalty on the next search, and the room closes with its match.

namespace kovrat::server {
namespace {

QString id_of(char digit) { return QString(32, QLatin1Char(digit)); }

const QString ANA = id_of('a');
const QString BORA = id_of('b');
const QString CAN = id_of('c');
const QString DEM = id_of('d');

class QueueRoomTest : public ::testing::Test {
protected:
    // The seventh value is the leave penalty, 4000 ms. Matches last 60 seconds by default, long
    // enough for a vote to be settled during play.
    QueueRoomTest() { make(QueueTimings{2000, 3000, 500, 0, 60000, 60, 4000}); }

    void make(QueueTimings timings) {
        inbox.clear();
        // Goes before the room hub it is built on is replaced below.
        queues.reset();
        rooms = std::make_unique<RoomHub>([this](const QString &actor, const QVariantMap &m) { inbox[actor].append(m); });
        queues = std::make_unique<QueueHub>(
            *rooms, [this](const QString &actor, const QVariantMap &m) { inbox[actor].append(m); }, timings);
        advance(1000);
    }
    void advance(qint64 ms) {
        now += ms;
        rooms->advance_to(now);
        queues->advance_to(now);
    }
    void join(const QString &actor, int size) {
        queues->receive(actor, {{"type", "queue_join"}, {"size", size}, {"name", "Oyuncu"}, {"disk_skin", "plain"}});
    }
    // Empties the actor's whole inbox, whatever type is asked for, so a second type cannot be read
    // after it.
    QList<QVariantMap> take(const QString &actor, const QString &type) {
        QList<QVariantMap> out;
        for (const QVariantMap &m : std::as_const(inbox[actor])) {
            if (m.value("type").toString() == type) out.append(m);
        }
        inbox[actor].clear();
        return out;
    }
    // Gives an empty map when nothing of the type came. As the inbox is emptied, a second call
    // sees only what was sent since the first.
    QVariantMap last(const QString &actor, const QString &type) {
        const QList<QVariantMap> all = take(actor, type);
        return all.isEmpty() ? QVariantMap() : all.last();
    }
    // Everybody in `players` searches `size`, accepts the offer, and the match kicks off. The room id.
    QString play(const QStringList &players, int size) {
        // All join before any offer is read, because the offer comes only when the last seat is
        // filled; players must therefore number twice the size.
        for (const QString &player : players) join(player, size);
        for (const QString &player : players) {
            const QVariantMap offer = last(player, "queue");
            EXPECT_EQ(offer.value("phase"), "offer");
            queues->receive(player, {{"type", "queue_reply"}, {"offer", offer.value("offer")}, {"accept", true}});
        }
        const QString room = rooms->room_of(players.first());
        // The intro takes 500 ms, so 600 puts the match about 100 ms past kick-off.
        advance(600);
        EXPECT_TRUE(rooms->room(room) && rooms->room(room)->match) << "the queue's match kicked off";
        advance(1000);
        // Drops offers, room views and the rest, so tests see only what follows.
        inbox.clear();
        return room;
    }
    // Dereferences without a check, so the room must be open; where it may have closed, ask
    // rooms->room first.
    const RoomHub::Room &room(const QString &id) { return *rooms->room(id); }
    // A bot that takes over a disc is listed under the leaver's id, so this can be asked about a
    // player who was human.
    bool driven_by_bot(const QString &room_id, const QString &actor) {
        for (const auto &[id, bot] : room(room_id).bots) {
            if (id == actor) return true;
        }
        return false;
    }

    qint64 now = 0;
    QHash<QString, QList<QVariantMap>> inbox;
    std::unique_ptr<RoomHub> rooms;
    std::unique_ptr<QueueHub> queues;
};

TEST_F(QueueRoomTest, AQueueShortOfPlayersIsFilledWithBotsThatMoveAndKick) {
    // The fourth value lets bots fill in after 1000 ms, which the advance below reaches exactly.
    make(QueueTimings{2000, 3000, 500, 1000, 60000, 60, 4000});
    join(ANA, 2);
    advance(1000);
    const QVariantMap offer = last(ANA, "queue");
    ASSERT_EQ(offer.value("phase"), "offer");
    queues->receive(ANA, {{"type", "queue_reply"}, {"offer", offer.value("offer")}, {"accept", true}});
    const QString id = rooms->room_of(ANA);
    ASSERT_FALSE(id.isEmpty());
    advance(600);
    ASSERT_TRUE(room(id).match);
    // Two teams of two make four seats, one of them taken by the player.
    ASSERT_EQ(room(id).bots.size(), 3u);

    QHash<QString, Vec2> start;
    for (const auto &[bot, driver] : room(id).bots) start.insert(bot, room(id).match->players.find(bot)->position);
    // How far each disc got from its start at any moment: a goal puts every disc back on its kick-off spot, so
    // the distance at the end alone says nothing.
    QHash<QString, double> farthest;
    QSet<QString> kicked;
    // 600 steps of 50 ms are 30 seconds, half of the match, so the room should still be open at
    // the end.
    for (int i = 0; i < 30 * 20 && rooms->room(id); ++i) {
        advance(50);
        // The room may close within the advance above, and room(id) may not be called after that.
        if (!rooms->room(id)) break;
        for (const auto &[bot, driver] : room(id).bots) {
            const double away = (room(id).match->players.find(bot)->position - start.value(bot)).length();
            farthest[bot] = std::max(farthest.value(bot), away);
        }
        // The match keeps just its latest shot, so it is looked at after every step; at the end
        // the earlier ones would be lost.
        const std::optional<LastShot> &shot = room(id).match->last_shot;
        // Filled-in bots have ids that start with "bot-"; this keeps a shot by the player from
        // counting.
        if (shot && shot->actor.startsWith("bot-")) kicked.insert(shot->actor);
    }
    ASSERT_TRUE(rooms->room(id));
    for (const auto &[bot, driver] : room(id).bots) {
        EXPECT_GT(farthest.value(bot), 0.5) << "every bot's disc moves";
    }
    EXPECT_FALSE(kicked.isEmpty()) << "the bots kick the ball";
}

// Seats alternate over the teams: ANA and CAN play red, BORA and DEM blue.
TEST_F(QueueRoomTest, LeavingARunningMatchOpensTheVoteAndOwesAPenalty) {
    // The same walk-out with each answer of the teammate. The penalty checks at the end run for
    // both, since the vote does not change what the leaver owes.
    const struct {
        const char *name;
        bool accept;
        bool bot_plays;
    } cases[] = {
        {"teammate lets a bot play", true, true},
        {"teammate refuses", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // New hubs for each case, so no room or penalty from the one before carries over.
        make(QueueTimings{2000, 3000, 500, 0, 60000, 60, 4000});
        const QString id = play({ANA, BORA, CAN, DEM}, 2);

        rooms->receive(ANA, {{"type", "leave"}});
        EXPECT_EQ(take(ANA, "left").size(), 1);
        EXPECT_TRUE(rooms->room_of(ANA).isEmpty());
        EXPECT_TRUE(room(id).match->players.contains(ANA)) << "the disc waits for the vote";
        // Leaving does not itself send the vote to the inbox being read here until time moves on;
        // a single 20 ms step is enough.
        advance(20);
        const QVariantMap vote = last(CAN, "replacement_vote");
        ASSERT_FALSE(vote.isEmpty()) << "the teammate is asked at once";
        // On a team of two, the one player left is the only voter, so one answer settles the vote.
        EXPECT_EQ(vote.value("total"), 1);
        EXPECT_EQ(vote.value("closed"), false);
        EXPECT_TRUE(last(BORA, "replacement_vote").isEmpty()) << "only the leaver's team votes";

        rooms->receive(CAN, {{"type", "replacement_vote"}, {"id", vote.value("id")}, {"accept", c.accept}});
        const QVariantMap closed = last(CAN, "replacement_vote");
        EXPECT_EQ(closed.value("closed"), true);
        EXPECT_EQ(closed.value("added"), c.bot_plays);
        EXPECT_EQ(driven_by_bot(id, ANA), c.bot_plays);
        // An accepted bot keeps the disc in play under the same id; a refusal takes the disc out.
        EXPECT_EQ(room(id).match->players.contains(ANA), c.bot_plays);
        // Read only when the disc is still there, since after a refusal find has no player to
        // return.
        const qint64 sequence = c.bot_plays ? room(id).match->players.find(ANA)->sequence : 0;
        advance(500);
        if (c.bot_plays) {
            // More than 20 in 500 ms shows that the disc is driven all the time and not just once
            // at the takeover.
            EXPECT_GT(room(id).match->players.find(ANA)->sequence, sequence + 20);
        }

        // The next search first serves the leave penalty, then searches.
        join(ANA, 2);
        const QVariantMap penalty = last(ANA, "queue");
        EXPECT_EQ(penalty.value("phase"), "penalty");
        EXPECT_EQ(penalty.value("remaining_ms"), 4000);
        // Leaves 100 ms of the 4000, and a poll still reports the penalty.
        advance(3900);
        queues->receive(ANA, {{"type", "queue_poll"}});
        EXPECT_EQ(last(ANA, "queue").value("phase"), "penalty");
        // 3900 + 200 = 4100 ms is past the end. The state changes to searching by itself, with no
        // new join or poll.
        advance(200);
        EXPECT_EQ(last(ANA, "queue").value("phase"), "searching");
        queues->receive(ANA, {{"type", "queue_cancel"}});
        join(ANA, 2);
        EXPECT_EQ(last(ANA, "queue").value("phase"), "searching") << "a penalty is served once";
    }
}

TEST_F(QueueRoomTest, AQueuedPlayerWhoPlayedOnOwesNoPenaltyAndCanStillBeMatched) {
    const QString id = play({ANA, BORA}, 1);
    ASSERT_FALSE(id.isEmpty());
    // The penalty counts only against a walk-out: a search of three others meanwhile is unaffected.
    join(CAN, 1);
    EXPECT_EQ(last(CAN, "queue").value("phase"), "searching");
    rooms->receive(ANA, {{"type", "leave"}});
    advance(20);
    EXPECT_TRUE(driven_by_bot(id, ANA)) << "with no teammate to ask, a bot takes the disc at once";
    EXPECT_TRUE(last(BORA, "replacement_vote").isEmpty());
    // Completes the pair of two while the leaver has not yet asked to search again.
    join(DEM, 1);
    const QVariantMap offer = last(DEM, "queue");
    EXPECT_EQ(offer.value("phase"), "offer") << "CAN and DEM are matched; nobody waits behind a penalty";
    join(ANA, 1);
    EXPECT_EQ(last(ANA, "queue").value("phase"), "penalty");
}

TEST_F(QueueRoomTest, ADropReplacedByABotOwesThePenaltyToo) {
    const QString id = play({ANA, BORA, CAN, DEM}, 2);
    // A lost connection is reported to each hub on its own, as the test plays the part of their
    // caller.
    rooms->disconnected(ANA);
    queues->disconnected(ANA);
    // A drop, unlike a leave, is given time first: the vote opens only after REPLACEMENT_AFTER_MS,
    // with 20 ms more for the step that sends it.
    advance(RoomHub::REPLACEMENT_AFTER_MS + 20);
    const QVariantMap vote = last(CAN, "replacement_vote");
    ASSERT_FALSE(vote.isEmpty());
    rooms->receive(CAN, {{"type", "replacement_vote"}, {"id", vote.value("id")}, {"accept", true}});
    EXPECT_TRUE(driven_by_bot(id, ANA));
    join(ANA, 2);
    EXPECT_EQ(last(ANA, "queue").value("phase"), "penalty");
}

TEST_F(QueueRoomTest, TheWhistleClosesAnOpenVoteAndTheRoom) {
    // A match of 2 seconds. Of the 1600 ms that play advances, 500 are intro, so about 900 ms
    // remain and the vote is still open at the whistle.
    make(QueueTimings{2000, 3000, 500, 0, 60000, 2, 4000});
    const QString id = play({ANA, BORA, CAN, DEM}, 2);
    rooms->receive(ANA, {{"type", "leave"}});
    advance(20);
    // Reads the opening message and empties the inbox, so any vote message found later was sent
    // after it.
    ASSERT_FALSE(last(CAN, "replacement_vote").isEmpty());
    for (int i = 0; i < 200 && rooms->room(id); ++i) advance(50);
    EXPECT_FALSE(rooms->room(id)) << "a queue's room lives for one match";
    QList<QVariantMap> votes;
    bool left = false;
    // Goes over the inbox directly, because take would throw away the "left" message while
    // collecting the votes.
    for (const QVariantMap &m : std::as_const(inbox[CAN])) {
        if (m.value("type") == "replacement_vote") votes.append(m);
        left = left || m.value("type") == "left";
    }
    ASSERT_FALSE(votes.isEmpty());
    EXPECT_EQ(votes.last().value("closed"), true);
    // The match ended before the teammate answered, so the vote closes without adding a bot.
    EXPECT_EQ(votes.last().value("added"), false);
    EXPECT_TRUE(left);
    EXPECT_TRUE(rooms->room_of(CAN).isEmpty());
}

}  // namespace
}  // namespace kovrat::server

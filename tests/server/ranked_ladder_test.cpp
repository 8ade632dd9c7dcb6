/*
 * Drives a RankedLadder by the messages players send and checks the states it sends back, on a
 * clock the tests move by hand. Requests go in through send; the answers of the ladder and the
 * room hub land in one inbox per actor, in sending order. The hub signals the end of a match to
 * the ladder, whose outcomes are kept in recorded. Access, marks and storage failure come from the
 * fixture's fields, so a test sets a field to change them. The last test replaces the reads with
 * ones that wait until it answers them.
 */
#include "server/rooms/ranked_ladder.h"
#include "server/rooms/room_hub.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace kovrat::server {
namespace {

QString id_of(char digit) { return QString(32, QLatin1Char(digit)); }

const QString ANA = id_of('a');
const QString BORA = id_of('b');
const QString CAN = id_of('c');

// A ladder on a real room hub, with accounts held in memory: each actor's access and marks, and the matches
// recorded.
class RankedLadderTest : public ::testing::Test {
public:
    RankedLadderTest() { make(); }

    // Builds a fresh hub and ladder, which drops every search, ready check and room. What a test
    // put in players, storage_down and recorded stays, and so does now, so the new pair starts at
    // a later time than the old one. The first timing is how long a ready check lasts, in ms.
    void make(RankedLadder::Timings timings = {2000, 1000, 2}) {
        inbox.clear();
        // The ladder was built on a reference to the hub, so it goes before the hub is replaced.
        ladder.reset();
        rooms = std::make_unique<RoomHub>([this](const QString &actor, const QVariantMap &m) { inbox[actor].append(m); });
        RankedLadder::Records records{
            [this](const QString &actor) {
                // An actor absent from players counts as an open account with 1000 marks, so two
                // such actors are 0 marks apart and can pair straight away.
                RankedLadder::Player player = players.value(actor, {RankedLadder::Access::OPEN, 1000, "Oyuncu", "plain"});
                return player;
            },
            [this](const QString &actor) -> std::optional<QVariantMap> {
                if (storage_down) return std::nullopt;
                return QVariantMap{{"marks", players.value(actor, {RankedLadder::Access::OPEN, 1000, "", ""}).marks}};
            },
            [this](const QString &room, const QList<RankedLadder::Outcome> &outcomes) {
                recorded.append({room, outcomes});
                return !storage_down;
            }};
        ladder = std::make_unique<RankedLadder>(
            *rooms, [this](const QString &actor, const QVariantMap &m) { inbox[actor].append(m); }, records, timings);
        // Without this connection a match played out in the hub would leave recorded empty.
        QObject::connect(rooms.get(), &RoomHub::match_finished, ladder.get(), &RankedLadder::match_finished);
        advance(1000);
    }
    void advance(qint64 ms) {
        now += ms;
        rooms->advance_to(now);
        ladder->advance_to(now);
    }
    void send(const QString &actor, const QString &type, QVariantMap extra = {}) {
        extra.insert("type", type);
        ladder->receive(actor, extra);
    }
    void ready(const QString &actor, const QString &offer, bool accept = true) {
        send(actor, "ranked_ready", {{"offer", offer}, {"accept", accept}});
    }
    // The last ranked state sent to the actor (its inbox is emptied).
    QVariantMap state(const QString &actor) {
        QVariantMap last;
        for (const QVariantMap &m : std::as_const(inbox[actor])) {
            if (m.value("type") == "ranked_state") last = m;
        }
        // The whole inbox goes, room messages included, so a test that looks at the order of
        // messages must do so before it calls state.
        inbox[actor].clear();
        return last;
    }
    // Ana and Bora in a ready check; its offer id.
    QString check() {
        send(ANA, "ranked_join");
        send(BORA, "ranked_join");
        // This step lets the ladder pair the two. Its 20 ms count as waiting time in the tests
        // that use check().
        advance(20);
        const QString offer = state(ANA).value("offer").toString();
        state(BORA);
        return offer;
    }

    qint64 now = 0;
    bool storage_down = false;
    QHash<QString, RankedLadder::Player> players;
    QList<QPair<QString, QList<RankedLadder::Outcome>>> recorded;
    QHash<QString, QList<QVariantMap>> inbox;
    std::unique_ptr<RoomHub> rooms;
    std::unique_ptr<RankedLadder> ladder;
};

TEST_F(RankedLadderTest, APairAcceptsPlaysItsRankedRoomAndIsRecordedOnce) {
    send(ANA, "ranked_join");
    EXPECT_EQ(state(ANA).value("state"), "searching");
    advance(500);
    send(BORA, "ranked_join");
    advance(20);
    const QVariantMap offer = state(ANA);
    ASSERT_EQ(offer.value("state"), "ready_check");
    EXPECT_EQ(offer.value("total"), 2);
    EXPECT_EQ(offer.value("accepted_count"), 0);
    EXPECT_EQ(offer.value("accepted"), false);
    EXPECT_EQ(offer.value("remaining_ms"), 2000);
    const QString id = offer.value("offer").toString();
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(id).hasMatch());

    ready(ANA, id);
    EXPECT_EQ(state(ANA).value("accepted"), true);
    EXPECT_EQ(state(BORA).value("accepted_count"), 1);
    ready(BORA, id.toUpper());  // the id is read in either case
    // The inbox is read directly because state(ANA) keeps only the last ranked state and clears
    // the rest. Ana's earlier messages were taken out above, so first() is the first one sent to
    // her after that.
    EXPECT_EQ(inbox[ANA].first().value("type"), "room") << "the room opens before the assigned state";
    EXPECT_EQ(state(ANA).value("state"), "assigned");
    const QString room_id = rooms->room_of(ANA);
    ASSERT_FALSE(room_id.isEmpty());
    EXPECT_EQ(rooms->room_of(BORA), room_id);
    const RoomHub::Room *room = rooms->room(room_id);
    EXPECT_TRUE(room->ranked);
    EXPECT_EQ(RoomHub::view_of(*room).value("ranked"), true);
    EXPECT_EQ(RoomHub::view_of(*room).value("name"), "Dereceli maç");
    send(ANA, "ranked_poll");
    EXPECT_EQ(state(ANA).value("state"), "assigned");

    // At most 300 steps of 50 ms, 15 s on the test clock, so a match that never ends fails the
    // next check instead of hanging. The room is looked up by its id each time, since the hub
    // drops it at the end and the pointer taken above must not be used then.
    for (int i = 0; i < 300 && rooms->room(room_id); ++i) advance(50);
    ASSERT_EQ(rooms->room(room_id), nullptr) << "the ranked match ran to its end";
    ASSERT_EQ(recorded.size(), 1);
    EXPECT_EQ(recorded[0].first, room_id);
    ASSERT_EQ(recorded[0].second.size(), 2);
    for (const RankedLadder::Outcome &outcome : recorded[0].second) EXPECT_EQ(outcome.result, "draw") << "no goals";
    const QVariantMap after = state(ANA);
    EXPECT_EQ(after.value("state"), "idle");
    EXPECT_TRUE(after.contains("standing"));
    EXPECT_FALSE(after.contains("code"));
    send(ANA, "ranked_join");
    EXPECT_EQ(state(ANA).value("state"), "searching") << "after the match the player may search again";
}

// One player searches in one queue at a time: while the quick match holds the player, a ranked search is refused
// with CANCEL_FIRST and nothing is queued.
TEST_F(RankedLadderTest, ASearchElsewhereRefusesARankedSearch) {
    QSet<QString> elsewhere{ANA};
    ladder->busy_elsewhere = [&](const QString &actor) { return elsewhere.contains(actor); };
    send(ANA, "ranked_join");
    const QVariantMap refused = state(ANA);
    EXPECT_EQ(refused.value("state"), "idle");
    EXPECT_EQ(refused.value("code"), "CANCEL_FIRST");
    // A refused join must leave no trace, otherwise Ana could be paired while the other queue
    // still holds her.
    EXPECT_FALSE(ladder->active(ANA));
    EXPECT_EQ(ladder->searching(), 0);
    elsewhere.clear();
    send(ANA, "ranked_join");
    EXPECT_EQ(state(ANA).value("state"), "searching");
    EXPECT_TRUE(ladder->active(ANA));
}

TEST_F(RankedLadderTest, OutcomesOfAFinishedRankedMatch) {
    struct Case {
        const char *name;
        int red, blue;
        bool ana_left, bora_left;
        const char *ana, *bora;
    };
    // Ana is on team 0, red, and Bora on team 1, blue. Leaving outranks the score: at 3 to 0 Ana
    // would win, but having left she loses and Bora wins. When both left, both lose, even at 0 to
    // 0, which would otherwise be a draw.
    const Case cases[] = {
        {"red wins", 2, 1, false, false, "win", "loss"},
        {"blue wins", 0, 3, false, false, "loss", "win"},
        {"draw", 1, 1, false, false, "draw", "draw"},
        {"the leaver loses though ahead", 3, 0, true, false, "loss", "win"},
        {"both left", 0, 0, true, true, "loss", "loss"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        recorded.clear();
        // The result is handed to the ladder directly, so no room has to be played. Every case
        // uses the room id r1 and is still recorded, so the ladder does not filter repeats by
        // room; RankedStore::record does that.
        ladder->match_finished("r1", {{"ranked", true}, {"red", c.red}, {"blue", c.blue},
                                      {"players", QVariantMap{{ANA, QVariantMap{{"team", 0}, {"left", c.ana_left}}},
                                                              {BORA, QVariantMap{{"team", 1}, {"left", c.bora_left}}}}}});
        ASSERT_EQ(recorded.size(), 1);
        QHash<QString, QString> got;
        for (const RankedLadder::Outcome &o : recorded[0].second) got.insert(o.actor, o.result);
        EXPECT_EQ(got.value(ANA), c.ana);
        EXPECT_EQ(got.value(BORA), c.bora);
    }
    recorded.clear();
    ladder->match_finished("r2", {{"ranked", false}, {"players", QVariantMap{{ANA, QVariantMap{{"team", 0}}}}}});
    EXPECT_TRUE(recorded.isEmpty()) << "an unranked match moves no standing";
}

TEST_F(RankedLadderTest, MarksWindowsWidenWithWaiting) {
    players.insert(ANA, {RankedLadder::Access::OPEN, 10, "Ana", "plain"});
    players.insert(BORA, {RankedLadder::Access::OPEN, 20, "Bora", "plain"});
    send(ANA, "ranked_join");
    send(BORA, "ranked_join");
    advance(20);
    EXPECT_EQ(ladder->searching(), 2) << "10 marks apart: too far for fresh searches";
    // A fresh window is 3 marks and grows by 1 for each full 5 s of waiting. After 34.02 s it is 3
    // + 6 = 9, one short of the 10 between Ana and Bora; after 35.02 s it is 3 + 7 = 10 and they
    // pair.
    advance(34000);
    EXPECT_EQ(ladder->searching(), 2) << "a window of 3 + 34 / 5 marks still falls short";
    advance(1000);
    EXPECT_EQ(ladder->open_checks(), 1) << "after 35 s both windows reach 10 marks";
    EXPECT_EQ(ladder->searching(), 0);

    make();
    // players survives make(), so Ana still has 10 marks and Bora 20. Can's 13 is 3 from Ana, just
    // inside a fresh window, and 7 from Bora, outside it, so only Ana and Can are able to pair at
    // once.
    players.insert(CAN, {RankedLadder::Access::OPEN, 13, "Can", "plain"});
    send(ANA, "ranked_join");
    send(BORA, "ranked_join");
    send(CAN, "ranked_join");
    advance(20);
    EXPECT_EQ(state(CAN).value("state"), "ready_check") << "the nearest marks pair first";
    EXPECT_EQ(state(BORA).value("state"), "searching");
}

TEST_F(RankedLadderTest, DeclineLapseAndDisconnectEndTheReadyCheck) {
    struct Case {
        const char *name;
        std::function<void(RankedLadderTest &, const QString &offer)> act;
        const char *ana, *bora;  // each player's state afterwards
    };
    const Case cases[] = {
        {"cancel is a decline",
         [](RankedLadderTest &t, const QString &) { t.send(ANA, "ranked_cancel"); }, "idle", "searching"},
        {"a refusing ready is a decline",
         [](RankedLadderTest &t, const QString &offer) { t.ready(BORA, offer, false); }, "searching", "idle"},
        {"the check runs out for the one who did not accept",
         [](RankedLadderTest &t, const QString &offer) {
             t.ready(ANA, offer);
             // The check lasts 2000 ms and 700 have passed before act runs, so this step takes it
             // past its end with only Ana's accept in.
             t.advance(2000);
         },
         "searching", "idle"},
        {"a socket gone",
         [](RankedLadderTest &t, const QString &) { t.ladder->disconnected(BORA); }, "searching", "idle"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        make();
        const QString offer = check();
        ASSERT_FALSE(offer.isEmpty());
        advance(700);
        c.act(*this, offer);
        EXPECT_EQ(state(ANA).value("state"), c.ana);
        const QVariantMap bora = state(BORA);
        // This holds for the lost socket too: check() emptied Bora's inbox, so the idle state read
        // here was sent after the check had opened.
        EXPECT_EQ(bora.value("state").toString(), c.bora);
        EXPECT_EQ(ladder->open_checks(), 0);
    }
    make();
    const QString offer = check();
    advance(700);
    send(ANA, "ranked_cancel");
    const QVariantMap searching = state(BORA);
    // The wait counts from the join and runs on through the ready check: 20 ms inside check() and
    // 700 after it.
    EXPECT_EQ(searching.value("wait_ms").toLongLong(), 720) << "the one who stayed keeps its waiting time";
    EXPECT_EQ(ladder->searching(), 1);
}

TEST_F(RankedLadderTest, RefusedRequestsCarryTheirCode) {
    struct Case {
        const char *name;
        RankedLadder::Access access;
        bool in_room;
        const char *code;
    };
    const Case cases[] = {
        {"guest account", RankedLadder::Access::ACCOUNT_REQUIRED, false, "RANKED_ACCOUNT_REQUIRED"},
        {"storage down", RankedLadder::Access::UNAVAILABLE, false, "RANKED_UNAVAILABLE"},
        {"already in a room", RankedLadder::Access::OPEN, true, "ACTOR_BUSY"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        make();
        players.insert(ANA, {c.access, 1000, "Ana", "plain"});
        if (c.in_room) rooms->receive(ANA, {{"type", "create"}, {"options", QVariantMap{{"name", "Oda"}, {"player_name", "Ana"}}}});
        ASSERT_EQ(!rooms->room_of(ANA).isEmpty(), c.in_room);
        send(ANA, "ranked_join");
        const QVariantMap refused = state(ANA);
        EXPECT_EQ(refused.value("state"), "idle");
        EXPECT_EQ(refused.value("code"), c.code);
        EXPECT_EQ(ladder->searching(), 0);
        // players outlives make(), so without this the last case's entry would stay in force for
        // the checks after the loop.
        players.remove(ANA);
    }
    make();
    const QString offer = check();
    ready(ANA, QString(32, QLatin1Char('0')));
    EXPECT_EQ(state(ANA).value("code"), "OFFER_EXPIRED") << "a ready for another offer";
    EXPECT_EQ(ladder->open_checks(), 1) << "and the check itself stays";
    advance(2000);
    ready(ANA, offer);
    EXPECT_EQ(state(ANA).value("code"), "OFFER_EXPIRED") << "a ready after the check ran out";
    storage_down = true;
    send(CAN, "ranked_standing");
    EXPECT_EQ(state(CAN).value("code"), "RANKED_UNAVAILABLE") << "an idle answer whose standing cannot be read";
}

// Reads that answer later, as the database worker's do: an actor's messages keep the order they were made in,
// the join is checked again when its player is back, and what an actor that went asked for is never answered.
TEST_F(RankedLadderTest, ReadsThatAnswerLaterKeepEachActorsOrderAndAreCheckedAgain) {
    QList<std::function<void()>> pending;  // the reads asked for, answered in order by answer_all
    ladder->read_player = [&](const QString &actor, RankedLadder::PlayerAnswer done) {
        pending.append([this, actor, done] {
            const RankedLadder::Player player = players.value(actor, {RankedLadder::Access::OPEN, 1000, "Oyuncu", "plain"});
            done(player, QVariantMap{{"marks", player.marks}});
        });
    };
    ladder->read_standing = [&](const QString &actor, RankedLadder::StandingAnswer done) {
        pending.append([this, actor, done] {
            if (storage_down) return done(std::nullopt);
            done(QVariantMap{{"marks", players.value(actor, {RankedLadder::Access::OPEN, 1000, "", ""}).marks}});
        });
    };
    // Each read leaves the list before it runs, so an answer that asks for another read can append
    // it and have it answered in the same call.
    const auto answer_all = [&] {
        while (!pending.isEmpty()) pending.takeFirst()();
    };
    const auto states_of = [&](const QString &actor) {
        QStringList seen;
        for (const QVariantMap &m : std::as_const(inbox[actor])) {
            // One text per message as state/code/standing, with nothing between the slashes where
            // a part is absent: a plain search gives searching//. Messages of other types are not
            // filtered out, so a test clears room messages first.
            seen.append(m.value("state").toString() + "/" + m.value("code").toString() + "/" +
                        (m.contains("standing") ? "standing" : ""));
        }
        inbox[actor].clear();
        return seen;
    };

    // A standing asked for, then a join: nothing goes out before the reads, then both in their order.
    send(ANA, "ranked_standing");
    send(ANA, "ranked_join");
    EXPECT_TRUE(inbox[ANA].isEmpty()) << "nothing waits on the records here";
    EXPECT_EQ(ladder->searching(), 0);
    answer_all();
    EXPECT_EQ(states_of(ANA), (QStringList{"idle//standing", "searching//"}));
    EXPECT_EQ(ladder->searching(), 1);

    // A standing that waits for its read holds back an answer made at once after it.
    send(ANA, "ranked_standing");
    // Ana is searching already, so the answer to this join is ready at once, but it must not
    // overtake the standing asked for before it.
    send(ANA, "ranked_join");
    EXPECT_TRUE(inbox[ANA].isEmpty());
    answer_all();
    EXPECT_EQ(states_of(ANA), (QStringList{"searching//standing", "searching//"}));

    // A join whose player comes back after the actor took a room is refused as a join from the room is.
    send(ANA, "ranked_cancel");
    answer_all();
    inbox[ANA].clear();
    send(CAN, "ranked_join");
    // The room is taken between the join and its read, so a check made only when the join arrived
    // would let Can search while in a room.
    rooms->receive(CAN, {{"type", "create"}, {"options", QVariantMap{{"name", "Oda 2"}, {"player_name", "Can"}}}});
    inbox[CAN].clear();
    answer_all();
    EXPECT_EQ(states_of(CAN), (QStringList{"idle/ACTOR_BUSY/standing"}));
    EXPECT_EQ(ladder->searching(), 0);

    // A guest's refusal carries the standing read with its player; a failed standing read is reported.
    players.insert(ANA, {RankedLadder::Access::ACCOUNT_REQUIRED, 1000, "", ""});
    send(ANA, "ranked_join");
    answer_all();
    EXPECT_EQ(states_of(ANA), (QStringList{"idle/RANKED_ACCOUNT_REQUIRED/standing"}));
    storage_down = true;
    send(ANA, "ranked_poll");
    answer_all();
    EXPECT_EQ(states_of(ANA), (QStringList{"idle/RANKED_UNAVAILABLE/"}));

    // An actor that went is not answered what it asked for before.
    storage_down = false;
    send(ANA, "ranked_standing");
    ladder->disconnected(ANA);
    // The read still runs and calls back after Ana has gone. Storage works again by now, so the
    // empty inbox is due to the disconnect and not to a failed read.
    answer_all();
    EXPECT_TRUE(inbox[ANA].isEmpty());
}

}  // namespace
}  // namespace kovrat::server

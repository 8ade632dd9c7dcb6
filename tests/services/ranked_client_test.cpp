/*
 * Drives RankedClient over a DedicatedTransport that talks to a scripted fake socket. Server
 * packets enter through arrive(), which raises the transport's packet signal. What the client
 * sends is read back from the script, and each reading takes the entries away, so a test sees what
 * was sent since its last look. Time stands still until a test moves the ManualClock and calls
 * update(), which makes polls and deadlines exact to the millisecond. standing() and ranked()
 * build valid messages that the tables then bend one rule at a time.
 */
#include "services/ranked_client.h"

#include "../online/fake_server_socket.h"
#include "../online/welcomed_transport.h"
#include "core/base/monotonic_clock.h"
#include "core/catalog/cosmetic_catalog.h"
#include "core/catalog/remote_market.h"
#include "online/server/dedicated_transport.h"
#include "protocol/dedicated_wire.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

using namespace kovrat;
using kovrat::testing::FakeServerSocket;

namespace {

const QString ACTOR = QStringLiteral("0123456789abcdef0123456789abcdef");
// An offer id here is 32 hex digits. The state table cuts one digit off to show that 31 are
// refused.
const QString OFFER = QStringLiteral("00112233445566778899AABBCCDDEEFF");

// Builds a valid eight-key standing for a player still in placements, as long as the caller gives
// a tier once games reaches 5. The derived values follow games: 3 games give 1 win and 2
// placements left, while 7 games give 3 wins and 0 left. The default tier and division are null
// variants, so standing(7) alone is deliberately invalid.
QVariantMap standing(qint64 games, qint64 marks = 1000, QVariant tier = {}, QVariant division = {},
                     const QString &season = QStringLiteral("2027-01")) {
    return {{"size", 1},           {"season", season}, {"marks", marks},  {"games", games},
            {"wins", games / 2},   {"placements_left", std::max<qint64>(5 - games, 0)},
            {"tier", tier},        {"division", division}};
}

// Builds a ranked_state message with the fields its state needs, then lays the changes over it.
QVariantMap ranked(const QString &state, QVariantMap changes = {}) {
    QVariantMap message{{"type", "ranked_state"}, {"state", state}};
    // These defaults form an acceptable fresh check: two players, nobody counted yet, and the
    // longest remaining time that passes validation. One more millisecond is refused.
    if (state == u"ready_check") {
        message.insert({{"offer", OFFER}, {"accepted", false}, {"remaining_ms", 15000}, {"total", 2},
                        {"accepted_count", 0}});
    }
    if (state == u"searching") message.insert("wait_ms", 0);
    // The changes go in last so that they win over the defaults. They can replace or add a key but
    // not take one out, which is why the table calls remove() itself for a missing wait_ms.
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) message.insert(it.key(), it.value());
    return message;
}

// Member order matters. The clock is built first and destroyed last, the client is destroyed
// before the transport it is bound to, and the two spies go before the objects they watch.
class RankedClientTest : public ::testing::Test {
public:
    void SetUp() override {
        // A failed ASSERT inside the helper only leaves the helper, so this wrapper is needed to
        // stop SetUp as well. The welcome must carry ranked_available, or the client would not
        // report the queue as available below.
        ASSERT_NO_FATAL_FAILURE(kovrat::testing::open_welcomed(transport, script, ACTOR, {{"ranked_available", true}}));
        client.bind(&transport);
        ASSERT_TRUE(client.available());
        // Throws away whatever opening and binding sent, so that a test's first sent() holds only
        // its own messages.
        sent();
    }
    // Enters above the socket and the decoder, with the message as a ready map. The tests check
    // the client right after this call, so they depend on it having handled the packet before emit
    // returns.
    void arrive(const QVariantMap &message) { emit transport.packet_received("@server", message); }
    // Returns the message types in sending order and empties the script's record. Pings are left
    // out because they belong to the connection and would upset the exact lists the tests compare.
    QStringList sent() {
        QStringList types;
        for (const QByteArray &bytes : script->take_sent()) {
            const QString type = DedicatedWire::decode(bytes).value("type").toString();
            if (type != u"ping") types.append(type);
        }
        return types;
    }

    ManualClock clock{1000};
    std::shared_ptr<FakeServerSocket::Script> script = std::make_shared<FakeServerSocket::Script>();
    DedicatedTransport transport;
    RankedClient client;
    QSignalSpy changed{&client, &QuickMatchClient::changed};
    QSignalSpy lost{&transport, &ITransport::connection_lost};
};

TEST_F(RankedClientTest, StandingAndStateChecks) {
    // standing() already fills all eight allowed keys, so any addition makes nine and must be
    // refused even though the rest is valid.
    QVariantMap nine = standing(3);
    nine.insert("extra", 1);
    struct Case {
        const char *name;
        QVariant standing;
        bool valid;
    };
    // Placements and tier exclude each other: with 2 games a tier is refused, with 7 games a
    // missing one is. "Ustalık" stands without a division, while "Elmas" does not. The counts must
    // agree too, so 3 games with 3 placements left fail because 5 - 3 is 2. A double passes for
    // marks when it is whole, as 1200.0 is.
    const Case standings[] = {
        {"placements", standing(3), true},
        {"placements left wrong", [] { auto s = standing(3); s["placements_left"] = 3; return s; }(), false},
        {"placed without a tier", standing(7), false},
        {"top tier without division", standing(7, 2900, "Ustalık"), true},
        {"a tier that needs a division", standing(7, 2700, "Elmas"), false},
        {"gold two", standing(7, 1450, "Altın", "II"), true},
        {"a tier during placements", standing(2, 1000, "Altın", "II"), false},
        {"wins above games", [] { auto s = standing(3); s["wins"] = 4; return s; }(), false},
        {"six-character season", standing(3, 1000, {}, {}, "2027-1"), false},
        {"a ninth key", nine, false},
        {"marks as real whole number", [] { auto s = standing(3); s["marks"] = 1200.0; return s; }(), true},
    };
    for (const Case &c : standings) EXPECT_EQ(RankedClient::valid_standing(c.standing), c.valid) << c.name;

    struct StateCase {
        const char *name;
        QVariantMap message;
        bool valid;
    };
    // A ready check has to be consistent in itself: accepted true with accepted_count 0 fails,
    // since the player's own acceptance would be missing from the count. An embedded standing is
    // held to the same rules as a separate one, and a broken one costs the whole message. wait_ms
    // is optional while searching.
    const StateCase states[] = {
        {"idle", ranked("idle"), true},
        {"idle with a standing and code", ranked("idle", {{"standing", standing(3)}, {"code", "RANKED_CLOSED"}}), true},
        {"ready check", ranked("ready_check"), true},
        {"total 3", ranked("ready_check", {{"total", 3}}), false},
        {"31-digit offer", ranked("ready_check", {{"offer", OFFER.left(31)}}), false},
        {"accepted with nobody counted", ranked("ready_check", {{"accepted", true}}), false},
        {"over 15 s", ranked("ready_check", {{"remaining_ms", 15001}}), false},
        {"unknown state", ranked("queued"), false},
        {"code not text", ranked("idle", {{"code", 4}}), false},
        {"a bad standing drops the message", ranked("idle", {{"standing", standing(7)}}), false},
        {"searching without wait", [] { auto m = ranked("searching"); m.remove("wait_ms"); return m; }(), true},
    };
    for (const StateCase &c : states) EXPECT_EQ(RankedClient::valid_state(c.message), c.valid) << c.name;
}

// Each script: steps on the client, arrivals and time; then the pending request, the phase, what was sent and
// whether `changed` fired on the last step.
TEST_F(RankedClientTest, MessageScriptTable) {
    using Step = std::function<void(RankedClientTest &)>;
    // Each step takes the fixture as a parameter and captures none of it, so the table can be
    // built once and run against the same client. The join arguments are filler that must not
    // matter.
    auto join = [](RankedClientTest &t) { t.client.join(3, "ignored", "ignored"); };
    auto cancel = [](RankedClientTest &t) { t.client.cancel(); };
    auto accept = [](RankedClientTest &t) { t.client.accept(); };
    auto suspend = [](RankedClientTest &t) { t.client.application_suspended(); };
    // Captures the message by value, since the step runs long after the temporary that built it is
    // gone.
    auto got = [](QVariantMap m) { return [m](RankedClientTest &t) { t.arrive(m); }; };
    // Moves the clock in one jump and then updates once. Time alone triggers nothing, so wait(999)
    // is a single look at the clock and not 999 small ones.
    auto wait = [](qint64 ms) {
        return [ms](RankedClientTest &t) {
            t.clock.advance(ms);
            t.client.update();
        };
    };
    struct Case {
        const char *name;
        QList<Step> steps;
        QString intent;
        QString phase;
        QStringList sent;
        bool last_changed;
    };
    // The view's ranked flag makes this the room the client waits for after an assignment.
    const QVariantMap ranked_room{{"type", "room"}, {"view", QVariantMap{{"ranked", true}}}};
    // The intent is the request still waiting for an answer, and it stays set until a valid state
    // arrives: a dropped message leaves "ranked_join" pending. In the polling row the updates fall
    // at 1999, 2000 and 3000 ms and yield two polls. Suspending cancels a search, but leaves a
    // ready check alone once the player's acceptance is confirmed or on its way.
    const Case cases[] = {
        {"join then searching", {join, got(ranked("searching"))}, "", "searching", {"ranked_join"}, true},
        {"an idle state ends a pending join", {join, got(ranked("idle"))}, "", "idle", {"ranked_join"}, true},
        {"polls once a second while queued", {join, got(ranked("searching")), wait(999), wait(1), wait(1000)}, "",
         "searching", {"ranked_join", "ranked_poll", "ranked_poll"}, true},
        {"cancel while searching", {join, got(ranked("searching")), cancel}, "ranked_cancel", "searching",
         {"ranked_join", "ranked_cancel"}, true},
        {"a second cancel is not sent", {join, got(ranked("searching")), cancel, cancel}, "ranked_cancel", "searching",
         {"ranked_join", "ranked_cancel"}, false},
        {"a searching state answers the cancel", {join, got(ranked("searching")), cancel, got(ranked("searching"))}, "",
         "searching", {"ranked_join", "ranked_cancel"}, true},
        {"ready check maps onto the offer", {join, got(ranked("ready_check"))}, "", "offer", {"ranked_join"}, true},
        {"accept", {join, got(ranked("ready_check")), accept}, "ranked_ready", "offer", {"ranked_join", "ranked_ready"},
         true},
        {"no accept once accepted", {join, got(ranked("ready_check", {{"accepted", true}, {"accepted_count", 1}})), accept},
         "", "offer", {"ranked_join"}, false},
        {"suspended with an accepted check keeps it",
         {join, got(ranked("ready_check", {{"accepted", true}, {"accepted_count", 1}})), suspend}, "", "offer",
         {"ranked_join"}, false},
        {"suspended while the ready is in flight keeps it", {join, got(ranked("ready_check")), accept, suspend},
         "ranked_ready", "offer", {"ranked_join", "ranked_ready"}, false},
        {"suspended while searching cancels", {join, got(ranked("searching")), suspend}, "ranked_cancel", "searching",
         {"ranked_join", "ranked_cancel"}, true},
        {"assigned waits for the room", {join, got(ranked("ready_check")), got(ranked("assigned"))}, "", "matched",
         {"ranked_join"}, true},
        {"a malformed state is dropped", {join, got(ranked("ready_check", {{"total", 3}}))}, "ranked_join", "idle",
         {"ranked_join"}, false},
        {"the ranked room ends the room wait", {join, got(ranked_room), got(ranked("assigned"))}, "", "matched",
         {"ranked_join"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The polling row leaves the clock at 3000, so it is set back for the next one.
        clock.set(1000);
        // Unbinding and binding again is what resets the client between rows. Without it a pending
        // intent or phase would leak into the next script.
        client.bind(nullptr);
        client.bind(&transport);
        sent();
        QStringList all;
        for (const Step &step : c.steps) {
            // Cleared before each step, so after the loop the spy holds only the signals of the
            // last step, which is what last_changed describes.
            changed.clear();
            step(*this);
            all += sent();
        }
        EXPECT_EQ(client.intent(), c.intent);
        EXPECT_EQ(client.phase(), c.phase);
        EXPECT_EQ(all, c.sent);
        EXPECT_EQ(!changed.isEmpty(), c.last_changed);
        // This spy is not cleared between rows, so one lost connection also fails the rows after
        // it.
        EXPECT_TRUE(lost.isEmpty());
    }
}

// The ranked join carries none of its arguments, whatever skin the player wears; and one search runs at a time: while the quick match searches, a ranked join sends nothing and says to cancel first, and the
// other way round.
TEST_F(RankedClientTest, AJoinCarriesNoSkinAndWaitsForTheOtherQueue) {
    // The catalog is built on the market and both clients take the catalog's address, so this
    // order keeps each one alive longer than its users.
    const RemoteMarket market;
    const CosmeticCatalog catalog(market);
    RankedClient skinned(&catalog);
    QuickMatchClient quick(&catalog);
    transport.quick_match_available = true;  // this server has both queues
    skinned.bind(&transport);
    quick.bind(&transport);
    // The refusal has to work in both directions, so each client gets a pointer to the other.
    skinned.other_queue = &quick;
    quick.other_queue = &skinned;
    sent();
    // Unlike sent(), this keeps whole messages, because the test must show that no further key
    // travels with the join.
    const auto messages = [&] {
        QList<QVariantMap> out;
        for (const QByteArray &bytes : script->take_sent()) {
            const QVariantMap message = DedicatedWire::decode(bytes);
            if (message.value("type") != "ping") out.append(message);
        }
        return out;
    };
    struct Case {
        const char *skin;
    };
    for (const Case &c : {Case{"nova"}, Case{"no-such-skin"}, Case{""}}) {
        ASSERT_TRUE(skinned.join(1, "Ana", c.skin)) << c.skin;
        const QList<QVariantMap> out = messages();
        ASSERT_EQ(out.size(), 1);
        // Compares the entire map, so a name, size or skin slipping into the message would fail
        // here.
        EXPECT_EQ(out.first(), (QVariantMap{{"type", "ranked_join"}})) << c.skin;
        // From here the ranked search is running, so the quick match must refuse locally and send
        // nothing.
        arrive(ranked("searching"));
        EXPECT_FALSE(quick.join(1, "Ana", "nova")) << "the ranked search holds the player";
        EXPECT_EQ(quick.note(), QuickMatchClient::CANCEL_FIRST_NOTE);
        EXPECT_TRUE(messages().isEmpty());
        ASSERT_TRUE(skinned.cancel());
        // The idle state ends the cancelled search and frees the queue. The call after it discards
        // the recorded ranked_cancel, or the next round would count two messages.
        arrive(ranked("idle"));
        messages();
    }
    // No server answer follows, so the quick match is only pending when the ranked join is tried.
    // That already has to block it.
    ASSERT_TRUE(quick.join(2, "Ana", "nova"));
    EXPECT_EQ(messages().first().value("type"), "queue_join");
    EXPECT_FALSE(skinned.join(1, "Ana", "nova")) << "a pending quick match join holds the player too";
    EXPECT_EQ(skinned.description(), QuickMatchClient::CANCEL_FIRST_NOTE);
    EXPECT_TRUE(messages().isEmpty());
    // The server's own refusal reads the same.
    arrive(ranked("idle", {{"code", "CANCEL_FIRST"}}));
    EXPECT_EQ(skinned.description(), QuickMatchClient::CANCEL_FIRST_NOTE);
}

TEST_F(RankedClientTest, ADeclineIsACancelThatTakesTheOfferAwayAtOnce) {
    ASSERT_TRUE(client.join(1, "", ""));
    arrive(ranked("ready_check"));
    EXPECT_FALSE(client.cancelling());
    // Declining uses the same cancel() as leaving the search. The flag it raises stays up until
    // the server's next state, and meanwhile neither a second cancel nor an accept goes through.
    ASSERT_TRUE(client.cancel());
    EXPECT_TRUE(client.cancelling()) << "the overlays hide the offer on this";
    EXPECT_FALSE(client.cancel()) << "the decline already travels";
    EXPECT_FALSE(client.accept()) << "no accept of an offer being declined";
    arrive(ranked("idle"));
    EXPECT_FALSE(client.cancelling());
    EXPECT_FALSE(client.active());
}

TEST_F(RankedClientTest, RoomWaitAndRequestDeadlines) {
    // The assigned state after the ranked room's view starts no room wait.
    ASSERT_TRUE(client.join(1, "", ""));
    // The room's view comes before the assigned state here, the reverse of the second half of the
    // test.
    arrive({{"type", "room"}, {"view", QVariantMap{{"ranked", true}}}});
    arrive(ranked("assigned"));
    EXPECT_TRUE(client.room_received());
    EXPECT_FALSE(client.awaiting_room());
    // Goes past the 15 s limit on purpose. If the assigned state had started a wait, the
    // connection would be lost at this update.
    clock.advance(20000);
    client.update();
    EXPECT_TRUE(lost.isEmpty());

    // A fresh binding forgets that the room was received. Otherwise the next assigned state would
    // start no wait either.
    client.bind(nullptr);
    client.bind(&transport);
    ASSERT_TRUE(client.join(1, "", ""));
    arrive(ranked("assigned"));
    EXPECT_TRUE(client.awaiting_room());
    // The two updates pin the limit from both sides: at 14999 ms nothing happens, and at exactly
    // 15000 ms the connection is given up.
    clock.advance(14999);
    client.update();
    EXPECT_TRUE(lost.isEmpty());
    clock.advance(1);
    client.update();
    ASSERT_EQ(lost.size(), 1) << "15 s without the ranked room";
    EXPECT_EQ(lost.first().first().toString(), "QUEUE_TIMEOUT");
    EXPECT_TRUE(client.standing().isEmpty());
}

TEST_F(RankedClientTest, TitlesAndTheLeagueLineAfterAMatch) {
    EXPECT_EQ(client.rank_title(), "DERECELİ");
    EXPECT_EQ(client.description(), "1v1 · Gerçek rakipler · Eşitlikte altın gol");
    struct Title {
        QVariantMap standing;
        const char *title;
    };
    // During placements the title counts games played out of 5, so 3 games show "3 / 5".
    // Afterwards it is the tier in capitals, plus the division if there is one. "Platin" must
    // become "PLATIN" with a plain I, not the dotted capital of Turkish casing.
    const Title titles[] = {
        {standing(3), "YERLEŞTİRME  3 / 5"},
        {standing(7, 1450, "Altın", "II"), "ALTIN II"},
        {standing(7, 2900, "Ustalık"), "USTALIK"},
        {standing(7, 700, "Platin", "IV"), "PLATIN IV"},
        {standing(7, 900, "Gümüş", "I"), "GÜMÜŞ I"},
    };
    for (const Title &t : titles) {
        arrive(ranked("idle", {{"standing", t.standing}}));
        EXPECT_EQ(client.rank_title(), QString::fromUtf8(t.title));
    }

    struct Line {
        const char *name;
        QVariantMap before, after;
        const char *text;
    };
    // The line compares the standing before the match with the one after it. 1180 after 1200 gives
    // -20 next to the new tier, and equal marks give +0 as long as games went up. With games
    // unchanged it says that nothing moved. A player in placements sees the count instead of a
    // difference, also after a change of season.
    const Line lines[] = {
        {"marks lost", standing(6, 1200, "Altın", "III"), standing(7, 1180, "Bronz", "I"), "BRONZ I  ·  -20 işaret"},
        {"marks unchanged", standing(6, 1200, "Altın", "III"), standing(7, 1200, "Altın", "III"), "ALTIN III  ·  +0 işaret"},
        {"games unchanged", standing(6, 1200, "Altın", "III"), standing(6, 1200, "Altın", "III"),
         "Lig ilerlemesi değişmedi · ALTIN III"},
        {"still placing", standing(2), standing(3), "YERLEŞTİRME  3 / 5"},
        {"a new season", standing(6, 1200, "Altın", "III"), standing(1, 1000, {}, {}, "2027-02"), "YERLEŞTİRME  1 / 5"},
    };
    for (const Line &l : lines) {
        SCOPED_TRACE(l.name);
        client.bind(nullptr);
        client.bind(&transport);
        // This standing has to arrive before finish_match(), because it is the base for the
        // difference.
        arrive(ranked("idle", {{"standing", l.before}}));
        ASSERT_TRUE(client.join(1, "", ""));
        arrive(ranked("searching"));
        sent();
        client.finish_match();
        EXPECT_EQ(client.result_text(), "Dereceli sonuç doğrulanıyor…");
        // The clock has not moved since finish_match(), so this update shows that the first poll
        // does not wait out an interval.
        client.update();
        EXPECT_EQ(sent(), QStringList{"ranked_standing"}) << "the first result poll goes at once";
        // One valid standing ends the wait, even in the row where games did not change.
        arrive(ranked("idle", {{"standing", l.after}}));
        EXPECT_FALSE(client.pending_result());
        EXPECT_EQ(client.result_text(), QString::fromUtf8(l.text));
    }
}

// The lobby reports the room's end before this client reads the same "left": the result polls it started
// then must survive the client's own end of the room.
TEST_F(RankedClientTest, ResultPollsOutliveTheRoomsLeftMessage) {
    client.finish_match();
    arrive({{"type", "left"}});
    EXPECT_TRUE(client.updating()) << "the polls keep running";
    client.update();
    EXPECT_EQ(sent(), QStringList{"ranked_standing"});
}

TEST_F(RankedClientTest, UnansweredResultPollsStopAfterEight) {
    client.finish_match();
    QStringList all;
    // The loop updates every 500 ms from 0 to 9500. One poll a second would come to 10 over that
    // span, so the 8 counted below come from the limit and not from the loop ending.
    for (int i = 0; i < 20; ++i) {
        client.update();
        all += sent();
        clock.advance(500);
    }
    // The total equals the count of ranked_standing, so nothing else was sent.
    EXPECT_EQ(all.size(), 8);
    EXPECT_EQ(all.count("ranked_standing"), 8) << "one a second, eight in all";
    EXPECT_EQ(client.result_attempts(), 8);
    // Giving up leaves the waiting text in place; only the polling ends.
    EXPECT_EQ(client.result_text(), "Dereceli sonuç doğrulanıyor…");
    EXPECT_FALSE(client.updating());
}

}  // namespace

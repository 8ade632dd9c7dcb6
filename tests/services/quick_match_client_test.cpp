/*
 * Tests a matchmaking client: which queue packets it accepts, how requests and arriving messages
 * move it between phases, when it gives up, and what text it shows. Packets are handed in through
 * the transport's signal, sent messages are read from a fake socket, and time passes on a manual
 * clock. A join, cancel or accept becomes the pending request until a fitting message ends it.
 * Time takes effect through update(), which polls and checks the deadlines.
 */
#include "services/quick_match_client.h"

#include "../online/fake_server_socket.h"
#include "../online/welcomed_transport.h"
#include "core/base/monotonic_clock.h"
#include "online/server/dedicated_transport.h"
#include "protocol/dedicated_wire.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

using namespace kovrat;
using kovrat::testing::FakeServerSocket;

namespace {

const QString ACTOR = QStringLiteral("0123456789abcdef0123456789abcdef");
// Holds hex letters, so the upper-case case gets a different id.
const QString OFFER = QStringLiteral("00112233445566778899aabbccddeeff");

// Gives a valid twelve-key packet for the known phases. An idle one has size 0 and the others size
// 1; only an offer has an id, time remaining and a total, 2 for the two players of a 1v1. The
// changes then replace or add fields.
QVariantMap queue(const QString &phase, QVariantMap changes = {}) {
    const bool offer = phase == u"offer";
    QVariantMap state{{"type", "queue"}, {"schema", 1}, {"phase", phase},
                      {"size", phase == u"idle" ? 0 : 1}, {"remaining_ms", offer ? 15000 : 0}, {"wait_ms", 0},
                      {"accepted_count", 0}, {"total", offer ? 2 : 0}, {"cooldown_ms", 0}, {"accepted", false},
                      {"offer", offer ? OFFER : QString()}, {"reason", ""}};
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) state.insert(it.key(), it.value());
    return state;
}

// The members are public because the script steps reach them through a reference to this base
// class, which C++ refuses for protected members even inside a derived test.
class QuickMatchClientTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(kovrat::testing::open_welcomed(transport, script, ACTOR, {{"quick_match", true}}));
        client.bind(&transport);
        ASSERT_TRUE(client.available());
        sent();
    }

    void arrive(const QVariantMap &message, const QString &sender = QStringLiteral("@server")) {
        emit transport.packet_received(sender, message);
    }
    // The messages sent since the last call, pings left out.
    QStringList sent() {
        QStringList types;
        // Taking the messages empties the record, so each call sees new ones only. Pings go out on
        // the transport's own schedule and would upset the exact lists the tests expect.
        for (const QByteArray &bytes : script->take_sent()) {
            const QString type = DedicatedWire::decode(bytes).value("type").toString();
            if (type != u"ping") types.append(type);
        }
        return types;
    }

    // Comes before the transport and the client, so it exists when they are built and outlives
    // them. Tests move the time by hand and never wait for it.
    ManualClock clock{1000};
    std::shared_ptr<FakeServerSocket::Script> script = std::make_shared<FakeServerSocket::Script>();
    DedicatedTransport transport;
    QuickMatchClient client;
    QSignalSpy changed{&client, &QuickMatchClient::changed};
    QSignalSpy failed{&client, &QuickMatchClient::failed};
    QSignalSpy lost{&transport, &ITransport::connection_lost};
};

TEST_F(QuickMatchClientTest, ValidPacketTable) {
    struct Case {
        const char *name;
        QVariantMap packet;
        bool valid;
    };
    // One key more and one key less than the twelve, to show that the key set has to match
    // exactly.
    QVariantMap extra = queue("idle");
    extra.insert("extra", 1);
    QVariantMap missing = queue("idle");
    missing.remove("reason");
    // Whole numbers may arrive as reals, so 1500.0 passes while 1.5 and the text "5" do not. An
    // offer's total is twice its size: size 2 needs 4, so 5 fails. An accepted count of 3 exceeds
    // the default total of 2. Time remaining may reach 30000 in a penalty but only 15000 in an
    // offer, and a search has none.
    const Case cases[] = {
        {"idle", queue("idle"), true},
        {"searching", queue("searching", {{"wait_ms", 60000}}), true},
        {"offer", queue("offer"), true},
        {"offer with real whole numbers", queue("offer", {{"remaining_ms", 1500.0}, {"accepted_count", 1.0}}), true},
        {"penalty at its limit", queue("penalty", {{"remaining_ms", 30000}}), true},
        {"matched", queue("matched"), true},
        {"13 keys", extra, false},
        {"11 keys", missing, false},
        {"upper-case offer id", queue("offer", {{"offer", OFFER.toUpper()}}), false},
        {"offer total not size times two", queue("offer", {{"size", 2}, {"total", 5}}), false},
        {"searching with time remaining", queue("searching", {{"remaining_ms", 1}}), false},
        {"offer over 15 s", queue("offer", {{"remaining_ms", 20000}}), false},
        {"fractional number", queue("searching", {{"wait_ms", 1.5}}), false},
        {"number as text", queue("searching", {{"wait_ms", "5"}}), false},
        {"searching size 0", queue("searching", {{"size", 0}}), false},
        {"accepted outside an offer", queue("searching", {{"accepted", true}}), false},
        {"accepted count over total", queue("offer", {{"accepted_count", 3}}), false},
        {"unknown phase", queue("waiting"), false},
        {"schema 2", queue("idle", {{"schema", 2}}), false},
        {"cooldown over 15 s", queue("idle", {{"cooldown_ms", 15001}}), false},
        {"reason over 40", queue("idle", {{"reason", QString(41, 'A')}}), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(QuickMatchClient::valid_packet(c.packet), c.valid) << c.name;
    }
}

// A message script: each step is an action on the client, an arrival or the passing of time; the end state is
// the pending request, the phase, what was sent and whether `changed` fired on the last step.
TEST_F(QuickMatchClientTest, MessageScriptTable) {
    using Step = std::function<void(QuickMatchClientTest &)>;
    auto join = [](QuickMatchClientTest &t) { t.client.join(1, "Ayşe", "plain"); };
    auto cancel = [](QuickMatchClientTest &t) { t.client.cancel(); };
    auto accept = [](QuickMatchClientTest &t) { t.client.accept(); };
    auto suspend = [](QuickMatchClientTest &t) { t.client.application_suspended(); };
    // Captures the packet by value, because the step runs long after this call has returned.
    auto got = [](QVariantMap m) { return [m](QuickMatchClientTest &t) { t.arrive(m); }; };
    auto wait = [](qint64 ms) {
        return [ms](QuickMatchClientTest &t) {
            // Advancing the clock does nothing by itself; the client notices the time only in
            // update().
            t.clock.advance(ms);
            t.client.update();
        };
    };
    struct Case {
        const char *name;
        QList<Step> steps;
        QString intent;  // the pending request at the end, "" for none
        QString phase;
        QStringList sent;  // by the whole script
        bool last_changed;
    };
    // Neither of these is a queue packet, yet both can end a request. A left puts the client back
    // to idle, while a room answers a pending cancel and leaves the phase as it was.
    const QVariantMap left{{"type", "left"}};
    const QVariantMap room{{"type", "room"}, {"view", QVariantMap{}}};
    // A state ends a request only if it fits: idle does not answer a join, nor searching a cancel.
    // Polls are due 5000 ms apart, so 4999 sends none, 1 more sends the first, and the same again
    // the second. Suspending cancels a search or an unaccepted offer, but keeps an offer already
    // accepted or with its accept still on the way. An offer of 2000 ms is over after a wait of
    // 2000, so accepting then sends nothing.
    const Case cases[] = {
        {"join then searching", {join, got(queue("searching"))}, "", "searching", {"queue_join"}, true},
        {"join ignores an idle state", {join, got(queue("idle"))}, "queue_join", "idle", {"queue_join"}, false},
        {"cancel ignores a searching state",
         {join, got(queue("searching")), cancel, got(queue("searching"))}, "queue_cancel", "searching",
         {"queue_join", "queue_cancel"}, false},
        {"cancel ends with idle", {join, got(queue("searching")), cancel, got(queue("idle"))}, "", "idle",
         {"queue_join", "queue_cancel"}, true},
        {"cancel ends with a room", {join, got(queue("searching")), cancel, got(room)}, "", "searching",
         {"queue_join", "queue_cancel"}, false},
        {"an error ends the request", {join, got({{"type", "queue_error"}, {"code", "QUEUE_COOLDOWN"}})}, "", "idle",
         {"queue_join"}, true},
        {"a left ends a pending join at once", {join, got(left)}, "", "idle", {"queue_join"}, true},
        {"removed ends a pending accept", {join, got(queue("offer")), accept, got({{"type", "removed"}})}, "", "idle",
         {"queue_join", "queue_reply"}, true},
        {"accept in an offer", {join, got(queue("offer")), accept, got(queue("offer", {{"accepted", true},
                                                                                     {"accepted_count", 1}}))},
         "", "offer", {"queue_join", "queue_reply"}, true},
        {"no second accept", {join, got(queue("offer", {{"accepted", true}})), accept}, "", "offer", {"queue_join"},
         false},
        {"no accept once the offer ran out locally", {join, got(queue("offer", {{"remaining_ms", 2000}})), wait(2000),
                                                     accept},
         "", "offer", {"queue_join"}, false},
        {"one poll per 5 s", {join, got(queue("searching")), wait(4999), wait(1), wait(4999), wait(1)}, "",
         "searching", {"queue_join", "queue_poll", "queue_poll"}, true},
        {"suspended while searching cancels", {join, got(queue("searching")), suspend}, "queue_cancel", "searching",
         {"queue_join", "queue_cancel"}, true},
        {"suspended with an unaccepted offer declines it", {join, got(queue("offer")), suspend}, "queue_cancel",
         "offer", {"queue_join", "queue_cancel"}, true},
        {"suspended with an accepted offer keeps it",
         {join, got(queue("offer", {{"accepted", true}, {"accepted_count", 1}})), suspend}, "", "offer",
         {"queue_join"}, false},
        {"suspended while the accept is in flight keeps it", {join, got(queue("offer")), accept, suspend},
         "queue_reply", "offer", {"queue_join", "queue_reply"}, false},
        {"a message from a peer is ignored", {join, [](QuickMatchClientTest &t) {
                                                  t.arrive(queue("searching"), "someone");
                                              }},
         "queue_join", "idle", {"queue_join"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clock.set(1000);
        // All cases share one client and transport. Unbinding clears the state of the case before,
        // and whatever binding again sends is thrown away.
        client.bind(nullptr);
        client.bind(&transport);
        sent();
        QStringList all;
        for (qsizetype i = 0; i < c.steps.size(); ++i) {
            // Cleared before every step, so after the loop the spy holds the signals of the last
            // step alone.
            changed.clear();
            c.steps[i](*this);
            all += sent();
        }
        EXPECT_EQ(client.intent(), c.intent);
        // A request is pending exactly when there is an intent.
        EXPECT_EQ(client.requesting(), !c.intent.isEmpty());
        EXPECT_EQ(client.phase(), c.phase);
        EXPECT_EQ(all, c.sent);
        EXPECT_EQ(!changed.isEmpty(), c.last_changed);
        // No case may run into a deadline. The polling one lets 10000 ms pass, which is harmless
        // because the searching state had already ended its join.
        EXPECT_TRUE(lost.isEmpty());
    }
}

TEST_F(QuickMatchClientTest, DeadlinesFailTheTransport) {
    struct Case {
        const char *name;
        bool matched;
    };
    // Two waits share the limit: a join that gets no answer, and a match that was found but whose
    // room never comes.
    for (const Case &c : {Case{"request", false}, Case{"room wait", true}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(client.join(1, "Ayşe", "plain"));
        if (c.matched) {
            arrive(queue("matched"));
            EXPECT_TRUE(client.awaiting_room());
        }
        // One step short of the limit nothing happens; the next millisecond makes it 10000 and
        // fails the connection.
        clock.advance(9999);
        client.update();
        EXPECT_TRUE(lost.isEmpty());
        clock.advance(1);
        client.update();
        // The loss is reported once, and both waits end with it, so nothing stays pending on a
        // dead connection.
        ASSERT_EQ(lost.size(), 1);
        EXPECT_EQ(lost.first().first().toString(), "QUEUE_TIMEOUT");
        EXPECT_FALSE(client.requesting());
        EXPECT_FALSE(client.awaiting_room());
        EXPECT_EQ(client.description(), QuickMatchClient::CONNECTION_LOST_NOTE);
        // Connect again for the next case.
        lost.clear();
        ASSERT_EQ(transport.connect_server("ws://127.0.0.1:9/ws", "T2"), NetError::OK);
        // The socket has to be open and the welcome waiting before the transport's update reads
        // it. The client stays bound, and the next join relies on the quick_match flag in this
        // welcome.
        script->set_state(ServerSocket::State::OPEN);
        script->arrive(DedicatedWire::encode({{"type", "welcome"}, {"actor", ACTOR}, {"authority", "@server"},
                                              {"protocol", 1}, {"quick_match", true}}));
        transport.update();
        sent();
    }
}

TEST_F(QuickMatchClientTest, RefusalsAndTexts) {
    // A size of 4 is refused locally, before anything is sent.
    EXPECT_FALSE(client.join(4, "Ayşe", "plain"));
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_EQ(client.description(), u"Hazır olduğunda maç ara.");

    ASSERT_TRUE(client.join(2, "Ayşe", "plain"));
    // While the join is unanswered there is no text, not even the idle one.
    EXPECT_EQ(client.description(), QString());
    EXPECT_FALSE(client.join(2, "Ayşe", "plain")) << "one request at a time";
    clock.advance(3000);
    arrive(queue("searching", {{"size", 2}, {"wait_ms", 60000}}));
    clock.advance(1500);
    // By the server's count the wait would be 60000 + 1500 = 61500, but the own join was 3000 +
    // 1500 = 4500 ago, and the smaller value wins. The text rounds it down to 4 seconds.
    EXPECT_EQ(client.search_elapsed_ms(), 4500) << "capped by the time since the own join";
    EXPECT_EQ(client.description(),
              u"Oyuncular aranıyor · 2v2\nBekleme: 4 sn\nYeterli oyuncu bulunduğunda hazır kabulü açılır.");
    arrive(queue("offer", {{"size", 2}, {"total", 4}, {"accepted_count", 1}, {"remaining_ms", 14500}}));
    clock.advance(400);
    // 14500 - 400 leaves 14100 ms, shown as 15: time left is rounded up, unlike the waiting time.
    EXPECT_EQ(client.description(), u"Maç bulundu · 2v2\n1 / 4 oyuncu kabul etti · 15 sn\nBu maça katılmak için kabul et.");
    clock.advance(20000);
    // Far past the end of the offer the value stops at 0 and does not go negative.
    EXPECT_EQ(client.remaining_ms(), 0);
    arrive(queue("idle", {{"reason", "OFFER_TIMEOUT"}, {"cooldown_ms", 3000}}));
    // The cooldown text hides the reason while it runs; once the 3000 ms are over, the reason
    // appears without a new packet.
    EXPECT_EQ(client.description(), u"Yeni arama için 3 saniye bekle.");
    clock.advance(3000);
    EXPECT_EQ(client.description(), u"Bir oyuncu zamanında kabul etmedi; arama yenilenebilir.");
    // The client learns that nothing is left to count down only in an update, so one is needed
    // before the check.
    client.update();
    EXPECT_FALSE(client.updating()) << "the update stops once nothing runs";

    ASSERT_TRUE(client.join(1, "Ayşe", "plain"));
    arrive({{"type", "queue_error"}, {"code", "CANCEL_FIRST"}});
    EXPECT_EQ(client.description(), u"Mod değiştirmeden önce mevcut aramayı iptal et.");

    script->set_state(ServerSocket::State::CLOSED);
    transport.disconnect_server();
    EXPECT_FALSE(client.join(1, "Ayşe", "plain"));
    // The spy was not cleared in this test, so the count of 1 also shows that the refused size,
    // the second join and the queue error did not fire failed.
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.first().first().toString(), QuickMatchClient::NOT_READY);
}

}  // namespace

/*
 * Drives a WeeklyCupClient over a scripted server socket. States and refusals enter through the
 * transport's packet_received signal, and requests leave through action() or as the client's own
 * reaction, to be read back as decoded messages. The builders below make one well-formed state,
 * and their change maps replace single fields so that a table row can state just its difference.
 * Reading the sent messages also empties the script's record, so reading after a step attributes
 * what is found to that step.
 */
#include "services/weekly_cup_client.h"

#include "../online/fake_server_socket.h"
#include "../online/welcomed_transport.h"
#include "core/base/monotonic_clock.h"
#include "online/server/dedicated_transport.h"
#include "protocol/dedicated_wire.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kovrat;
using kovrat::testing::FakeServerSocket;

namespace {

const QString ACTOR = QStringLiteral("0123456789abcdef0123456789abcdef");

// One match between e1 and e2 in round 1. The changes go in last and insert() replaces an existing
// key, so cup_match("done", {{"round", 5}}) differs from the defaults in its status and its round.
QVariantMap cup_match(const QString &status, QVariantMap changes = {}) {
    QVariantMap match{{"id", "m1"},     {"status", status}, {"checked", false}, {"red", "e1"},
                      {"blue", "e2"},   {"winner", ""},     {"deadline", 1000}, {"round", 1},
                      {"ready_count", 0}, {"reason", ""},   {"score", QVariantList{}}};
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) match.insert(it.key(), it.value());
    return match;
}

// The size sets both the announced team size and the number of names in each entry, so
// cup_event({}, 3) gives e1 and e2 three members each. An override such as {{"size", 2}} changes
// the announced number alone and leaves one name per entry.
QVariantMap cup_event(QVariantMap changes = {}, int size = 1) {
    QVariantMap entries;
    for (const char *id : {"e1", "e2"}) {
        QVariantList members;
        for (int i = 0; i < size; ++i) members.append(QStringLiteral("Oyuncu %1").arg(i));
        entries.insert(id, QVariantMap{{"name", QStringLiteral("Takım %1").arg(id)}, {"members", members}});
    }
    // Close, publish and start lie in this order before the default time of 900 in cup(), and the
    // match deadline of 1000 lies after it. The own entry is e1, which gives the client a stake in
    // the event.
    QVariantMap event{{"id", "test-1v1-1"}, {"size", size},       {"phase", "live"},  {"open", 0},
                      {"close", 50},       {"publish", 55},      {"start", 60},      {"count", 2},
                      {"capacity", 16},    {"own", "e1"},        {"champion", ""},   {"leader", true},
                      {"entries", entries}, {"matches", QVariantList{cup_match("waiting")}}};
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) event.insert(it.key(), it.value());
    return event;
}

// The time is the server's, in seconds. The client's server_now() continues from it.
QVariantMap cup(QVariantList events, qint64 now = 900) {
    return {{"type", "cup"}, {"schema", 1}, {"available", true}, {"now", now}, {"events", events}};
}

class WeeklyCupClientTest : public ::testing::Test {
public:
    // The welcome carries the weekly_cup flag, and the transport is open before the client is
    // bound to it. Messages from the opening are taken away before the bind, so the first sent()
    // of a test holds what binding itself asked for.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(kovrat::testing::open_welcomed(transport, script, ACTOR, {{"weekly_cup", true}}));
        script->take_sent();
        client.bind(&transport);
        ASSERT_TRUE(client.available());
    }
    // Emits the transport's signal directly, so the message skips the socket and the wire
    // decoding. The tests look at the effects right after the call, without running an event loop.
    void arrive(const QVariantMap &message) { emit transport.packet_received("@server", message); }
    // Pings are left out because they belong to the connection and would upset the exact counts of
    // cup requests.
    QList<QVariantMap> sent() {
        QList<QVariantMap> out;
        for (const QByteArray &bytes : script->take_sent()) {
            const QVariantMap message = DedicatedWire::decode(bytes);
            if (message.value("type").toString() != u"ping") out.append(message);
        }
        return out;
    }

    // Not handed to the transport or the client, yet server_now() follows it. Being declared
    // first, it is built before both and destroyed after them.
    ManualClock clock{5000};
    std::shared_ptr<FakeServerSocket::Script> script = std::make_shared<FakeServerSocket::Script>();
    DedicatedTransport transport;
    WeeklyCupClient client;
    // The spies connect to the client in their initialisers and so must be declared after it. They
    // record from then on, the bind in SetUp included, which is why tests clear them before the
    // step they measure.
    QSignalSpy changed{&client, &WeeklyCupClient::changed};
    QSignalSpy failed{&client, &WeeklyCupClient::failed};
    QSignalSpy checkin{&client, &WeeklyCupClient::checkin_ready};
};

// A request names all four keys even where it has no use for one. A get replaces the given event
// with hourly-v1 and empties the match but keeps the skin, while an unsubscribe empties event and
// match and falls back to the plain skin.
TEST_F(WeeklyCupClientTest, RequestsCarryAllFourKeys) {
    const QList<QVariantMap> bound = sent();
    ASSERT_EQ(bound.size(), 1) << "binding asks for the state";
    EXPECT_EQ(bound[0], (QVariantMap{{"type", "cup_get"}, {"event", "hourly-v1"}, {"match", ""}, {"skin", "plain"}}));
    struct Case {
        QString kind, event, match, skin;
        QVariantMap sent;
    };
    const Case cases[] = {
        {"get", "sunday-1v1", "m1", "plain", {{"type", "cup_get"}, {"event", "hourly-v1"}, {"match", ""}, {"skin", "plain"}}},
        {"get", "", "", "ember", {{"type", "cup_get"}, {"event", "hourly-v1"}, {"match", ""}, {"skin", "ember"}}},
        {"register", "test-1v1-1", "", "ember",
         {{"type", "cup_register"}, {"event", "test-1v1-1"}, {"match", ""}, {"skin", "ember"}}},
        {"checkin", "test-1v1-1", "m1", "ember",
         {{"type", "cup_checkin"}, {"event", "test-1v1-1"}, {"match", "m1"}, {"skin", "ember"}}},
        {"unsubscribe", "x", "y", "ember", {{"type", "cup_unsubscribe"}, {"event", ""}, {"match", ""}, {"skin", "plain"}}},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(client.action(c.kind, c.event, c.match, c.skin));
        const QList<QVariantMap> out = sent();
        ASSERT_EQ(out.size(), 1) << c.kind.toStdString();
        EXPECT_EQ(out[0], c.sent) << c.kind.toStdString();
    }
    client.bind(nullptr);
    EXPECT_FALSE(client.action("register", "test-1v1-1"));
}

// valid() is static and judges the message alone, so these rows need no arrival and leave the
// client's state untouched.
TEST_F(WeeklyCupClientTest, StateChecks) {
    QVariantList seven;
    for (int i = 0; i < 7; ++i) seven.append(cup_event());
    QVariantMap two_members = cup_event({}, 3);
    // toMap() returns a copy, so the shortened team has to be written back into the event below.
    // The event then announces three per team while e1 lists two names.
    QVariantMap entries = two_members.value("entries").toMap();
    entries["e1"] = QVariantMap{{"name", "Takım"}, {"members", QVariantList{"A", "B"}}};
    two_members["entries"] = entries;
    struct Case {
        const char *name;
        QVariantMap message;
        bool valid;
    };
    // A score is a pair of numbers up to 99: {3} and {100, 0} are refused and {2, 1} passes. A
    // ready count of 7 is more than the six players of a 3v3 match.
    const Case cases[] = {
        {"a live cup", cup({cup_event()}), true},
        {"no events", cup({}), true},
        {"size 3.0", cup({cup_event({}, 3)}) , true},
        {"seven events", cup(seven), false},
        {"size 2", cup({cup_event({{"size", 2}})}), false},
        {"size 1.5", cup({cup_event({{"size", 1.5}})}), false},
        {"own not an entry", cup({cup_event({{"own", "e9"}})}), false},
        {"a team of two names", cup({two_members}), false},
        {"round 5", cup({cup_event({{"matches", QVariantList{cup_match("done", {{"round", 5}})}}})}), false},
        {"seven ready in 3v3", cup({cup_event({{"matches", QVariantList{cup_match("checkin", {{"ready_count", 7}})}}}, 3)}), false},
        {"score of one number", cup({cup_event({{"matches", QVariantList{cup_match("done", {{"score", QVariantList{3}}})}}})}), false},
        {"score over 99", cup({cup_event({{"matches", QVariantList{cup_match("done", {{"score", QVariantList{100, 0}}})}}})}), false},
        {"a score of two", cup({cup_event({{"matches", QVariantList{cup_match("done", {{"score", QVariantList{2, 1}}})}}})}), true},
        {"schema 2", [] { auto m = cup({}); m["schema"] = 2; return m; }(), false},
    };
    for (const Case &c : cases) EXPECT_EQ(WeeklyCupClient::valid(c.message), c.valid) << c.name;
    if (true) {
        // Here the size is stored as a double. A whole 3.0 counts as 3, whereas the 1.5 in the
        // table is refused.
        QVariantMap real_size = cup_event({}, 3);
        real_size["size"] = 3.0;
        EXPECT_TRUE(WeeklyCupClient::valid(cup({real_size})));
    }
}

// Each script: arrivals and time on the client; then the signals of the last step, what it sent and the clock.
TEST_F(WeeklyCupClientTest, MessageScriptTable) {
    using Step = std::function<void(WeeklyCupClientTest &)>;
    // The step makers return closures that hold their arguments by value, so the whole table is
    // built before any step runs. Each step receives the fixture when its row is played.
    auto got = [](QVariantMap m) { return [m](WeeklyCupClientTest &t) { t.arrive(m); }; };
    auto page = [](bool shown) { return [shown](WeeklyCupClientTest &t) { t.client.visible_page = shown; }; };
    auto wait = [](qint64 ms) { return [ms](WeeklyCupClientTest &t) { t.clock.advance(ms); }; };
    auto lose = [](WeeklyCupClientTest &t) { t.transport._fail("SOCKET_CLOSED"); };
    const QVariantMap checkin_state = cup({cup_event({{"matches", QVariantList{cup_match("checkin")}}})});
    // Differs from checkin_state in the deadline alone, so a second announcement can only come
    // from that change.
    const QVariantMap later_deadline =
        cup({cup_event({{"matches", QVariantList{cup_match("checkin", {{"deadline", 2000}})}}})});
    struct Case {
        const char *name;
        QList<Step> steps;
        int changed;          // on the last step
        QList<int> checkins;  // sizes announced on the last step
        QStringList sent;     // on the last step
        qint64 now;
    };
    // The client has a stake while it owns an entry in an event that is not completed. It
    // unsubscribes when a state shows no stake and the page is hidden. The time advances by whole
    // seconds: 900 plus 2500 ms gives 902, and 999 ms adds nothing.
    const Case cases[] = {
        {"a state with a stake", {page(false), got(cup({cup_event()}))}, 1, {}, {}, 900},
        {"the same state again changes nothing", {page(true), got(cup({cup_event()})), got(cup({cup_event()}, 950))}, 0,
         {}, {}, 950},
        {"no stake and no page unsubscribes", {page(false), got(cup({cup_event({{"own", ""}})}))}, 1, {},
         {"cup_unsubscribe"}, 900},
        {"no events and no page unsubscribes", {page(false), got(cup({}))}, 1, {}, {"cup_unsubscribe"}, 900},
        {"a finished own cup is no stake", {page(false), got(cup({cup_event({{"phase", "completed"}})}))}, 1, {},
         {"cup_unsubscribe"}, 900},
        {"never while the page shows", {page(true), got(cup({}))}, 1, {}, {}, 900},
        {"a check-in is announced", {page(true), got(checkin_state)}, 1, {1}, {}, 900},
        {"and only once", {page(true), got(checkin_state), got(checkin_state)}, 0, {}, {}, 900},
        {"a new deadline announces again", {page(true), got(checkin_state), got(later_deadline)}, 1, {1}, {}, 900},
        {"a check-in already made is not", {page(true), got(cup({cup_event({{"matches", QVariantList{cup_match("checkin", {{"checked", true}})}}})}))},
         1, {}, {}, 900},
        {"after a loss it is announced again",
         {page(true), got(checkin_state), lose, got(checkin_state)}, 1, {1}, {}, 900},
        {"the clock runs on", {page(true), got(cup({cup_event()})), wait(999)}, 0, {}, {}, 900},
        {"by whole seconds", {page(true), got(cup({cup_event()})), wait(2500)}, 0, {}, {}, 902},
        {"a malformed state is dropped", {page(true), got(cup({cup_event({{"size", 2}})}))}, 0, {}, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Binding anew clears the state of the row before: the last row expects a time of 0
        // although its predecessor ended at 902. The sent() call then discards the request made by
        // binding. The visible_page flag is set by the first step of each row.
        client.bind(nullptr);
        client.bind(&transport);
        sent();
        QStringList out;
        for (const Step &step : c.steps) {
            // Clearing before each step leaves the last step's results for the checks below. In
            // "and only once" the first arrival announces the check-in, and that signal is gone
            // before the second arrival is measured.
            changed.clear();
            checkin.clear();
            step(*this);
            out.clear();
            for (const QVariantMap &m : sent()) out.append(m.value("type").toString());
        }
        EXPECT_EQ(changed.size(), c.changed);
        QList<int> sizes;
        for (const QList<QVariant> &args : checkin) sizes.append(args.first().toInt());
        EXPECT_EQ(sizes, c.checkins);
        EXPECT_EQ(out, c.sent);
        EXPECT_EQ(client.server_now(), c.now);
    }
}

// A known code becomes its own text. An unknown one such as NOT_A_PLAYER and a missing one share
// the general text, so the raw code does not reach the player.
TEST_F(WeeklyCupClientTest, RefusalsBecomeTexts) {
    struct Case {
        QVariant code;
        const char *text;
    };
    const Case cases[] = {
        {"FULL", "Kupa kontenjanı doldu."},
        {"LEADER_REQUIRED", "Bu işlemi takım lideri yapabilir."},
        {"ROSTER_REQUIRED", "Üç kişilik grubun lideri başvurmalı. Her üye hazır olmalı ve odadan çıkmalı."},
        {"CHECKIN_CLOSED", "Bu eşleşmenin katılım süresi kapalı."},
        {"NOT_A_PLAYER", "Kupa işlemi tamamlanamadı."},
        {QVariant(), "Kupa işlemi tamamlanamadı."},
    };
    for (const Case &c : cases) {
        failed.clear();
        QVariantMap error{{"type", "cup_error"}};
        // An invalid QVariant stands for a refusal without the key, which differs from sending an
        // empty code.
        if (c.code.isValid()) error.insert("code", c.code);
        arrive(error);
        ASSERT_EQ(failed.size(), 1);
        EXPECT_EQ(failed.first().first().toString(), QString::fromUtf8(c.text));
    }
}

}  // namespace

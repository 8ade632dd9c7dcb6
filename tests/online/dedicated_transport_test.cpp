/*
 * Checks the transport from connecting to loss, without network or real time. A test puts frames
 * into the fake socket's script, moves the manual clock and calls update(), which in one pass
 * sends what is due, reads the waiting frames and applies the time limits. The link first sends a
 * hello, then needs a welcome before ordinary packets flow, and a loss ends it until the next
 * connect_server(). Results are read from the sent frames, the public state and the signal spies,
 * which keep counting across reconnects.
 */
#include "online/server/dedicated_transport.h"

#include "core/base/log.h"
#include "core/base/monotonic_clock.h"
#include "fake_server_socket.h"
#include "protocol/dedicated_wire.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kovrat;
using kovrat::testing::FakeServerSocket;

namespace {

const QString ACTOR = QStringLiteral("0123456789abcdef0123456789abcdef");

QByteArray json(const QVariantMap &message) {
    return DedicatedWire::encode(message);
}

// Removal comes after the changes, so a key named in both ends up missing. With no arguments this
// is a welcome the transport accepts.
QVariantMap welcome(const QVariantMap &changes = {}, const QStringList &removed = {}) {
    QVariantMap message{{"type", "welcome"}, {"actor", ACTOR}, {"authority", "@server"}, {"protocol", 1}};
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) message.insert(it.key(), it.value());
    for (const QString &key : removed) message.remove(key);
    return message;
}

// Each test starts at clock 1000 with a connecting transport and an open socket, but before any
// update(): neither the hello nor the welcome has passed yet.
class TransportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The factory reads the script member when it is called, so a second connection through it
        // would share the first one's frames. Tests that reconnect install a factory with a new
        // script.
        transport.socket_factory = [this] { return std::make_unique<FakeServerSocket>(script); };
        ASSERT_EQ(transport.connect_server("ws://127.0.0.1:9/ws", "T1"), NetError::OK);
        script->set_state(ServerSocket::State::OPEN);
    }

    // Opens the connection and hands the welcome over.
    void authenticate(const QVariantMap &message = welcome()) {
        script->arrive(json(message));
        transport.update();
        // A fatal assertion leaves just this helper, so the calling test goes on even if the
        // welcome was refused.
        ASSERT_TRUE(transport.is_authenticated);
    }

    // Taking the frames empties the script's list, so each call returns what was sent since the
    // previous one. Some tests call it merely to discard earlier traffic.
    QList<QVariantMap> sent() {
        QList<QVariantMap> messages;
        for (const QByteArray &bytes : script->take_sent()) messages.append(DedicatedWire::decode(bytes));
        return messages;
    }

    // Declared first so that manual time is in place before the transport is built and stays until
    // after it is destroyed.
    ManualClock clock{1000};
    std::shared_ptr<FakeServerSocket::Script> script = std::make_shared<FakeServerSocket::Script>();
    DedicatedTransport transport;
    QSignalSpy lost{&transport, &ITransport::connection_lost};
    QSignalSpy received{&transport, &ITransport::packet_received};
};

}  // namespace

TEST_F(TransportTest, HandshakeOutcomeTable) {
    struct Case {
        const char *name;
        QByteArray first;
        QString lost;  // empty: authenticated
    };
    // A first message that can be read but is not an acceptable welcome gives
    // SERVER_AUTH_REJECTED, even if it would be ordinary later, as with "rooms". Just the two
    // account codes come through by name; bytes that cannot be decoded give INVALID_SERVER_PACKET.
    // The 1.0 case is raw text because the spelling of the number is what it tests.
    const std::vector<Case> cases = {
        {"valid welcome", json(welcome()), ""},
        {"protocol written 1.0", R"({"type":"welcome","actor":")" + ACTOR.toLatin1() + R"(","authority":"@server","protocol":1.0})", ""},
        {"protocol 2", json(welcome({{"protocol", 2}})), "SERVER_AUTH_REJECTED"},
        {"missing protocol", json(welcome({}, {"protocol"})), "SERVER_AUTH_REJECTED"},
        {"another authority", json(welcome({{"authority", "@peer"}})), "SERVER_AUTH_REJECTED"},
        {"no actor", json(welcome({}, {"actor"})), "SERVER_AUTH_REJECTED"},
        {"numeric actor", json(welcome({{"actor", 7}})), "SERVER_AUTH_REJECTED"},
        {"rooms first", json({{"type", "rooms"}}), "SERVER_AUTH_REJECTED"},
        {"refused ticket", json({{"type", "error"}, {"code", "TICKET_REJECTED"}}), "SERVER_AUTH_REJECTED"},
        {"account in use", json({{"type", "error"}, {"code", "ACCOUNT_IN_USE"}}), "ACCOUNT_IN_USE"},
        {"session revoked", json({{"type", "error"}, {"code", "ACCOUNT_SESSION_REVOKED"}}), "ACCOUNT_SESSION_REVOKED"},
        {"bad packet", "{not json", "INVALID_SERVER_PACKET"},
    };
    for (const Case &c : cases) {
        auto fresh = std::make_shared<FakeServerSocket::Script>();
        DedicatedTransport link;
        link.socket_factory = [fresh] { return std::make_unique<FakeServerSocket>(fresh); };
        QSignalSpy link_lost(&link, &ITransport::connection_lost);
        QSignalSpy link_authenticated(&link, &DedicatedTransport::authenticated);
        ASSERT_EQ(link.connect_server("ws://127.0.0.1:9/ws", "T"), NetError::OK);
        fresh->set_state(ServerSocket::State::OPEN);
        fresh->arrive(c.first);
        // One update has to cover the whole handshake, since the socket is already open and the
        // first frame is waiting.
        link.update();
        if (c.lost.isEmpty()) {
            EXPECT_TRUE(link.is_authenticated) << c.name;
            ASSERT_EQ(link_authenticated.size(), 1) << c.name;
            EXPECT_EQ(link_authenticated.at(0).at(0).toString(), ACTOR) << c.name;
            EXPECT_TRUE(link_lost.isEmpty()) << c.name;
        } else {
            EXPECT_FALSE(link.is_authenticated) << c.name;
            ASSERT_EQ(link_lost.size(), 1) << c.name;
            EXPECT_EQ(link_lost.at(0).at(0).toString(), c.lost) << c.name;
            // Whatever code is reported locally, the server sees an ordinary leave.
            EXPECT_EQ(fresh->closed_by_client_code, 1000) << c.name;
            EXPECT_EQ(fresh->closed_by_client_reason, "leave") << c.name;
        }
    }
}

TEST_F(TransportTest, HelloThenAgreementsInOrderAndTicketWiped) {
    transport.update();
    QList<QVariantMap> messages = sent();
    // The hello goes out alone: no ping is sent before the welcome, although the socket is open.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0), (QVariantMap{{"type", "hello"}, {"protocol", 1}, {"ticket", "T1"}}));
    // The ticket is needed for a single hello, so it is dropped from memory as soon as that has
    // been sent.
    EXPECT_TRUE(transport._ticket.isEmpty());

    authenticate(welcome({{"snapshot_codec", "deflate-v1"}, {"split", true}, {"voice_available", true},
                          {"voice_mode", "lobby"}, {"quick_match", true}, {"weekly_cup", 1}, {"ranked_available", true}}));
    messages = sent();
    // The codec and split offers are each answered, in that order, and the first ping follows in
    // the same update. The voice, quick match, cup and ranked flags just set state and send
    // nothing.
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages.at(0).value("type"), "snapshot_codec");
    EXPECT_EQ(messages.at(0).value("codec"), "deflate-v1");
    EXPECT_EQ(messages.at(1).value("type"), "split_support");
    EXPECT_EQ(messages.at(2).value("type"), "ping");
    EXPECT_TRUE(transport.compact_snapshots);
    EXPECT_TRUE(transport.voice_available);
    EXPECT_EQ(transport.voice_mode, "lobby");
    EXPECT_TRUE(transport.quick_match_available);
    EXPECT_FALSE(transport.weekly_cup_available);  // 1 is not exactly true
    EXPECT_TRUE(transport.ranked_available);

    // A second welcome is an ordinary message now.
    script->arrive(json(welcome()));
    transport.update();
    // The count of one is the second welcome alone; the first was consumed by the handshake and
    // not passed on as a packet.
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.at(0).at(1).toMap().value("type"), "welcome");
}

TEST_F(TransportTest, CompactFramesOnlyAfterTheAgreement) {
    // The 2000 repeated characters give the compaction something to gain. The check below makes
    // sure the frame really is in compact form, as a plain JSON text starting with a brace would
    // be accepted without any agreement.
    const QByteArray frame = DedicatedWire::compact_snapshot(
        json({{"type", "snapshot"}, {"state", QVariantMap{{"pad", QString(2000, 'p')}}}}));
    ASSERT_NE(frame.left(1), "{");
    // An unknown codec name does not spoil the welcome. The link is authenticated but has no
    // agreement, so the compact frame then counts as a bad packet and ends it.
    authenticate(welcome({{"snapshot_codec", "deflate-v2"}}));
    EXPECT_FALSE(transport.compact_snapshots);
    script->arrive(frame);
    transport.update();
    ASSERT_EQ(lost.size(), 1);
    EXPECT_EQ(lost.at(0).at(0).toString(), "INVALID_SERVER_PACKET");

    auto agreed = std::make_shared<FakeServerSocket::Script>();
    transport.socket_factory = [agreed] { return std::make_unique<FakeServerSocket>(agreed); };
    ASSERT_EQ(transport.connect_server("ws://127.0.0.1:9/ws", "T2"), NetError::OK);
    agreed->set_state(ServerSocket::State::OPEN);
    // Both frames wait for the same update, so the agreement must take effect while the welcome is
    // handled, before the next frame is read.
    agreed->arrive(json(welcome({{"snapshot_codec", "deflate-v1"}})));
    agreed->arrive(frame);
    transport.update();
    // The first connection delivered no packet, so this single one belongs to the second.
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.at(0).at(1).toMap().value("type"), "snapshot");
}

TEST_F(TransportTest, PongTable) {
    authenticate();
    const qint64 ping_at = transport._ping_at;
    // The welcome triggers a ping at once, stamped with the clock's start value, and the sums
    // below build on it.
    ASSERT_EQ(ping_at, 1000);
    sent();

    clock.advance(40);
    script->arrive(json({{"type", "pong"}, {"at", ping_at - 1}}));  // an older ping: ignored
    transport.update();
    // -1 means nothing has been measured yet.
    EXPECT_EQ(transport._ping, -1);
    script->arrive(json({{"type", "pong"}, {"at", ping_at}}));
    transport.update();
    // The clock stands at 1040 and the ping left at 1000, hence 40 ms.
    EXPECT_EQ(transport._ping, 40);
    EXPECT_EQ(transport._last_pong_at, ping_at);
    EXPECT_EQ(transport.get_ping("@server"), 40);
    clock.advance(10);
    script->arrive(json({{"type", "pong"}, {"at", ping_at}}));  // a second pong for the same ping
    transport.update();
    // The clock is now 1050, so counting the repeated pong would have given 50 and a second
    // sample.
    EXPECT_EQ(transport._ping, 40);
    EXPECT_EQ(transport.latency.samples.size(), 1);
    EXPECT_TRUE(received.isEmpty());

    // The next ping carries the last answer; a pong 10001 ms late is reported but kept out of the window.
    clock.advance(1950);
    // The clock reaches 1050 + 1950 = 3000, which is 2000 ms after the ping at 1000, so the next
    // one is due.
    transport.update();
    QList<QVariantMap> pings = sent();
    ASSERT_EQ(pings.size(), 1);
    EXPECT_EQ(pings.at(0), (QVariantMap{{"type", "ping"}, {"at", 3000}, {"previous_pong_at", 1000},
                                        {"previous_rtt_ms", 40}, {"previous_poll_gap_ms", 0}}));
    // Five steps of 2000 ms take the clock from 3000 to 13000, and the pings sent on the way are
    // then discarded.
    for (int step = 0; step < 5; ++step) {
        clock.advance(2000);
        script->arrive(json({{"type", "noise"}}));  // keeps the link from going silent
        transport.update();
    }
    sent();
    transport._ping_at = 3000;  // as if every later ping had been refused by a stalled socket
    // 13001 - 3000 = 10001 ms. The pong is taken because it names the current ping, which has no
    // answer yet; the value is shown as the ping, but the sample count stays at one.
    clock.set(13001);
    script->arrive(json({{"type", "pong"}, {"at", 3000}}));
    transport.update();
    EXPECT_EQ(transport._ping, 10001);
    EXPECT_EQ(transport.latency.samples.size(), 1);
}

TEST_F(TransportTest, TimeoutTable) {
    // No welcome: 10000 ms is still in time, 10001 ms is not.
    clock.advance(10000);
    transport.update();
    EXPECT_TRUE(lost.isEmpty());
    clock.advance(1);
    transport.update();
    ASSERT_EQ(lost.size(), 1);
    EXPECT_EQ(lost.at(0).at(0).toString(), "SERVER_TIMEOUT");

    // After a welcome: 15000 ms of silence is still in time, the first update past it is not.
    auto fresh = std::make_shared<FakeServerSocket::Script>();
    transport.socket_factory = [fresh] { return std::make_unique<FakeServerSocket>(fresh); };
    // The same transport can be used again after a loss. This connection starts at 11001 and is
    // welcomed at that same time.
    ASSERT_EQ(transport.connect_server("ws://127.0.0.1:9/ws", "T2"), NetError::OK);
    fresh->set_state(ServerSocket::State::OPEN);
    fresh->arrive(json(welcome()));
    transport.update();
    ASSERT_TRUE(transport.is_authenticated);
    clock.advance(15000);
    // At 26001 the silence is exactly 15000 ms; at 26002 it is one too many. The count of one is
    // still the loss of the first connection.
    transport.update();
    EXPECT_EQ(lost.size(), 1);
    clock.advance(1);
    transport.update();
    ASSERT_EQ(lost.size(), 2);
    EXPECT_EQ(lost.at(1).at(0).toString(), "SERVER_TIMEOUT");
}

TEST_F(TransportTest, CloseCodeTable) {
    struct Case {
        int code;
        const char *reason;
        const char *reported;
    };
    // An account code is believed only when close code 1008 and a known reason come together. The
    // same reason with 1000, or another reason with 1008, is an ordinary disconnect.
    const std::vector<Case> cases = {
        {1008, "ACCOUNT_IN_USE", "ACCOUNT_IN_USE"},
        {1008, "ACCOUNT_SESSION_REVOKED", "ACCOUNT_SESSION_REVOKED"},
        {1000, "ACCOUNT_IN_USE", "SERVER_DISCONNECTED"},
        {1008, "TICKET_REJECTED", "SERVER_DISCONNECTED"},
        {1006, "", "SERVER_DISCONNECTED"},
    };
    for (const Case &c : cases) {
        auto fresh = std::make_shared<FakeServerSocket::Script>();
        DedicatedTransport link;
        link.socket_factory = [fresh] { return std::make_unique<FakeServerSocket>(fresh); };
        QSignalSpy link_lost(&link, &ITransport::connection_lost);
        ASSERT_EQ(link.connect_server("ws://127.0.0.1:9/ws", "T"), NetError::OK);
        fresh->set_state(ServerSocket::State::OPEN);
        fresh->arrive(json(welcome()));
        // The welcome gets an update of its own, so the close meets an authenticated link and not
        // a pending handshake.
        link.update();
        fresh->close_from_server(c.code, c.reason);
        link.update();
        ASSERT_EQ(link_lost.size(), 1) << c.code << c.reason;
        EXPECT_EQ(link_lost.at(0).at(0).toString(), c.reported) << c.code << c.reason;
    }
}

TEST_F(TransportTest, SendGatingTable) {
    QSignalSpy oversize(&transport, &DedicatedTransport::message_oversize);
    const QVariantMap input{{"type", "input"}};
    EXPECT_EQ(transport.send_packet("@server", input), NetError::UNAVAILABLE);  // before the welcome
    authenticate();
    EXPECT_EQ(transport.send_packet("@server", input), NetError::OK);
    // The server is the one peer here, so a well-formed player id is no valid target, even while
    // the link is up.
    EXPECT_EQ(transport.send_packet("0123456789abcdef0123456789abcdef", input), NetError::UNAVAILABLE);
    // A backlog in the socket makes the packet wait its turn: BUSY tells the caller to try later,
    // while UNAVAILABLE means there is no link or no such peer.
    script->outbound = 40000;
    EXPECT_EQ(transport.send_packet("@server", input), NetError::BUSY);
    script->outbound = 0;

    // Too large for the wire: refused as busy, reported on its own signal, the link stays up.
    const QVariantMap huge{{"type", "chat"}, {"parts", QVariantList(20, QString(4000, 'x'))}};
    EXPECT_EQ(transport.send_packet("@server", huge), NetError::BUSY);
    ASSERT_EQ(oversize.size(), 1);
    EXPECT_EQ(oversize.at(0).at(0).toString(), "chat");
    EXPECT_TRUE(lost.isEmpty());
    EXPECT_TRUE(transport.is_authenticated);

    transport._fail("SNAPSHOT_TIMEOUT");
    EXPECT_EQ(transport.send_packet("@server", input), NetError::UNAVAILABLE);
}

TEST_F(TransportTest, ConnectRefusalTable) {
    // The fixture's transport is already connecting, so the refusals need one that is idle.
    DedicatedTransport idle;
    idle.socket_factory = [] { return std::make_unique<FakeServerSocket>(std::make_shared<FakeServerSocket::Script>()); };
    // Unencrypted ws is taken for the exact loopback address used in the fixture, but not for an
    // outside name or a neighbouring loopback address, and http is not a socket scheme at all.
    EXPECT_EQ(idle.connect_server("ws://example.com:80/ws", "T"), NetError::UNAUTHORIZED);
    EXPECT_EQ(idle.connect_server("ws://127.0.0.2:80/ws", "T"), NetError::UNAUTHORIZED);
    EXPECT_EQ(idle.connect_server("http://127.0.0.1:80/ws", "T"), NetError::UNAUTHORIZED);
    EXPECT_EQ(idle.connect_server("wss://a/ws", QString(513, 't')), NetError::INVALID_PARAMETER);
    EXPECT_EQ(idle.connect_server("wss://a/ws", ""), NetError::INVALID_PARAMETER);
    // 512 characters is the longest ticket taken. That this call succeeds also shows that the
    // refused ones before it left the transport idle.
    EXPECT_EQ(idle.connect_server("wss://a/ws", QString(512, 't')), NetError::OK);
    EXPECT_EQ(idle.connect_server("wss://a/ws", "T"), NetError::INVALID_PARAMETER);  // already connecting
}

TEST_F(TransportTest, ListenerThatFailsStopsTheUpdateAndLossIsReportedOnce) {
    authenticate();
    // Both variables start with the opposite of the expected values, so the test fails if the
    // listener does not run.
    bool authenticated_inside = true;
    NetError send_inside = NetError::OK;
    QObject::connect(&transport, &ITransport::connection_lost, &transport, [&](const QString &) {
        // Listeners may call back into the transport, so the link has to be marked as down before
        // the signal is emitted.
        authenticated_inside = transport.is_authenticated;
        send_inside = transport.send_packet("@server", {{"type", "x"}});
    });
    QObject::connect(&transport, &ITransport::packet_received, &transport, [&](const QString &, const QVariantMap &message) {
        // This ends the link from inside update(), while the second message is still waiting to be
        // handled.
        if (message.value("type") == "first") transport._fail("APP_BACKGROUND");
    });
    script->arrive(json({{"type", "first"}}));
    script->arrive(json({{"type", "second"}}));
    transport.update();
    // The spy has seen the first message alone: the loop must notice that the link is gone before
    // it delivers another.
    EXPECT_EQ(received.size(), 1);
    ASSERT_EQ(lost.size(), 1);
    EXPECT_EQ(lost.at(0).at(0).toString(), "APP_BACKGROUND");
    EXPECT_FALSE(authenticated_inside);
    EXPECT_EQ(send_inside, NetError::UNAVAILABLE);
    transport.update();  // idle now: nothing more
    EXPECT_EQ(lost.size(), 1);
}

TEST_F(TransportTest, ArrivalTimeIsVisibleToListeners) {
    authenticate();
    qint64 seen = -1;
    QObject::connect(&transport, &ITransport::packet_received, &transport,
            [&](const QString &sender, const QVariantMap &) {
                EXPECT_EQ(sender, "@server");
                // The arrival time is read inside the handler, where a listener would use it. With
                // the clock at 1000 + 16 it must be 1016, and the initial -1 would reveal a
                // handler that did not run.
                seen = transport.packet_received_at_ms;
            });
    clock.advance(16);
    script->arrive(json({{"type", "rooms"}}));
    transport.update();
    EXPECT_EQ(seen, 1016);
}

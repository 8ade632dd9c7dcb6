/*
 * Tests the server's WebSocket framing by writing frames byte by byte over a raw socket and
 * reading the replies one at a time, with one test using Qt's own client as a cross-check. The
 * fixture's helpers build masked client frames and cut server frames out of the bytes received so
 * far, keeping any remainder for the next call. The tests cover rule breaks and their close codes,
 * fragments, the close handshake and its time limit, and a socket served by a match thread. The
 * last two tests need no server: they compare the two ways of reading a stream and check the UTF-8
 * validation.
 */
#include "core/sim/input_command.h"
#include "protocol/dedicated_wire.h"
#include "server/faces/room_face.h"
#include "server/faces/socket_face.h"
#include "server/in_process_server_test.h"
#include "server/net/web_socket_connection.h"
#include "server/net/web_socket_frames.h"
#include "server/raw_client.h"

#include <QSignalSpy>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace kovrat::server {
namespace {

// The game socket's framing over the server's real port: frames written by hand, the server's frames read
// back one by one.
class WebSocketFramingTest : public DeviceServerTest {
protected:
    // The opcode is -1 until a frame is filled in, and take_frame uses -2 for a masked frame, so
    // neither can equal an opcode from the wire.
    struct Frame {
        int opcode = -1;
        QByteArray payload;
        // Puts the code together from the first two payload bytes, high byte first: 03 F0 gives 3
        // * 256 + 240 = 1008. The casts to quint8 keep bytes above 0x7F from turning negative. A
        // payload too short for a code gives 0.
        int close_code() const {
            return payload.size() >= 2 ? (int(quint8(payload[0])) << 8) | quint8(payload[1]) : 0;
        }
    };

    // A client frame of `opcode` with `fin` set or not, always masked.
    static QByteArray frame(int opcode, const QByteArray &payload, bool fin = true) {
        QByteArray out = RawClient::frame(opcode, payload, true);
        // The top bit of the first byte marks the last frame of a message. Clearing it turns 0x81
        // into 0x01, a text frame with more to follow. The first byte is not masked, so it can be
        // changed after the frame is built.
        if (!fin) out[0] = char(out[0] & 0x7F);
        return out;
    }
    static QByteArray close_frame(int code) {
        QByteArray payload;
        payload.append(char(code >> 8)).append(char(code & 0xFF));
        return frame(WebSocketFrames::CLOSE, payload);
    }
    QByteArray hello() {
        return DedicatedWire::encode({{"type", "hello"}, {"protocol", DedicatedWire::VERSION}, {"ticket", ticket_for(key)}});
    }

    // The server's next frame on `raw` (unmasked, as a server sends them), or nothing within `ms`.
    static std::optional<Frame> next_frame(RawClient &raw, int ms = 5000) {
        // One read can bring several frames, but only the first is taken; the rest stay in
        // raw.received for the next call. The wait also ends when the connection is gone, so a
        // closed socket does not cost the whole time limit.
        std::optional<Frame> out;
        (void)QTest::qWaitFor([&] {
            raw.received += raw.socket.readAll();
            out = take_frame(raw.received);
            return out.has_value() || raw.socket.state() == QAbstractSocket::UnconnectedState;
        }, ms);
        if (!out) out = take_frame(raw.received);
        return out;
    }
    // Takes one frame off the front of bytes, or returns nothing and leaves bytes untouched while
    // the frame is incomplete, so it can be called again as more data arrives. A masked frame is
    // reported without being removed.
    static std::optional<Frame> take_frame(QByteArray &bytes) {
        if (bytes.size() < 2) return std::nullopt;
        if (bytes[1] & 0x80) return Frame{-2, {}};  // a server never masks
        qsizetype header = 2;
        // Lengths up to 125 stand in the second byte itself; 126 means that two length bytes
        // follow and 127 that eight do, high byte first. A payload of 300 bytes comes as 7E 01 2C,
        // so length is 256 + 44 = 300, the header is 4 bytes and the whole frame is 304.
        quint64 length = quint8(bytes[1]) & 0x7F;
        if (length == 126) {
            if (bytes.size() < 4) return std::nullopt;
            length = (quint64(quint8(bytes[2])) << 8) | quint8(bytes[3]);
            header = 4;
        } else if (length == 127) {
            if (bytes.size() < 10) return std::nullopt;
            length = 0;
            for (int i = 2; i < 10; ++i) length = (length << 8) | quint8(bytes[i]);
            header = 10;
        }
        if (bytes.size() < header + qsizetype(length)) return std::nullopt;
        // mid() copies the payload, so it stays valid after the bytes are removed below.
        Frame out{quint8(bytes[0]) & 0x0F, bytes.mid(header, qsizetype(length))};
        EXPECT_TRUE(quint8(bytes[0]) & 0x80) << "the server sends whole messages";
        bytes.remove(0, header + qsizetype(length));
        return out;
    }
    static QVariantMap message_of(const Frame &frame) { return DedicatedWire::decode_from_server(frame.payload, true); }

    std::unique_ptr<RawClient> upgraded() {
        auto raw = std::make_unique<RawClient>(server.port());
        EXPECT_TRUE(raw->connected());
        EXPECT_TRUE(raw->upgrade());
        return raw;
    }
};

TEST_F(WebSocketFramingTest, AFrameBreakingTheRulesClosesWithItsCode) {
    struct Case {
        const char *name;
        QByteArray bytes;
        int code;
    };
    // C3 opens a two-byte character, but 28 is a plain '(' and cannot continue it. The JSON around
    // it is well formed, so the encoding is what must be refused.
    QByteArray bad_text = frame(WebSocketFrames::TEXT, QByteArray("{\"type\":\"ping\",\"at\":\"\xC3\x28\"}"));
    QByteArray reserved = frame(WebSocketFrames::BINARY, "{}");
    // Sets a bit that only an agreed extension may use.
    reserved[0] = char(reserved[0] | 0x40);
    // Three codes are expected: 1002 for a breach of the protocol, 1007 for bad text and 1009 for
    // a message that is too big. The oversized rows send only 16 bytes after a header that
    // declares far more, so the refusal has to come from the header. A length with the top bit set
    // is not a valid length at all, hence 1002 and not 1009. The joined fragments come to
    // MAX_BYTES - 10 + 20, ten past the limit, though neither is over it alone.
    const std::vector<Case> cases = {
        {"unmasked", RawClient::frame(WebSocketFrames::BINARY, hello(), false), 1002},
        {"declared past the limit", RawClient::frame(2, QByteArray(16, 'x'), true, DedicatedWire::MAX_BYTES + 1), 1009},
        {"declared at a terabyte", RawClient::frame(2, QByteArray(16, 'x'), true, quint64(1) << 40), 1009},
        {"declared with the top bit set", RawClient::frame(2, QByteArray(16, 'x'), true, quint64(1) << 63), 1002},
        {"fragments joined past the limit",
         frame(WebSocketFrames::BINARY, QByteArray(DedicatedWire::MAX_BYTES - 10, ' '), false) +
             frame(WebSocketFrames::CONTINUATION, QByteArray(20, ' ')),
         1009},
        {"text not UTF-8", bad_text, 1007},
        {"continuation without a start", frame(WebSocketFrames::CONTINUATION, "{}"), 1002},
        {"a new message inside a fragmented one",
         frame(WebSocketFrames::TEXT, "{", false) + frame(WebSocketFrames::TEXT, "}"), 1002},
        {"fragmented ping", frame(WebSocketFrames::PING, "x", false), 1002},
        {"control frame past 125 bytes", frame(WebSocketFrames::PING, QByteArray(126, 'p')), 1002},
        {"unknown opcode", frame(0x3, "x"), 1002},
        {"reserved bit", reserved, 1002},
        {"close code nobody may send", close_frame(1005), 1002},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case ends its connection, so each one starts with a new upgrade.
        std::unique_ptr<RawClient> raw = upgraded();
        raw->write(c.bytes);
        const std::optional<Frame> reply = next_frame(*raw);
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->opcode, WebSocketFrames::CLOSE);
        EXPECT_EQ(reply->close_code(), c.code);
        // The server ends the connection without waiting for the rest of a frame or for the client's answer.
        EXPECT_TRUE(raw->closed_by_peer(1000));
    }
}

TEST_F(WebSocketFramingTest, AFragmentedHelloWithControlFramesBetweenIsOneMessage) {
    std::unique_ptr<RawClient> raw = upgraded();
    const QByteArray text = hello();
    // The hello is cut into three parts, and the last takes whatever the division leaves over: 100
    // bytes become 33, 33 and 34.
    const qsizetype third = text.size() / 3;
    // All in one write: the server parses every frame that one read brings.
    raw->write(frame(WebSocketFrames::TEXT, text.left(third), false) + frame(WebSocketFrames::PING, "tik") +
               frame(WebSocketFrames::CONTINUATION, text.mid(third, third), false) +
               frame(WebSocketFrames::CONTINUATION, text.mid(2 * third)) +
               frame(WebSocketFrames::BINARY, DedicatedWire::encode({{"type", "ping"}, {"at", 7}})));
    // The pong comes first although the hello began earlier, because a control frame is answered
    // as soon as it is read while the hello still lacks its last part. It carries the ping's
    // payload back.
    const std::optional<Frame> pong = next_frame(*raw);
    ASSERT_TRUE(pong.has_value());
    EXPECT_EQ(pong->opcode, WebSocketFrames::PONG);
    EXPECT_EQ(pong->payload, "tik");
    const std::optional<Frame> welcome = next_frame(*raw);
    ASSERT_TRUE(welcome.has_value());
    // The hello went out in text frames, yet the server answers in a binary one.
    EXPECT_EQ(welcome->opcode, WebSocketFrames::BINARY);
    EXPECT_EQ(message_of(*welcome).value("type").toString(), "welcome");
    EXPECT_EQ(message_of(*welcome).value("actor").toString(), actor);
    // The application's own ping, sent in the same write after the hello, is answered last, so the
    // order of messages is kept.
    const std::optional<Frame> answer = next_frame(*raw);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(message_of(*answer).value("type").toString(), "pong");
    EXPECT_EQ(message_of(*answer).value("at").toInt(), 7);
}

TEST_F(WebSocketFramingTest, TheCloseHandshakeRunsBothWays) {
    {
        SCOPED_TRACE("the client closes first: its code comes back and the server ends the connection");
        std::unique_ptr<RawClient> raw = upgraded();
        raw->write(close_frame(1000));
        const std::optional<Frame> reply = next_frame(*raw);
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->opcode, WebSocketFrames::CLOSE);
        EXPECT_EQ(reply->close_code(), 1000);
        EXPECT_TRUE(raw->closed_by_peer(1000));
    }
    {
        SCOPED_TRACE("the server closes first: the reason follows the code, nothing sent after it is served");
        std::unique_ptr<RawClient> raw = upgraded();
        // An ordinary message before the hello makes the server send an error and then close,
        // which puts the server in the role of the side that closes first.
        raw->write(frame(WebSocketFrames::BINARY, DedicatedWire::encode({{"type", "ping"}, {"at", 1}})));
        const std::optional<Frame> error = next_frame(*raw);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(message_of(*error).value("code").toString(), "HELLO_REQUIRED");
        const std::optional<Frame> closing = next_frame(*raw);
        ASSERT_TRUE(closing.has_value());
        EXPECT_EQ(closing->opcode, WebSocketFrames::CLOSE);
        EXPECT_EQ(closing->close_code(), 1008);
        // The first two payload bytes are the code; the text after them is the reason.
        EXPECT_EQ(closing->payload.mid(2), "HELLO_REQUIRED");
        // A valid hello is sent after the server's close, followed by the answer to that close. If
        // the hello were still served, a welcome would show up in the bytes collected below.
        raw->write(frame(WebSocketFrames::BINARY, hello()));
        raw->write(close_frame(1008));
        EXPECT_TRUE(raw->closed_by_peer(1000)) << "the answer to the close ends the connection at once";
        raw->received += raw->socket.readAll();
        EXPECT_TRUE(raw->received.isEmpty()) << "the hello after the close is not answered";
    }
}

// A peer that neither answers the server's close nor ends its side is dropped once the close's wait is over,
// and not before.
TEST_F(WebSocketFramingTest, APeerThatNeverAnswersTheCloseIsDroppedAfterTheWait) {
    std::unique_ptr<RawClient> raw = upgraded();
    raw->write(frame(WebSocketFrames::BINARY, DedicatedWire::encode({{"type", "ping"}, {"at", 1}})));
    const std::optional<Frame> error = next_frame(*raw);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(message_of(*error).value("code").toString(), "HELLO_REQUIRED");
    const std::optional<Frame> closing = next_frame(*raw);
    ASSERT_TRUE(closing.has_value());
    EXPECT_EQ(closing->opcode, WebSocketFrames::CLOSE);
    // Half the wait must pass with the connection still open. The second call then allows the full
    // wait and three more seconds, so a slow machine does not fail the test.
    EXPECT_FALSE(raw->closed_by_peer(WebSocketConnection::CLOSE_WAIT_MS / 2)) << "the server waits for the answer";
    EXPECT_TRUE(raw->closed_by_peer(WebSocketConnection::CLOSE_WAIT_MS + 3000)) << "then drops the connection";
}

TEST_F(WebSocketFramingTest, AQtClientIsAdmittedAndSeesTheServersCloseCode) {
    QWebSocket socket;
    QList<QVariantMap> received;
    // Connected before the socket opens, so the welcome cannot arrive unheard.
    QObject::connect(&socket, &QWebSocket::binaryMessageReceived, &socket,
                     [&](const QByteArray &bytes) { received.append(DedicatedWire::decode_from_server(bytes, true)); });
    QSignalSpy opened(&socket, &QWebSocket::connected);
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(server.port())));
    ASSERT_TRUE(opened.wait(5000));
    socket.sendTextMessage(QString::fromUtf8(hello()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, 5000));
    EXPECT_EQ(received.front().value("type").toString(), "welcome");
    QSignalSpy pong(&socket, &QWebSocket::pong);
    socket.ping("kovrat");
    ASSERT_TRUE(pong.wait(5000));
    // The pong signal carries the elapsed time first and the payload second, hence index 1.
    EXPECT_EQ(pong.front().at(1).toByteArray(), "kovrat");
    QSignalSpy closed(&socket, &QWebSocket::disconnected);
    // Ends the actor's connection from inside the server, to see its code and reason through a
    // client that was not written for this test.
    server.socket_face().end_actor(actor, QStringLiteral("ACCOUNT_MOVED"));
    ASSERT_TRUE(closed.wait(5000));
    EXPECT_EQ(socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    EXPECT_EQ(socket.closeReason(), QStringLiteral("ACCOUNT_MOVED"));
}

// A member's socket read by a match thread: frames that come many to one read, and one frame cut across two
// reads, are served as they were sent, the match's inputs there and the rest on the hub's thread, in order.
TEST_F(WebSocketFramingTest, AMatchServedSocketServesManyFramesOfOneReadAndAFrameCutAcrossReadsInOrder) {
    RoomHub &hub = server.room_face().hub();
    // Set before the match starts, so that there are threads to take over the member's socket.
    hub.set_match_threads(2);
    std::unique_ptr<RawClient> raw = upgraded();
    raw->write(frame(WebSocketFrames::BINARY, hello()));
    const std::optional<Frame> welcome = next_frame(*raw);
    ASSERT_TRUE(welcome.has_value());
    ASSERT_EQ(message_of(*welcome).value("type").toString(), "welcome");
    // The room is set up by direct calls to the hub, so no replies have to be awaited between the
    // steps. One player a side and a bot on the other team are enough to start.
    hub.receive(actor, {{"type", "create"}, {"options", QVariantMap{{"size", 1}}}});
    hub.receive(actor, {{"type", "add_bot"}, {"team", 1}});
    hub.receive(actor, {{"type", "ready"}, {"ready", true}});
    hub.receive(actor, {{"type", "start"}});
    RoomHub::Room *room = hub.room(hub.room_of(actor));
    ASSERT_TRUE(room && room->match);
    // Lengthened so that the match does not end while the test is waiting.
    room->match->duration = 60.0;
    const QString room_id = room->state.id;
    const qint64 epoch = room->state.epoch;
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.socket_face().match_served_count() == 1; }, 5000))
        << "a match thread serves the member's socket";
    // An input names the room and its epoch as well as its sequence number, so both are read from
    // the running match first.
    const auto input = [&](qint64 seq) {
        return frame(WebSocketFrames::BINARY,
                     DedicatedWire::encode({{"type", "input"}, {"room", room_id}, {"epoch", epoch},
                                            {"input", InputCommand::make(seq, Vec2{1.0f, 0.0f}, 0.0, false)}}));
    };
    const auto ping = [&](int at) { return frame(WebSocketFrames::BINARY, DedicatedWire::encode({{"type", "ping"}, {"at", at}})); };
    // The pongs' "at", in the order they come (the match's snapshots between them are passed over).
    QList<int> pongs;
    const auto pongs_up_to = [&](int count) {
        return QTest::qWaitFor([&] {
            raw->received += raw->socket.readAll();
            // Takes every complete frame out before checking the count; a frame that is only
            // partly there stays in the buffer for the next pass.
            while (const std::optional<Frame> next = take_frame(raw->received)) {
                const QVariantMap message = message_of(*next);
                if (message.value("type") == QVariant("pong")) pongs.append(message.value("at").toInt());
            }
            return pongs.size() >= count;
        }, 5000);
    };
    // The inputs are counted from here, so the checks below compare with applied + 2 and then
    // applied + 3.
    const qint64 applied = room->inputs_applied;
    // One write: an input the match thread takes, a control frame, two pings and an input after them, which
    // waits behind them for the hub's thread.
    raw->write(input(1) + frame(WebSocketFrames::PING, "tik") + ping(1) + ping(2) + input(2));
    ASSERT_TRUE(pongs_up_to(2));
    EXPECT_EQ(pongs, QList<int>({1, 2}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return room->inputs_applied == applied + 2; }, 5000))
        << "both inputs reached the match: " << room->inputs_applied - applied;
    // An input cut in two, its halves read in passes apart, then a ping: the input is whole when it is read.
    QTest::qWait(50);
    const QByteArray cut = input(3) + ping(3);
    // The input message has more fields than the ping and is the longer of the two, so a cut after
    // a third of the bytes falls inside the input. The pause before the rest keeps the two writes
    // from being read as one.
    raw->write(cut.left(cut.size() / 3));
    QTest::qWait(60);
    raw->write(cut.mid(cut.size() / 3));
    ASSERT_TRUE(pongs_up_to(3));
    EXPECT_EQ(pongs, QList<int>({1, 2, 3}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return room->inputs_applied == applied + 3; }, 5000));
    EXPECT_EQ(server.socket_face().match_served_count(), 1) << "the socket stays with its match";
}

// The reader working in the caller's buffer reports what the copying reader does, however the stream is cut
// into reads; a message it hands as a view holds its bytes until the buffer is written again.
TEST(WebSocketFramesTest, ReadingInPlaceReportsWhatCopyingDoesForEveryCut) {
    const auto masked = [](int opcode, const QByteArray &payload, bool fin = true) {
        QByteArray out = RawClient::frame(opcode, payload, true);
        if (!fin) out[0] = char(out[0] & 0x7F);
        return out;
    };
    struct Case {
        const char *name;
        QByteArray stream;
        std::size_t events;
    };
    const QByteArray close_payload = WebSocketFrames::close_payload(1000, "bye");
    // The last number is how many events the stream must give. The fragments give three: the ping,
    // the joined "fragment" and "after". In the last two rows nothing is reported for the frame
    // after the close or after the bad text, so two remain.
    const std::vector<Case> cases = {
        {"many small messages", masked(2, "one") + masked(2, "two") + masked(1, "three") + masked(2, ""), 4},
        {"a long message between short ones", masked(2, "a") + masked(2, QByteArray(300, 'L')) + masked(2, "b"), 3},
        {"fragments with a ping between",
         masked(1, "frag", false) + masked(9, "tik") + masked(0, "ment") + masked(2, "after"), 3},
        {"a close ends the stream", masked(2, "last") + masked(8, close_payload) + masked(2, "unread"), 2},
        {"bad text fails after what came before", masked(2, "fine") + masked(1, "\xC3\x28") + masked(2, "x"), 2},
    };
    const auto same = [](const WebSocketFrames::Event &a, const WebSocketFrames::Event &b) {
        return a.kind == b.kind && a.text == b.text && a.code == b.code && a.payload == b.payload;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Reading the whole stream in one call gives the reference. Its event count is checked on
        // its own, since comparing the two readers would not show an event that both of them lose.
        WebSocketFrames whole(4096, 4096);
        std::vector<WebSocketFrames::Event> expected;
        whole.read(c.stream.constData(), c.stream.size(), expected);
        ASSERT_EQ(expected.size(), c.events);
        // Tries every piece size from one byte up to the whole stream. A masked message of three
        // bytes takes 2 + 4 + 3 = 9 bytes, so pieces of 4 cut it inside the mask and inside the
        // payload.
        for (qsizetype piece = 1; piece <= c.stream.size(); ++piece) {
            SCOPED_TRACE(piece);
            WebSocketFrames reader(4096, 4096);
            std::vector<WebSocketFrames::Event> seen;
            QByteArray buffer;
            for (qsizetype at = 0; at < c.stream.size(); at += piece) {
                // One buffer for every read, as a connection's is: each read overwrites the one before.
                buffer = c.stream.mid(at, piece);
                // mid() may share its bytes with c.stream, as when one piece covers all of it. The
                // buffer needs memory of its own, because the reader works in it and it is
                // overwritten below.
                buffer.detach();
                std::vector<WebSocketFrames::Event> batch;
                reader.read_in_place(buffer.data(), buffer.size(), batch);
                for (WebSocketFrames::Event &event : batch) {
                    // The payload may be only a view of the buffer. Building it anew from pointer
                    // and size copies the bytes, where copying the QByteArray would merely share
                    // the view.
                    event.payload = QByteArray(event.payload.constData(), event.payload.size());
                    seen.push_back(std::move(event));
                }
                // Overwrites the bytes just read. If the reader still relied on them for an
                // unfinished message, its later events would hold this filler and differ from the
                // expected ones.
                buffer.fill('\xEE');
            }
            // The sizes must match before the loop, which indexes both lists by the same number.
            ASSERT_EQ(seen.size(), expected.size());
            for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_TRUE(same(seen[i], expected[i])) << i;
        }
    }
}

TEST(WebSocketTextTest, OnlyStrictUtf8IsText) {
    struct Case {
        QByteArray bytes;
        bool valid;
    };
    // The refused rows are close neighbours of valid text. C0 AF would decode to 2F, a '/' that
    // fits in one byte. ED A0 80 would give D800, the first surrogate, and F4 90 80 80 would give
    // 110000, one past the last code point, which F4 8F BF BF reaches. The seven letters before E2
    // 82 put the broken character across an eight-byte boundary, so a check that goes through
    // ASCII in blocks is tested there too.
    const std::vector<Case> cases = {
        {"", true},
        {"plain ascii text that is longer than eight bytes", true},
        {QStringLiteral("Şampiyon ğüİıöç").toUtf8(), true},
        {"\xF0\x9F\x8F\x86 kupa", true},       // four bytes
        {"\xF4\x8F\xBF\xBF", true},            // U+10FFFF
        {"\xC3\x28", false},                   // a bad continuation
        {"\xC0\xAF", false},                   // overlong '/'
        {"\xE0\x80\xAF", false},               // overlong, three bytes
        {"\xED\xA0\x80", false},               // a surrogate
        {"\xF4\x90\x80\x80", false},           // past U+10FFFF
        {"\xF8\x88\x80\x80\x80", false},       // five bytes
        {"abcdefg\xE2\x82", false},            // cut short at the end
        {"\x80", false},                       // a lone continuation
    };
    for (const Case &c : cases) {
        // Shown in hex because several of the rows are not printable text.
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        EXPECT_EQ(WebSocketFrames::valid_utf8(c.bytes.constData(), c.bytes.size()), c.valid);
    }
}

}  // namespace
}  // namespace kovrat::server

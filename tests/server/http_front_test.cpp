/*
 * Drives the HTTP front of a running game server over raw connections, so that malformed,
 * oversized, unfinished and surplus requests can be sent byte by byte. Each test opens clients
 * through the fixture, writes request text, and reads up to the part of the reply it needs,
 * usually the end of the headers. The fixture's short deadlines and small connection share shape
 * the tests: held connections expire within a fraction of a second, and no more than four may be
 * open at once unless the refusal itself is wanted.
 */
#include "server/game_server.h"
#include "server/http_front.h"
#include "server/raw_client.h"

#include <QHttpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kovrat::server {
namespace {

// The game server's real port, spoken to in raw HTTP: what a hostile or broken client sends and what the front
// reader makes of it before the HTTP server would have buffered it.
class HttpFrontTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        GameServer::Settings settings;
        settings.data_folder = folder.path();
        // The deadlines are 300 ms so that they expire well inside the waits of two to three
        // seconds used below. A test that pauses longer than this between writes would lose its
        // connection.
        settings.http.header_ms = 300;
        settings.http.body_ms = 300;
        settings.http.idle_ms = 300;
        settings.http.per_address = 4;
        const Outcome started = server.start(settings);
        ASSERT_TRUE(started.ok()) << started.reason().toStdString();
    }
    std::unique_ptr<RawClient> client() {
        auto raw = std::make_unique<RawClient>(server.port());
        EXPECT_TRUE(raw->connected());
        return raw;
    }
    // Twelve characters cover the version and the code, as in "HTTP/1.1 413", and leave out the
    // reason phrase.
    static QByteArray status_of(const QByteArray &reply) { return reply.left(12); }

    // Declared before the server, so it is destroyed after it and the data folder outlives its
    // user.
    QTemporaryDir folder;
    GameServer server;
};

TEST_F(HttpFrontTest, ABodyDeclaredPastItsRouteIsRefusedOnItsHeaders) {
    struct Case {
        const char *request;
        const char *status;
    };
    // In the third case two different lengths leave the end of the body undecided, so the request
    // is malformed (400) and not merely too large.
    const std::vector<Case> cases = {
        // /auth takes no body: 300 MB announced, none of it sent.
        {"POST /auth HTTP/1.1\r\nHost: x\r\nContent-Length: 300000000\r\n\r\n", "HTTP/1.1 413"},
        {"POST /bootstrap HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: 257\r\n\r\n", "HTTP/1.1 413"},
        {"POST /bootstrap HTTP/1.1\r\nHost: x\r\nContent-Length: 12\r\nContent-Length: 13\r\n\r\n", "HTTP/1.1 400"},
        // No route takes these: the gate's own answer, still on the headers alone.
        {"POST /healthz HTTP/1.1\r\nHost: x\r\nContent-Length: 300000000\r\n\r\n", "HTTP/1.1 405"},
        {"PUT /nowhere HTTP/1.1\r\nHost: x\r\nContent-Length: 300000000\r\n\r\n", "HTTP/1.1 404"},
        {"POST /bootstrap HTTP/1.1\r\nHost: x\r\nContent-Length: -1\r\n\r\n", "HTTP/1.1 400"},
        {"POST /bootstrap HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip\r\n\r\n", "HTTP/1.1 400"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.request);
        // A new connection per case, because a refusal ends the old one. Waiting for that close
        // also keeps the loop from piling up connections against the limit of four.
        std::unique_ptr<RawClient> raw = client();
        raw->write(c.request);
        EXPECT_EQ(status_of(raw->read_until("\r\n\r\n", 2000)), QByteArray(c.status));
        EXPECT_TRUE(raw->closed_by_peer(2000));
    }
    std::unique_ptr<RawClient> raw = client();
    // The padding alone is as long as the limit, so together with the request line and the other
    // headers the head is certainly past it.
    raw->write("GET /healthz HTTP/1.1\r\nHost: x\r\nX-Pad: " + QByteArray(HttpFront::MAX_HEADER_BYTES, 'a') + "\r\n\r\n");
    EXPECT_EQ(status_of(raw->read_until("\r\n\r\n", 2000)), QByteArray("HTTP/1.1 431"));
}

TEST_F(HttpFrontTest, RequestsWithinTheirLimitsAreServedOnOneConnection) {
    std::unique_ptr<RawClient> raw = client();
    const QByteArray json = R"({"game_protocol":31})";
    // Two requests written at once, then a third whose declared body is past the limit.
    raw->write("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"
               "POST /bootstrap HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: " +
               QByteArray::number(json.size()) + "\r\n\r\n" + json);
    // The text "config" is awaited because it belongs to the second reply; stopping at the first
    // blank line could return before that reply has arrived.
    const QByteArray replies = raw->read_until("\"config\"", 3000);
    EXPECT_TRUE(replies.startsWith("HTTP/1.1 200")) << replies.left(200).constData();
    EXPECT_EQ(replies.count("HTTP/1.1 200"), 2) << replies.constData();
    // Without this the next read would find the blank line of the earlier replies and report their
    // 200.
    raw->received.clear();
    raw->write("POST /bootstrap HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n");
    EXPECT_EQ(status_of(raw->read_until("\r\n\r\n", 2000)), QByteArray("HTTP/1.1 413"));
}

TEST_F(HttpFrontTest, AChunkedBodyIsCountedAsItArrives) {
    const QByteArray json = R"({"game_protocol":31})";
    std::unique_ptr<RawClient> small = client();
    // Chunk sizes are hexadecimal: the 20 bytes of JSON are announced as 14, and the zero-sized
    // chunk ends the body.
    small->write("POST /bootstrap HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n" +
                 QByteArray::number(json.size(), 16) + "\r\n" + json + "\r\n0\r\n\r\n");
    EXPECT_EQ(status_of(small->read_until("\r\n\r\n", 2000)), QByteArray("HTTP/1.1 200"));

    std::unique_ptr<RawClient> large = client();
    large->write("POST /bootstrap HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
    // Hexadecimal 64 is 100 bytes, so 300 arrive in three chunks. No closing chunk is sent, so the
    // refusal must come from the running total and not from a finished body.
    for (int i = 0; i < 3; ++i) large->write("64\r\n" + QByteArray(100, ' ') + "\r\n");
    EXPECT_EQ(status_of(large->read_until("\r\n\r\n", 2000)), QByteArray("HTTP/1.1 413"));
    EXPECT_TRUE(large->closed_by_peer(2000));
}

TEST_F(HttpFrontTest, HalfSentAndIdleConnectionsAreClosedOnTheirDeadlines) {
    std::unique_ptr<RawClient> half_head = client();
    half_head->write("POST /bootstrap HTTP/1.1\r\nHost: x\r\n");
    std::unique_ptr<RawClient> half_body = client();
    // Four of the 100 declared bytes are sent, so the head is complete and it is the body deadline
    // that runs out.
    half_body->write("POST /bootstrap HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"a\"");
    std::unique_ptr<RawClient> idle = client();
    EXPECT_EQ(status_of(half_head->read_until("\r\n\r\n", 3000)), QByteArray("HTTP/1.1 408"));
    EXPECT_EQ(status_of(half_body->read_until("\r\n\r\n", 3000)), QByteArray("HTTP/1.1 408"));
    EXPECT_TRUE(half_head->closed_by_peer(2000));
    EXPECT_TRUE(half_body->closed_by_peer(2000));
    // This client sent nothing, so there is no request to answer: its connection closes without
    // the 408 the other two receive.
    EXPECT_TRUE(idle->closed_by_peer(3000));
    EXPECT_TRUE(idle->received.isEmpty());
}

TEST_F(HttpFrontTest, OneAddressHoldsOnlyItsShareOfConnections) {
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(client());
        // An unfinished head keeps the connection occupied until its 300 ms deadline, so the steps
        // up to the extra client have to fit in that time.
        held.back()->write("GET /heal");  // half a request each
    }
    const auto *front = qobject_cast<const HttpFront *>(server.game_http().servers().value(0));
    ASSERT_NE(front, nullptr);
    // A client can count as connected before the server has taken the connection up. Waiting for
    // four watched ones makes sure that the extra client is the fifth.
    ASSERT_TRUE(QTest::qWaitFor([&] { return front->watched_connections() == 4; }, 1000));
    std::unique_ptr<RawClient> extra = client();
    // A complete, valid request, so the 503 can only come from the connection share.
    extra->write("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(status_of(extra->read_until("\r\n\r\n", 2000)), QByteArray("HTTP/1.1 503"));
    // Once the held ones are gone (their deadline), the address is served again.
    for (auto &raw : held) EXPECT_TRUE(raw->closed_by_peer(3000));
    std::unique_ptr<RawClient> later = client();
    later->write("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(status_of(later->read_until("\r\n\r\n", 2000)), QByteArray("HTTP/1.1 200"));
}

}  // namespace
}  // namespace kovrat::server

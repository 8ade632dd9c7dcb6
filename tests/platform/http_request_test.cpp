/*
 * Runs HttpRequest against local servers and checks the HttpReply it hands back. Most tests script
 * a ScriptedHttpServer, send one GET through fetch() and compare the status, body, fault or
 * headers; one test starts the real server process instead. The last two call get() themselves,
 * because they are about refused and cancelled transfers, where fetch() would hide the details. A
 * request carries one transfer at a time and reports its end through finished.
 */
#include "core/base/log.h"
#include "platform/http_request.h"
#include "support/scripted_http_server.h"
#include "support/server_process.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kovrat {
namespace {

using testing::ScriptedHttpServer;
using testing::ServerProcess;
using Fault = HttpReply::Fault;

// With the defaults no header set and no token are used. Tests about authorization have to pass
// both, because the ACCOUNT set without a token is refused.
HttpRequest::Options options(int timeout_ms, qint64 max_bytes, HttpRequest::Headers headers = HttpRequest::Headers::NONE,
                             const QByteArray &token = {}) {
    HttpRequest::Options out;
    out.timeout_ms = timeout_ms;
    out.max_bytes = max_bytes;
    out.headers = headers;
    out.token = token;
    return out;
}

// Sends one request and waits for its single `finished`.
std::optional<HttpReply> fetch(HttpRequest &request, const QUrl &url, HttpRequest::Options options) {
    // The spy is attached before get(), so a finished signal sent early is still counted.
    QSignalSpy spy(&request, &HttpRequest::finished);
    // No value means that the send was refused, that nothing arrived in time, or that finished
    // came more than once. A failed transfer is still a value, with its cause in the reply's
    // failure field.
    if (!request.get(url, std::move(options))) return std::nullopt;
    // The wait of 5000 ms is longer than the time-outs passed to fetch() here, 3000 ms at most, so
    // the request's own time-out gets to report first.
    if (!spy.wait(5000) || spy.size() != 1) return std::nullopt;
    return spy.takeFirst().at(0).value<HttpReply>();
}

TEST(HttpRequestTest, HealthOfTheRealServerIsAJsonObject) {
    ServerProcess server;
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    HttpRequest request;
    const auto reply = fetch(request, server.url("/healthz"), options(3000, 1024));
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->ok(200));
    EXPECT_TRUE(reply->json_media_type());
    ASSERT_TRUE(reply->json_object());
    EXPECT_EQ(reply->json_object()->value("ready"), QVariant(true));
    EXPECT_FALSE(request.busy());
}

// One scripted answer, byte for byte as it goes over the wire, with the cap that applies and the
// fault expected from it.
struct Misbehaviour {
    const char *name;
    QByteArray raw;  // empty: the server never answers
    qint64 max_bytes;
    Fault failure;
};

TEST(HttpRequestTest, MisbehavingServersFailAndKeepNoBody) {
    // 2000 bytes against a cap of 1024. One row declares the length, so the header already shows
    // that it is too much. The other leaves it out and ends by closing the connection, so the
    // excess shows only by counting the bytes that arrive.
    const QByteArray big(2000, 'x');
    const QList<Misbehaviour> cases{
        {"redirect", "HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\nContent-Length: 2\r\n\r\n{}", 1024,
         Fault::REDIRECT},
        {"declared over the cap", "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2000\r\n\r\n" + big,
         1024, Fault::TOO_LARGE},
        {"undeclared over the cap", "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n" + big,
         1024, Fault::TOO_LARGE},
        {"silent past the time-out", QByteArray(), 1024, Fault::TIMEOUT},
    };
    for (const Misbehaviour &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHttpServer server;
        ASSERT_TRUE(server.listen());
        server.answer_raw(c.raw);
        HttpRequest request;
        // 300 ms keeps the silent row short while staying well below the wait in fetch().
        const auto reply = fetch(request, server.url("/x"), options(300, c.max_bytes));
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->failure, c.failure);
        EXPECT_FALSE(reply->ok(200));
        // The redirect row sends two bytes and the oversized rows send 2000, yet none of them may
        // be left in a failed reply.
        EXPECT_TRUE(reply->body.isEmpty());
        EXPECT_FALSE(request.busy());
    }
}

TEST(HttpRequestTest, ABodyExactlyAtTheCapPasses) {
    ScriptedHttpServer server;
    ASSERT_TRUE(server.listen());
    // The cap is inclusive: 1024 bytes under a cap of 1024 pass.
    server.answer(200, QByteArray(1024, ' '));
    HttpRequest request;
    const auto reply = fetch(request, server.url("/x"), options(3000, 1024));
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->ok(200));
    EXPECT_EQ(reply->body.size(), 1024);
}

TEST(HttpRequestTest, ErrorStatusesAreTransferredWithTheirBody) {
    ScriptedHttpServer server;
    ASSERT_TRUE(server.listen());
    server.answer(404, R"({"error":"NOT_FOUND"})");
    HttpRequest request;
    const auto reply = fetch(request, server.url("/x"), options(3000, 1024));
    ASSERT_TRUE(reply);
    // transferred() and ok() answer different questions. The 404 arrived complete, so its error
    // body can be read, but its status is not the 200 that was asked for.
    EXPECT_TRUE(reply->transferred());
    EXPECT_EQ(reply->status, 404);
    EXPECT_FALSE(reply->ok(200));
    ASSERT_TRUE(reply->json_object());
    EXPECT_EQ(reply->json_object()->value("error").toString(), "NOT_FOUND");
}

// Three separate answers about one reply: whether the type is exactly JSON, whether it mentions
// JSON at all, and whether the body parses as an object. None of them follows from another.
struct TypeCase {
    const char *content_type;
    QByteArray body;
    bool exact_json_type;
    bool mentions_json;
    bool object;
};

TEST(HttpRequestTest, MediaTypeAndJsonObjectRules) {
    // Letter case and a charset parameter do not matter to the exact type. application/json-patch
    // only mentions JSON. The body is judged without regard to the type, so text/plain can still
    // yield an object, while an array or an object followed by further text yields none.
    const QList<TypeCase> cases{
        {"application/json", R"({"a":1})", true, true, true},
        {"Application/JSON; charset=utf-8", R"({"a":1})", true, true, true},
        {"text/plain", R"({"a":1})", false, false, true},
        {"application/json-patch", R"({"a":1})", false, true, true},
        {"", R"({"a":1})", false, false, true},
        {"application/json", "not json", true, true, false},
        {"application/json", "[1,2]", true, true, false},
        {"application/json", R"({"a":1} trailing)", true, true, false},
    };
    for (const TypeCase &c : cases) {
        SCOPED_TRACE(c.content_type);
        ScriptedHttpServer server;
        ASSERT_TRUE(server.listen());
        server.answer(200, c.body, c.content_type);
        HttpRequest request;
        const auto reply = fetch(request, server.url("/x"), options(3000, 1024));
        ASSERT_TRUE(reply);
        // A body that is not JSON leaves ok(200) true, so callers that need an object must ask for
        // it as well.
        ASSERT_TRUE(reply->ok(200));
        EXPECT_EQ(reply->json_media_type(), c.exact_json_type);
        EXPECT_EQ(reply->mentions_json_type(), c.mentions_json);
        EXPECT_EQ(reply->json_object().has_value(), c.object);
    }
}

// The expected names have to be listed alphabetically, because the received names are sorted
// before the two lists are compared.
struct HeaderCase {
    HttpRequest::Headers headers;
    QList<QByteArray> expected;  // our headers, lower case; the network layer's own are left out
};

TEST(HttpRequestTest, EachHeaderSetIsExactlyItsOwn) {
    // Names Qt's network layer may add by itself. They are written in lower case because the
    // received names are compared with them exactly.
    static const QList<QByteArray> TRANSPORT{"host", "connection", "accept-encoding", "accept-language",
                                             "user-agent", "content-length"};
    using H = HttpRequest::Headers;
    QStringList logged;
    // The sink writes into the local list by reference, so it has to be removed before that list
    // goes out of scope.
    Log::set_sink([&logged](const QString &line) { logged.append(line); });
    const QList<HeaderCase> cases{
        {H::NONE, {}},
        {H::PUBLIC_DOCUMENT, {"accept", "cache-control"}},
        {H::ACCOUNT, {"authorization", "cache-control", "content-type"}},
        {H::ACCOUNT_NO_TYPE, {"authorization", "cache-control"}},
        {H::BEARER, {"authorization"}},
        {H::BEARER_JSON, {"authorization", "content-type"}},
    };
    for (const HeaderCase &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.headers));
        ScriptedHttpServer server;
        ASSERT_TRUE(server.listen());
        server.answer(200, "{}");
        HttpRequest request;
        // The token is passed for every header set, also for NONE and PUBLIC_DOCUMENT. Those rows
        // therefore show that having a token is not enough to send an authorization header.
        ASSERT_TRUE(fetch(request, server.url("/x"), options(3000, 1024, c.headers, "tok-123")));
        QList<QByteArray> ours;
        for (const QByteArray &name : server.last_header_names()) {
            if (!TRANSPORT.contains(name)) ours.append(name);
        }
        std::sort(ours.begin(), ours.end());
        EXPECT_EQ(ours, c.expected);
        if (c.expected.contains("authorization")) {
            EXPECT_EQ(server.last_header("Authorization"), "Bearer tok-123");
        }
        if (c.headers == H::PUBLIC_DOCUMENT) {
            EXPECT_EQ(server.last_header("Accept"), "application/json");
            EXPECT_EQ(server.last_header("Cache-Control"), "no-cache");
        }
        if (c.headers == H::ACCOUNT) {
            EXPECT_EQ(server.last_header("Cache-Control"), "no-store");
        }
    }
    Log::set_sink({});
    // The connect token never reaches a log line.
    EXPECT_TRUE(logged.filter("tok-123").isEmpty());
}

TEST(HttpRequestTest, RefusedSendsSendNothing) {
    ScriptedHttpServer server;
    ASSERT_TRUE(server.listen());
    // With a server that stays silent, the one accepted transfer further down remains under way
    // until it is cancelled.
    server.never_answer();
    HttpRequest request;
    QSignalSpy spy(&request, &HttpRequest::finished);
    // Plain http to a host that is not this machine is refused.
    EXPECT_FALSE(request.get(QUrl("http://example.com/healthz"), {}));
    // The name localhost is refused although a server listens on that port; the address the other
    // tests reach through server.url() is accepted.
    EXPECT_FALSE(request.get(QUrl(QStringLiteral("http://localhost:%1/x").arg(server.port())), {}));
    // A user name and password inside the address are refused even over https.
    EXPECT_FALSE(request.get(QUrl("https://user:pw@example.com/x"), {}));
    EXPECT_FALSE(request.get(QUrl("ftp://127.0.0.1/x"), {}));
    // The address is fine here; what is lacking is the token that the ACCOUNT headers need.
    EXPECT_FALSE(request.get(server.url("/x"), options(3000, 1024, HttpRequest::Headers::ACCOUNT)));
    EXPECT_TRUE(HttpRequest::allowed_url(QUrl("https://oyun.example.com")));

    ASSERT_TRUE(request.get(server.url("/x"), options(3000, 1024)));
    EXPECT_TRUE(request.busy());
    EXPECT_FALSE(request.get(server.url("/y"), options(3000, 1024)));  // one transfer at a time
    request.cancel();
    EXPECT_FALSE(request.busy());
    // Neither the refused sends nor the cancelled one emits finished, so a caller must act on the
    // false from get() and must not wait for a signal after cancel().
    EXPECT_TRUE(spy.isEmpty());
}

TEST(HttpRequestTest, ACancelledTransferNeverLandsAndTheNextOneDoes) {
    ScriptedHttpServer slow;
    ASSERT_TRUE(slow.listen());
    slow.never_answer();
    ScriptedHttpServer quick;
    ASSERT_TRUE(quick.listen());
    quick.answer(200, R"({"n":2})");

    HttpRequest request;
    QSignalSpy spy(&request, &HttpRequest::finished);
    // If cancel() left this transfer or its 200 ms time-out alive, its end could reach the same
    // spy as the second request's. The single signal with n equal to 2 shows that only the second
    // one landed.
    ASSERT_TRUE(request.get(slow.url("/first"), options(200, 1024)));
    const quint64 first = request.generation();
    request.cancel();
    ASSERT_TRUE(request.get(quick.url("/second"), options(3000, 1024)));
    // The generation has grown by the time the second transfer is under way, which lets a caller
    // tell the two apart.
    EXPECT_GT(request.generation(), first);
    ASSERT_TRUE(spy.wait(5000));
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<HttpReply>().json_object()->value("n").toInt(), 2);
}

}  // namespace
}  // namespace kovrat

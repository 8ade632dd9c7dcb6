/*
 * Tests how a device gets into the server, from the HTTP request to an open socket. post() passes
 * hand-built requests straight to the game gate, while hello() dials the real WebSocket port on
 * loopback. On the main path a device key signs a token, /auth trades it for a ticket, and the
 * first socket message spends that ticket. Setup codes are a second path: they are issued on the
 * server's worker or from the command line and spent once at /setup. Tests that start a second
 * GameServer share the data folder with the first, so they pass only if the state lives there and
 * not in memory.
 */
#include "protocol/dedicated_wire.h"
#include "core/base/monotonic_clock.h"
#include "platform/connect_token.h"
#include "platform/device_key.h"
#include "server/faces/setup_face.h"
#include "server/faces/socket_face.h"
#include "server/game_server.h"
#include "server/in_process_server_test.h"
#include "support/server_process.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

#include <gtest/gtest.h>

namespace kovrat::server {
namespace {

// The helpers and tests share the inherited server, folder, key and actor; a ticket from
// ticket_for(key) belongs to that same actor, which the welcome checks rely on.
class AdmissionFacesTest : public DeviceServerTest {
protected:

    // Calls the gate directly, so no HTTP client fills in headers: Content-Length has to be set
    // here from the body. An empty argument leaves its header out altogether, which is how a case
    // with an empty token sends no Authorization at all.
    ServerReply post(const QString &path, const QByteArray &body, const QByteArray &bearer = {},
                     const QByteArray &content_type = {}) {
        ServerRequest request;
        request.method = "POST";
        request.path = path;
        request.body = body;
        if (!bearer.isEmpty()) request.headers.append({"Authorization", "Bearer " + bearer});
        if (!content_type.isEmpty()) request.headers.append({"Content-Type", content_type});
        if (!body.isEmpty()) request.headers.append({"Content-Length", QByteArray::number(body.size())});
        return server.game_gate().answer(request);
    }

    // A body that is not a JSON object gives an empty map, so a wrong reply shows up as a failed
    // value check.
    static QVariantMap json(const ServerReply &reply) { return QJsonDocument::fromJson(reply.body).object().toVariantMap(); }

    // A raw socket to /ws that has sent `first` and collected what came back until it closed or welcomed.
    struct Peer {
        std::unique_ptr<QWebSocket> socket = std::make_unique<QWebSocket>();
        QList<QVariantMap> received;
    };
    // The message handler keeps a raw pointer to the Peer, so the Peer lives on the heap: its
    // address stays the same when the unique_ptr is returned to the test.
    std::unique_ptr<Peer> hello(const QString &ticket) {
        auto peer = std::make_unique<Peer>();
        Peer *raw = peer.get();
        QObject::connect(raw->socket.get(), &QWebSocket::binaryMessageReceived, raw->socket.get(),
                         [raw](const QByteArray &bytes) { raw->received.append(DedicatedWire::decode_from_server(bytes, true)); });
        // The spy is attached before open() so the connected signal cannot be missed.
        QSignalSpy opened(raw->socket.get(), &QWebSocket::connected);
        raw->socket->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(server.port())));
        EXPECT_TRUE(opened.wait(5000));
        raw->socket->sendBinaryMessage(DedicatedWire::encode({{"type", "hello"}, {"protocol", 1}, {"ticket", ticket}}));
        // Returns at the first decoded message, welcome or error alike. Later messages are still
        // appended while the test runs the event loop, so callers check the size before they
        // index.
        EXPECT_TRUE(QTest::qWaitFor([raw] { return !raw->received.isEmpty(); }, 5000));
        return peer;
    }
};

}  // namespace

TEST_F(AdmissionFacesTest, AuthIssuesATicketOnlyForAValidToken) {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const ServerReply good = post("/auth", {}, ConnectToken::make(key, now).toLatin1());
    ASSERT_EQ(good.status, 200);
    const QVariantMap ticket = json(good);
    EXPECT_EQ(ticket.value("actor").toString(), actor);
    EXPECT_EQ(ticket.value("ws_path").toString(), "/ws");
    EXPECT_EQ(ticket.value("protocol").toInt(), 1);
    EXPECT_EQ(ticket.value("game_protocol").toInt(), 31);
    // The ticket's lifetime is bounded to 1 to 120 seconds; the expired-ticket case in
    // SocketHelloOutcomes depends on this upper bound.
    const qint64 lifetime = ticket.value("expires_at").toLongLong() - ticket.value("issued_at").toLongLong();
    EXPECT_GT(lifetime, 0);
    EXPECT_LE(lifetime, 120);

    // Forged, another key's claim, expired, from the future, altered: each refused.
    DeviceKey other;
    ASSERT_TRUE(other.load_or_create(folder.filePath("other.pem")));
    const QByteArray token = ConnectToken::make(key, now).toLatin1();
    const QList<QByteArray> parts = token.split('.');
    // A token is three base64url parts joined by dots. Here the middle one is decoded, given
    // another actor's "sub" and put back between the original first part and signature, so the
    // signature no longer covers the text.
    QVariantMap claims = QJsonDocument::fromJson(QByteArray::fromBase64(parts.at(1), QByteArray::Base64UrlEncoding)).object().toVariantMap();
    claims.insert("sub", DeviceKey::actor_of(other.public_der()));
    const QByteArray swapped_sub = parts.at(0) + "." +
                                   QJsonDocument(QJsonObject::fromVariantMap(claims)).toJson(QJsonDocument::Compact).toBase64(
                                       QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals) +
                                   "." + parts.at(2);
    QByteArray flipped = token;
    // The third character from the end is used because all six of its bits belong to the
    // signature; the last character has unused bits, and changing those might leave the bytes
    // equal. Choosing B for A and A for anything else guarantees a real change.
    flipped[flipped.size() - 3] = flipped.at(flipped.size() - 3) == 'A' ? 'B' : 'A';
    // Signed by the key's holder with "pub" one byte longer than the key's encoding, "sub" its hash: the same key
    // as another actor.
    constexpr auto BASE64URL = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
    // Appending the char adds one zero byte; a "\0" string literal would add nothing.
    const QByteArray longer_pub = key.public_der() + '\0';
    // This copy already holds the swapped "sub", but both "pub" and "sub" are overwritten below.
    // They then agree with each other, and the signature is genuine, so the refusal has to come
    // from the form of "pub" itself.
    QVariantMap longer = claims;
    longer.insert("pub", QString::fromLatin1(longer_pub.toBase64(BASE64URL)));
    longer.insert("sub", DeviceKey::actor_of(longer_pub));
    const QByteArray longer_part =
        parts.at(0) + "." + QJsonDocument(QJsonObject::fromVariantMap(longer)).toJson(QJsonDocument::Compact).toBase64(BASE64URL);
    const QByteArray second_actor = longer_part + "." + key.sign(longer_part).toBase64(BASE64URL);
    // The same signature's last character with other unused bits: the same bytes, another token text.
    QByteArray restyled = token;
    restyled.back() = char(restyled.back() + 1);  // its low four bits are unused: A, Q, g or w become B, R, h, x
    // Guards the case itself: both texts must decode to the same signature bytes, otherwise the
    // restyled token would merely be another bad signature.
    ASSERT_EQ(QByteArray::fromBase64(restyled.split('.').at(2), QByteArray::Base64UrlEncoding),
              QByteArray::fromBase64(parts.at(2), QByteArray::Base64UrlEncoding));
    struct Case {
        const char *name;
        QByteArray token;
        const char *code;
    };
    // The empty token gets its own code because no header is sent. The last three rows are
    // properly signed and fail on time alone: dated 400 seconds back, dated 120 seconds ahead, or
    // made with a lifetime of 3600.
    const std::vector<Case> cases = {
        {"no token", {}, "TOKEN_MISSING"},
        {"garbage", "abc.def.ghi", "TOKEN_INVALID"},
        {"claims another actor", swapped_sub, "TOKEN_INVALID"},
        {"signature altered", flipped, "TOKEN_INVALID"},
        {"one key as a second actor", second_actor, "TOKEN_INVALID"},
        {"signature text restyled", restyled, "TOKEN_INVALID"},
        {"expired", ConnectToken::make(key, now - 400).toLatin1(), "TOKEN_INVALID"},
        {"issued in the future", ConnectToken::make(key, now + 120).toLatin1(), "TOKEN_INVALID"},
        {"lifetime too long", ConnectToken::make(key, now, 3600).toLatin1(), "TOKEN_INVALID"},
    };
    for (const Case &c : cases) {
        const ServerReply refused = post("/auth", {}, c.token);
        EXPECT_EQ(refused.status, 401) << c.name;
        EXPECT_EQ(refused.error_code(), c.code) << c.name;
    }
    // /auth takes no body: even two bytes beside a genuine token are refused.
    EXPECT_EQ(post("/auth", "{}", token, "application/json").error_code(), "BODY_TOO_LARGE");
}

TEST_F(AdmissionFacesTest, BootstrapAndOneUseSetupCodes) {
    const ServerReply boot = post("/bootstrap", R"({"game_protocol":31})", {}, "application/json");
    ASSERT_EQ(boot.status, 200);
    const QVariantMap config = json(boot).value("config").toMap();
    // QVariantMap returns its keys sorted, so the expected list is alphabetical, and the
    // comparison also fails on any additional key.
    EXPECT_EQ(config.keys(), (QStringList{"client_id", "client_secret", "deployment_id", "product_id", "sandbox_id"}));
    EXPECT_EQ(post("/bootstrap", R"({"game_protocol":30})", {}, "application/json").error_code(), "PROTOCOL_MISMATCH");
    EXPECT_EQ(post("/bootstrap", R"({"game_protocol":31,"x":1})", {}, "application/json").error_code(), "BAD_REQUEST");

    QString code;
    // The code is written by reference on the worker and read on the next line, so this relies on
    // run() returning after the job has finished.
    server.worker().run([&] { code = server.setup_face().issue_code(); });
    const QByteArray body = "{\"code\":\"" + code.toLatin1() + "\"}";
    const ServerReply first = post("/setup", body, {}, "application/json");
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(json(first).value("config").toMap(), config);  // the same values for every device
    EXPECT_EQ(post("/setup", body, {}, "application/json").error_code(), "INVALID_CODE");
    // A code of the wrong shape is a bad request, distinct from a well-formed one that is already
    // spent.
    EXPECT_EQ(post("/setup", R"({"code":"short"})", {}, "application/json").error_code(), "BAD_REQUEST");

    // The values are made once per data folder.
    GameServer again;
    GameServer::Settings settings;
    settings.data_folder = folder.path();
    ASSERT_TRUE(again.start(settings));
    ServerRequest request;
    request.method = "POST";
    request.path = "/bootstrap";
    request.body = R"({"game_protocol":31})";
    // post() talks to the first server, so the request for the second one is built by hand,
    // Content-Length included.
    request.headers = {{"Content-Type", "application/json"}, {"Content-Length", QByteArray::number(request.body.size())}};
    EXPECT_EQ(json(again.game_gate().answer(request)).value("config").toMap(), config);
}

TEST_F(AdmissionFacesTest, SetupCodesAndTicketsOutliveARestart) {
    QString code;
    QString spare;
    server.worker().run([&] {
        code = server.setup_face().issue_code();
        spare = server.setup_face().issue_code();
    });
    const QString ticket = ticket_for(key);
    ASSERT_FALSE(code.isEmpty());
    ASSERT_FALSE(ticket.isEmpty());

    // Another server on the same database (after a restart, or beside this one) honours both, once.
    GameServer again;
    GameServer::Settings settings;
    settings.data_folder = folder.path();
    ASSERT_TRUE(again.start(settings));
    std::optional<QString> first;
    // Starts as an engaged optional, so the nullopt expected below can only have come from
    // redeem().
    std::optional<QString> second = QString();
    again.worker().run([&] { first = again.admission_tickets().redeem(ticket); });
    server.worker().run([&] { second = server.admission_tickets().redeem(ticket); });
    EXPECT_EQ(first, std::optional<QString>(actor));
    EXPECT_EQ(second, std::nullopt) << "spent on the other server";
    const QByteArray body = "{\"code\":\"" + code.toLatin1() + "\"}";
    ServerRequest request;
    request.method = "POST";
    request.path = "/setup";
    request.body = body;
    request.headers = {{"Content-Type", "application/json"}, {"Content-Length", QByteArray::number(body.size())}};
    EXPECT_EQ(again.game_gate().answer(request).status, 200);
    // The very same request fails here because the other server spent the code in the shared
    // database.
    EXPECT_EQ(server.game_gate().answer(request).error_code(), "INVALID_CODE");

    // Nothing stored can be replayed: only hashes are kept.
    QSqlQuery rows(server.database().connection());
    // The spare code was issued but not spent, so the stored values are compared with a code that
    // is still outstanding.
    ASSERT_TRUE(rows.exec("SELECT code_hash FROM setup_codes"));
    while (rows.next()) EXPECT_NE(rows.value(0).toString(), spare);
}

TEST_F(AdmissionFacesTest, TheOperatorIssuesASetupCodeFromTheCommandLine) {
    QProcess issue;
    // A separate process works on the same data folder while the in-process server keeps running.
    issue.start(testing::ServerProcess::executable(), {"--data", folder.path(), "--issue-setup-code"});
    ASSERT_TRUE(issue.waitForFinished(10000));
    ASSERT_EQ(issue.exitCode(), 0) << issue.readAllStandardError().toStdString();
    // The command prints the code followed by a line ending; trimming leaves the 32 characters
    // that /setup expects.
    const QByteArray code = issue.readAllStandardOutput().trimmed();
    ASSERT_EQ(code.size(), 32);
    const ServerReply reply = post("/setup", "{\"code\":\"" + code + "\"}", {}, "application/json");
    EXPECT_EQ(reply.status, 200) << "the running server takes the code the command stored";
}

TEST_F(AdmissionFacesTest, SocketHelloOutcomes) {
    QSignalSpy admitted(&server.socket_face(), &SocketFace::admitted);
    const QString ticket = ticket_for(key);
    auto peer = hello(ticket);
    ASSERT_EQ(peer->received.size(), 1);
    const QVariantMap welcome = peer->received.at(0);
    EXPECT_EQ(welcome.value("type").toString(), "welcome");
    EXPECT_EQ(welcome.value("actor").toString(), actor);
    EXPECT_EQ(welcome.value("authority").toString(), "@server");
    EXPECT_EQ(welcome.value("protocol").toInt(), 1);
    EXPECT_EQ(welcome.value("snapshot_codec").toString(), "deflate-v1");
    EXPECT_EQ(admitted.size(), 1);

    // Ping gets pong with its own "at".
    peer->socket->sendBinaryMessage(DedicatedWire::encode({{"type", "ping"}, {"at", 4321}}));
    QTRY_COMPARE_WITH_TIMEOUT(peer->received.size(), 2, 5000);
    // The whole map is compared, so the pong may carry nothing besides its type and the echoed
    // value.
    EXPECT_EQ(peer->received.at(1), (QVariantMap{{"type", "pong"}, {"at", 4321}}));

    struct Case {
        const char *name;
        QString ticket;
        const char *code;
    };
    // The first peer stays connected through all three cases, which is what makes its actor count
    // as in use. The third ticket is fresh, so that refusal is about the actor and not the ticket.
    const std::vector<Case> cases = {
        {"replayed ticket", ticket, "TICKET_REJECTED"},
        {"unknown ticket", QString(64, 'a'), "TICKET_REJECTED"},
        {"second socket of the actor", ticket_for(key), "ACCOUNT_IN_USE"},
    };
    for (const Case &c : cases) {
        auto refused = hello(c.ticket);
        ASSERT_EQ(refused->received.size(), 1) << c.name;
        EXPECT_EQ(refused->received.at(0), (QVariantMap{{"type", "error"}, {"code", c.code}})) << c.name;
        // The refusal arrives twice: first as an error message, then as the reason of a close with
        // 1008, the WebSocket status for a policy violation.
        QTRY_COMPARE_WITH_TIMEOUT(refused->socket->state(), QAbstractSocket::UnconnectedState, 5000);
        EXPECT_EQ(refused->socket->closeCode(), 1008) << c.name;
        EXPECT_EQ(refused->socket->closeReason(), c.code) << c.name;
    }
    // The first socket is untouched.
    EXPECT_EQ(peer->socket->state(), QAbstractSocket::ConnectedState);

    // An expired ticket is refused too.
    server.admission_tickets().wall_clock = [] { return QDateTime::currentSecsSinceEpoch() - 120; };
    // A new key is needed because the first actor is still connected and could be refused as in
    // use instead.
    DeviceKey late;
    ASSERT_TRUE(late.load_or_create(folder.filePath("late.pem")));
    const QString stale = [&] {
        const ServerReply reply = post("/auth", {}, ConnectToken::make(late, QDateTime::currentSecsSinceEpoch() - 120).toLatin1());
        return json(reply).value("ticket").toString();
    }();
    server.admission_tickets().wall_clock = [] { return QDateTime::currentSecsSinceEpoch(); };
    ASSERT_FALSE(stale.isEmpty());
    auto expired = hello(stale);
    EXPECT_EQ(expired->received.at(0).value("code").toString(), "TICKET_REJECTED");
}

}  // namespace kovrat::server

namespace kovrat::server {

TEST_F(AdmissionFacesTest, ASilentSocketIsClosedSoItsActorCanReturn) {
    auto peer = hello(ticket_for(key));
    ASSERT_EQ(peer->received.at(0).value("type").toString(), "welcome");
    SocketClient *client = server.socket_face().client_of(actor);
    ASSERT_NE(client, nullptr);
    // The face sweeps once a second: the first sweep after the silence passed the limit closes the socket.
    ManualClock clock(client->last_received_ms + SocketFace::SILENCE_TIMEOUT_MS + 1);
    QTRY_COMPARE_WITH_TIMEOUT(peer->socket->state(), QAbstractSocket::UnconnectedState, 5000);
    EXPECT_EQ(peer->socket->closeReason(), "SILENT");
    // With no client registered for the actor, a new hello would no longer meet ACCOUNT_IN_USE.
    EXPECT_EQ(server.socket_face().client_of(actor), nullptr);
}

}  // namespace kovrat::server

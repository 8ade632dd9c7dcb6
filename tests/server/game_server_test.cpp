/*
 * Checks the game server mostly by handing requests straight to its two gates, with no socket in
 * between, and comparing the status, error code and body that come back. The server and its data
 * folder are inherited from the base fixture, and database row counts show whether a request
 * stored anything. One test repeats some refusals over a real HTTP connection, and the last one
 * runs the server executable as a separate process. A test that publishes a document or writes a
 * package does so on the running server and expects the next request to see it.
 */
#include "core/catalog/remote_market.h"
#include "server/faces/market_face.h"
#include "server/game_server.h"
#include "server/in_process_server_test.h"
#include "support/server_process.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kovrat::server {
namespace {

class GameServerTest : public InProcessServerTest {
protected:
    // Builds by hand the request a gate is given. A target with a question mark is cut at the
    // first one: "/market?revision=2" becomes path "/market" and a query holding revision=2.
    // Headers are added only for a non-empty content type or body, so a plain GET carries none.
    static ServerRequest request(const QByteArray &method, const QString &path, const QByteArray &body = {},
                                 const QByteArray &content_type = {}) {
        ServerRequest out;
        out.method = method;
        const qsizetype question = path.indexOf(u'?');
        out.path = question < 0 ? path : path.left(question);
        if (question >= 0) out.query = QUrlQuery(path.mid(question + 1));
        out.body = body;
        if (!content_type.isEmpty()) out.headers.append({"Content-Type", content_type});
        if (!body.isEmpty()) out.headers.append({"Content-Length", QByteArray::number(body.size())});
        return out;
    }

    // Counts the rows of a table. The name is joined into the SQL text because a table name cannot
    // be a bound value, so pass fixed names only. The result is -1 when the query yields no row,
    // which keeps a failed query apart from an empty table.
    qint64 rows(const QString &table) {
        QSqlQuery query(server.database().connection());
        EXPECT_TRUE(query.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table));
        return query.next() ? query.value(0).toLongLong() : -1;
    }

};

TEST_F(GameServerTest, FreshDatabaseIsMigratedOnceAndSeeded) {
    EXPECT_EQ(server.database().schema_version(), ServerDatabase::latest_schema_version());
    // The migrations table holds one row per applied version, so its row count equals the latest
    // version number.
    EXPECT_EQ(rows("schema_migrations"), ServerDatabase::latest_schema_version());
    EXPECT_EQ(rows("signed_documents"), 2);  // the first market catalogue and content document
    EXPECT_EQ(rows("releases"), 1);

    // A second start on the same folder applies nothing again and publishes nothing new.
    GameServer again;
    GameServer::Settings settings;
    settings.data_folder = folder.path();
    ASSERT_TRUE(again.start(settings));
    QSqlQuery query(again.database().connection());
    // The call to next() belongs in the assertion: the query stands before its first row after
    // exec(), and value(0) is valid only once it has moved there.
    ASSERT_TRUE(query.exec("SELECT COUNT(*) FROM schema_migrations") && query.next());
    EXPECT_EQ(query.value(0).toLongLong(), ServerDatabase::latest_schema_version());
    ASSERT_TRUE(query.exec("SELECT COUNT(*) FROM signed_documents") && query.next());
    EXPECT_EQ(query.value(0).toLongLong(), 2);
}

struct GateCase {
    const char *name;
    ServerRequest request;
    int status;
    const char *code;
};

TEST_F(GameServerTest, TheGateRefusesBadRequestsWithOneErrorForm) {
    // A face of a later concern: it takes a JSON object and stores a row when it runs.
    ServerRoute store;
    store.method = "POST";
    store.path = QStringLiteral("/probe");
    store.body = ServerRoute::Body::JSON_OBJECT;
    // The oversized case below sends 65 bytes, one past this limit. Those bytes are spaces, not
    // JSON, so its 413 instead of BAD_JSON also shows that size is judged before the body is
    // parsed.
    store.max_body_bytes = 64;
    // The number n becomes the revision of a stored document, so a run of this handler shows up as
    // one more row in signed_documents.
    store.handler = [this](const ServerRequest &accepted) {
        server.database().publish_document(QStringLiteral("probe"), {accepted.json.value("n").toLongLong(), "{}"});
        return ServerReply::json({{"stored", true}});
    };
    server.game_gate().add(store);

    const QList<GateCase> cases{
        {"unknown path", request("GET", "/nowhere"), 404, "NOT_FOUND"},
        {"wrong method", request("POST", "/healthz"), 405, "METHOD_NOT_ALLOWED"},
        {"wrong method on a JSON face", request("GET", "/probe"), 405, "METHOD_NOT_ALLOWED"},
        {"query on a face without one", request("GET", "/market?revision=2"), 400, "BAD_QUERY"},
        {"body on a face without one", request("GET", "/healthz", "x"), 413, "BODY_TOO_LARGE"},
        {"oversized", request("POST", "/probe", QByteArray(65, ' '), "application/json"), 413, "BODY_TOO_LARGE"},
        {"not JSON", request("POST", "/probe", "{nope", "application/json"), 400, "BAD_JSON"},
        {"JSON but no object", request("POST", "/probe", "[1]", "application/json"), 400, "BAD_JSON"},
        {"wrong media type", request("POST", "/probe", R"({"n":5})", "text/plain"), 415, "UNSUPPORTED_MEDIA_TYPE"},
    };
    // Taken before the refusals: if one of them still reached the handler, the count after the
    // loop would differ.
    const qint64 before = rows("signed_documents");
    for (const GateCase &c : cases) {
        SCOPED_TRACE(c.name);
        const ServerReply reply = server.game_gate().answer(c.request);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.error_code(), QString::fromLatin1(c.code));
        EXPECT_EQ(reply.content_type, "application/json");
    }
    EXPECT_EQ(rows("signed_documents"), before);

    // The counterpart to the refusals: the same body as the wrong media type case, now stored. It
    // also shows that a charset parameter after the media type is tolerated.
    const ServerReply accepted =
        server.game_gate().answer(request("POST", "/probe", R"({"n":5})", "application/json; charset=utf-8"));
    EXPECT_EQ(accepted.status, 200);
    EXPECT_EQ(rows("signed_documents"), before + 1);
}

TEST_F(GameServerTest, MarketIsASignedCatalogueTheClientAccepts) {
    const ServerReply reply = server.game_gate().answer(request("GET", "/market"));
    ASSERT_EQ(reply.status, 200);
    const auto envelope = RemoteMarket::parse_body(reply.body);
    ASSERT_TRUE(envelope);
    // The build's client verifies with the public half of the key this server signs with.
    const RemoteMarket client;
    const std::optional<MarketCatalog> catalog = client.decode(*envelope);
    ASSERT_TRUE(catalog);
    EXPECT_EQ(catalog->revision, 1);
    // Priced from the packaged price table: the free items at 0, every other one at its category's list price.
    QFile table(QString::fromLatin1(MarketFace::PRICE_TABLE));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    const auto prices = MarketFace::read_price_table(table.readAll());
    ASSERT_TRUE(prices);
    ASSERT_EQ(catalog->offers.size(), catalog->products.size());
    for (const MarketOffer &offer : catalog->offers) {
        // The category is the part of the offer id before its first colon, so an id starting with
        // "arena:" is looked up as "arena" and, unless it is free, must cost 600.
        const qint64 expected = RemoteMarket::FREE.contains(offer.id) ? 0 : prices->value(offer.id.section(':', 0, 0));
        EXPECT_EQ(offer.price, expected) << offer.id.toStdString();
    }
    // The loop takes its expected prices from the same table the server uses, so one literal price
    // pins the table itself.
    EXPECT_EQ(prices->value("arena"), 600);

    // A newer published revision is served (and signed) from then on.
    MarketCatalog second = *MarketFace::first_market();
    // The revision is set before to_json() and repeated in the publish call, so the stored number
    // and the one inside the document agree.
    second.revision = 2;
    ASSERT_TRUE(server.database().publish_document("market", {2, second.to_json()}));
    const std::optional<MarketCatalog> newer =
        client.decode(*RemoteMarket::parse_body(server.game_gate().answer(request("GET", "/market")).body));
    ASSERT_TRUE(newer);
    EXPECT_EQ(*newer, second);
}

TEST_F(GameServerTest, WithoutTheSigningKeyTheSignedFacesSayNotSigned) {
    // Declared before the server so that it is destroyed after it: the folder must outlast the
    // server that keeps its database there.
    QTemporaryDir other;
    GameServer unsigned_server;
    GameServer::Settings settings;
    settings.data_folder = other.path();
    // The temporary folder is new and empty, so this path names no file. Starting must still
    // succeed; only the signed faces are refused, while the health check below keeps answering
    // 200.
    settings.signing_key_file = QDir(other.path()).filePath("missing.pem");
    ASSERT_TRUE(unsigned_server.start(settings));
    for (const char *path : {"/market", "/content/channel.json"}) {
        const ServerReply reply = unsigned_server.game_gate().answer(request("GET", path));
        EXPECT_EQ(reply.status, 503) << path;
        EXPECT_EQ(reply.error_code(), "NOT_SIGNED");
    }
    EXPECT_EQ(unsigned_server.game_gate().answer(request("GET", "/healthz")).status, 200);
}

TEST_F(GameServerTest, ReleaseFacesDescribeThePackageOfTheDataFolder) {
    EXPECT_EQ(server.release_gate().answer(request("GET", "/release.json")).error_code(), "NO_RELEASE");
    EXPECT_EQ(server.release_gate().answer(request("GET", "/download/kovrat.apk")).error_code(), "NO_RELEASE");
    // The release faces are only on the release origin.
    EXPECT_EQ(server.game_gate().answer(request("GET", "/release.json")).status, 404);

    const QByteArray package(4096, 'k');
    ASSERT_TRUE(QDir(folder.path()).mkpath("release"));
    QFile file(QDir(folder.path()).filePath("release/kovrat.apk"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(package) == package.size());
    // Closing flushes the buffered bytes to disk, so the size and hash the server reports cover
    // the whole package. The server is not restarted: the package is picked up by the next
    // request.
    file.close();

    const ServerReply reply = server.release_gate().answer(request("GET", "/release.json"));
    ASSERT_EQ(reply.status, 200);
    const QVariantMap metadata = QJsonDocument::fromJson(reply.body).toVariant().toMap();
    // An exact count, so adding or dropping a metadata field fails here even if the fields checked
    // below stay right.
    EXPECT_EQ(metadata.size(), 11);
    EXPECT_EQ(metadata.value("version").toString(), "0.4.96");
    EXPECT_EQ(metadata.value("filename").toString(), "Kovrat-android-0.4.96-debug.apk");
    EXPECT_EQ(metadata.value("bytes").toLongLong(), package.size());
    EXPECT_EQ(metadata.value("sha256").toString(),
              QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(metadata.value("version_code").toLongLong(), 224);
    EXPECT_EQ(metadata.value("url").toString(), "/download/kovrat.apk");
    const ServerReply download = server.release_gate().answer(request("GET", "/download/kovrat.apk"));
    EXPECT_EQ(download.status, 200);
    // The download reply names the package by its path, so the path is compared and not the bytes.
    EXPECT_EQ(download.file, file.fileName());
}

TEST_F(GameServerTest, RefusalsTravelOverTheSocketInTheOneErrorForm) {
    QNetworkAccessManager manager;
    // Keeps a proxy configured on the machine from standing between the test and the local server.
    manager.setProxy(QNetworkProxy::NoProxy);
    // Sends one request and waits for its end, returning the status and the "error" text of the
    // JSON body. The checks inside are EXPECT because ASSERT needs a function that returns void.
    const auto send = [&](const QByteArray &method, const QString &path, const QByteArray &body) {
        QNetworkRequest request(QUrl(server.origin() + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply *reply = manager.sendCustomRequest(request, method, body);
        QSignalSpy done(reply, &QNetworkReply::finished);
        EXPECT_TRUE(done.wait(5000));
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray answer = reply->readAll();
        const QByteArray cache = reply->rawHeader("Cache-Control");
        reply->deleteLater();
        EXPECT_EQ(cache, "no-store");
        // A body without an "error" entry gives an empty string, which is what the successful
        // health check at the end compares with.
        return std::make_pair(status, QJsonDocument::fromJson(answer).object().value("error").toString());
    };
    // The body is also too large for this path, yet the wrong method decides the answer.
    EXPECT_EQ(send("POST", "/healthz", QByteArray(10000, '{')), std::make_pair(405, QString("METHOD_NOT_ALLOWED")));
    EXPECT_EQ(send("GET", "/market", QByteArray(10000, ' ')), std::make_pair(413, QString("BODY_TOO_LARGE")));
    // Release paths are not served on the game origin, and a dot segment in front does not change
    // that.
    EXPECT_EQ(send("GET", "/../release.json", {}), std::make_pair(404, QString("NOT_FOUND")));
    EXPECT_EQ(send("GET", "/healthz", {}), std::make_pair(200, QString()));
}

TEST(ServerProcessTest, TheExecutableListensAndAnswersUnknownOptionsWithTwo) {
    testing::ServerProcess process;
    ASSERT_TRUE(process.start()) << process.output().toStdString();
    // Both ports must be known and non-zero once start() has returned, since a client needs them
    // to connect.
    EXPECT_NE(process.port(), 0);
    EXPECT_NE(process.release_port(), 0);
    EXPECT_TRUE(QFile::exists(process.database_file()));

    QProcess wrong;
    wrong.start(testing::ServerProcess::executable(), {"--no-such-option"});
    // This wait is also false when the program could not be started, so the exit code is read only
    // after a real run.
    ASSERT_TRUE(wrong.waitForFinished(5000));
    EXPECT_EQ(wrong.exitCode(), 2);
    QProcess help;
    help.start(testing::ServerProcess::executable(), {"--help"});
    ASSERT_TRUE(help.waitForFinished(5000));
    EXPECT_EQ(help.exitCode(), 0);
    // QProcess keeps the two output channels apart by default, so this also requires the help text
    // on standard output, not on the error channel.
    EXPECT_TRUE(help.readAllStandardOutput().contains("--release-port"));
}

}  // namespace
}  // namespace kovrat::server

// Requests per second and the 99th percentile of the server's account faces over loopback: a real kovrat-server
// on its SQLite file, and the same on a throw-away PostgreSQL server side by side (skipped where PostgreSQL is
// not installed), CONNECTIONS keep-alive connections each sending its next request when the last is answered.
// Target: at least 5,000 GET /profile requests per second on SQLite.
// Beside them, the ping times of game sockets while account requests wait on a database another connection
// holds: the requests wait on the server's database worker and the pings must not (held p99 beside quiet p99).
#include "bench_support.h"

#include "platform/connect_token.h"
#include "platform/device_key.h"
#include "support/postgres_instance.h"

#include "protocol/dedicated_wire.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QWebSocket>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace kovrat::bench {
namespace {

// Also the number of requests in flight, since a connection sends again only after its answer: the
// first 8 of 20,000 go out together and the other 19,992 each follow an answer.
constexpr int CONNECTIONS = 8;
constexpr int REQUESTS = 20000;

struct Load {
    double per_second = 0;
    double p99_ms = 0;
    int failed = 0;
};

// Sends `total` copies of `request` over the connections and waits for every answer.
Load run(quint16 port, const QByteArray &request, int total) {
    struct Connection {
        std::unique_ptr<QTcpSocket> socket = std::make_unique<QTcpSocket>();
        QByteArray buffer;
        QElapsedTimer sent;
    };
    std::vector<Connection> connections(CONNECTIONS);
    std::vector<double> latencies;
    latencies.reserve(size_t(total));
    int started = 0;
    int done = 0;
    Load load;
    QEventLoop loop;
    // Called once per connection to open the run and again after each answer, so `started` caps
    // the requests at `total` and the surplus calls near the end do nothing.
    auto send = [&](Connection &c) {
        if (started >= total) return;
        ++started;
        c.sent.start();
        c.socket->write(request);
    };
    for (Connection &c : connections) {
        // The loop is the context object. It is declared after the connections and so destroyed
        // before them, which cuts the handlers off before the sockets go.
        QObject::connect(c.socket.get(), &QTcpSocket::readyRead, &loop, [&, socket = c.socket.get()] {
            Connection &own = *std::find_if(connections.begin(), connections.end(),
                                            [socket](const Connection &x) { return x.socket.get() == socket; });
            own.buffer += own.socket->readAll();
            // One readyRead may bring part of an answer or run past its end, so bytes gather in
            // the buffer until a whole answer is there.
            for (;;) {
                const qsizetype head_end = own.buffer.indexOf("\r\n\r\n");
                if (head_end < 0) return;
                const QByteArray head = own.buffer.left(head_end).toLower();
                const qsizetype at = head.indexOf("content-length:");
                // The head is lower-cased, so the header matches in any letter case; 15 is the
                // length of "content-length:". From "content-length: 42" the rest trims to 42, and
                // an answer without the header counts as having no body.
                const qint64 length = at < 0 ? 0 : head.mid(at + 15, head.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
                // The 4 is the "\r\n\r\n" after the head. With a head of 100 bytes and a length of
                // 42, nothing is taken until 146 bytes are buffered, and exactly those are
                // removed.
                if (own.buffer.size() < head_end + 4 + length) return;
                if (!head.startsWith("http/1.1 200")) ++load.failed;
                own.buffer.remove(0, head_end + 4 + length);
                latencies.push_back(double(own.sent.nsecsElapsed()) / 1e6);
                if (++done == total) loop.quit();
                send(own);
            }
        });
        c.socket->connectToHost(QStringLiteral("127.0.0.1"), port);
        // Every connection is up before the clock starts, so connection set-up is not part of the
        // rate.
        if (!c.socket->waitForConnected(5000)) return load;
    }
    QElapsedTimer clock;
    clock.start();
    for (Connection &c : connections) send(c);
    // Ends a run that stalls: after 60 s the loop quits with `done` below `total`, the rate covers
    // the answers that came, and the shortfall is added to `failed`.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    load.per_second = double(done) / seconds;
    std::sort(latencies.begin(), latencies.end());
    // Zero-based index into the sorted latencies: 20,000 answers give 19,999 × 0.99 = 19,799.01,
    // cut to 19,799.
    if (!latencies.empty()) load.p99_ms = latencies[size_t(double(latencies.size() - 1) * 0.99)];
    load.failed += total - done;
    return load;
}

QByteArray request_of(const QByteArray &method, const QByteArray &path, const QByteArray &token, const QByteArray &body) {
    QByteArray out = method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token +
                     "\r\nCache-Control: no-store\r\nX-Kovrat-Experience: 1\r\nX-Kovrat-Rename-Cards: 1\r\n";
    if (!body.isEmpty()) {
        out += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    }
    return out + "\r\n" + body;
}

// Starts a server on the chosen database, makes one device key and token, and sends identical
// bytes in the 200-request warm-up and the measured run. A set-up step that fails skips the
// benchmark with a message instead of reporting figures.
void BM_AccountFace(benchmark::State &state, const QByteArray &method, const QByteArray &path, const QByteArray &body,
                    bool postgresql) {
    application();
    QString database;
    if (postgresql) {
        testing::PostgresInstance *postgres = testing::PostgresInstance::shared();
        if (postgres) database = postgres->create_database();
        // A missing PostgreSQL instance and a database that could not be created both leave the
        // string empty, so one test covers both. Passing it on empty would start the server on
        // SQLite.
        if (database.isEmpty()) {
            state.SkipWithError("PostgreSQL is not available here");
            return;
        }
    }
    BenchServer server;
    if (!server.start(false, database)) {
        state.SkipWithError(server.output.toUtf8().constData());
        return;
    }
    QTemporaryDir keys;
    DeviceKey key;
    if (!key.load_or_create(keys.filePath("device.pem"))) {
        state.SkipWithError("no device key");
        return;
    }
    const QByteArray token = ConnectToken::make(key, QDateTime::currentSecsSinceEpoch()).toLatin1();
    const quint16 port = quint16(QUrl(server.origin).port());
    const QByteArray request = request_of(method, path, token, body);
    run(port, request, 200);  // the account exists and the connections are warm before the measured burst
    Load load;
    for (auto _ : state) load = run(port, request, REQUESTS);
    state.counters["requests_per_s"] = load.per_second;
    state.counters["p99_ms"] = load.p99_ms;
    state.counters["failed"] = load.failed;
    if (!postgresql && path == "/profile") state.counters["target_profile_per_s_min"] = 5000;
}

const QByteArray WALLET = R"({"get":true,"wallet_v":3})";
// Real time is the measure because the server works in its own process, whose CPU time this
// process's clock does not see.
BENCHMARK_CAPTURE(BM_AccountFace, get_profile_sqlite, QByteArray("GET"), QByteArray("/profile"), QByteArray(), false)
    ->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AccountFace, get_profile_postgresql, QByteArray("GET"), QByteArray("/profile"), QByteArray(), true)
    ->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AccountFace, post_shop_wallet_sqlite, QByteArray("POST"), QByteArray("/shop"), WALLET, false)
    ->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AccountFace, post_shop_wallet_postgresql, QByteArray("POST"), QByteArray("/shop"), WALLET, true)
    ->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The event loop for `ms`, or until `done` holds.
bool wait_for(const std::function<bool()> &done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // `done` runs again here, so a predicate that reads from a socket must gather its bytes and
    // bear one more call.
    return done();
}

// Takes a copy because it sorts. No values give -1, which cannot be mistaken for a time; 96 values
// give index 94, since 95 × 0.99 = 94.05.
double p99_of(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    return values[size_t(double(values.size() - 1) * 0.99)];
}

// Signs in 16 players, then runs the same ping phase twice: first with the database free, then
// with it locked from here while 16 profile requests are outstanding. The ratio of the two 99th
// percentiles shows what the waiting requests cost the pings.
void BM_PingWhileTheDatabaseIsHeld(benchmark::State &state) {
    constexpr int PLAYERS = 16;
    constexpr int PHASE_MS = 3000;
    constexpr int PING_EVERY_MS = 500;  // within a socket's ping budget
    application();
    BenchServer server;
    if (!server.start()) {
        state.SkipWithError(server.output.toUtf8().constData());
        return;
    }
    const quint16 port = quint16(QUrl(server.origin).port());
    QTemporaryDir keys;
    struct Player {
        DeviceKey key;
        std::unique_ptr<QWebSocket> socket = std::make_unique<QWebSocket>();
        bool welcomed = false;
        // A running number rather than a time: it goes out with a ping and marks the pong that
        // answers it.
        qint64 ping_at = 0;
        QElapsedTimer sent;
    };
    // The message handlers keep references to the elements, so the vector must not grow after
    // this.
    std::vector<Player> players(PLAYERS);
    std::vector<double> *times = nullptr;  // where the pongs of the phase go
    for (int i = 0; i < PLAYERS; ++i) {
        Player &player = players[size_t(i)];
        if (!player.key.load_or_create(keys.filePath(QStringLiteral("p%1.pem").arg(i)))) return state.SkipWithError("no device key");
        QTcpSocket auth;
        auth.connectToHost(QStringLiteral("127.0.0.1"), port);
        auth.write("POST /auth HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\nAuthorization: Bearer " +
                   ConnectToken::make(player.key, QDateTime::currentSecsSinceEpoch()).toLatin1() + "\r\n\r\n");
        QByteArray answer;
        wait_for([&] { answer += auth.readAll(); return answer.endsWith("}"); }, 5000);
        const QString ticket = QJsonDocument::fromJson(answer.mid(answer.indexOf("\r\n\r\n") + 4)).object().value("ticket").toString();
        QObject::connect(player.socket.get(), &QWebSocket::binaryMessageReceived, player.socket.get(),
                         [&player, &times](const QByteArray &bytes) {
                             const QVariantMap message = DedicatedWire::decode_from_server(bytes, false);
                             if (message.value("type") == "welcome") player.welcomed = true;
                             // A pong for an older number is dropped, since `sent` was restarted
                             // by a newer ping and would give too short a time. Outside a phase
                             // `times` is null and no pong is recorded.
                             if (message.value("type") == "pong" && message.value("at").toLongLong() == player.ping_at && times) {
                                 times->push_back(double(player.sent.nsecsElapsed()) / 1e6);
                             }
                         });
        player.socket->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port)));
        if (!wait_for([&] { return player.socket->state() == QAbstractSocket::ConnectedState; }, 5000)) {
            return state.SkipWithError("no socket");
        }
        // The order is fixed: a ticket from /auth, an open socket, the hello carrying the ticket,
        // then the welcome. No ping goes out before all players are welcomed.
        player.socket->sendBinaryMessage(DedicatedWire::encode({{"type", "hello"}, {"protocol", DedicatedWire::VERSION}, {"ticket", ticket}}));
        if (!wait_for([&] { return player.welcomed; }, 5000)) return state.SkipWithError("no welcome");
    }
    // Each player pings every PING_EVERY_MS, the players spread over it, for one phase.
    const auto phase = [&](std::vector<double> &into) {
        times = &into;
        QElapsedTimer clock;
        clock.start();
        std::vector<qint64> next(PLAYERS);
        // Integer division spreads the first pings over the interval: player 0 starts at 0 ms,
        // player 1 at 500 / 16 = 31 ms and player 15 at 7,500 / 16 = 468 ms.
        for (int i = 0; i < PLAYERS; ++i) next[size_t(i)] = i * PING_EVERY_MS / PLAYERS;
        while (clock.elapsed() < PHASE_MS) {
            for (int i = 0; i < PLAYERS; ++i) {
                if (clock.elapsed() < next[size_t(i)]) continue;
                Player &player = players[size_t(i)];
                player.ping_at += 1;
                player.sent.start();
                player.socket->sendBinaryMessage(DedicatedWire::encode({{"type", "ping"}, {"at", player.ping_at}}));
                // Steps from the planned time, not from now, so a late turn does not shift the
                // later pings. In 3,000 ms each player gets 6 pings, 96 in all, if the loop keeps
                // up.
                next[size_t(i)] += PING_EVERY_MS;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        wait_for([] { return false; }, 100);  // the last pongs
        // A pong later than this goes uncounted, so `pings_held` below 96 tells of pings without a
        // time.
        times = nullptr;
    };
    std::vector<double> quiet;
    std::vector<double> held;
    int answered = 0;
    for (auto _ : state) {
        quiet.clear();
        held.clear();
        phase(quiet);
        {
            // The inner block ends the life of `holder` and `lock` before removeDatabase, which
            // needs the connection to be out of use.
            QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-holder"));
            holder.setDatabaseName(server.folder.filePath(QStringLiteral("kovrat-server.sqlite")));
            QSqlQuery lock(holder);
            // EXCLUSIVE takes the lock at once rather than at the first write, so it stands before
            // the first request goes out.
            if (!holder.open() || !lock.exec(QStringLiteral("BEGIN EXCLUSIVE"))) return state.SkipWithError("cannot hold the database");
            std::vector<std::unique_ptr<QTcpSocket>> requests;
            std::vector<QByteArray> answers(PLAYERS);
            for (int i = 0; i < PLAYERS; ++i) {
                requests.push_back(std::make_unique<QTcpSocket>());
                requests.back()->connectToHost(QStringLiteral("127.0.0.1"), port);
                // One request per player, with that player's own key and on its own connection.
                // The event loop inside the phase carries them while the lock is held.
                requests.back()->write(request_of("GET", "/profile",
                                                  ConnectToken::make(players[size_t(i)].key, QDateTime::currentSecsSinceEpoch()).toLatin1(), {}));
            }
            phase(held);
            lock.exec(QStringLiteral("ROLLBACK"));
            lock.finish();
            holder.close();
            wait_for([&] {
                // The predicate runs many times: bytes gather in `answers` across calls, while the
                // count starts again from zero so that a complete answer is not counted twice.
                answered = 0;
                for (int i = 0; i < PLAYERS; ++i) {
                    answers[size_t(i)] += requests[size_t(i)]->readAll();
                    answered += answers[size_t(i)].startsWith("HTTP/1.1 200") && answers[size_t(i)].contains("}");
                }
                return answered == PLAYERS;
            }, 5000);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bench-holder"));
    }
    const double quiet_p99 = p99_of(quiet);
    const double held_p99 = p99_of(held);
    state.counters["ping_p99_quiet_ms"] = quiet_p99;
    state.counters["ping_p99_held_ms"] = held_p99;
    state.counters["held_to_quiet"] = quiet_p99 > 0 ? held_p99 / quiet_p99 : -1;
    state.counters["pings_held"] = double(held.size());
    state.counters["requests_answered_after"] = answered;
    state.counters["requests"] = PLAYERS;
}
BENCHMARK(BM_PingWhileTheDatabaseIsHeld)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kovrat::bench

// Requests per second and the 99th percentile of the server's account faces over loopback: a real kovrat-server
// on its SQLite file, and the same on a throw-away PostgreSQL server side by side (skipped where PostgreSQL is
// not installed), CONNECTIONS keep-alive connections each sending its next request when the last is answered.
// Target: at least 5,000 GET /profile requests per second on SQLite.
#include "bench_support.h"

#include "platform/connect_token.h"
#include "platform/device_key.h"
#include "support/postgres_instance.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace kovrat::bench {
namespace {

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
    auto send = [&](Connection &c) {
        if (started >= total) return;
        ++started;
        c.sent.start();
        c.socket->write(request);
    };
    for (Connection &c : connections) {
        QObject::connect(c.socket.get(), &QTcpSocket::readyRead, &loop, [&, socket = c.socket.get()] {
            Connection &own = *std::find_if(connections.begin(), connections.end(),
                                            [socket](const Connection &x) { return x.socket.get() == socket; });
            own.buffer += own.socket->readAll();
            for (;;) {
                const qsizetype head_end = own.buffer.indexOf("\r\n\r\n");
                if (head_end < 0) return;
                const QByteArray head = own.buffer.left(head_end).toLower();
                const qsizetype at = head.indexOf("content-length:");
                const qint64 length = at < 0 ? 0 : head.mid(at + 15, head.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
                if (own.buffer.size() < head_end + 4 + length) return;
                if (!head.startsWith("http/1.1 200")) ++load.failed;
                own.buffer.remove(0, head_end + 4 + length);
                latencies.push_back(double(own.sent.nsecsElapsed()) / 1e6);
                if (++done == total) loop.quit();
                send(own);
            }
        });
        c.socket->connectToHost(QStringLiteral("127.0.0.1"), port);
        if (!c.socket->waitForConnected(5000)) return load;
    }
    QElapsedTimer clock;
    clock.start();
    for (Connection &c : connections) send(c);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    load.per_second = double(done) / seconds;
    std::sort(latencies.begin(), latencies.end());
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

void BM_AccountFace(benchmark::State &state, const QByteArray &method, const QByteArray &path, const QByteArray &body,
                    bool postgresql) {
    application();
    QString database;
    if (postgresql) {
        testing::PostgresInstance *postgres = testing::PostgresInstance::shared();
        if (postgres) database = postgres->create_database();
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
BENCHMARK_CAPTURE(BM_AccountFace, get_profile_sqlite, QByteArray("GET"), QByteArray("/profile"), QByteArray(), false)
    ->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AccountFace, get_profile_postgresql, QByteArray("GET"), QByteArray("/profile"), QByteArray(), true)
    ->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AccountFace, post_shop_wallet_sqlite, QByteArray("POST"), QByteArray("/shop"), WALLET, false)
    ->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AccountFace, post_shop_wallet_postgresql, QByteArray("POST"), QByteArray("/shop"), WALLET, true)
    ->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kovrat::bench

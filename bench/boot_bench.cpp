/*
 * Measures the boot from start to menu and the server's request rate, both with a kovrat-server on
 * loopback. The boot is the real BootLoading with two kinds of substitutes: a main scene that is
 * ready at once, and update checks whose endpoints point at the local server. Each round gets a
 * fresh data folder and an emptied catalogue, and its figure is taken from the log line the boot
 * writes. The request benchmark keeps up to eight transfers in flight and starts another as one
 * ends.
 */
#include "bench_support.h"
#include "core/base/log.h"
#include "core/catalog/content_catalog.h"
#include "core/catalog/remote_market.h"
#include "menu/boot_loading.h"
#include "platform/fake_kovrat_google.h"
#include "platform/kovrat_google.h"
#include "platform/phone_os.h"
#include "services/content_update.h"
#include "platform/http_request.h"
#include "services/market_update.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QEventLoop>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace kovrat;

// A main scene that is ready at once, so the figure is the boot's own road. The stadium warm-up is the real
// one: on a display the boot waits for its rendered image and refuses a warm-up that renders nothing, so a
// stand-in that rendered nothing stopped the desktop road before the menu.
class InstantScene : public BootSceneLoader {
public:
    bool request() override { return true; }
    LoadStatus poll(double &fraction) override {
        fraction = 1.0;
        return LoadStatus::LOADED;
    }
    QWidget *instantiate(const HandOver &hand_over) override {
        main = std::make_unique<QWidget>();
        // Makes the warm-up a child of the main widget, so it is deleted with it. `main` keeps
        // ownership; the caller gets a plain pointer.
        if (hand_over.warmup) hand_over.warmup->setParent(main.get());
        return main.get();
    }
    std::unique_ptr<QWidget> main;
};

class PointedRelease : public ReleaseCheck {
public:
    explicit PointedRelease(QString url) : url(std::move(url)) {}
    QUrl endpoint() const override { return QUrl(url); }
    QString url;
};
class PointedContent : public ContentUpdate {
public:
    explicit PointedContent(QString url) : url(std::move(url)) {}
    QUrl endpoint() const override { return QUrl(url); }
    QString url;
};
class PointedMarket : public MarketUpdate {
public:
    PointedMarket(RemoteMarket &market, QString url) : MarketUpdate(market), url(std::move(url)) {}
    QUrl endpoint() const override { return QUrl(url); }
    QString url;
};

// Replaces just the update factories and the guard origin, so the rest of the boot runs as in
// BootLoading. The server is held by reference and must outlive the boot.
class BenchBoot : public BootLoading {
public:
    BenchBoot(RemoteMarket &market, BootSceneLoader *loader, const kovrat::bench::BenchServer &server)
        : BootLoading(market, loader), server(server) {}
    ReleaseCheck *create_release_check() override { return new PointedRelease(server.release_origin + "/release.json"); }
    ContentUpdate *create_content_update() override { return new PointedContent(server.origin + "/content/channel.json"); }
    MarketUpdate *create_market_update() override {
        return new PointedMarket(remote_market(), server.origin + "/market");
    }
    QString guard_origin() const override { return server.origin; }
    const kovrat::bench::BenchServer &server;
};

// Boot to menu-ready, as the closing log line "KOVRAT boot menu_ready_ms=" reports it: the desktop road (cached
// content and market only) beside the phone road against kovrat-server on loopback (connectivity,
// release check, content channel and market download, verification). Reduced motion skips the 0.5 s fade.
void BM_BootToMenuReady(benchmark::State &state, bool phone) {
    kovrat::bench::BenchServer server;
    if (!server.start(true)) {
        state.SkipWithError("kovrat-server did not start");
        return;
    }
    FakeKovratGoogle plugin;
    // The desktop road registers no plugin and forces the phone flag off. Both settings outlive
    // this function unless reset, so they are cleared after the loop, as is the log sink, which
    // refers to the local `reported`.
    KovratGoogle::register_singleton(phone ? &plugin : nullptr);
    PhoneOs::force(phone);
    double total_ms = 0.0;
    QString reported;
    Log::set_sink([&reported](const QString &line) {
        if (line.startsWith(QLatin1String("KOVRAT boot menu_ready_ms="))) reported = line;
    });
    for (auto _ : state) {
        state.PauseTiming();
        // Set-up runs with the timing paused. The environment variable must name the new folder
        // before the boot is made, and the settings file is closed first so that its text is on
        // disk when it is read.
        QTemporaryDir data;
        qputenv("KOVRAT_DATA_DIR", QFile::encodeName(data.path()));
        QFile settings(data.filePath("settings.cfg"));
        if (settings.open(QIODevice::WriteOnly)) settings.write("[settings]\nreduce_motion=true\n");
        settings.close();
        // Without this a later round would start with the catalogue that the round before left
        // active.
        ContentCatalog::active.clear();
        RemoteMarket market;
        InstantScene scene;
        reported.clear();
        state.ResumeTiming();
        // QPointer turns null when the boot object is deleted, and the loop below takes that as
        // the end. A boot still alive after 10 s is deleted by hand.
        QPointer<BenchBoot> boot = new BenchBoot(market, &scene, server);
        boot->begin();
        const QDeadlineTimer deadline(10000);
        while (boot && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.PauseTiming();
        // Both signs are needed: the boot object gone and its log line seen.
        if (boot || reported.isEmpty()) {
            delete boot.data();
            state.SkipWithError("the boot did not reach the menu");
            break;
        }
        // From "KOVRAT boot menu_ready_ms=412 road=x" the part between the first and second "=" is
        // "412 road", and its first word gives 412.
        total_ms += reported.section(u'=', 1, 1).section(u' ', 0, 0).toDouble();
        state.ResumeTiming();
    }
    Log::set_sink({});
    KovratGoogle::register_singleton(nullptr);
    PhoneOs::force(std::nullopt);
    qunsetenv("KOVRAT_DATA_DIR");
    state.counters["menu_ready_ms"] = state.iterations() ? total_ms / static_cast<double>(state.iterations()) : 0.0;
}
BENCHMARK_CAPTURE(BM_BootToMenuReady, desktop, false)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(BM_BootToMenuReady, phone_against_server, true)->Unit(benchmark::kMillisecond)->Iterations(10);

// Requests per second that kovrat-server answers on loopback, eight transfers in flight at a time. The peer
// run is /healthz, the cheapest face: the ratio shows what the signed catalogue costs beyond the transport.
void BM_ServerRequestsPerSecond(benchmark::State &state, const char *path) {
    kovrat::bench::BenchServer server;
    if (!server.start(true)) {
        state.SkipWithError("kovrat-server did not start");
        return;
    }
    const QUrl url(server.origin + QString::fromLatin1(path));
    constexpr int IN_FLIGHT = 8;
    constexpr int PER_ITERATION = 200;
    std::vector<std::unique_ptr<HttpRequest>> requests;
    for (int i = 0; i < IN_FLIGHT; ++i) requests.push_back(std::make_unique<HttpRequest>());
    qint64 answered = 0;
    bool failed = false;
    for (auto _ : state) {
        int sent = 0;
        int done = 0;
        HttpRequest::Options options;
        options.timeout_ms = 8000;
        options.max_bytes = 2097152;
        options.headers = HttpRequest::Headers::PUBLIC_DOCUMENT;
        std::function<void(HttpRequest *)> next = [&](HttpRequest *request) {
            // `sent` grows only when get() accepts the request, so a refused one does not use up a
            // place among the 200.
            if (sent < PER_ITERATION && request->get(url, options)) ++sent;
        };
        std::vector<QMetaObject::Connection> links;
        for (auto &request : requests) {
            HttpRequest *r = request.get();
            links.push_back(QObject::connect(r, &HttpRequest::finished, r, [&, r](const HttpReply &reply) {
                ++done;
                failed = failed || !reply.ok(200);
                QTimer::singleShot(0, r, [&, r] { next(r); });
            }));
            next(r);
        }
        const QDeadlineTimer deadline(30000);
        while (done < PER_ITERATION && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The request objects live on into the next iteration, which connects them again; a link
        // left behind would count an answer twice.
        for (const auto &link : links) QObject::disconnect(link);
        answered += done;
        if (failed || done < PER_ITERATION) {
            state.SkipWithError("requests failed");
            break;
        }
    }
    // Divided by elapsed real time, as the registrations ask for it; CPU time here would leave out
    // the server's work.
    state.counters["requests_per_second"] = benchmark::Counter(static_cast<double>(answered), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_ServerRequestsPerSecond, market, "/market")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ServerRequestsPerSecond, healthz_peer, "/healthz")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

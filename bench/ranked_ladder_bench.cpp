#include "server/rooms/ranked_ladder.h"
#include "server/rooms/room_hub.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

using kovrat::server::RankedLadder;
using kovrat::server::RoomHub;

namespace {

constexpr int QUEUED = 10000;
constexpr double TARGET_MS = 1.0;

// A ladder holding QUEUED searches. `spacing` marks lie between neighbours: above the fresh window nobody pairs
// (the pass is the walk alone); at the window's width each pass pairs what has arrived since the last.
struct QueuedLadder {
    explicit QueuedLadder(qint64 spacing)
        : rooms([](const QString &, const QVariantMap &) {}),
          ladder(rooms, [](const QString &, const QVariantMap &) {},
                 RankedLadder::Records{[this](const QString &actor) {
                                           return RankedLadder::Player{RankedLadder::Access::OPEN,
                                                                       marks.value(actor), QStringLiteral("P"),
                                                                       QStringLiteral("plain")};
                                       },
                                       nullptr, nullptr},
                 RankedLadder::Timings{}) {
        for (int i = 0; i < QUEUED; ++i) {
            const QString actor = QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0'));
            marks.insert(actor, (i * spacing) % 1000000);
            ladder.receive(actor, {{"type", "ranked_join"}});
        }
    }
    RoomHub rooms;
    QHash<QString, qint64> marks;
    RankedLadder ladder;
};

void report(benchmark::State &state, double total_ms, qint64 passes) {
    state.counters["ms_per_pass"] = passes ? total_ms / double(passes) : 0.0;
    state.counters["target_ms_per_pass_max"] = TARGET_MS;
    state.counters["queued"] = QUEUED;
}

// One matchmaker pass over 10,000 waiting searches that are too far apart to pair.
void BM_RankedPassTenThousandQueued(benchmark::State &state) {
    QueuedLadder queued(RankedLadder::BASE_WINDOW + 1);
    qint64 now = 0;
    double total_ms = 0;
    qint64 passes = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // Time stands still between passes so that no window widens into a pair.
        queued.ladder.advance_to(now);
        total_ms += double(timer.nsecsElapsed()) / 1e6;
        ++passes;
    }
    if (queued.ladder.searching() != QUEUED) state.SkipWithError("searches paired");
    report(state, total_ms, passes);
}
BENCHMARK(BM_RankedPassTenThousandQueued)->Unit(benchmark::kMicrosecond);

// A pass that also makes ready checks: ten new close searches join before each pass among the 10,000.
void BM_RankedPassWithPairs(benchmark::State &state) {
    QueuedLadder queued(RankedLadder::BASE_WINDOW + 1);
    qint64 now = 0;
    int next = 0;
    double total_ms = 0;
    qint64 passes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 10; ++i, ++next) {
            const QString actor = QStringLiteral("n%1").arg(next, 31, 16, QLatin1Char('0'));
            queued.marks.insert(actor, (next / 2) * 7 % 1000000);
            queued.ladder.receive(actor, {{"type", "ranked_join"}});
        }
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        queued.ladder.advance_to(now);
        total_ms += double(timer.nsecsElapsed()) / 1e6;
        ++passes;
    }
    report(state, total_ms, passes);
}
BENCHMARK(BM_RankedPassWithPairs)->Unit(benchmark::kMicrosecond);

}  // namespace

// Queue messages per second through the server's quick match queues, in process: the messages go to the queue
// hub as the socket face hands them over (the socket's own cost is the socket benchmarks'; each socket's budget of
// ten queue messages a second keeps one client from measuring more than that over a real socket), each answered
// by its state. The hub holds QUEUED players the whole time: their searches and the offers that formed. Two loads:
// polls by players among them, and lone searches begun and cancelled in turn (each join a matchmaker pass over
// the queue). No target is named for this figure; it is printed alone.
#include "server/rooms/queue_hub.h"
#include "server/rooms/room_hub.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

using kovrat::server::QueueHub;
using kovrat::server::QueueTimings;
using kovrat::server::RoomHub;

namespace {

constexpr int QUEUED = 10000;
constexpr int BATCH = 1000;

QString actor_of(int i) { return QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0')); }

// A hub holding QUEUED players spread over the three sizes, with offers that wait far longer than the run.
struct LoadedQueues {
    LoadedQueues()
        : rooms([](const QString &, const QVariantMap &) {}),
          queues(
              rooms, [this](const QString &, const QVariantMap &) { ++answers; },
              QueueTimings{15000, 15000, 5000, 0, 600000, 0}) {
        for (int i = 0; i < QUEUED; ++i) {
            queues.receive(actor_of(i), {{"type", "queue_join"}, {"size", 1 + i % 3}, {"name", "Oyuncu"},
                                         {"disk_skin", "plain"}});
        }
    }
    RoomHub rooms;
    QueueHub queues;
    qint64 answers = 0;
};

void report(benchmark::State &state, qint64 messages, double seconds, qint64 answers) {
    state.counters["messages_per_s"] = seconds > 0 ? double(messages) / seconds : 0.0;
    state.counters["queued"] = QUEUED;
    if (answers < messages) state.SkipWithError("a message went unanswered");
}

void BM_QueuePollsPerSecond(benchmark::State &state) {
    LoadedQueues loaded;
    qint64 messages = 0;
    double seconds = 0;
    int next = 0;
    for (auto _ : state) {
        loaded.answers = 0;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < BATCH; ++i) {
            loaded.queues.receive(actor_of(next), {{"type", "queue_poll"}});
            next = (next + 7919) % QUEUED;  // a stride that visits the whole queue
        }
        seconds += double(timer.nsecsElapsed()) / 1e9;
        messages += BATCH;
        if (loaded.answers < BATCH) state.SkipWithError("a poll went unanswered");
    }
    report(state, messages, seconds, messages);
}
BENCHMARK(BM_QueuePollsPerSecond)->Unit(benchmark::kMillisecond);

void BM_QueueJoinCancelPerSecond(benchmark::State &state) {
    LoadedQueues loaded;
    qint64 messages = 0;
    double seconds = 0;
    for (auto _ : state) {
        loaded.answers = 0;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < BATCH / 2; ++i) {
            const QString lone = actor_of(QUEUED + i);
            loaded.queues.receive(lone, {{"type", "queue_join"}, {"size", 3}, {"name", "Oyuncu"}, {"disk_skin", "plain"}});
            loaded.queues.receive(lone, {{"type", "queue_cancel"}});
        }
        seconds += double(timer.nsecsElapsed()) / 1e9;
        messages += BATCH;
        if (loaded.answers < BATCH) state.SkipWithError("a message went unanswered");
    }
    report(state, messages, seconds, messages);
}
BENCHMARK(BM_QueueJoinCancelPerSecond)->Unit(benchmark::kMillisecond);

}  // namespace

/*
 * Keeps out-of-range round trips out on entry and reduces the fresh ones to the latest value plus
 * the mean step between neighbours, with -1 where there is no figure.
 */
#include "online/server/latency_window.h"

#include <cmath>
#include <cstdlib>

namespace kovrat {

void LatencyWindow::record(qint64 round_trip_ms, qint64 now_ms) {
    if (round_trip_ms < 0 || round_trip_ms > MAX_RTT_MS) return;
    samples.append({qint32(now_ms), qint32(round_trip_ms)});
    while (samples.size() > MAX_SAMPLES) samples.removeFirst();
}

QVariantMap LatencyWindow::read(qint64 now_ms) const {
    QList<qint64> fresh;
    for (const auto &[at, value] : samples) {
        if (at <= now_ms && now_ms - at <= FRESH_MS) fresh.append(value);
    }
    if (fresh.isEmpty()) {
        return {{QStringLiteral("rtt_ms"), -1}, {QStringLiteral("variation_ms"), -1}, {QStringLiteral("samples"), 0}};
    }
    int variation = -1;
    if (fresh.size() > 1) {
        qint64 sum = 0;
        // Fresh values 40, 50 and 45 give steps of 10 and 5: 15 / 2 = 7.5, reported as 8. A single
        // fresh value has no step and leaves -1.
        for (qsizetype i = 1; i < fresh.size(); ++i) sum += std::llabs(fresh.at(i) - fresh.at(i - 1));
        // std::round rounds halves away from zero.
        variation = int(std::round(double(sum) / double(fresh.size() - 1)));
    }
    return {{QStringLiteral("rtt_ms"), int(fresh.last())},
            {QStringLiteral("variation_ms"), variation},
            {QStringLiteral("samples"), int(fresh.size())}};
}

}  // namespace kovrat

#pragma once

#include <QList>
#include <QPair>
#include <QVariantMap>

namespace kovrat {

// Recent ping times of one link, read as a LinkMetrics record {"rtt_ms", "variation_ms", "samples"}: only pings
// recorded at most FRESH_MS before the reading count; at most MAX_SAMPLES are kept, oldest dropped first.
class LatencyWindow {
public:
    static constexpr int MAX_SAMPLES = 16;
    static constexpr qint64 FRESH_MS = 6000;
    static constexpr int MAX_RTT_MS = 10000;

    // A value below 0 or above 10000 ms is not recorded.
    void record(qint64 round_trip_ms, qint64 now_ms);
    QVariantMap read(qint64 now_ms) const;

    // (time, ping time) pairs, oldest first.
    QList<QPair<qint32, qint32>> samples;
};

}  // namespace kovrat

#pragma once

#include <QString>
#include <QVariantMap>

#include <deque>
#include <utility>

namespace kovrat {

// The classifier's verdict on the link and the local frame rate.
struct HealthView {
    QString state;  // measuring, disconnected, waiting, stale, latency, frames, normal (or finished, set by the HUD)
    QString title;
    QString hint;
    int rtt_ms = -1;
    int variation_ms = -1;
    int snapshot_age_ms = -1;
    int fps = -1;
    int longest_frame_ms = -1;
    bool local_authority = false;

    // The record with its keys in order.
    QVariantMap to_map() const;
};

// How healthy an online match's link and frame rate are, as a short Turkish title and hint. Keeps its own
// five-second window of frame timings and combines it with the link figures the caller passes in. A plain
// value: its owner feeds it every frame with the monotonic time.
class MatchHealth {
public:
    static constexpr int MAX_SAMPLES = 1200;
    static constexpr qint64 WINDOW_MS = 5000;
    static constexpr int HIGH_RTT_MS = 250;
    static constexpr double LONG_FRAME_MS = 100.0;
    static constexpr int STALE_SNAPSHOT_MS = 1000;
    static constexpr int FRESH_SNAPSHOT_MS = 500;

    // One rendered frame at `now_ms`; `delta` is not used (the gap is measured on the clock).
    void frame(double delta, qint64 now_ms);
    // Forgets the window and the last frame time, so a pause never counts as one long frame.
    void reset_timing();
    // `link` is a LinkMetrics dictionary: "rtt_ms" and "variation_ms" are read, each -1 when missing.
    HealthView describe(const QVariantMap &link, int snapshot_age_ms, bool connected,
                        bool local_authority = false) const;

    qsizetype sample_count() const { return static_cast<qsizetype>(frames.size()); }

private:
    std::deque<std::pair<qint64, qint64>> frames;  // (arrival ms, gap ms), oldest first
    qint64 last_frame_ms = -1;
};

}  // namespace kovrat

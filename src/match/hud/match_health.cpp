/*
 * Turns frame timestamps and link figures into one health verdict. frame() fills a sliding window
 * of gaps between frames, and describe() reads that window without changing it, adds the caller's
 * link figures and picks the first matching state from an ordered chain of checks. After a pause,
 * reset_timing() has to run before the next frame(), or the pause is recorded as one long gap.
 */
#include "match/hud/match_health.h"

#include <cmath>

namespace kovrat {

namespace {

// Reads one figure as a whole number from -1 to 1000000, where -1 means unknown. A missing key
// fails the conversion; strings and booleans would convert ("40" to 40, true to 1), so they are
// refused by type. The clamp keeps the cast to int from overflowing and folds every negative value
// into -1.
int link_figure(const QVariantMap &link, const char *key) {
    const QVariant value = link.value(QString::fromLatin1(key));
    bool ok = false;
    const qint64 figure = value.toLongLong(&ok);
    if (!ok || value.typeId() == QMetaType::QString || value.typeId() == QMetaType::Bool) return -1;
    return static_cast<int>(std::clamp<qint64>(figure, -1, 1000000));
}

// Halves away from zero.
int rounded(double value) { return static_cast<int>(std::round(value)); }

struct Verdict {
    const char *state;
    const char *title;
    const char *hint;
};

const char *const MEASURING_HINT = "Birkaç saniye içinde güncel ölçümler görünecek.";

}  // namespace

QVariantMap HealthView::to_map() const {
    return {{QStringLiteral("state"), state},
            {QStringLiteral("title"), title},
            {QStringLiteral("hint"), hint},
            {QStringLiteral("rtt_ms"), rtt_ms},
            {QStringLiteral("variation_ms"), variation_ms},
            {QStringLiteral("snapshot_age_ms"), snapshot_age_ms},
            {QStringLiteral("fps"), fps},
            {QStringLiteral("longest_frame_ms"), longest_frame_ms},
            {QStringLiteral("local_authority"), local_authority}};
}

void MatchHealth::frame(double delta, qint64 now_ms) {
    Q_UNUSED(delta);
    // Must be read before last_frame_ms is overwritten. The first frame after construction or a
    // reset has nothing to measure against, so it only sets the starting time.
    const bool had_previous = last_frame_ms >= 0;
    const qint64 gap = now_ms - last_frame_ms;
    last_frame_ms = now_ms;
    if (!had_previous || gap <= 0) return;
    frames.emplace_back(now_ms, gap);
    // Entries leave from the oldest end. At now_ms 9000 a sample from 4000 is exactly 5000 ms old
    // and stays, while one from 3999 goes. Trimming happens only here, so the window does not age
    // while no frames arrive.
    while (!frames.empty() &&
           (frames.size() > static_cast<size_t>(MAX_SAMPLES) || now_ms - frames.front().first > WINDOW_MS)) {
        frames.pop_front();
    }
}

void MatchHealth::reset_timing() {
    frames.clear();
    last_frame_ms = -1;
}

HealthView MatchHealth::describe(const QVariantMap &link, int snapshot_age_ms, bool connected,
                                 bool local_authority) const {
    qint64 total = 0;
    qint64 longest = 0;
    for (const auto &[at, gap] : frames) {
        total += gap;
        longest = std::max(longest, gap);
    }
    HealthView view;
    // Average rate over the summed gaps, not over the window length: 300 frames whose gaps add up
    // to 5000 ms give 60. With no samples the total is 0 and the rate stays at -1, which also
    // avoids dividing by zero.
    view.fps = total > 0 ? rounded(static_cast<double>(frames.size()) * 1000.0 / static_cast<double>(total)) : -1;
    view.rtt_ms = link_figure(link, "rtt_ms");
    view.variation_ms = link_figure(link, "variation_ms");
    view.snapshot_age_ms = snapshot_age_ms;
    view.longest_frame_ms = frames.empty() ? -1 : static_cast<int>(longest);
    view.local_authority = local_authority;

    const bool remote = !local_authority;
    Verdict verdict{"measuring", "Bağlantı ölçülüyor", MEASURING_HINT};
    // The first match wins, so the order is the priority: with a round trip of 300 ms and a 150 ms
    // frame the verdict is latency, not frames. The two snapshot checks are skipped under local
    // authority, and an unknown round trip of -1 can never reach the latency limit.
    if (!connected) {
        verdict = {"disconnected", "Bağlantı yeniden kuruluyor",
                   "Oyun verisi alınamıyor. Yeniden bağlantı sonucunu bekle."};
    } else if (remote && snapshot_age_ms < 0) {
        verdict = {"waiting", "Oyun verisi bekleniyor", MEASURING_HINT};
    } else if (remote && snapshot_age_ms >= STALE_SNAPSHOT_MS) {
        verdict = {"stale", "Oyun verisi gecikiyor",
                   "Bağlantıyı kontrol et. Bu ölçüm tek başına sorunun sunucuda olduğunu göstermez."};
    } else if (view.rtt_ms >= HIGH_RTT_MS) {
        verdict = {"latency", "Bağlantı gecikmesi yüksek",
                   "Wi-Fi ile mobil veriyi karşılaştır; arka plandaki indirmeleri durdur."};
    } else if (static_cast<double>(longest) >= LONG_FRAME_MS) {
        verdict = {"frames", "Görüntü takılması var",
                   "Son 5 saniyede uzun kare görüldü. Isınmayı ve arka plan uygulamalarını kontrol et."};
    } else if ((view.rtt_ms >= 0 || local_authority) && !frames.empty() &&
               (local_authority || snapshot_age_ms < FRESH_SNAPSHOT_MS)) {
        // Needs at least one frame sample and, for a remote match, a known round trip and a
        // snapshot younger than 500 ms. A remote snapshot aged 500 to 999 ms is neither stale nor
        // fresh, so without another problem the verdict stays at measuring.
        verdict = {"normal", "Ölçümler normal",
                   "Bu anlık ölçüm tüm maç boyunca sorunsuz bağlantı garantisi değildir."};
    }
    view.state = QString::fromLatin1(verdict.state);
    view.title = QString::fromUtf8(verdict.title);
    view.hint = QString::fromUtf8(verdict.hint);
    return view;
}

}  // namespace kovrat

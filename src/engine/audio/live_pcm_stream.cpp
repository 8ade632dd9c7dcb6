/*
 * A ring buffer between one writer and one reader, steered by two counters that only grow. Their
 * difference is the number of waiting samples, and each counter modulo CAPACITY gives the place in
 * the ring. Each side publishes its counter after it is done with the samples.
 */
#include "engine/audio/live_pcm_stream.h"

#include <algorithm>

namespace kovrat {

void LivePcmStream::open() {
    // Closed while the state is reset and reopened last, so a mix that begins in between adds
    // nothing. Moving read up to written discards leftovers without clearing the ring.
    is_open.store(false);
    read.store(written.load());
    playing.store(false);
    gain.store(1.0f);
    is_open.store(true);
}

void LivePcmStream::write(const float *samples, int count) {
    if (!is_open.load() || count <= 0) return;
    const qint64 end = written.load(std::memory_order_relaxed);
    if (end - read.load(std::memory_order_acquire) + count > CAPACITY) return;
    for (int i = 0; i < count; ++i) {
        const float s = samples[i];
        // A non-number fails all three comparisons and becomes 0.
        ring[size_t((end + i) % CAPACITY)] =
            s >= -1.0f && s <= 1.0f ? s : (s > 1.0f ? 1.0f : (s < -1.0f ? -1.0f : 0.0f));
    }
    written.store(end + count, std::memory_order_release);
}

void LivePcmStream::mix_into(float *out, int frames) {
    if (!is_open.load()) return;
    qint64 start = read.load(std::memory_order_relaxed);
    const qint64 end = written.load(std::memory_order_acquire);
    qint64 waiting = end - start;
    if (!playing.load()) {
        if (waiting < START_SAMPLES) return;
        playing.store(true);
    }
    // With 10000 waiting, the oldest 8080 are skipped and the newest 1920 kept.
    if (waiting > MAX_BUFFERED_SAMPLES) {
        start = end - START_SAMPLES;
        waiting = START_SAMPLES;
    }
    const int taken = int(std::min<qint64>(waiting, frames));
    const float level = gain.load();
    for (int f = 0; f < taken; ++f) {
        const float s = ring[size_t((start + f) % CAPACITY)] * level;
        out[f * 2] += s;
        out[f * 2 + 1] += s;
    }
    read.store(start + taken, std::memory_order_release);
    if (taken < frames) playing.store(false);  // ran dry: wait for a new start
}

}  // namespace kovrat

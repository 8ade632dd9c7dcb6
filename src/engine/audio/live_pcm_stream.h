#pragma once

#include <QtGlobal>

#include <atomic>
#include <vector>

namespace kovrat {

// A stream of mono samples at the mixer's rate that arrives while it plays (a voice in the voice chat): one
// writer on the main thread, one reader on the audio thread, no lock and no allocation after construction. The
// reader starts after START_SAMPLES have come (and again after running dry), so network jitter of a frame or
// two is absorbed; when more than MAX_BUFFERED_SAMPLES wait it skips ahead, so the delay cannot grow. A write
// that does not fit is dropped.
class LivePcmStream {
public:
    static constexpr int CAPACITY = 24000;              // 0.5 s at 48 kHz
    static constexpr int START_SAMPLES = 1920;          // 40 ms
    static constexpr int MAX_BUFFERED_SAMPLES = 9600;   // 200 ms

    LivePcmStream() : ring(CAPACITY, 0.0f) {}

    // Main thread: opens an empty stream at full gain.
    void open();
    void close() { is_open.store(false); }
    bool opened() const { return is_open.load(); }
    void set_gain(float value) { gain.store(value); }
    // Main thread: appends samples in -1..1.
    void write(const float *samples, int count);
    // Audio thread: adds up to `frames` samples into interleaved stereo `out`; nothing while closed or waiting.
    void mix_into(float *out, int frames);
    qint64 buffered() const { return written.load() - read.load(); }

private:
    std::vector<float> ring;
    std::atomic<qint64> written{0};
    std::atomic<qint64> read{0};
    std::atomic<bool> is_open{false};
    std::atomic<float> gain{1.0f};
    std::atomic<bool> playing{false};
};

}  // namespace kovrat

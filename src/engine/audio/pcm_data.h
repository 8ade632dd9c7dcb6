#pragma once

#include <QtGlobal>

#include <vector>

namespace kovrat {

// Decoded audio in memory: interleaved float frames in -1..1, one or two channels.
struct PcmData {
    // The sample rates any decoder accepts, whatever the file format.
    static constexpr int MIN_RATE = 8000;
    static constexpr int MAX_RATE = 192000;

    int sample_rate = 0;
    int channels = 0;
    std::vector<float> samples;  // frames x channels

    // A decoded sample as the mixer may take it: clamped to -1..1, and 0 for a non-number. A float file may
    // hold any finite value (3e38 passes a reader), and the mix must never see an infinity or a NaN.
    static float clean_sample(float value) {
        if (value >= -1.0f && value <= 1.0f) {
            return value;
        }
        if (value > 1.0f) {
            return 1.0f;
        }
        return value < -1.0f ? -1.0f : 0.0f;
    }

    qint64 frames() const { return channels > 0 ? static_cast<qint64>(samples.size()) / channels : 0; }
};

}  // namespace kovrat

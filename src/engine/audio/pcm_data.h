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

    qint64 frames() const { return channels > 0 ? static_cast<qint64>(samples.size()) / channels : 0; }
};

}  // namespace kovrat

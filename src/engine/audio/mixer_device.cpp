/*
 * Feeds the sink by running the mixer inside each read, in chunks that fit the scratch buffer, and
 * writing the result in the sink's sample format. Nothing is mixed ahead, so the sink's reads
 * alone set the pace of the voices.
 */
#include "engine/audio/mixer_device.h"

#include "engine/audio/audio_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kovrat {
namespace {

constexpr int CHUNK_FRAMES = 1024;

}  // namespace

MixerDevice::MixerDevice(AudioMixer *source, const QAudioFormat &sink_format, QObject *parent)
    : QIODevice(parent), mixer(source), format(sink_format), scratch(CHUNK_FRAMES * AudioMixer::OUTPUT_CHANNELS) {}

qint64 MixerDevice::bytesAvailable() const {
    // Always enough for a generous pull; the mix is made on demand.
    return static_cast<qint64>(CHUNK_FRAMES) * 16 * format.bytesPerFrame() + QIODevice::bytesAvailable();
}

qint64 MixerDevice::readData(char *data, qint64 max_size) {
    const int bytes_per_frame = format.bytesPerFrame();
    if (bytes_per_frame <= 0) {
        return 0;
    }
    // Rounds down to whole frames: 100 bytes of stereo float hold 12 frames, so 96 bytes are
    // returned.
    qint64 frames_left = max_size / bytes_per_frame;
    qint64 written = 0;
    while (frames_left > 0) {
        const int frames = static_cast<int>(std::min<qint64>(frames_left, CHUNK_FRAMES));
        mixer->mix(scratch.data(), frames);
        const int values = frames * AudioMixer::OUTPUT_CHANNELS;
        if (format.sampleFormat() == QAudioFormat::Float) {
            std::memcpy(data + written, scratch.data(), static_cast<size_t>(values) * sizeof(float));
        } else {
            auto *out = reinterpret_cast<qint16 *>(data + written);
            for (int i = 0; i < values; ++i) {
                // The mix is already clipped to -1..1, so the product stays within -32767..32767
                // and fits the integer.
                out[i] = static_cast<qint16>(std::lround(scratch[i] * 32767.0f));
            }
        }
        written += static_cast<qint64>(frames) * bytes_per_frame;
        frames_left -= frames;
    }
    return written;
}

qint64 MixerDevice::writeData(const char *, qint64) {
    // The device is read-only; -1 is how QIODevice reports a failed write.
    return -1;
}

}  // namespace kovrat

#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <memory>

namespace kovrat {

// An Ogg Vorbis decoder over bytes in memory (libvorbisfile). The bytes are shared, not copied, so many
// voices can stream the same track. Not thread-safe: one decoder belongs to one voice at a time.
class VorbisDecoder {
public:
    ~VorbisDecoder();
    VorbisDecoder(const VorbisDecoder &) = delete;
    VorbisDecoder &operator=(const VorbisDecoder &) = delete;

    // A decoder for the stream, or nothing when the bytes are not a readable Ogg Vorbis stream (or have more
    // than two channels).
    static std::unique_ptr<VorbisDecoder> open(std::shared_ptr<const QByteArray> bytes);
    static bool looks_like_ogg(const QByteArray &bytes);

    int sample_rate() const { return rate; }
    int channels() const { return channel_count; }
    qint64 frames() const { return total_frames; }

    // Decodes up to `max_frames` interleaved frames into `out` (frames x channels floats); 0 at the end of the
    // stream or on a decoding error.
    int read(float *out, int max_frames);
    bool seek(qint64 frame);

private:
    VorbisDecoder() = default;

    struct State;
    std::unique_ptr<State> state;
    int rate = 0;
    int channel_count = 0;
    qint64 total_frames = 0;
};

}  // namespace kovrat

#pragma once

#include "core/base/result.h"

#include "engine/audio/pcm_data.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace kovrat {

class VorbisDecoder;

// One loaded sound: a WAV decoded into memory, or an Ogg Vorbis stream kept compressed and decoded while it
// plays (music, crowd bed). Copies share the audio data and each has its own loop settings, so a "private
// copy set to loop" is a cheap copy with set_loop. Loop points are whole frames of the sample's own rate.
class AudioSample {
public:
    AudioSample() = default;

    // From a file or a Qt resource path; the kind is told by the content. A failure gives a short reason
    // ("unreadable", "bad_vorbis", "unknown_format" or the WAV reader's).
    static Result<AudioSample> load(const QString &path);
    static Result<AudioSample> from_bytes(const QByteArray &bytes, const QString &name);
    static AudioSample from_pcm(PcmData pcm, const QString &name);

    bool is_valid() const { return pcm != nullptr || stream != nullptr; }
    bool is_stream() const { return stream != nullptr; }
    const QString &name() const { return sample_name; }
    int sample_rate() const { return rate; }
    int channels() const { return channel_count; }
    qint64 length_frames() const { return frames; }
    double length_seconds() const;

    // Loops forward over [begin, end) when enabled; end < 0 means the end of the sample. Both are clamped to
    // the sample, and an empty range turns looping off.
    void set_loop(bool enabled, qint64 begin = 0, qint64 end = -1);
    bool loops() const { return looping; }
    qint64 loop_begin() const { return begin_frame; }
    qint64 loop_end() const { return end_frame; }

    // Same audio data (loop settings aside): the "does this player still hold that sample" test.
    bool same_audio(const AudioSample &other) const;

    // The decoded frames of a WAV sample (null for streams).
    const std::shared_ptr<const PcmData> &pcm_data() const { return pcm; }
    // A fresh decoder positioned at the start (streams only).
    std::unique_ptr<VorbisDecoder> open_stream() const;

private:
    std::shared_ptr<const PcmData> pcm;
    std::shared_ptr<const QByteArray> stream;
    QString sample_name;
    int rate = 0;
    int channel_count = 0;
    qint64 frames = 0;
    bool looping = false;
    qint64 begin_frame = 0;
    qint64 end_frame = 0;
};

}  // namespace kovrat

/*
 * Turns bytes into a playable sample, choosing the kind by content. A WAV is decoded at once into
 * shared PCM, while an Ogg file keeps its compressed bytes and gets a decoder for each
 * open_stream() call. Both kinds fill in the same rate, channel and frame fields, so length and
 * loop handling need not tell them apart.
 */
#include "engine/audio/audio_sample.h"

#include "engine/audio/vorbis_decoder.h"
#include "engine/audio/wav_reader.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace kovrat {

Result<AudioSample> AudioSample::load(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return Failure{QStringLiteral("unreadable")};
    }
    return from_bytes(file.readAll(), QFileInfo(path).fileName());
}

Result<AudioSample> AudioSample::from_bytes(const QByteArray &bytes, const QString &name) {
    if (WavReader::looks_like_wav(bytes)) {
        Result<PcmData> pcm = WavReader::decode(bytes);
        if (!pcm) {
            return pcm.failure();
        }
        // from_pcm() reports unusable data with an invalid sample, not a failure, so a successful
        // result can still have is_valid() false.
        return from_pcm(std::move(*pcm), name);
    }
    if (VorbisDecoder::looks_like_ogg(bytes)) {
        auto shared = std::make_shared<const QByteArray>(bytes);
        // This decoder only proves that the stream opens and supplies its format and length; it is
        // dropped on return.
        std::unique_ptr<VorbisDecoder> probe = VorbisDecoder::open(shared);
        if (!probe) {
            return Failure{QStringLiteral("bad_vorbis")};
        }
        AudioSample sample;
        sample.stream = std::move(shared);
        sample.sample_name = name;
        sample.rate = probe->sample_rate();
        sample.channel_count = probe->channels();
        sample.frames = probe->frames();
        sample.end_frame = sample.frames;
        return sample;
    }
    return Failure{QStringLiteral("unknown_format")};
}

AudioSample AudioSample::from_pcm(PcmData data, const QString &name) {
    AudioSample sample;
    if (data.channels < 1 || data.channels > 2 || data.sample_rate <= 0 || data.frames() <= 0) {
        return sample;
    }
    sample.sample_name = name;
    sample.rate = data.sample_rate;
    sample.channel_count = data.channels;
    sample.frames = data.frames();
    sample.end_frame = sample.frames;
    // Moved last, since the fields above are read from data.
    sample.pcm = std::make_shared<const PcmData>(std::move(data));
    return sample;
}

double AudioSample::length_seconds() const {
    return rate > 0 ? static_cast<double>(frames) / rate : 0.0;
}

// With 1000 frames, a begin of 200 and an end of -1 loop over [200, 1000). A begin of 1500 is
// clamped to 1000, which leaves an empty range and no loop.
void AudioSample::set_loop(bool enabled, qint64 begin, qint64 end) {
    begin_frame = std::clamp<qint64>(begin, 0, frames);
    end_frame = end < 0 ? frames : std::clamp<qint64>(end, 0, frames);
    looping = enabled && end_frame > begin_frame;
}

// Compares the shared pointers, not the contents: copies match, but two loads of one file do not.
bool AudioSample::same_audio(const AudioSample &other) const {
    return is_valid() && pcm == other.pcm && stream == other.stream;
}

std::unique_ptr<VorbisDecoder> AudioSample::open_stream() const {
    return stream ? VorbisDecoder::open(stream) : nullptr;
}

}  // namespace kovrat

#include "engine/audio/audio_mixer.h"

#include "engine/audio/vorbis_decoder.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace kovrat {
namespace {

constexpr int STREAM_BLOCK_FRAMES = 1024;

}  // namespace

struct AudioMixer::Command {
    enum class Type { Create, Release, Start, Stop, Volume, Pitch, Pause };
    Type type = Type::Create;
    int voice = 0;
    quint64 generation = 0;
    AudioSample sample{};
    std::unique_ptr<VorbisDecoder> decoder{};
    double offset_frames = 0.0;
    float gain = 1.0f;
    double pitch = 1.0;
    bool paused = false;
};

struct AudioMixer::Render {
    bool playing = false;
    bool paused = false;
    bool ended = false;  // reached its end during the last mix
    bool touched = false;
    quint64 generation = 0;
    AudioSample sample;
    const float *pcm = nullptr;
    qint64 length = 0;
    int channels = 1;
    bool loops = false;
    qint64 loop_begin = 0;
    qint64 loop_end = 0;
    double position = 0.0;
    double step = 1.0;  // source frames per output frame: pitch x source rate / output rate
    float gain = 1.0f;
    std::unique_ptr<VorbisDecoder> decoder;
    std::vector<float> block;
    qint64 block_start = 0;
    qint64 block_frames = 0;
};

AudioMixer::AudioMixer(QObject *parent) : VoiceBackend(parent) {}

AudioMixer::~AudioMixer() = default;

float AudioMixer::gain_for_db(double volume_db) {
    if (std::isnan(volume_db) || volume_db <= SILENT_DB) {
        return 0.0f;
    }
    return static_cast<float>(std::pow(10.0, std::min(volume_db, MAX_DB) / 20.0));
}

double AudioMixer::clean_pitch(double pitch) {
    return std::isfinite(pitch) ? std::clamp(pitch, MIN_PITCH, MAX_PITCH) : 1.0;
}

double AudioMixer::db_for_gain(double gain) {
    if (!(gain > 0.0)) {
        return SILENT_DB;
    }
    return std::isfinite(gain) ? std::clamp(20.0 * std::log10(gain), SILENT_DB, MAX_DB) : MAX_DB;
}

bool AudioMixer::_valid(int voice) const {
    return voice >= 0 && voice < static_cast<int>(controls.size()) && !controls[voice].released;
}

void AudioMixer::_push(Command command) {
    queued.push_back(std::move(command));
}

void AudioMixer::_push_if_valid(Command command) {
    QMutexLocker lock(&mutex);
    if (_valid(command.voice)) {
        _push(std::move(command));
    }
}

int AudioMixer::create_voice() {
    QMutexLocker lock(&mutex);
    controls.emplace_back();
    const int voice = static_cast<int>(controls.size()) - 1;
    _push({.type = Command::Type::Create, .voice = voice});
    return voice;
}

void AudioMixer::release_voice(int voice) {
    QMutexLocker lock(&mutex);
    if (!_valid(voice)) {
        return;
    }
    controls[voice].released = true;
    controls[voice].active = false;
    _push({.type = Command::Type::Release, .voice = voice});
}

void AudioMixer::start(int voice, const VoiceStart &start) {
    // The stream decoder is opened here, on the caller's thread, so the audio thread never parses headers.
    std::unique_ptr<VorbisDecoder> decoder = start.sample.is_stream() ? start.sample.open_stream() : nullptr;
    const bool playable = start.sample.is_valid() && (!start.sample.is_stream() || decoder != nullptr);
    const double offset = std::isfinite(start.offset_seconds) ? std::max(0.0, start.offset_seconds) : 0.0;
    QMutexLocker lock(&mutex);
    if (!_valid(voice)) {
        return;
    }
    Control &control = controls[voice];
    ++control.generation;
    control.active = playable;
    control.rate = start.sample.sample_rate();
    control.start_frames = offset * control.rate;
    Command command;
    command.type = playable ? Command::Type::Start : Command::Type::Stop;
    command.voice = voice;
    command.generation = control.generation;
    command.sample = start.sample;
    command.decoder = std::move(decoder);
    command.offset_frames = control.start_frames;
    command.gain = gain_for_db(start.volume_db);
    command.pitch = clean_pitch(start.pitch);
    command.paused = start.paused;
    _push(std::move(command));
}

void AudioMixer::stop(int voice) {
    QMutexLocker lock(&mutex);
    if (!_valid(voice)) {
        return;
    }
    controls[voice].active = false;
    _push({.type = Command::Type::Stop, .voice = voice});
}

void AudioMixer::set_volume_db(int voice, double volume_db) {
    _push_if_valid({.type = Command::Type::Volume, .voice = voice, .gain = gain_for_db(volume_db)});
}

void AudioMixer::set_pitch(int voice, double pitch) {
    _push_if_valid({.type = Command::Type::Pitch, .voice = voice, .pitch = clean_pitch(pitch)});
}

void AudioMixer::set_paused(int voice, bool paused) {
    _push_if_valid({.type = Command::Type::Pause, .voice = voice, .paused = paused});
}

bool AudioMixer::is_playing(int voice) const {
    QMutexLocker lock(&mutex);
    if (!_valid(voice)) {
        return false;
    }
    const Control &control = controls[voice];
    return control.active && !(control.reported_generation == control.generation && control.reported_ended);
}

double AudioMixer::position_seconds(int voice) const {
    QMutexLocker lock(&mutex);
    if (!_valid(voice) || controls[voice].rate <= 0) {
        return 0.0;
    }
    const Control &control = controls[voice];
    const double frames =
        control.reported_generation == control.generation ? control.reported_position : control.start_frames;
    return frames / control.rate;
}

void AudioMixer::_apply(Command &command) {
    if (command.voice >= static_cast<int>(renders.size())) {
        renders.resize(static_cast<size_t>(command.voice) + 1);
    }
    Render &render = renders[command.voice];
    switch (command.type) {
    case Command::Type::Create:
        break;
    case Command::Type::Release:
    case Command::Type::Stop:
        render.playing = false;
        render.decoder.reset();
        render.sample = AudioSample();
        render.pcm = nullptr;
        break;
    case Command::Type::Start: {
        render.playing = true;
        render.ended = false;
        render.touched = true;
        render.generation = command.generation;
        render.sample = command.sample;
        render.decoder = std::move(command.decoder);
        render.pcm = render.sample.pcm_data() ? render.sample.pcm_data()->samples.data() : nullptr;
        render.length = render.sample.length_frames();
        render.channels = render.sample.channels();
        render.loops = render.sample.loops();
        render.loop_begin = render.sample.loop_begin();
        render.loop_end = render.sample.loop_end();
        render.gain = command.gain;
        render.step = command.pitch * render.sample.sample_rate() / OUTPUT_RATE;
        render.paused = command.paused;
        render.block.assign(static_cast<size_t>(STREAM_BLOCK_FRAMES * render.channels), 0.0f);
        render.block_start = 0;
        render.block_frames = 0;
        double position = command.offset_frames;
        if (render.loops && position >= render.loop_end) {
            const double span = static_cast<double>(render.loop_end - render.loop_begin);
            position = render.loop_begin + std::fmod(position - render.loop_begin, span);
        }
        render.position = position;
        if (!render.loops && position >= render.length) {
            render.playing = false;
            render.ended = true;
        }
        break;
    }
    case Command::Type::Volume:
        render.gain = command.gain;
        break;
    case Command::Type::Pitch:
        if (render.sample.is_valid()) {
            render.step = command.pitch * render.sample.sample_rate() / OUTPUT_RATE;
        }
        break;
    case Command::Type::Pause:
        render.paused = command.paused;
        break;
    }
}

bool AudioMixer::_frame(Render &render, qint64 index, float &left, float &right) {
    if (render.pcm != nullptr) {
        if (index < 0 || index >= render.length) {
            return false;
        }
        const float *frame = render.pcm + index * render.channels;
        left = frame[0];
        right = render.channels == 2 ? frame[1] : frame[0];
        return true;
    }
    if (!render.decoder) {
        return false;
    }
    if (index < render.block_start || index >= render.block_start + render.block_frames + STREAM_BLOCK_FRAMES) {
        // Not the next block: jump (a loop back or a start offset).
        if (!render.decoder->seek(index)) {
            return false;
        }
        render.block_start = index;
        render.block_frames = 0;
    }
    while (index >= render.block_start + render.block_frames) {
        render.block_start += render.block_frames;
        render.block_frames = render.decoder->read(render.block.data(), STREAM_BLOCK_FRAMES);
        if (render.block_frames <= 0) {
            render.block_frames = 0;
            return false;
        }
    }
    const float *frame = render.block.data() + (index - render.block_start) * render.channels;
    left = frame[0];
    right = render.channels == 2 ? frame[1] : frame[0];
    return true;
}

void AudioMixer::_render(Render &render, float *out, int frames) {
    if (render.pcm != nullptr) {
        _render_pcm(render, out, frames);
        return;
    }
    const bool stream = render.decoder != nullptr;
    for (int f = 0; f < frames; ++f) {
        const qint64 index = static_cast<qint64>(render.position);
        const float fraction = static_cast<float>(render.position - static_cast<double>(index));
        float al = 0.0f, ar = 0.0f;
        if (!_frame(render, index, al, ar)) {
            render.playing = false;
            render.ended = true;
            return;
        }
        float bl = al, br = ar;
        qint64 next = index + 1;
        if (render.loops && next >= render.loop_end) {
            // A stream holds its last frame at the seam rather than seeking twice per loop.
            next = stream ? index : render.loop_begin;
        } else if (!render.loops && next >= render.length) {
            next = index;
        }
        if (next != index && fraction != 0.0f) {
            if (!_frame(render, next, bl, br)) {
                bl = al;
                br = ar;
            }
        }
        out[2 * f] += (al + (bl - al) * fraction) * render.gain;
        out[2 * f + 1] += (ar + (br - ar) * fraction) * render.gain;
        render.position += render.step;
        if (render.loops) {
            const double span = static_cast<double>(render.loop_end - render.loop_begin);
            while (render.position >= render.loop_end) {
                render.position -= span;
            }
        } else if (render.position >= render.length) {
            render.playing = false;
            render.ended = true;
            return;
        }
    }
}

// The in-memory path, without per-frame fetch calls: same arithmetic as the general path.
void AudioMixer::_render_pcm(Render &render, float *out, int frames) {
    const float *data = render.pcm;
    const int channels = render.channels;
    const double span = static_cast<double>(render.loop_end - render.loop_begin);
    double position = render.position;
    for (int f = 0; f < frames; ++f) {
        const qint64 index = static_cast<qint64>(position);
        if (index >= render.length) {
            render.playing = false;
            render.ended = true;
            break;
        }
        const float fraction = static_cast<float>(position - static_cast<double>(index));
        qint64 next = index + 1;
        if (render.loops && next >= render.loop_end) {
            next = render.loop_begin;
        } else if (next >= render.length) {
            next = index;
        }
        const float *a = data + index * channels;
        const float *b = data + next * channels;
        const float left = a[0] + (b[0] - a[0]) * fraction;
        const float right = channels == 2 ? a[1] + (b[1] - a[1]) * fraction : left;
        out[2 * f] += left * render.gain;
        out[2 * f + 1] += right * render.gain;
        position += render.step;
        if (render.loops) {
            while (position >= render.loop_end) {
                position -= span;
            }
        } else if (position >= render.length) {
            render.playing = false;
            render.ended = true;
            break;
        }
    }
    render.position = position;
}

void AudioMixer::mix(float *out, int frames) {
    if (frames <= 0) {
        return;
    }
    {
        QMutexLocker lock(&mutex);
        taken.swap(queued);
    }
    for (Command &command : taken) {
        _apply(command);
    }
    taken.clear();  // stream decoders of replaced voices are freed here, on this thread

    std::fill(out, out + static_cast<size_t>(frames) * OUTPUT_CHANNELS, 0.0f);
    const bool suspended = output_paused.load();
    for (Render &render : renders) {
        if (suspended) {
            break;
        }
        if (render.playing && !render.paused) {
            render.touched = true;
            _render(render, out, frames);
        }
    }
    for (int i = 0; i < frames * OUTPUT_CHANNELS; ++i) {
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
    }

    bool any_ended = false;
    {
        QMutexLocker lock(&mutex);
        for (size_t voice = 0; voice < renders.size() && voice < controls.size(); ++voice) {
            Render &render = renders[voice];
            if (!render.touched) {
                continue;
            }
            render.touched = render.playing;
            Control &control = controls[voice];
            control.reported_generation = render.generation;
            control.reported_position = render.position;
            control.reported_ended = render.ended;
            if (render.ended) {
                ended.emplace_back(static_cast<int>(voice), render.generation);
                render.ended = false;
                render.decoder.reset();
                render.pcm = nullptr;
                render.sample = AudioSample();
                any_ended = true;
            }
        }
    }
    mixed += frames;
    if (any_ended) {
        if (QThread::currentThread() == thread()) {
            _deliver_finished();
        } else {
            QMetaObject::invokeMethod(this, [this] { _deliver_finished(); }, Qt::QueuedConnection);
        }
    }
}

void AudioMixer::_deliver_finished() {
    std::vector<int> finished;
    {
        QMutexLocker lock(&mutex);
        for (const auto &[voice, generation] : ended) {
            if (voice < static_cast<int>(controls.size()) && controls[voice].generation == generation &&
                controls[voice].active) {
                controls[voice].active = false;
                finished.push_back(voice);
            }
        }
        ended.clear();
    }
    for (int voice : finished) {
        emit voice_finished(voice);
    }
}

}  // namespace kovrat

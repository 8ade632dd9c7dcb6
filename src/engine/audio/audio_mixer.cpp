#include "engine/audio/audio_mixer.h"

#include "engine/audio/vorbis_decoder.h"

#include <QMutexLocker>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <utility>

// Sections:
//   1. commands and render state: what the control thread queues and the mixing thread owns
//   2. level helpers: decibel and gain conversion, pitch and output clipping
//   3. voice control: creating, starting, stopping and adjusting voices from the control thread
//   4. mixing: applying queued commands, rendering each voice's frames into the output, adding the live streams
//   5. live streams and finished voices: opening and writing streams, publishing positions, end notices

namespace kovrat {
namespace {

// Frames a stream decodes at a time. Its buffer holds one more, the last frame of the block before, so that
// interpolating across a block boundary never seeks back.
constexpr int STREAM_BLOCK_FRAMES = 1024;
// How often the main thread looks for voice ends published by the audio thread.
constexpr int FINISH_POLL_MS = 10;

}  // namespace

struct AudioMixer::Command {
    enum class Type { Create, Release, Start, Stop, Volume, Pitch, Pause, Spent };
    Type type = Type::Create;
    int voice = 0;
    quint64 generation = 0;
    AudioSample sample{};
    std::unique_ptr<VorbisDecoder> decoder{};
    std::vector<float> block{};  // a stream's decode buffer, made on the main thread
    float seam[2] = {0.0f, 0.0f};  // a looping stream's frame at its loop start, decoded on the main thread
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
    float seam[2] = {0.0f, 0.0f};  // the frame at loop_begin, which follows the last frame of the loop
    double position = 0.0;
    double step = 1.0;  // source frames per output frame: pitch x source rate / output rate
    float gain = 1.0f;
    std::unique_ptr<VorbisDecoder> decoder;
    std::vector<float> block;
    qint64 block_start = 0;
    qint64 block_frames = 0;
};

AudioMixer::AudioMixer(QObject *parent)
    : VoiceBackend(parent), renders(MAX_VOICES), reports(std::make_unique<Report[]>(MAX_VOICES)),
      live_streams(std::make_unique<LivePcmStream[]>(MAX_LIVE_STREAMS)) {
    controls.reserve(MAX_VOICES);
    finished_voices.reserve(MAX_VOICES);
    finish_poll.setInterval(FINISH_POLL_MS);
    connect(&finish_poll, &QTimer::timeout, this, [this] {
        if (finished_pending.exchange(false)) {
            _deliver_finished();
        }
        std::vector<Command> spent;
        QMutexLocker lock(&mutex);
        _take_spent(spent);
    });
    finish_poll.start();
}

AudioMixer::~AudioMixer() = default;

// --- level helpers ---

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

float AudioMixer::clip_output(float value) {
    // std::clamp passes a NaN through; these comparisons do not.
    if (value >= -1.0f && value <= 1.0f) {
        return value;
    }
    if (value > 1.0f) {
        return 1.0f;
    }
    return value < -1.0f ? -1.0f : 0.0f;
}

// --- voice control ---

bool AudioMixer::_valid(int voice) const {
    return voice >= 0 && voice < static_cast<int>(controls.size()) && !controls[voice].released;
}

void AudioMixer::_take_spent(std::vector<Command> &spent) {
    // Whatever the audio thread handed back stands at the front of the queue, applied and marked spent.
    const auto live = [](const Command &command) { return command.type != Command::Type::Spent; };
    const auto first_live = std::find_if(queued.begin(), queued.end(), live);
    if (first_live != queued.begin()) {
        spent.insert(spent.end(), std::make_move_iterator(queued.begin()), std::make_move_iterator(first_live));
        queued.erase(queued.begin(), first_live);
    }
}

void AudioMixer::_push(Command command, std::vector<Command> &spent) {
    _take_spent(spent);
    queued.push_back(std::move(command));
}

void AudioMixer::_push_if_valid(Command command) {
    std::vector<Command> spent;
    QMutexLocker lock(&mutex);
    if (_valid(command.voice)) {
        _push(std::move(command), spent);
    }
}

int AudioMixer::create_voice() {
    std::vector<Command> spent;
    QMutexLocker lock(&mutex);
    // A released slot is taken again; its generation goes on counting, so nothing published for the old voice
    // can pass for the new one.
    auto slot = std::find_if(controls.begin(), controls.end(), [](const Control &control) { return control.released; });
    int voice = -1;
    if (slot != controls.end()) {
        slot->released = false;
        slot->active = false;
        voice = static_cast<int>(slot - controls.begin());
    } else if (static_cast<int>(controls.size()) < MAX_VOICES) {
        controls.emplace_back();
        voice = static_cast<int>(controls.size()) - 1;
    } else {
        return -1;
    }
    _push({.type = Command::Type::Create, .voice = voice}, spent);
    return voice;
}

void AudioMixer::release_voice(int voice) {
    std::vector<Command> spent;
    QMutexLocker lock(&mutex);
    if (!_valid(voice)) {
        return;
    }
    controls[voice].released = true;
    controls[voice].active = false;
    _push({.type = Command::Type::Release, .voice = voice}, spent);
}

void AudioMixer::start(int voice, const VoiceStart &start) {
    // The stream decoder, its buffer and its loop-seam frame are made here, on the caller's thread, so the
    // audio thread never parses headers or allocates.
    Command command;
    command.voice = voice;
    command.sample = start.sample;
    if (start.sample.is_stream()) {
        command.decoder = start.sample.open_stream();
        if (command.decoder) {
            command.block.assign(static_cast<size_t>((STREAM_BLOCK_FRAMES + 1) * start.sample.channels()), 0.0f);
            if (start.sample.loops()) {
                float frame[2] = {0.0f, 0.0f};
                if (command.decoder->seek(start.sample.loop_begin()) && command.decoder->read(frame, 1) == 1) {
                    command.seam[0] = frame[0];
                    command.seam[1] = start.sample.channels() == 2 ? frame[1] : frame[0];
                }
                command.decoder->seek(0);
            }
        }
    }
    const bool playable = start.sample.is_valid() && (!start.sample.is_stream() || command.decoder != nullptr);
    const double offset = std::isfinite(start.offset_seconds) ? std::max(0.0, start.offset_seconds) : 0.0;
    std::vector<Command> spent;
    QMutexLocker lock(&mutex);
    if (!_valid(voice)) {
        return;
    }
    Control &control = controls[voice];
    ++control.generation;
    control.active = playable;
    control.rate = start.sample.sample_rate();
    control.start_frames = offset * control.rate;
    command.type = playable ? Command::Type::Start : Command::Type::Stop;
    command.generation = control.generation;
    command.offset_frames = control.start_frames;
    command.gain = gain_for_db(start.volume_db);
    command.pitch = clean_pitch(start.pitch);
    command.paused = start.paused;
    _push(std::move(command), spent);
}

void AudioMixer::stop(int voice) {
    std::vector<Command> spent;
    QMutexLocker lock(&mutex);
    if (!_valid(voice)) {
        return;
    }
    controls[voice].active = false;
    _push({.type = Command::Type::Stop, .voice = voice}, spent);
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
    return control.active && reports[voice].ended_generation.load(std::memory_order_acquire) != control.generation;
}

double AudioMixer::position_seconds(int voice) const {
    QMutexLocker lock(&mutex);
    if (!_valid(voice) || controls[voice].rate <= 0) {
        return 0.0;
    }
    const Control &control = controls[voice];
    const Report &report = reports[voice];
    const bool current = report.generation.load(std::memory_order_acquire) == control.generation;
    const double frames = current ? report.position.load(std::memory_order_relaxed) : control.start_frames;
    return frames / control.rate;
}

// --- mixing ---

// Applies one queued command on the audio thread. What the command replaces is swapped into it, and the
// command is marked spent: the main thread frees it.
void AudioMixer::_apply(Command &command) {
    Render &render = renders[command.voice];
    switch (command.type) {
    case Command::Type::Create:
        render.playing = false;
        render.paused = false;
        render.ended = false;
        break;
    case Command::Type::Release:
    case Command::Type::Stop:
        render.playing = false;
        render.pcm = nullptr;
        std::swap(render.sample, command.sample);
        std::swap(render.decoder, command.decoder);
        std::swap(render.block, command.block);
        break;
    case Command::Type::Start: {
        std::swap(render.sample, command.sample);
        std::swap(render.decoder, command.decoder);
        std::swap(render.block, command.block);
        render.playing = true;
        render.ended = false;
        render.touched = true;
        render.generation = command.generation;
        render.pcm = render.sample.pcm_data() ? render.sample.pcm_data()->samples.data() : nullptr;
        render.length = render.sample.length_frames();
        render.channels = render.sample.channels();
        render.loops = render.sample.loops();
        render.loop_begin = render.sample.loop_begin();
        render.loop_end = render.sample.loop_end();
        if (render.pcm != nullptr && render.loops) {
            const float *frame = render.pcm + render.loop_begin * render.channels;
            render.seam[0] = frame[0];
            render.seam[1] = render.channels == 2 ? frame[1] : frame[0];
        } else {
            render.seam[0] = command.seam[0];
            render.seam[1] = command.seam[1];
        }
        render.gain = command.gain;
        render.step = command.pitch * render.sample.sample_rate() / OUTPUT_RATE;
        render.paused = command.paused;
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
    case Command::Type::Spent:
        return;
    }
    command.type = Command::Type::Spent;
}

// One frame of the voice's source: straight from memory, or from the stream's current block.
inline bool AudioMixer::_frame(Render &render, qint64 index, float &left, float &right) {
    const float *frame = nullptr;
    if (render.pcm != nullptr) {
        if (index < 0 || index >= render.length) {
            return false;
        }
        frame = render.pcm + index * render.channels;
    } else {
        if (!render.decoder) {
            return false;
        }
        const int channels = render.channels;
        if (index < render.block_start || index > render.block_start + render.block_frames + STREAM_BLOCK_FRAMES) {
            // Not the next block: jump (a loop back or a start offset).
            if (!render.decoder->seek(index)) {
                return false;
            }
            render.block_start = index;
            render.block_frames = 0;
        }
        while (index >= render.block_start + render.block_frames) {
            // The block's last frame moves to the front, so the frame before a boundary stays at hand.
            const bool carry = render.block_frames > 0;
            if (carry) {
                std::copy_n(render.block.data() + (render.block_frames - 1) * channels, channels, render.block.data());
                render.block_start += render.block_frames - 1;
            }
            const qint64 kept = carry ? 1 : 0;
            const int got = render.decoder->read(render.block.data() + kept * channels, STREAM_BLOCK_FRAMES);
            render.block_frames = kept + std::max(got, 0);
            if (got <= 0) {
                return false;
            }
        }
        frame = render.block.data() + (index - render.block_start) * channels;
    }
    left = frame[0];
    right = render.channels == 2 ? frame[1] : frame[0];
    return true;
}

// The one rendering path for samples in memory and streams alike: linear interpolation between a frame and
// the next, where the next of a loop's last frame is its first (the seam) and the next of a sample's last
// frame is itself.
void AudioMixer::_render(Render &render, float *out, int frames) {
    const double span = static_cast<double>(render.loop_end - render.loop_begin);
    for (int f = 0; f < frames; ++f) {
        const qint64 index = static_cast<qint64>(render.position);
        float al = 0.0f, ar = 0.0f;
        if (index >= render.length || !_frame(render, index, al, ar)) {
            render.playing = false;
            render.ended = true;
            return;
        }
        const float fraction = static_cast<float>(render.position - static_cast<double>(index));
        float bl = al, br = ar;
        const qint64 next = index + 1;
        if (render.loops && next >= render.loop_end) {
            bl = render.seam[0];
            br = render.seam[1];
        } else if (next < render.length && !_frame(render, next, bl, br)) {
            bl = al;
            br = ar;
        }
        out[2 * f] += (al + (bl - al) * fraction) * render.gain;
        out[2 * f + 1] += (ar + (br - ar) * fraction) * render.gain;
        render.position += render.step;
        if (render.loops) {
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

// --- finished voices ---

void AudioMixer::_publish(int voice, Render &render) {
    Report &report = reports[voice];
    report.position.store(render.position, std::memory_order_relaxed);
    report.generation.store(render.generation, std::memory_order_release);
    if (render.ended) {
        // The sample stays with the voice until its next command swaps it out: freeing here would free on the
        // audio thread.
        render.ended = false;
        report.ended_generation.store(render.generation, std::memory_order_release);
        finished_pending.store(true);
    }
}

void AudioMixer::mix(float *out, int frames) {
    if (frames <= 0) {
        return;
    }
    {
        QMutexLocker lock(&mutex);
        // The queue comes in; the commands applied last time go back in its place, to be freed by the main thread.
        taken.swap(queued);
    }
    for (Command &command : taken) {
        _apply(command);
    }

    std::fill(out, out + static_cast<size_t>(frames) * OUTPUT_CHANNELS, 0.0f);
    const bool suspended = output_paused.load();
    for (int voice = 0; voice < MAX_VOICES; ++voice) {
        Render &render = renders[voice];
        if (!suspended && render.playing && !render.paused) {
            render.touched = true;
            _render(render, out, frames);
        }
        if (render.touched) {
            render.touched = render.playing;
            _publish(voice, render);
        }
    }
    if (!suspended) {
        for (int stream = 0; stream < MAX_LIVE_STREAMS; ++stream) live_streams[stream].mix_into(out, frames);
    }
    for (int i = 0; i < frames * OUTPUT_CHANNELS; ++i) {
        out[i] = clip_output(out[i]);
    }
    mixed += frames;
    if (QThread::currentThread() == thread() && finished_pending.exchange(false)) {
        _deliver_finished();
    }
}

int AudioMixer::open_live_stream() {
    for (int stream = 0; stream < MAX_LIVE_STREAMS; ++stream) {
        if (!live_streams[stream].opened()) {
            live_streams[stream].open();
            return stream;
        }
    }
    return -1;
}

void AudioMixer::write_live_stream(int stream, const float *samples, int count) {
    if (stream >= 0 && stream < MAX_LIVE_STREAMS) live_streams[stream].write(samples, count);
}

void AudioMixer::close_live_stream(int stream) {
    if (stream >= 0 && stream < MAX_LIVE_STREAMS) live_streams[stream].close();
}

void AudioMixer::_deliver_finished() {
    // Main thread only; the list's room was made with the mixer, so a mix that delivers here allocates nothing.
    std::vector<int> &finished = finished_voices;
    finished.clear();
    {
        QMutexLocker lock(&mutex);
        for (size_t voice = 0; voice < controls.size(); ++voice) {
            Control &control = controls[voice];
            if (control.active && !control.released &&
                reports[voice].ended_generation.load(std::memory_order_acquire) == control.generation) {
                control.active = false;
                finished.push_back(static_cast<int>(voice));
            }
        }
    }
    for (int voice : finished) {
        emit voice_finished(voice);
    }
}

}  // namespace kovrat

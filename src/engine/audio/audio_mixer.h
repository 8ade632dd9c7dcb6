#pragma once

#include "engine/audio/voice_backend.h"

#include <QMutex>

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

namespace kovrat {

class VorbisDecoder;

// The software mixer behind every sound: voices resampled by linear interpolation to 48 kHz stereo (pitch
// scale times the sample's rate), level in decibels, forward loops with exact loop ends, start offsets,
// pause, and Ogg streams decoded while they play.
//
// Threads: the VoiceBackend calls come from the main thread and only queue commands under a short lock;
// mix() runs on the audio thread (or on the caller's, in tests), takes the queued commands, mixes without
// holding the lock and then publishes each voice's position and end. The main thread therefore never waits
// for mixing or decoding.
class AudioMixer : public VoiceBackend {
    Q_OBJECT

public:
    static constexpr int OUTPUT_RATE = 48000;
    static constexpr int OUTPUT_CHANNELS = 2;
    static constexpr double MIN_PITCH = 1.0 / 64.0;
    static constexpr double MAX_PITCH = 16.0;
    // At or below this level a voice is silent.
    static constexpr double SILENT_DB = -80.0;
    static constexpr double MAX_DB = 24.0;

    explicit AudioMixer(QObject *parent = nullptr);
    ~AudioMixer() override;

    // The linear factor of a level: 10^(dB / 20), 0 at or below SILENT_DB or for a non-number.
    static float gain_for_db(double volume_db);
    // The level of a linear factor: 20 log10(f), SILENT_DB for 0 or less.
    static double db_for_gain(double gain);
    // A pitch scale clamped to MIN_PITCH..MAX_PITCH; 1 for a non-number.
    static double clean_pitch(double pitch);

    int create_voice() override;
    void release_voice(int voice) override;
    void start(int voice, const VoiceStart &start) override;
    void stop(int voice) override;
    void set_volume_db(int voice, double volume_db) override;
    void set_pitch(int voice, double pitch) override;
    void set_paused(int voice, bool paused) override;
    bool is_playing(int voice) const override;
    double position_seconds(int voice) const override;

    // Overwrites `out` with `frames` interleaved stereo frames of the mix, clipped to -1..1. One caller at a
    // time.
    void mix(float *out, int frames);

    // Suspends the whole output (the application went to the background): the mix is silence and no voice
    // moves on, so everything resumes where it was.
    void set_output_paused(bool paused) { output_paused.store(paused); }
    bool is_output_paused() const { return output_paused.load(); }
    qint64 mixed_frames() const { return mixed.load(); }

private:
    struct Command;
    struct Render;
    struct Control {
        quint64 generation = 0;
        bool active = false;
        bool released = false;
        double start_frames = 0.0;
        int rate = 0;
        quint64 reported_generation = 0;
        double reported_position = 0.0;
        bool reported_ended = false;
    };

    bool _valid(int voice) const;
    void _push(Command command);
    // Takes the lock itself and queues the command only for a live voice.
    void _push_if_valid(Command command);
    void _apply(Command &command);
    void _render(Render &render, float *out, int frames);
    void _render_pcm(Render &render, float *out, int frames);
    bool _frame(Render &render, qint64 index, float &left, float &right);
    void _deliver_finished();

    mutable QMutex mutex;
    std::vector<Control> controls;
    std::vector<Command> queued;
    std::vector<std::pair<int, quint64>> ended;

    // Audio thread only.
    std::vector<Render> renders;
    std::vector<Command> taken;
    std::atomic<qint64> mixed{0};
    std::atomic<bool> output_paused{false};
};

}  // namespace kovrat

#pragma once

#include "engine/audio/live_pcm_stream.h"
#include "engine/audio/voice_backend.h"

#include <QMutex>
#include <QTimer>

#include <atomic>
#include <memory>
#include <vector>

namespace kovrat {

class VorbisDecoder;

// The software mixer behind every sound: voices resampled by linear interpolation to 48 kHz stereo (pitch
// scale times the sample's rate), level in decibels, forward loops with exact loop ends, start offsets,
// pause, and Ogg streams decoded while they play.
//
// Threads: the VoiceBackend calls come from the main thread and only queue commands under a short lock.
// mix() runs on the audio thread (or on the caller's, in tests). It takes the lock once, to swap the queue
// for its own list, and never allocates or frees: every voice slot exists from the start, a stream's decode
// buffer and its loop-seam frame are made on the main thread, and whatever a command replaces (a decoder, a
// sample, a buffer) is handed back inside the spent command, which the main thread frees the next time it
// touches the queue. Positions and ends are published through atomics, and a voice's end reaches the main
// thread by a short poll there (or at once when the mix runs on the main thread).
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
    // Voice slots made when the mixer is made; create_voice() answers -1 when all are taken.
    static constexpr int MAX_VOICES = 256;
    // Live streams made with the mixer, added to the mix after the voices.
    static constexpr int MAX_LIVE_STREAMS = 16;

    explicit AudioMixer(QObject *parent = nullptr);
    ~AudioMixer() override;

    // The linear factor of a level: 10^(dB / 20), 0 at or below SILENT_DB or for a non-number.
    static float gain_for_db(double volume_db);
    // The level of a linear factor: 20 log10(f), SILENT_DB for 0 or less.
    static double db_for_gain(double gain);
    // A pitch scale clamped to MIN_PITCH..MAX_PITCH; 1 for a non-number.
    static double clean_pitch(double pitch);
    // A mixed value as the device gets it: clipped to -1..1, and 0 for a non-number.
    static float clip_output(float value);

    int create_voice() override;
    void release_voice(int voice) override;
    void start(int voice, const VoiceStart &start) override;
    void stop(int voice) override;
    void set_volume_db(int voice, double volume_db) override;
    void set_pitch(int voice, double pitch) override;
    void set_paused(int voice, bool paused) override;
    bool is_playing(int voice) const override;
    double position_seconds(int voice) const override;
    int open_live_stream() override;
    void write_live_stream(int stream, const float *samples, int count) override;
    void close_live_stream(int stream) override;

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
    // The main thread's view of a voice, guarded by the mutex.
    struct Control {
        quint64 generation = 0;
        bool active = false;
        bool released = false;
        double start_frames = 0.0;
        int rate = 0;
    };
    // What the audio thread last published of a voice. The position is stored before the generation, so a
    // reader that sees the generation it expects also sees that generation's position.
    struct Report {
        std::atomic<quint64> generation{0};
        std::atomic<double> position{0.0};
        std::atomic<quint64> ended_generation{0};
    };

    bool _valid(int voice) const;
    // Moves the commands the audio thread handed back out of the queue (the lock is held).
    void _take_spent(std::vector<Command> &spent);
    // Queues a command (the lock is held) and takes the spent ones out of the queue into `spent`. Callers
    // declare `spent` before their lock, so it is freed after unlocking.
    void _push(Command command, std::vector<Command> &spent);
    // Takes the lock itself and queues the command only for a live voice.
    void _push_if_valid(Command command);
    void _apply(Command &command);
    void _render(Render &render, float *out, int frames);
    bool _frame(Render &render, qint64 index, float &left, float &right);
    void _publish(int voice, Render &render);
    void _deliver_finished();

    mutable QMutex mutex;
    std::vector<Control> controls;
    std::vector<Command> queued;
    std::vector<int> finished_voices;  // main thread only

    // Audio thread only, sized once.
    std::vector<Render> renders;
    std::vector<Command> taken;
    std::unique_ptr<Report[]> reports;
    std::atomic<bool> finished_pending{false};
    std::atomic<qint64> mixed{0};
    std::atomic<bool> output_paused{false};
    std::unique_ptr<LivePcmStream[]> live_streams;
    // On the main thread: delivers voice ends published by a mix on the audio thread, and frees spent commands.
    QTimer finish_poll;
};

}  // namespace kovrat

#pragma once

#include "engine/audio/audio_sample.h"

#include <QObject>

namespace kovrat {

// How a voice starts: the sample (with its loop settings), the level in decibels, the pitch scale (2.0 plays
// an octave up in half the time), where to start in seconds of the sample, and whether it starts paused.
struct VoiceStart {
    AudioSample sample;
    double volume_db = 0.0;
    double pitch = 1.0;
    double offset_seconds = 0.0;
    bool paused = false;
};

// What a sound player needs of the audio output: numbered voices that play one sample at a time. Calls
// come from the main thread and never wait for the audio device. A voice that plays to its end (not one that
// is stopped) is announced once with voice_finished, on the main thread.
class VoiceBackend : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual int create_voice() = 0;
    virtual void release_voice(int voice) = 0;
    virtual void start(int voice, const VoiceStart &start) = 0;
    virtual void stop(int voice) = 0;
    virtual void set_volume_db(int voice, double volume_db) = 0;
    virtual void set_pitch(int voice, double pitch) = 0;
    // A paused voice keeps its position and is still playing.
    virtual void set_paused(int voice, bool paused) = 0;
    virtual bool is_playing(int voice) const = 0;
    // Seconds into the sample (its own frames; a loop wraps it).
    virtual double position_seconds(int voice) const = 0;

    // Live streams: mono samples at 48 kHz that arrive while they play (the voices of the voice chat), written
    // from the main thread. A backend without them answers -1 and ignores the rest.
    virtual int open_live_stream() { return -1; }
    virtual void write_live_stream(int stream, const float *samples, int count) {
        (void)stream;
        (void)samples;
        (void)count;
    }
    virtual void close_live_stream(int stream) { (void)stream; }

signals:
    void voice_finished(int voice);
};

}  // namespace kovrat

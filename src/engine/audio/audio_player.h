#pragma once

#include "engine/audio/audio_sample.h"

#include <QObject>
#include <QPointer>

namespace kovrat {

class VoiceBackend;

// One sound player: a voice of the backend with a sample, a level, a pitch scale and a pause flag. Used for
// the effect voices, the footsteps, the crowd loops and the streamed menu music. Changes to level, pitch and
// pause apply at once to what is playing; a new sample applies from the next play().
class AudioPlayer : public QObject {
    Q_OBJECT

public:
    explicit AudioPlayer(VoiceBackend *backend, QObject *parent = nullptr);
    ~AudioPlayer() override;

    void set_sample(const AudioSample &sample);
    const AudioSample &sample() const { return current; }
    // Stops playback and drops the sample.
    void clear_sample();

    // Level in decibels; a linear factor f is 20 log10(f) dB (0 is silence).
    void set_volume_db(double volume_db);
    double volume_db() const { return level_db; }
    void set_volume_linear(double gain);
    double volume_linear() const;

    void set_pitch_scale(double pitch);
    double pitch_scale() const { return pitch; }

    // Starts the sample from `from_seconds` (cutting whatever this player was playing). Nothing without a sample.
    void play(double from_seconds = 0.0);
    void stop();
    // Paused: silent, keeps its position, still counts as playing; resuming continues from there.
    void set_paused(bool paused);
    bool is_paused() const { return paused; }
    bool is_playing() const;
    // Seconds into the sample.
    double playback_position() const;

signals:
    // The sample played to its end (a looping sample never does; stop() does not count).
    void finished();

private:
    QPointer<VoiceBackend> backend;
    int voice = -1;
    AudioSample current;
    double level_db = 0.0;
    double pitch = 1.0;
    bool paused = false;
};

}  // namespace kovrat

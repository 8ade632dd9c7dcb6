#pragma once

#include "engine/audio/audio_mixer.h"

#include <QList>

#include <vector>

namespace kovrat {

// One call a sound player made, as the recording backend kept it.
struct VoiceCall {
    enum class Type { Start, Stop, Volume, Pitch, Pause };
    Type type = Type::Start;
    int voice = -1;
    QString sample{};  // the sample's name (Start)
    double volume_db = 0.0;
    double pitch = 1.0;
    double offset_seconds = 0.0;
    bool paused = false;
    qint64 at_frame = 0;  // output frames mixed before the call
};

// The mixer without an audio device, for tests: it keeps every call, and render() mixes the next frames on
// the caller's thread and keeps them, so a test hears exactly what would have played. Finished voices are
// announced from inside render().
class RecordingVoiceBackend : public AudioMixer {
    Q_OBJECT

public:
    using AudioMixer::AudioMixer;

    void start(int voice, const VoiceStart &start) override;
    void stop(int voice) override;
    void set_volume_db(int voice, double volume_db) override;
    void set_pitch(int voice, double pitch) override;
    void set_paused(int voice, bool paused) override;

    // Mixes `frames` output frames (48 kHz stereo, interleaved) and returns them; they are also appended to
    // captured().
    std::vector<float> render(int frames);
    std::vector<float> render_seconds(double seconds);

    const QList<VoiceCall> &calls() const { return log; }
    QList<VoiceCall> starts() const;
    const std::vector<float> &captured() const { return output; }
    void clear();

private:
    // Stamps the call with the frames mixed so far and keeps it.
    void _record(VoiceCall call);

    QList<VoiceCall> log;
    std::vector<float> output;
};

}  // namespace kovrat

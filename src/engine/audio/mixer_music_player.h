#pragma once

#include "engine/audio/music_stream_player.h"
#include "engine/audio/audio_player.h"

namespace kovrat {

class VoiceBackend;

// The menu music's stream player on the engine's audio: one voice of the backend playing a private copy of
// the loaded track with looping off. An Ogg Vorbis track stays compressed and is decoded while it plays.
class MixerMusicPlayer : public MusicStreamPlayer {
    Q_OBJECT

public:
    explicit MixerMusicPlayer(VoiceBackend *backend, QObject *parent = nullptr);

    // Refuses (and logs "KOVRAT music_unloadable") a file that is missing, cannot be decoded or holds no
    // audio; the previous stream then stays, and goes on playing if it was. A track that loads stops the
    // previous one.
    bool load(const QString &path) override;
    bool has_stream() const override;
    void unload() override;
    void play() override;
    void stop() override;
    void set_paused(bool paused) override;
    bool paused() const override;
    void set_volume(double linear) override;
    // Seconds into the stream; 0 before play() and after stop().
    double position() const override;

    double volume() const { return voice.volume_linear(); }
    const AudioSample &stream() const { return voice.sample(); }

private:
    AudioPlayer voice;
    bool started = false;
};

}  // namespace kovrat

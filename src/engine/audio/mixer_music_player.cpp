/*
 * Plays one music track at a time by steering a single AudioPlayer, whose end signal is passed on
 * as its own. The started flag records whether the current track was played since it was loaded or
 * last stopped, and position() depends on it.
 */
#include "engine/audio/mixer_music_player.h"

#include "core/base/log.h"

#include <optional>

namespace kovrat {

MixerMusicPlayer::MixerMusicPlayer(VoiceBackend *backend, QObject *parent)
    : MusicStreamPlayer(parent), voice(backend) {
    connect(&voice, &AudioPlayer::finished, this, &MusicStreamPlayer::finished);
}

bool MixerMusicPlayer::load(const QString &path) {
    Result<AudioSample> sample = AudioSample::load(path);
    // Loading can succeed with a sample that holds no audio, so that case is refused separately.
    // Both refusals return before the voice is touched.
    const bool empty = sample && (!sample->is_valid() || sample->length_frames() <= 0);
    if (!sample || empty) {
        Log::event(QStringLiteral("music_unloadable"),
                   {{QStringLiteral("path"), path}, {QStringLiteral("reason"), empty ? QStringLiteral("empty") : sample.reason()}});
        return false;
    }
    sample->set_loop(false);
    // A new sample alone would leave the old track sounding until the next play().
    voice.stop();
    started = false;
    voice.set_sample(*sample);
    return true;
}

bool MixerMusicPlayer::has_stream() const {
    return voice.sample().is_valid();
}

void MixerMusicPlayer::unload() {
    voice.clear_sample();
    started = false;
}

void MixerMusicPlayer::play() {
    if (!has_stream()) {
        return;
    }
    voice.play(0.0);
    started = true;
}

void MixerMusicPlayer::stop() {
    voice.stop();
    started = false;
}

void MixerMusicPlayer::set_paused(bool paused) {
    voice.set_paused(paused);
}

bool MixerMusicPlayer::paused() const {
    return voice.is_paused();
}

void MixerMusicPlayer::set_volume(double linear) {
    voice.set_volume_linear(linear);
}

double MixerMusicPlayer::position() const {
    // The flag stays set when a track ends by itself, so the backend's position is still reported
    // then.
    return started ? voice.playback_position() : 0.0;
}

}  // namespace kovrat

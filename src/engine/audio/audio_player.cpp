/*
 * Keeps the settings of one sound and forwards them to a single voice of the backend, taken in the
 * constructor and released in the destructor. Level, pitch and pause are stored here as well as
 * sent on, so play() can hand the whole set over with the sample. The backend is held weakly: once
 * it is destroyed, calls change only the stored settings.
 */
#include "engine/audio/audio_player.h"

#include "engine/audio/audio_mixer.h"
#include "engine/audio/voice_backend.h"

#include <cmath>

namespace kovrat {

AudioPlayer::AudioPlayer(VoiceBackend *voice_backend, QObject *parent) : QObject(parent), backend(voice_backend) {
    if (backend) {
        voice = backend->create_voice();
        connect(backend.data(), &VoiceBackend::voice_finished, this, [this](int finished_voice) {
            // The backend has one signal for its voices, so ends of other players' voices arrive
            // here too and are dropped.
            if (finished_voice == voice) {
                emit finished();
            }
        });
    }
}

AudioPlayer::~AudioPlayer() {
    if (backend) {
        backend->release_voice(voice);
    }
}

void AudioPlayer::set_sample(const AudioSample &sample) {
    current = sample;
}

void AudioPlayer::clear_sample() {
    stop();
    current = AudioSample();
}

void AudioPlayer::set_volume_db(double volume_db) {
    // A non-number would pass through clamp unchanged, so it becomes silence first. Other values
    // end up in -81..24 dB.
    level_db = std::isnan(volume_db) ? AudioMixer::SILENT_DB : std::clamp(volume_db, AudioMixer::SILENT_DB - 1.0,
                                                                          AudioMixer::MAX_DB);
    if (backend) {
        backend->set_volume_db(voice, level_db);
    }
}

void AudioPlayer::set_volume_linear(double gain) {
    // The logarithm has no value at 0, so 0 or less goes straight to -81 dB, below the silence
    // threshold; 0.5 gives about -6 dB.
    set_volume_db(gain > 0.0 ? AudioMixer::db_for_gain(gain) : AudioMixer::SILENT_DB - 1.0);
}

double AudioPlayer::volume_linear() const {
    return AudioMixer::gain_for_db(level_db);
}

void AudioPlayer::set_pitch_scale(double new_pitch) {
    pitch = AudioMixer::clean_pitch(new_pitch);
    if (backend) {
        backend->set_pitch(voice, pitch);
    }
}

void AudioPlayer::play(double from_seconds) {
    if (!backend || !current.is_valid()) {
        return;
    }
    VoiceStart start;
    start.sample = current;
    start.volume_db = level_db;
    start.pitch = pitch;
    start.offset_seconds = from_seconds;
    // The pause flag outlives a sound: play() on a paused player starts the voice held at its
    // offset.
    start.paused = paused;
    backend->start(voice, start);
}

void AudioPlayer::stop() {
    if (backend) {
        backend->stop(voice);
    }
}

void AudioPlayer::set_paused(bool new_paused) {
    paused = new_paused;
    if (backend) {
        backend->set_paused(voice, paused);
    }
}

bool AudioPlayer::is_playing() const {
    return backend && backend->is_playing(voice);
}

double AudioPlayer::playback_position() const {
    return backend ? backend->position_seconds(voice) : 0.0;
}

}  // namespace kovrat

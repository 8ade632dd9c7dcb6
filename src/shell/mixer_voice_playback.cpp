/*
 * Forwards stream calls to a backend it does not own; once that object is destroyed the QPointer
 * reads null and writes and closes do nothing.
 */
#include "shell/mixer_voice_playback.h"

#include "engine/audio/voice_backend.h"

namespace kovrat {

MixerVoicePlayback::MixerVoicePlayback(VoiceBackend *voice_backend) : backend(voice_backend) {}

// Gives -1 without a backend.
int MixerVoicePlayback::open_stream() {
    return backend ? backend->open_live_stream() : -1;
}

void MixerVoicePlayback::write(int stream, const float *samples, int count) {
    if (backend) backend->write_live_stream(stream, samples, count);
}

void MixerVoicePlayback::close_stream(int stream) {
    if (backend) backend->close_live_stream(stream);
}

}  // namespace kovrat

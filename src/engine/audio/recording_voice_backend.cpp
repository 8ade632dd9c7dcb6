/*
 * Logs each call that steers a voice, then hands it to the AudioMixer base, so a test can read
 * what was asked while the voices really play. Sound moves on only when render() asks the base to
 * mix; the block is returned and also appended to the capture. Log and capture keep growing until
 * clear() empties both.
 */
#include "engine/audio/recording_voice_backend.h"

#include <cmath>

namespace kovrat {

void RecordingVoiceBackend::_record(VoiceCall call) {
    // Replaces any at_frame the caller set. The stamp is taken before the call is forwarded, so it
    // tells where in the output the call takes effect.
    call.at_frame = mixed_frames();
    log.append(call);
}

void RecordingVoiceBackend::start(int voice, const VoiceStart &start) {
    _record({.type = VoiceCall::Type::Start,
             .voice = voice,
             .sample = start.sample.name(),
             .volume_db = start.volume_db,
             .pitch = start.pitch,
             .offset_seconds = start.offset_seconds,
             .paused = start.paused});
    AudioMixer::start(voice, start);
}

void RecordingVoiceBackend::stop(int voice) {
    _record({.type = VoiceCall::Type::Stop, .voice = voice});
    AudioMixer::stop(voice);
}

void RecordingVoiceBackend::set_volume_db(int voice, double volume_db) {
    _record({.type = VoiceCall::Type::Volume, .voice = voice, .volume_db = volume_db});
    AudioMixer::set_volume_db(voice, volume_db);
}

void RecordingVoiceBackend::set_pitch(int voice, double pitch) {
    _record({.type = VoiceCall::Type::Pitch, .voice = voice, .pitch = pitch});
    AudioMixer::set_pitch(voice, pitch);
}

void RecordingVoiceBackend::set_paused(int voice, bool paused) {
    _record({.type = VoiceCall::Type::Pause, .voice = voice, .paused = paused});
    AudioMixer::set_paused(voice, paused);
}

std::vector<float> RecordingVoiceBackend::render(int frames) {
    // A negative count becomes zero before the cast to size_t, which would otherwise wrap to a
    // huge size. The result is then an empty block, with nothing mixed or captured.
    std::vector<float> block(static_cast<size_t>(std::max(0, frames)) * OUTPUT_CHANNELS, 0.0f);
    if (frames > 0) {
        mix(block.data(), frames);
        output.insert(output.end(), block.begin(), block.end());
    }
    return block;
}

std::vector<float> RecordingVoiceBackend::render_seconds(double seconds) {
    // Rounds to the nearest frame: at 48 kHz 0.5 s gives 24000 frames and 0.00001 s (0.48 frames)
    // gives none.
    return render(static_cast<int>(std::llround(std::max(0.0, seconds) * OUTPUT_RATE)));
}

QList<VoiceCall> RecordingVoiceBackend::starts() const {
    QList<VoiceCall> result;
    for (const VoiceCall &call : log) {
        if (call.type == VoiceCall::Type::Start) {
            result.append(call);
        }
    }
    return result;
}

void RecordingVoiceBackend::clear() {
    // The mixer is not told: its voices and frame count go on, so later stamps do not restart at
    // zero.
    log.clear();
    output.clear();
}

}  // namespace kovrat

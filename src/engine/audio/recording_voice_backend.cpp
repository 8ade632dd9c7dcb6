#include "engine/audio/recording_voice_backend.h"

#include <cmath>

namespace kovrat {

void RecordingVoiceBackend::start(int voice, const VoiceStart &start) {
    VoiceCall call;
    call.type = VoiceCall::Type::Start;
    call.voice = voice;
    call.sample = start.sample.name();
    call.volume_db = start.volume_db;
    call.pitch = start.pitch;
    call.offset_seconds = start.offset_seconds;
    call.paused = start.paused;
    call.at_frame = mixed_frames();
    log.append(call);
    AudioMixer::start(voice, start);
}

void RecordingVoiceBackend::stop(int voice) {
    VoiceCall call;
    call.type = VoiceCall::Type::Stop;
    call.voice = voice;
    call.at_frame = mixed_frames();
    log.append(call);
    AudioMixer::stop(voice);
}

void RecordingVoiceBackend::set_volume_db(int voice, double volume_db) {
    VoiceCall call;
    call.type = VoiceCall::Type::Volume;
    call.voice = voice;
    call.volume_db = volume_db;
    call.at_frame = mixed_frames();
    log.append(call);
    AudioMixer::set_volume_db(voice, volume_db);
}

void RecordingVoiceBackend::set_pitch(int voice, double pitch) {
    VoiceCall call;
    call.type = VoiceCall::Type::Pitch;
    call.voice = voice;
    call.pitch = pitch;
    call.at_frame = mixed_frames();
    log.append(call);
    AudioMixer::set_pitch(voice, pitch);
}

void RecordingVoiceBackend::set_paused(int voice, bool paused) {
    VoiceCall call;
    call.type = VoiceCall::Type::Pause;
    call.voice = voice;
    call.paused = paused;
    call.at_frame = mixed_frames();
    log.append(call);
    AudioMixer::set_paused(voice, paused);
}

std::vector<float> RecordingVoiceBackend::render(int frames) {
    std::vector<float> block(static_cast<size_t>(std::max(0, frames)) * OUTPUT_CHANNELS, 0.0f);
    if (frames > 0) {
        mix(block.data(), frames);
        output.insert(output.end(), block.begin(), block.end());
    }
    return block;
}

std::vector<float> RecordingVoiceBackend::render_seconds(double seconds) {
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
    log.clear();
    output.clear();
}

}  // namespace kovrat

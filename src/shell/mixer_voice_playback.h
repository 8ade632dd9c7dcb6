#pragma once

#include "platform/voice_playback.h"

#include <QPointer>

namespace kovrat {

class VoiceBackend;

// The voice chat's remote voices played through the engine's mixer, one live stream each.
class MixerVoicePlayback : public VoicePlayback {
public:
    explicit MixerVoicePlayback(VoiceBackend *backend);

    int open_stream() override;
    void write(int stream, const float *samples, int count) override;
    void close_stream(int stream) override;

private:
    QPointer<VoiceBackend> backend;
};

}  // namespace kovrat

#pragma once

namespace kovrat {

// Where the real-time audio stand-in plays what it hears: one stream per remote participant, mono 48 kHz
// samples, already scaled by the volumes the user set. The shell plays them through the engine's mixer; without
// a playback the audio is decoded, measured and dropped.
class VoicePlayback {
public:
    virtual ~VoicePlayback() = default;

    // A new stream's number, or -1 when none is free.
    virtual int open_stream() = 0;
    virtual void write(int stream, const float *samples, int count) = 0;
    virtual void close_stream(int stream) = 0;
};

}  // namespace kovrat

#pragma once

#include <QByteArray>

#include <memory>

struct OpusEncoder;
struct OpusDecoder;

namespace kovrat {

// Voice frames as the real-time audio stand-in sends them: 20 ms of mono audio at 48 kHz, Opus-encoded.
struct VoiceFrame {
    static constexpr int RATE = 48000;
    static constexpr int SAMPLES = 960;  // 20 ms
    static constexpr int MILLISECONDS = 20;
    // The largest Opus packet of one frame.
    static constexpr int MAX_PACKET = 1275;
};

// One speaker's Opus encoder (libopus, voice application, 48 kHz mono).
class OpusVoiceEncoder {
public:
    OpusVoiceEncoder();
    ~OpusVoiceEncoder();
    OpusVoiceEncoder(const OpusVoiceEncoder &) = delete;
    OpusVoiceEncoder &operator=(const OpusVoiceEncoder &) = delete;

    bool valid() const { return encoder != nullptr; }
    // One packet of VoiceFrame::SAMPLES samples in -1..1; empty when the encoder fails.
    QByteArray encode(const float *samples);

private:
    OpusEncoder *encoder = nullptr;
};

// One remote speaker's Opus decoder.
class OpusVoiceDecoder {
public:
    OpusVoiceDecoder();
    ~OpusVoiceDecoder();
    OpusVoiceDecoder(const OpusVoiceDecoder &) = delete;
    OpusVoiceDecoder &operator=(const OpusVoiceDecoder &) = delete;

    bool valid() const { return decoder != nullptr; }
    // Decodes one packet into VoiceFrame::SAMPLES samples; false for a packet that does not decode (the output is
    // then silence). An empty packet asks the decoder to conceal one lost frame.
    bool decode(const QByteArray &packet, float *out);

private:
    OpusDecoder *decoder = nullptr;
};

}  // namespace kovrat

/*
 * Turns 20 ms blocks of mono float samples into Opus packets and back. Each class owns one libopus
 * state from constructor to destructor, and a failed creation leaves a null pointer that encode
 * and decode check for. That state carries over between frames, so each stream needs its own
 * object.
 */
#include "platform/opus_voice_codec.h"

#include <opus/opus.h>

#include <algorithm>

namespace kovrat {

OpusVoiceEncoder::OpusVoiceEncoder() {
    int error = OPUS_OK;
    encoder = opus_encoder_create(VoiceFrame::RATE, 1, OPUS_APPLICATION_VOIP, &error);
    if (error != OPUS_OK) {
        if (encoder) opus_encoder_destroy(encoder);
        encoder = nullptr;
        return;
    }
    // 24000 bits a second over 20 ms comes to about 60 bytes a packet.
    opus_encoder_ctl(encoder, OPUS_SET_BITRATE(24000));
}

OpusVoiceEncoder::~OpusVoiceEncoder() {
    if (encoder) opus_encoder_destroy(encoder);
}

QByteArray OpusVoiceEncoder::encode(const float *samples) {
    if (!encoder) return {};
    unsigned char packet[VoiceFrame::MAX_PACKET];
    const opus_int32 bytes = opus_encode_float(encoder, samples, VoiceFrame::SAMPLES, packet, sizeof packet);
    if (bytes <= 0) return {};
    return QByteArray(reinterpret_cast<const char *>(packet), bytes);
}

OpusVoiceDecoder::OpusVoiceDecoder() {
    int error = OPUS_OK;
    decoder = opus_decoder_create(VoiceFrame::RATE, 1, &error);
    if (error != OPUS_OK) {
        if (decoder) opus_decoder_destroy(decoder);
        decoder = nullptr;
    }
}

OpusVoiceDecoder::~OpusVoiceDecoder() {
    if (decoder) opus_decoder_destroy(decoder);
}

bool OpusVoiceDecoder::decode(const QByteArray &packet, float *out) {
    int got = -1;
    if (decoder && packet.size() <= VoiceFrame::MAX_PACKET) {
        const auto *data = packet.isEmpty() ? nullptr : reinterpret_cast<const unsigned char *>(packet.constData());
        got = opus_decode_float(decoder, data, opus_int32(packet.size()), out, VoiceFrame::SAMPLES, 0);
    }
    // A packet of another length, such as 10 ms with 480 samples, fails too, and the whole block
    // is zeroed.
    if (got != VoiceFrame::SAMPLES) {
        std::fill_n(out, VoiceFrame::SAMPLES, 0.0f);
        return false;
    }
    return true;
}

}  // namespace kovrat

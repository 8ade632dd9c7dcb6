#pragma once

#include "core/base/result.h"

#include "engine/audio/pcm_data.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace kovrat {

// Reads RIFF/WAVE files: integer PCM of 8, 16, 24 or 32 bits and IEEE float of 32 or 64 bits (also in the
// extensible layout), mono or stereo, 8 to 192 kHz. Every size is checked against the bytes present; a data
// chunk cut short keeps its complete frames.
class WavReader {
public:
    // The decoded audio, or the reason it is none ("not_wav", "bad_format", "no_data", ...).
    static Result<PcmData> decode(const QByteArray &bytes);
    static bool looks_like_wav(const QByteArray &bytes);
};

}  // namespace kovrat

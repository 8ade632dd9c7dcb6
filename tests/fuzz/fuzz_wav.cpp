// WAV bytes: decoded frames are whole and every sample lies in -1..1.
#include "fuzz_support.h"

#include "engine/audio/wav_reader.h"

using namespace kovrat;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const Result<PcmData> pcm = WavReader::decode(fuzz::bytes(data, size));
    if (!pcm) {
        return 0;
    }
    fuzz::require(pcm->channels == 1 || pcm->channels == 2);
    fuzz::require(pcm->samples.size() % static_cast<size_t>(pcm->channels) == 0);
    for (float sample : pcm->samples) {
        fuzz::require(sample >= -1.0f && sample <= 1.0f);
    }
    return 0;
}

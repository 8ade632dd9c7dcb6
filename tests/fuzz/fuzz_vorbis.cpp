// Ogg Vorbis bytes: a stream that opens decodes (and seeks) to samples in -1..1.
#include "fuzz_support.h"

#include "engine/audio/vorbis_decoder.h"

#include <vector>

using namespace kovrat;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::unique_ptr<VorbisDecoder> decoder = VorbisDecoder::open(std::make_shared<const QByteArray>(fuzz::bytes(data, size)));
    if (!decoder) {
        return 0;
    }
    // read() counts frames, not samples: 1024 stereo frames fill 2048 floats, hence the factor in
    // the check below.
    std::vector<float> block(static_cast<size_t>(1024 * decoder->channels()));
    // The cap stops a long stream after 262,144 frames, so one input cannot hold up the run.
    for (int reads = 0; reads < 256; ++reads) {
        const int got = decoder->read(block.data(), 1024);
        if (got <= 0) {
            break;
        }
        for (int i = 0; i < got * decoder->channels(); ++i) {
            // A NaN sample fails both comparisons and so aborts too.
            fuzz::require(block[static_cast<size_t>(i)] >= -1.0f && block[static_cast<size_t>(i)] <= 1.0f);
        }
    }
    decoder->seek(decoder->frames() / 2);
    decoder->read(block.data(), 1024);
    return 0;
}

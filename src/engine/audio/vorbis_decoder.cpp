/*
 * Feeds libvorbisfile from a byte array through file-like callbacks and turns its output into
 * interleaved, clamped floats. open() checks the signature, opens the stream and refuses layouts
 * or rates outside the limits, so a decoder handed to a caller has an open file and one or two
 * channels. From then on read() and seek() move the library's position in frames, while
 * State::cursor follows the raw bytes beneath it.
 */
#include "engine/audio/vorbis_decoder.h"

#include "engine/audio/pcm_data.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kovrat {

// What the library's callbacks work on. It holds a share of the bytes, so they outlive the open
// file, and it stays at one heap address because libvorbisfile keeps a pointer to it as its data
// source.
struct VorbisDecoder::State {
    std::shared_ptr<const QByteArray> bytes;
    qint64 cursor = 0;
    OggVorbis_File file{};
    bool opened = false;

    static size_t read(void *target, size_t size, size_t count, void *source) {
        auto *self = static_cast<State *>(source);
        const qint64 wanted = static_cast<qint64>(size * count);
        const qint64 left = self->bytes->size() - self->cursor;
        // seek() refuses targets outside the bytes, so the cursor never passes the end, `left` is
        // never negative and the clamp's bounds stay in order.
        const qint64 taken = std::clamp<qint64>(wanted, 0, left);
        if (taken > 0) {
            std::memcpy(target, self->bytes->constData() + self->cursor, static_cast<size_t>(taken));
            self->cursor += taken;
        }
        // Counts whole items as fread does: with 10 bytes left, a request for 12 items of size 1
        // copies and returns 10. A zero size would divide by zero.
        return size == 0 ? 0 : static_cast<size_t>(taken) / size;
    }

    static int seek(void *source, ogg_int64_t offset, int whence) {
        auto *self = static_cast<State *>(source);
        qint64 target = 0;
        switch (whence) {
        case SEEK_SET: target = offset; break;
        case SEEK_CUR: target = self->cursor + offset; break;
        case SEEK_END: target = self->bytes->size() + offset; break;
        default: return -1;
        }
        // The end itself is a valid target: the library seeks there and asks tell() to learn the
        // length.
        if (target < 0 || target > self->bytes->size()) {
            return -1;
        }
        self->cursor = target;
        return 0;
    }

    static long tell(void *source) {
        return static_cast<long>(static_cast<State *>(source)->cursor);
    }
};

VorbisDecoder::~VorbisDecoder() {
    // Only a file that opened is cleared, since a failed open has already cleaned up after itself.
    if (state && state->opened) {
        ov_clear(&state->file);
    }
}

bool VorbisDecoder::looks_like_ogg(const QByteArray &bytes) {
    return bytes.startsWith("OggS");
}

std::unique_ptr<VorbisDecoder> VorbisDecoder::open(std::shared_ptr<const QByteArray> bytes) {
    if (!bytes || !looks_like_ogg(*bytes)) {
        return nullptr;
    }
    std::unique_ptr<VorbisDecoder> decoder(new VorbisDecoder());
    decoder->state = std::make_unique<State>();
    State &state = *decoder->state;
    state.bytes = std::move(bytes);
    // No close callback: the bytes belong to the shared pointer, so there is nothing for ov_clear
    // to close.
    const ov_callbacks callbacks{&State::read, &State::seek, nullptr, &State::tell};
    if (ov_open_callbacks(&state, &state.file, nullptr, 0, callbacks) != 0) {
        // A failed open clears the file itself (calling ov_clear again would free twice). libvorbisfile 1.3.7
        // still loses 8 bytes of its own on some damaged streams; that leak is the library's.
        return nullptr;
    }
    // Set before the checks below, so that refusing the stream still clears the file through the
    // destructor.
    state.opened = true;
    const vorbis_info *info = ov_info(&state.file, -1);
    const ogg_int64_t total = ov_pcm_total(&state.file, -1);
    // ov_pcm_total reports an error as a negative number, so the last test refuses that together
    // with an empty stream.
    if (info == nullptr || info->channels < 1 || info->channels > 2 || info->rate < PcmData::MIN_RATE ||
        info->rate > PcmData::MAX_RATE || total <= 0) {
        return nullptr;
    }
    decoder->rate = static_cast<int>(info->rate);
    decoder->channel_count = info->channels;
    decoder->total_frames = total;
    return decoder;
}

int VorbisDecoder::read(float *out, int max_frames) {
    int done = 0;
    while (done < max_frames) {
        float **channels = nullptr;
        int section = 0;
        // The library may return fewer frames than asked, so the loop goes on from `done`: 1024
        // frames may arrive as 576 and then 448. A short total therefore means the stream ended or
        // broke off.
        const long got = ov_read_float(&state->file, &channels, max_frames - done, &section);
        if (got <= 0) {
            break;  // end of stream, or a hole we cannot decode: the voice ends here
        }
        const vorbis_info *info = ov_info(&state->file, section);
        if (info == nullptr || info->channels != channel_count) {
            break;  // a chained link of another layout is not played
        }
        for (long i = 0; i < got; ++i) {
            for (int c = 0; c < channel_count; ++c) {
                const float value = channels[c][i];
                // The library gives one array per channel; here they are interleaved. With done =
                // 0, stereo frame 2 goes to out[4] and out[5]. Decoded Vorbis can overshoot 1.0,
                // hence the clamp.
                out[(done + i) * channel_count + c] = PcmData::clean_sample(value);
            }
        }
        done += static_cast<int>(got);
    }
    return done;
}

bool VorbisDecoder::seek(qint64 frame) {
    // Frames outside the stream are moved to its nearest end: -5 seeks to 0, and anything past
    // total_frames to the end.
    return ov_pcm_seek(&state->file, std::clamp<qint64>(frame, 0, total_frames)) == 0;
}

}  // namespace kovrat

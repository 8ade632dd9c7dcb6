/*
 * Walks the RIFF chunks of a byte array until it meets a data chunk and turns that chunk into
 * floats. The format chunk has to come before it, since its fields decide how samples are read;
 * other chunks are skipped by their size. decode() settles sizes and format before it calls
 * sample_at(), which checks nothing itself. Failures come back as short reason codes.
 */
#include "engine/audio/wav_reader.h"

#include <cmath>
#include <cstring>

namespace kovrat {
namespace {

constexpr quint16 FORMAT_PCM = 1;
constexpr quint16 FORMAT_FLOAT = 3;
constexpr quint16 FORMAT_EXTENSIBLE = 0xfffe;

// Putting the value together byte by byte reads little-endian data on any host and at any
// alignment.
quint16 u16(const uchar *p) {
    return static_cast<quint16>(p[0] | (p[1] << 8));
}

quint32 u32(const uchar *p) {
    // Each byte is widened to unsigned before its shift; as an int, a top byte of 0x80 or more
    // would be shifted into the sign bit.
    return static_cast<quint32>(p[0]) | (static_cast<quint32>(p[1]) << 8) | (static_cast<quint32>(p[2]) << 16) |
           (static_cast<quint32>(p[3]) << 24);
}

Failure fail(const char *reason) { return Failure{QString::fromLatin1(reason)}; }

// Reads one sample at p. The format and bits must be a pair decode() accepts: float with any width
// but 32 is read as 64 bits, and integers of an unlisted width as 32.
float sample_at(const uchar *p, quint16 format, int bits) {
    if (format == FORMAT_FLOAT) {
        if (bits == 32) {
            float value;
            quint32 raw = u32(p);
            std::memcpy(&value, &raw, sizeof value);
            return value;
        }
        quint64 raw = static_cast<quint64>(u32(p)) | (static_cast<quint64>(u32(p + 4)) << 32);
        double value;
        std::memcpy(&value, &raw, sizeof value);
        return static_cast<float>(value);
    }
    switch (bits) {
    case 8:
        // 8-bit samples are unsigned with silence at 128: 0 gives -1.0, 128 gives 0.0 and 255
        // about 0.992.
        return (static_cast<int>(p[0]) - 128) / 128.0f;
    case 16:
        return static_cast<qint16>(u16(p)) / 32768.0f;
    case 24: {
        qint32 value = static_cast<qint32>(p[0] | (p[1] << 8) | (p[2] << 16));
        // Bit 23 is the sign, which the 32-bit value does not carry by itself: 0xFFFFFF is
        // 16777215, and minus 16777216 it becomes -1.
        if (value & 0x800000) {
            value -= 0x1000000;
        }
        return static_cast<float>(value / 8388608.0);
    }
    default:
        return static_cast<float>(static_cast<qint32>(u32(p)) / 2147483648.0);
    }
}

}  // namespace

bool WavReader::looks_like_wav(const QByteArray &bytes) {
    return bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WAVE";
}

Result<PcmData> WavReader::decode(const QByteArray &bytes) {
    if (!looks_like_wav(bytes)) {
        return fail("not_wav");
    }
    const auto *base = reinterpret_cast<const uchar *>(bytes.constData());
    const qint64 size = bytes.size();
    bool have_format = false;
    quint16 format = 0;
    int channels = 0;
    int rate = 0;
    int block_align = 0;
    int bits = 0;
    qint64 offset = 12;
    // A chunk header takes eight bytes. Offsets are 64-bit, so adding a chunk size of up to
    // 4294967295 cannot overflow.
    while (offset + 8 <= size) {
        const uchar *header = base + offset;
        const qint64 chunk_size = u32(header + 4);
        const qint64 body = offset + 8;
        // The loop condition keeps body within size, so this is never negative. A chunk that
        // claims more than is there is cut to the bytes present.
        const qint64 available = std::min(chunk_size, size - body);
        if (std::memcmp(header, "fmt ", 4) == 0) {
            if (available < 16) {
                return fail("bad_format");
            }
            const uchar *f = base + body;
            format = u16(f);
            channels = u16(f + 2);
            // Capped so the cast to int stays in range; a rate that large fails the MAX_RATE test
            // later.
            rate = static_cast<int>(std::min<quint32>(u32(f + 4), 0x7fffffff));
            block_align = u16(f + 12);
            bits = u16(f + 14);
            if (format == FORMAT_EXTENSIBLE) {
                // The sub-format starts at byte 24 of the chunk and two bytes of it are read,
                // hence 26.
                if (available < 26) {
                    return fail("bad_format");
                }
                format = u16(f + 24);  // first two bytes of the sub-format GUID
            }
            have_format = true;
        } else if (std::memcmp(header, "data", 4) == 0) {
            if (!have_format) {
                return fail("bad_format");
            }
            const bool integer = format == FORMAT_PCM && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
            const bool real = format == FORMAT_FLOAT && (bits == 32 || bits == 64);
            // The block_align test also keeps the division below from dividing by zero. For 16-bit
            // stereo it must be 2 * 16 / 8 = 4.
            if (!(integer || real) || channels < 1 || channels > 2 || rate < PcmData::MIN_RATE || rate > PcmData::MAX_RATE ||
                block_align != channels * bits / 8) {
                return fail("unsupported_format");
            }
            // Drops an incomplete last frame: 10 bytes at 4 per frame give 2 frames.
            const qint64 frames = available / block_align;
            if (frames <= 0) {
                return fail("no_data");
            }
            PcmData pcm;
            pcm.sample_rate = rate;
            pcm.channels = channels;
            pcm.samples.resize(static_cast<size_t>(frames * channels));
            const int step = bits / 8;
            const uchar *p = base + body;
            for (size_t i = 0; i < pcm.samples.size(); ++i, p += step) {
                const float value = sample_at(p, format, bits);
                pcm.samples[i] = PcmData::clean_sample(value);
            }
            // The first data chunk ends the walk; whatever follows it is not read.
            return pcm;
        }
        // Chunks are padded to an even size.
        offset = body + chunk_size + (chunk_size & 1);
    }
    // Reached when the chunks run out before any data chunk.
    return fail(have_format ? "no_data" : "bad_format");
}

}  // namespace kovrat

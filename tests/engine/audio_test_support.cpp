/*
 * Builds in-memory WAV and Ogg Vorbis input for audio tests and measures float output. Samples
 * travel as interleaved floats: the WAV writer packs them into RIFF chunks through two
 * little-endian helpers, while the Vorbis path splits them by channel first. The functions keep no
 * state between calls.
 */
#include "audio_test_support.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ogg_vorbis/ogg_vorbis_encoder.h"

namespace kovrat::testing {
namespace {

// The cast to 16 unsigned bits keeps negative samples in two's complement: -2 becomes 0xfffe and
// is stored as fe ff.
void put16(QByteArray &out, int value) {
    const quint16 v = static_cast<quint16>(value);
    out.append(static_cast<char>(v & 0xff));
    out.append(static_cast<char>(v >> 8));
}

void put32(QByteArray &out, quint32 value) {
    for (int i = 0; i < 4; ++i) {
        out.append(static_cast<char>((value >> (8 * i)) & 0xff));
    }
}

}  // namespace

QByteArray make_wav(const std::vector<float> &values, int channels, int rate, int bits, int format) {
    QByteArray data;
    const bool real = format == 3;
    for (float value : values) {
        // Float data that is not 32-bit is written as a 64-bit double, and integer depths other
        // than 8, 16 and 24 as 32-bit, while the header states `bits` as given.
        if (real && bits == 32) {
            quint32 raw;
            std::memcpy(&raw, &value, 4);
            put32(data, raw);
        } else if (real) {
            const double wide = value;
            quint64 raw;
            std::memcpy(&raw, &wide, 8);
            put32(data, static_cast<quint32>(raw));
            put32(data, static_cast<quint32>(raw >> 32));
        } else if (bits == 8) {
            // 8-bit WAV samples are unsigned around 128: -1 gives 1, 0 gives 128 and 1 gives 255.
            data.append(static_cast<char>(std::lround(value * 127.0) + 128));
        } else if (bits == 16) {
            put16(data, static_cast<int>(std::lround(value * 32767.0)));
        } else if (bits == 24) {
            const qint32 v = static_cast<qint32>(std::lround(value * 8388607.0));
            data.append(static_cast<char>(v & 0xff));
            data.append(static_cast<char>((v >> 8) & 0xff));
            data.append(static_cast<char>((v >> 16) & 0xff));
        } else {
            put32(data, static_cast<quint32>(static_cast<qint32>(std::lround(value * 2147483647.0))));
        }
    }
    QByteArray fmt;
    put16(fmt, format);
    put16(fmt, channels);
    put32(fmt, static_cast<quint32>(rate));
    put32(fmt, static_cast<quint32>(rate * channels * bits / 8));
    put16(fmt, channels * bits / 8);
    put16(fmt, bits);
    if (format == 0xfffe) {
        // The 22 extension bytes are 2 for valid bits, 4 for the channel mask and 16 for the
        // sub-format, written as 2 + 14.
        put16(fmt, 22);
        put16(fmt, bits);
        put32(fmt, channels == 2 ? 3 : 4);
        put16(fmt, 1);  // sub-format: integer PCM
        fmt.append(QByteArray::fromHex("000000001000800000aa00389b71"));
    }
    QByteArray out("RIFF");
    // Counts what follows this field: two mono 16-bit samples give 4 + 8 + 16 + 8 + 4 = 40.
    put32(out, static_cast<quint32>(4 + 8 + fmt.size() + 8 + data.size()));
    out.append("WAVE");
    out.append("fmt ");
    put32(out, static_cast<quint32>(fmt.size()));
    out.append(fmt);
    out.append("data");
    put32(out, static_cast<quint32>(data.size()));
    out.append(data);
    return out;
}

std::vector<float> tone(int frames, int channels, int rate, double hz, double amplitude) {
    std::vector<float> values;
    values.reserve(static_cast<size_t>(frames * channels));
    for (int i = 0; i < frames; ++i) {
        const float v = static_cast<float>(amplitude * std::sin(2.0 * 3.141592653589793 * hz * i / rate));
        for (int c = 0; c < channels; ++c) {
            values.push_back(v);
        }
    }
    return values;
}

QByteArray encode_ogg(const std::vector<float> &values, int channels, int rate) {
    std::vector<std::vector<float>> rows(static_cast<size_t>(channels));
    for (size_t i = 0; i < values.size(); ++i) {
        // Sample i goes to row i % channels, so `channels` must be above zero.
        rows[i % static_cast<size_t>(channels)].push_back(values[i]);
    }
    std::vector<const std::vector<float> *> planar;
    // Addresses are taken only once `rows` is complete, since growing it would move the rows.
    for (const std::vector<float> &row : rows) planar.push_back(&row);
    const std::vector<unsigned char> bytes = ogg_vorbis::encode(planar, rate, 0.4f, 7);
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

double peak(const std::vector<float> &out) {
    double result = 0.0;
    for (float value : out) {
        result = std::max(result, static_cast<double>(std::abs(value)));
    }
    return result;
}

int sounding_frames(const std::vector<float> &out) {
    int count = 0;
    // Comparing i + 1 avoids the wrap of size() - 1 on an empty buffer and skips an unpaired last
    // sample.
    for (size_t i = 0; i + 1 < out.size(); i += 2) {
        count += (out[i] != 0.0f || out[i + 1] != 0.0f) ? 1 : 0;
    }
    return count;
}

}  // namespace kovrat::testing

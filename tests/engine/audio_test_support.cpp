#include "audio_test_support.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#ifdef KOVRAT_HAVE_VORBISENC
#include <vorbis/vorbisenc.h>
#endif

namespace kovrat::testing {
namespace {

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
        put16(fmt, 22);
        put16(fmt, bits);
        put32(fmt, channels == 2 ? 3 : 4);
        put16(fmt, 1);  // sub-format: integer PCM
        fmt.append(QByteArray::fromHex("000000001000800000aa00389b71"));
    }
    QByteArray out("RIFF");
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

bool can_encode_ogg() {
#ifdef KOVRAT_HAVE_VORBISENC
    return true;
#else
    return false;
#endif
}

QByteArray encode_ogg(const std::vector<float> &values, int channels, int rate) {
    QByteArray out;
#ifdef KOVRAT_HAVE_VORBISENC
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.4f) != 0) {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 7);
    ogg_packet header, header_comment, header_code;
    vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &header_comment);
    ogg_stream_packetin(&stream, &header_code);
    ogg_page page;
    auto append_page = [&] {
        out.append(reinterpret_cast<const char *>(page.header), page.header_len);
        out.append(reinterpret_cast<const char *>(page.body), page.body_len);
    };
    while (ogg_stream_flush(&stream, &page) != 0) {
        append_page();
    }
    const int frames = static_cast<int>(values.size()) / channels;
    const int chunk = 1024;
    int at = 0;
    while (true) {
        const int count = std::min(chunk, frames - at);
        if (count > 0) {
            float **buffer = vorbis_analysis_buffer(&dsp, count);
            for (int i = 0; i < count; ++i) {
                for (int c = 0; c < channels; ++c) {
                    buffer[c][i] = values[static_cast<size_t>((at + i) * channels + c)];
                }
            }
            vorbis_analysis_wrote(&dsp, count);
            at += count;
        } else {
            vorbis_analysis_wrote(&dsp, 0);  // end of stream
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    append_page();
                }
            }
        }
        if (count <= 0) {
            break;
        }
    }
    while (ogg_stream_flush(&stream, &page) != 0) {
        append_page();
    }
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
#else
    (void)values;
    (void)channels;
    (void)rate;
#endif
    return out;
}

}  // namespace kovrat::testing

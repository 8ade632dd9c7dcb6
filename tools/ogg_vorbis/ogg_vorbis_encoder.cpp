/*
 * Turns float sample rows into one complete Ogg Vorbis stream held in memory. Samples go in chunks
 * to the Vorbis analysis, which cuts them into blocks; the bitrate stage makes packets of the
 * blocks, the Ogg stream gathers packets into pages, and the pages are appended to the output. The
 * three header packets have to be queued before any audio.
 */
#include "ogg_vorbis_encoder.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstddef>

namespace ogg_vorbis {

std::vector<unsigned char> encode(const std::vector<const std::vector<float> *> &channels, int rate, float quality,
                                  int serial) {
    std::vector<unsigned char> out;
    if (channels.empty()) return out;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, static_cast<long>(channels.size()), rate, quality) != 0) {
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
    ogg_stream_init(&stream, serial);

    ogg_page page;
    // libogg owns the memory a page points to and may reuse it on a later stream call, so the
    // bytes are copied at once.
    auto append_page = [&] {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    ogg_packet identification, comments, codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &identification, &comments, &codebooks);
    ogg_stream_packetin(&stream, &identification);
    ogg_stream_packetin(&stream, &comments);
    // The flush after this packet closes the header pages, so audio starts on a fresh page, as
    // Vorbis in Ogg demands.
    ogg_stream_packetin(&stream, &codebooks);
    while (ogg_stream_flush(&stream, &page) != 0) append_page();

    const std::size_t frames = channels.front()->size();
    const std::size_t chunk = 4096;
    std::size_t at = 0;
    bool ended = false;
    while (!ended) {
        // 10000 frames go in as 4096, 4096 and 1808; the next count is 0, which marks the end.
        const std::size_t count = std::min(chunk, frames - at);
        if (count > 0) {
            float **buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
            for (std::size_t c = 0; c < channels.size(); ++c) {
                std::copy_n(channels[c]->begin() + static_cast<std::ptrdiff_t>(at), count, buffer[c]);
            }
            vorbis_analysis_wrote(&dsp, static_cast<int>(count));
            at += count;
        } else {
            vorbis_analysis_wrote(&dsp, 0);  // end of stream
            ended = true;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) append_page();
            }
        }
    }
    while (ogg_stream_flush(&stream, &page) != 0) append_page();

    // Teardown runs in reverse, because the block refers to the analysis state and that state
    // refers to info.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

}  // namespace ogg_vorbis

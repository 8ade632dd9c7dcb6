// Writes one of the menu music tracks as an Ogg Vorbis file: make_menu_music <track 1..3> <output.ogg>.
// The build runs it once per track; the same binary always writes the same bytes.

#include "tracks.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr float QUALITY = 0.3f;  // about 110 kbit/s for 48 kHz stereo

bool encode(const menu_music::Stereo &audio, int serial, std::vector<unsigned char> &out) {
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 2, menu_music::RATE, QUALITY) != 0) {
        vorbis_info_clear(&info);
        return false;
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
    auto append_page = [&] {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    ogg_packet identification, comments, codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &identification, &comments, &codebooks);
    ogg_stream_packetin(&stream, &identification);
    ogg_stream_packetin(&stream, &comments);
    ogg_stream_packetin(&stream, &codebooks);
    while (ogg_stream_flush(&stream, &page) != 0) append_page();

    const std::size_t frames = audio.frames();
    const std::size_t chunk = 4096;
    std::size_t at = 0;
    bool ended = false;
    while (!ended) {
        const std::size_t count = std::min(chunk, frames - at);
        if (count > 0) {
            float **buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
            std::copy_n(audio.left.begin() + static_cast<std::ptrdiff_t>(at), count, buffer[0]);
            std::copy_n(audio.right.begin() + static_cast<std::ptrdiff_t>(at), count, buffer[1]);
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

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return true;
}

// Through a temporary file and a rename, so an interrupted run never leaves a cut track that looks finished.
bool write_file(const std::string &path, const std::vector<unsigned char> &bytes) {
    const std::string temporary = path + ".tmp";
    std::FILE *file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_menu_music <track 1..%d> <output.ogg>\n", menu_music::TRACK_COUNT);
        return 2;
    }
    const int track = std::atoi(argv[1]);
    if (track < 1 || track > menu_music::TRACK_COUNT) {
        std::fprintf(stderr, "make_menu_music: no track %s\n", argv[1]);
        return 2;
    }
    const menu_music::Stereo audio = menu_music::render_track(track);
    std::vector<unsigned char> bytes;
    if (!encode(audio, 0x4b4f5600 + track, bytes)) {
        std::fprintf(stderr, "make_menu_music: the Vorbis encoder refused the settings\n");
        return 1;
    }
    if (!write_file(argv[2], bytes)) {
        std::fprintf(stderr, "make_menu_music: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

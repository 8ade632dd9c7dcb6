// Writes one of the menu music tracks as an Ogg Vorbis file: make_menu_music <track 1..3> <output.ogg>.
// The build runs it once per track; the same binary always writes the same bytes.

#include "tracks.h"

#include "ogg_vorbis/ogg_vorbis_encoder.h"
#include "support/atomic_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr float QUALITY = 0.3f;  // about 110 kbit/s for 48 kHz stereo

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
    const std::vector<unsigned char> bytes =
        ogg_vorbis::encode({&audio.left, &audio.right}, menu_music::RATE, QUALITY, 0x4b4f5600 + track);
    if (bytes.empty()) {
        std::fprintf(stderr, "make_menu_music: the Vorbis encoder refused the settings\n");
        return 1;
    }
    if (!tool_support::write_file_atomically(argv[2], bytes)) {
        std::fprintf(stderr, "make_menu_music: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

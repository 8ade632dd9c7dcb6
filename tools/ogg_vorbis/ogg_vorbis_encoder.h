#pragma once

#include <vector>

namespace ogg_vorbis {

// Ogg Vorbis bytes of `channels` planar sample rows in -1..1 (all of one length) at `rate` Hz, encoded at the
// variable-bitrate `quality` (-0.1..1.0) into a logical stream numbered `serial`. Empty when the encoder refuses
// the settings. The same input always gives the same bytes.
std::vector<unsigned char> encode(const std::vector<const std::vector<float> *> &channels, int rate, float quality,
                                  int serial);

}  // namespace ogg_vorbis

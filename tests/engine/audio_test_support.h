#pragma once

#include <QByteArray>

#include <vector>

namespace kovrat::testing {

// WAV bytes in memory: `format` 1 (integer PCM) or 3 (float), or 0xfffe for the extensible layout of integer
// PCM; `values` are interleaved samples in -1..1.
QByteArray make_wav(const std::vector<float> &values, int channels, int rate, int bits, int format = 1);
// A sine tone of `frames` frames, the same on every channel.
std::vector<float> tone(int frames, int channels, int rate, double hz, double amplitude);
// Ogg Vorbis bytes of interleaved samples.
QByteArray encode_ogg(const std::vector<float> &values, int channels, int rate);

// The largest magnitude in interleaved stereo output.
double peak(const std::vector<float> &out);
// How many stereo frames of the output are not silent.
int sounding_frames(const std::vector<float> &out);

}  // namespace kovrat::testing

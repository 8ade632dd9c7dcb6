#pragma once

#include "synth.h"

namespace menu_music {

constexpr int TRACK_COUNT = 3;

// The finished mix of menu track `number` (1..TRACK_COUNT), 48 kHz stereo, peak just under full scale.
Stereo render_track(int number);

}  // namespace menu_music

#include "engine/loop/frame_pacer.h"

#include <algorithm>

namespace kovrat {

void FramePacer::set_max_fps(int new_fps) {
    fps = std::max(0, new_fps);
    // A new rate starts a new run from the next frame on.
    started = false;
}

qint64 FramePacer::_due(qint64 frame) const {
    // ceil(frame * 1000 / fps) in whole numbers.
    return origin_ms + (frame * 1000 + fps - 1) / fps;
}

void FramePacer::frame_started(qint64 now_ms) {
    if (fps <= 0) {
        return;
    }
    if (!started || now_ms - _due(frames + 1) > RESYNC_MS) {
        started = true;
        origin_ms = now_ms;
        frames = 0;
        return;
    }
    ++frames;
}

qint64 FramePacer::next_due_ms() const {
    if (fps <= 0 || !started) {
        return 0;
    }
    return _due(frames + 1);
}

qint64 FramePacer::delay_ms(qint64 now_ms) const {
    if (fps <= 0 || !started) {
        return 0;
    }
    return std::max<qint64>(0, next_due_ms() - now_ms);
}

}  // namespace kovrat

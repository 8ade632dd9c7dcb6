#pragma once

#include <QtGlobal>

namespace kovrat {

// When the next frame may start under a frame-rate cap. Frame n of a run is due at
// origin + ceil(n * 1000 / fps) ms, so the cap holds exactly over any number of frames (60 fps gives 60
// frames in every second, with gaps of 16 and 17 ms) instead of drifting by a rounded interval. A frame that
// starts much later than due (a stall) restarts the run, so no burst of frames follows to catch up.
class FramePacer {
public:
    // A late frame further behind than this restarts the run.
    static constexpr qint64 RESYNC_MS = 100;

    // fps <= 0: no cap; every frame is due at once.
    void set_max_fps(int fps);
    int max_fps() const { return fps; }

    // Records that a frame started at now_ms.
    void frame_started(qint64 now_ms);
    // Milliseconds from now_ms until the next frame is due (0 when it is due already).
    qint64 delay_ms(qint64 now_ms) const;
    // Monotonic time at which the next frame is due.
    qint64 next_due_ms() const;

private:
    qint64 _due(qint64 frame) const;

    int fps = 60;
    bool started = false;
    qint64 origin_ms = 0;
    qint64 frames = 0;
};

}  // namespace kovrat

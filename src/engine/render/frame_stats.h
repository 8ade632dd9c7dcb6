#pragma once

#include <QtGlobal>

namespace kovrat {

// What one rendered frame cost: draw submissions, triangles drawn (instances counted), processor time spent
// in the renderer and, where the driver offers timer queries, graphics time (-1 otherwise; the figure is that
// of the latest earlier frame whose measurement had finished, so it lags by a frame or two).
struct FrameStats {
    int draw_calls = 0;
    qint64 primitives = 0;
    double cpu_ms = 0.0;
    double gpu_ms = -1.0;
};

}  // namespace kovrat

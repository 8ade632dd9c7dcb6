#pragma once

#include <QtGlobal>

namespace kovrat {

// What one rendered frame cost: draw submissions, triangles drawn (instances counted), processor time spent
// in the renderer and, where the driver offers timer queries, graphics time (-1 otherwise).
struct FrameStats {
    int draw_calls = 0;
    qint64 primitives = 0;
    double cpu_ms = 0.0;
    double gpu_ms = -1.0;
};

}  // namespace kovrat

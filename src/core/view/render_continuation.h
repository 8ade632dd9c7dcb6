#pragma once

#include "core/sim/pose_map.h"
#include "core/sim/vec2.h"
#include "core/view/render_sample.h"

#include <vector>

namespace kovrat {

// One tick of a dead-reckoned path.
struct ContinuationStep {
    PoseMap poses;
    Vec2 ball;
};

// Guesses where the discs and the ball go during the next few ticks after the newest buffered snapshot, so
// that the render cursor can run slightly ahead of the data instead of freezing while a snapshot is late.
// A simplified copy of the match physics: discs keep their last velocity, the ball rolls on with the
// variant's damping, and walls, posts, bumpers, disc separation and disc-ball contacts still hold.
class RenderContinuation {
public:
    // Whether play stands still after `sample` (a goal stoppage, the end, a kickoff window, or a variant
    // whose play is placed by its rules), so there is nothing to continue.
    static bool frozen(const RenderSample &sample);
    // The continued state `seconds` (at most RENDER_CONTINUE_TICKS ticks) after `latest`. When `path` is
    // given, the start and every simulated tick are appended to it (entry n = n ticks later).
    static ContinuationStep frame(const RenderSample &latest, double seconds,
                                  std::vector<ContinuationStep> *path = nullptr);
};

}  // namespace kovrat

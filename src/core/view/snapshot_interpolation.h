#pragma once

#include "core/sim/vec2.h"
#include "core/view/render_continuation.h"
#include "core/view/render_sample.h"
#include "core/view/visual_frame.h"

#include <QString>
#include <QVariantMap>

#include <vector>

namespace kovrat {

class MatchSnapshot;

// The client's render buffer: turns the stream of authoritative snapshots, which arrive less often than the
// simulation ticks and irregularly spaced, into exactly one frame per displayed frame. It keeps a short,
// tick-ordered history, runs a fractional cursor `delay_ticks` behind the newest sample, inserts an extra
// sample at the moment of every kick so the ball is seen leaving the kicker, and with `continue_motion` lets
// the cursor run up to RENDER_CONTINUE_TICKS past the newest sample by dead reckoning, fading out the visible
// error when the next snapshot corrects the guess.
//
// Online authorities own one with continue_motion; the stadium owns one with delay 0 for a simulation that
// runs on this device.
class SnapshotInterpolation {
public:
    bool enabled = true;
    QString room;
    qint64 epoch = 0;
    std::vector<RenderSample> samples;  // ascending tick, at most RENDER_BUFFER_SAMPLES
    double cursor = 0.0;                // render position in ticks
    qint64 last_frame_ms = -1;          // clock of the previous sample(); -1: none since the last reset
    qint64 rendered_frames = 0;
    qint64 held_frames = 0;       // the cursor stood at the end of the available data
    qint64 continued_frames = 0;  // the cursor was beyond the newest sample
    qint64 accepted_samples = 0;
    qint64 resets = 0;
    qint64 delay_ticks;
    qint64 presented_contact = 0;  // effect sequence of the newest kick contact already shown
    bool continue_motion = false;
    bool motion_paused = false;
    VisualFrame last_output;
    PoseMap output_offsets;  // per-disc display offset still being faded out
    Vec2 ball_offset;
    bool last_extrapolated = false;
    qint64 output_samples = -1;
    std::vector<ContinuationStep> continuation_path;

    SnapshotInterpolation();

    // Adopts the room and epoch and empties the buffer.
    void reset(const QString &room_id, qint64 authority_epoch);
    // Offers one snapshot; true when accepted.
    bool push(const QVariantMap &snapshot);
    // The same for a typed snapshot taken in this process (MatchSnapshot::capture), with no dictionary between.
    bool push(const MatchSnapshot &snapshot);
    // One frame for the display clock `now_ms` (monotonic milliseconds); called once per displayed frame.
    VisualFrame sample(qint64 now_ms);
    // The frame at a cursor, advancing nothing; the buffer must not be empty.
    VisualFrame frame_at(double at_tick);

private:
    // push() for a snapshot already validated.
    bool _push_valid(const MatchSnapshot &state);
    double _horizon() const;
    void _smooth(VisualFrame &frame, double previous_cursor, double frame_time, bool presented_kick);
};

}  // namespace kovrat

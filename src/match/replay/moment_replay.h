#pragma once

#include "core/sim/vec2.h"
#include "core/view/goal_clip.h"

#include <QPointF>
#include <QRectF>
#include <QWidget>

namespace kovrat {

class Canvas;
class FrameLoop;

// A recorded goal replayed as a looping top-down drawing: the striped pitch with its lines, boxes and goals,
// the discs in team colours with the scorer ringed, the ball and a progress bar under the pitch. Each loop
// plays the clip once and holds the last frame for a second. It ignores pointer input; the owner selects a
// clip (`select`), pauses it (`active`) and turns the per-frame update off while the replay is not shown.
class MomentReplay : public QWidget {
public:
    static constexpr double MAX_FRAME_SECONDS = 0.1;
    static constexpr double HOLD_SECONDS = 1.0;

    explicit MomentReplay(QWidget *parent = nullptr);
    ~MomentReplay() override;

    GoalClip clip;         // no frames = nothing shown
    double elapsed = 0.0;  // playback seconds since the clip was selected
    bool active = true;

    // Selects a clip from its start, playing.
    void select(const GoalClip &value);
    // One frame: advances the playback while active and a clip is set, then redraws.
    void advance(double dt);
    // Runs `advance` from the frame loop while enabled (the owner disables it while the tab is hidden).
    void set_processing(bool enabled, FrameLoop *loop = nullptr);
    bool is_processing() const { return frame_id > 0 && processing; }

    // The whole drawing for a control of `size`.
    void draw(Canvas &canvas, QSizeF size) const;
    // Pitch coordinates (origin at the centre spot) to control pixels.
    static QPointF point(Vec2 value, Vec2 field, const QRectF &area);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _draw_pitch(Canvas &canvas, const QRectF &area, double scale, QSizeF size) const;
    void _draw_goal_end(Canvas &canvas, const QRectF &area, double scale, int side) const;
    double _target_tick() const;

    FrameLoop *frame_loop = nullptr;
    int frame_id = 0;
    bool processing = false;
};

}  // namespace kovrat

#pragma once

#include <QHash>
#include <QPointF>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace kovrat {

// The jitter measure of nearby opponents in the player camera: per frame, each opponent's step since the last
// frame, counted with the direction reversals (a turn of more than about 123°) and the largest step.
class FpsMotionMetrics {
public:
    static constexpr double MIN_STEP = 0.025;
    static constexpr double REVERSAL_COSINE = -0.55;
    static constexpr qint64 MAX_GAP_MS = 50;

    // One frame: camera-local 2D positions by actor id (QPointF or a two-number list), and the frame gap.
    void observe(const QVariantMap &positions, qint64 frame_ms);
    // [steps, reversals, max_step_mm] (capped at 10000, 10000, 60000); the counters start again.
    QVariantList take_window();
    void reset();

    qint64 steps = 0;
    qint64 reversals = 0;
    qint64 max_step_mm = 0;

private:
    struct Seen {
        QPointF position;
        QPointF step;
    };
    QHash<QString, Seen> previous;
};

}  // namespace kovrat

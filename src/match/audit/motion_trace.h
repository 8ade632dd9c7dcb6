#pragma once

#include "core/sim/vec2.h"

#include <QJsonArray>
#include <QSize>
#include <QVariantMap>

namespace kovrat {

class Stadium;

// Builds the per-frame motion rows of the render audit: where the traced disc (the predicted actor, else the
// followed one) and the ball are on screen against the simulation, the render buffer and the prediction, or
// in a 1v1 how the single opponent moves against the local disc. Plain functions of what the stadium shows.
class MotionTrace {
public:
    // What the rows read of the match outside the stadium.
    struct Source {
        qint64 last_snapshot_ms = -1;  // the authority's last snapshot time; -1 without an authority
        QSize view_size{1280, 720};    // the main view, for the opponent's visibility
    };

    // A 2D value as an [x, y] array, each part rounded to 0.0001.
    static QJsonArray xy(Vec2 value);
    static QVariantMap frame(const Stadium &stage, const Source &source, double dt, qint64 now);
    // Empty unless the player camera shows a 1v1 without a goal film and both discs are on screen data.
    static QVariantMap opponent_frame(const Stadium &stage, const Source &source, double dt, qint64 now);
};

}  // namespace kovrat

/*
 * Compares each actor's position with the last frame's and counts steps, sharp turn-backs and the
 * longest step. observe() carries positions and steps to the next frame; take_window() zeroes the
 * counters but keeps that history, while reset() drops both.
 */
#include "services/fps_motion_metrics.h"

#include <cmath>

namespace kovrat {
namespace {

std::optional<QPointF> point_of(const QVariant &value) {
    if (value.typeId() == QMetaType::QPointF) return value.toPointF();
    const QVariantList pair = value.toList();
    if (pair.size() != 2) return std::nullopt;
    bool x_ok = false, y_ok = false;
    const double x = pair.at(0).toDouble(&x_ok);
    const double y = pair.at(1).toDouble(&y_ok);
    if (!x_ok || !y_ok || !std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
    return QPointF(x, y);
}

double length(const QPointF &p) {
    return std::hypot(p.x(), p.y());
}

}  // namespace

void FpsMotionMetrics::observe(const QVariantMap &positions, qint64 frame_ms) {
    QHash<QString, Seen> seen;
    for (auto it = positions.cbegin(); it != positions.cend(); ++it) {
        const std::optional<QPointF> position = point_of(it.value());
        if (!position) continue;
        QPointF step;
        const auto before = previous.constFind(it.key());
        if (frame_ms > 0 && frame_ms <= MAX_GAP_MS && before != previous.cend()) {
            step = *position - before->position;
            ++steps;
            const double moved = length(step);
            max_step_mm = std::max<qint64>(max_step_mm, qint64(std::llround(moved * 1000.0)));
            const double last = length(before->step);
            // Both steps must exceed MIN_STEP, which ignores tiny movements and keeps the divisor
            // above zero. Steps (0.1, 0) and (-0.1, 0.02) give a cosine near -0.98, a reversal; a
            // right angle gives 0 and is none.
            if (moved > MIN_STEP && last > MIN_STEP) {
                const double cosine = (step.x() * before->step.x() + step.y() * before->step.y()) / (moved * last);
                if (cosine < REVERSAL_COSINE) ++reversals;
            }
        }
        seen.insert(it.key(), Seen{*position, step});
    }
    // Replaces the whole map, so an actor missing for one frame starts afresh, with no step
    // counted on its return.
    previous = seen;
}

QVariantList FpsMotionMetrics::take_window() {
    const QVariantList window{std::min<qint64>(steps, 10000), std::min<qint64>(reversals, 10000),
                              std::min<qint64>(max_step_mm, 60000)};
    steps = reversals = max_step_mm = 0;
    return window;
}

void FpsMotionMetrics::reset() {
    previous.clear();
    steps = reversals = max_step_mm = 0;
}

}  // namespace kovrat

/*
 * Holds the backend-independent helpers of the canvas: the application font at a pixel size, and
 * the points of an arc.
 */
#include "engine/canvas/canvas.h"

#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace kovrat {

QFont Canvas::font(int pixel_size, bool bold) {
    QFont result = QGuiApplication::font();
    // Qt accepts only pixel sizes above zero.
    result.setPixelSize(std::max(1, pixel_size));
    result.setBold(bold);
    return result;
}

QList<QPointF> Canvas::arc_points(QPointF center, double radius, double start_angle, double end_angle,
                                  int segments) {
    const int count = std::max(1, segments);
    QList<QPointF> points;
    points.reserve(count + 1);
    for (int i = 0; i <= count; ++i) {
        // Worked out from i rather than summed up, so rounding does not build up along the arc.
        // Both ends are included: 4 segments give 5 points.
        const double angle = start_angle + (end_angle - start_angle) * static_cast<double>(i) / count;
        points.append(QPointF(center.x() + std::cos(angle) * radius, center.y() + std::sin(angle) * radius));
    }
    return points;
}

}  // namespace kovrat

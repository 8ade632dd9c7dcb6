#pragma once

#include <QColor>
#include <QGradientStops>
#include <QPointF>

class QBrush;

namespace kovrat {

// How a filled shape is coloured: a solid colour, or a linear or radial gradient in the canvas's current
// coordinates. Implicitly made from a colour, so a plain colour can be passed wherever a paint is asked.
struct CanvasPaint {
    enum class Kind { Solid, Linear, Radial };

    CanvasPaint() = default;
    CanvasPaint(const QColor &solid) : color(solid) {}  // NOLINT: implicit on purpose

    static CanvasPaint linear(QPointF start, QPointF end, const QGradientStops &stops);
    static CanvasPaint radial(QPointF center, double radius, const QGradientStops &stops);

    QBrush brush() const;
    bool operator==(const CanvasPaint &other) const = default;

    Kind kind = Kind::Solid;
    QColor color = Qt::white;
    QPointF start;  // linear: start; radial: centre
    QPointF end;    // linear: end
    double radius = 0.0;
    QGradientStops stops;
};

}  // namespace kovrat

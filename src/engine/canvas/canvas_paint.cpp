/*
 * Builds gradient paints and turns any paint into the QBrush a painter fills with. The factories
 * set only the fields their kind uses, and brush() picks by kind which of them to read.
 */
#include "engine/canvas/canvas_paint.h"

#include <QBrush>
#include <QLinearGradient>
#include <QRadialGradient>

namespace kovrat {

CanvasPaint CanvasPaint::linear(QPointF start, QPointF end, const QGradientStops &stops) {
    CanvasPaint paint;
    paint.kind = Kind::Linear;
    paint.start = start;
    paint.end = end;
    paint.stops = stops;
    return paint;
}

CanvasPaint CanvasPaint::radial(QPointF center, double radius, const QGradientStops &stops) {
    CanvasPaint paint;
    paint.kind = Kind::Radial;
    // `start` doubles as the centre, and brush() reads it back as such.
    paint.start = center;
    paint.radius = radius;
    paint.stops = stops;
    return paint;
}

QBrush CanvasPaint::brush() const {
    switch (kind) {
    case Kind::Linear: {
        // Gradient points are in the painter's logical coordinates, so the gradient follows the
        // canvas transform along with the shape.
        QLinearGradient gradient(start, end);
        gradient.setStops(stops);
        return QBrush(gradient);
    }
    case Kind::Radial: {
        QRadialGradient gradient(start, radius);
        gradient.setStops(stops);
        return QBrush(gradient);
    }
    case Kind::Solid:
        break;
    }
    return QBrush(color);
}

}  // namespace kovrat

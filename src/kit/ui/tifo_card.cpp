/*
 * Paints a banner in layers: a dark backdrop, one pattern chosen by number, then a light outline
 * over both. Shapes are placed by fractions of the given size, while line widths stay fixed. The
 * pattern, scale and colour are plain fields read at each draw, so whoever changes them must also
 * ask for a repaint.
 */
#include "kit/ui/tifo_card.h"

#include "engine/canvas/painter_canvas.h"
#include "kit/ui/color_shade.h"
#include "kit/ui/ui_tree.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace kovrat {

TifoCard::TifoCard(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TifoCard"));
    UiTree::ignore_pointer(this);
}

void TifoCard::draw(Canvas &canvas, QSizeF size) const {
    const double w = size.width();
    const double h = size.height();
    if (w <= 0 || h <= 0) {
        return;
    }
    const QColor base = team_color;
    const QColor dark = ColorShade::darkened(base, 0.45);
    const QColor light = ColorShade::lightened(base, 0.55);
    // The floor keeps the scaled patterns visible at a zero or negative scale. Only stripes,
    // galaxy and crest use it; thunder and phoenix fill the same fractions at every scale.
    const double unit = std::max(0.25, style_scale);
    canvas.fill_rect(QRectF(0, 0, w, h), dark);
    const QPointF centre(w / 2, h / 2);
    switch (pattern) {
    case 1: {  // stripes
        // At scale 1 this gives 7 bands, of which 0, 2, 4 and 6 are filled: with w = 140 they are
        // 20 wide and start at 0, 40, 80 and 120. At 0.25 the product 1.75 rounds to 2 and is
        // raised to 3, leaving one dark band between two filled ones.
        const int count = std::max(3, int(std::lround(7 * unit)));
        for (int i = 0; i < count; i += 2) {
            canvas.fill_rect(QRectF(i * w / count, 0, w / count, h), base);
        }
        break;
    }
    case 2:  // thunder
        canvas.fill_polygon({QPointF(0.55 * w, 0.05 * h), QPointF(0.3 * w, 0.55 * h), QPointF(0.48 * w, 0.55 * h),
                             QPointF(0.4 * w, 0.95 * h), QPointF(0.72 * w, 0.4 * h), QPointF(0.53 * w, 0.4 * h)},
                            light);
        break;
    case 3:  // galaxy
        for (int i = 0; i < 3; ++i) {
            // With h = 100 and scale 1 the radii are 15, 28 and 41, the middle ring being the
            // light one.
            canvas.stroke_ring(centre, h * (0.15 + 0.13 * i) * unit, 48, i == 1 ? light : base, 3.0);
        }
        canvas.fill_circle(centre, h * 0.08, light);
        break;
    case 4: {  // phoenix
        const QPointF tail(centre.x(), 0.9 * h);
        canvas.fill_polygon({tail, QPointF(0.1 * w, 0.2 * h), QPointF(0.42 * w, 0.45 * h), QPointF(centre.x(), 0.1 * h),
                             QPointF(0.58 * w, 0.45 * h), QPointF(0.9 * w, 0.2 * h)},
                            base);
        canvas.fill_circle(QPointF(centre.x(), 0.3 * h), h * 0.07, light);
        break;
    }
    // Pattern 0 and any number without a case of its own end here, so an unknown pattern still
    // gives a full banner.
    default: {  // crest
        const double s = 0.36 * h * unit;
        canvas.fill_polygon({centre + QPointF(-s, -s), centre + QPointF(s, -s), centre + QPointF(s, 0.2 * s),
                             centre + QPointF(0, s), centre + QPointF(-s, 0.2 * s)},
                            base);
        canvas.stroke_polyline({centre + QPointF(-s, -s), centre + QPointF(s, -s), centre + QPointF(s, 0.2 * s),
                                centre + QPointF(0, s), centre + QPointF(-s, 0.2 * s)},
                               light, 2.0, true);
        break;
    }
    }
    // The half-unit inset puts the middle of the 1-wide line inside the edge, so its outer half is
    // not cut off.
    canvas.stroke_rect(QRectF(0.5, 0.5, w - 1, h - 1), light, 1.0);
}

void TifoCard::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    PainterCanvas canvas(painter);
    draw(canvas, QSizeF(size()));
}

}  // namespace kovrat

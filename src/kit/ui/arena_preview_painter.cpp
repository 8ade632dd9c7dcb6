/*
 * Draws a small top-down stadium from primitive canvas calls, with no image involved. Nearly all
 * lengths are multiples of the radius r, so the picture scales with it, while line widths are
 * mostly fixed. The paint call resolves the theme's colours, lays down surround and turf, then
 * lets two helpers add the lines, goals and stands on top. The order of drawing is the layering,
 * so a step moved earlier can be covered by the fills.
 */
#include "kit/ui/arena_preview_painter.h"

#include "core/catalog/cosmetic_catalog.h"
#include "engine/canvas/canvas.h"
#include "kit/stadium/arena_presentation.h"
#include "kit/ui/boutique_style.h"
#include "kit/ui/color_shade.h"

#include <QRectF>

namespace kovrat {
namespace {

const QColor MARKING{0xd9, 0xe8, 0xdb};
const QColor GOAL{0xc8, 0xd8, 0xd8};
constexpr int STRIPES = 12;
// Inclusive range of finish values that get the diagonal hairlines; a value outside it leaves the
// stripes bare.
constexpr int FIRST_FINISHED = 2;  // frost, desert, jade, volcano, royal night
constexpr int LAST_FINISHED = 6;

void markings(Canvas &canvas, const QRectF &pitch, double r) {
    const QPointF centre = pitch.center();
    canvas.stroke_rect(pitch.adjusted(2, 2, -2, -2), MARKING, 1.5);
    canvas.draw_line(QPointF(centre.x(), pitch.top()), QPointF(centre.x(), pitch.bottom()), MARKING, 1.5);
    canvas.stroke_ring(centre, 0.28 * r, 64, MARKING, 1.5);
    canvas.fill_circle(centre, 1.8, MARKING);
}

// Runs once per goal end. The sign `in` points from the goal line into the pitch, so one set of
// offsets serves both ends: the box goes 0.4 r inward, the goal 0.12 r outward, inside the 0.14 r
// surround.
void ends_and_stands(Canvas &canvas, const QRectF &pitch, double r, const QColor &stands) {
    const double cy = pitch.center().y();
    for (int side = 0; side < 2; ++side) {
        const double x = side == 0 ? pitch.left() : pitch.right();
        const double in = side == 0 ? 1.0 : -1.0;
        canvas.stroke_polyline({QPointF(x, cy - 0.44 * r), QPointF(x + in * 0.4 * r, cy - 0.44 * r),
                                QPointF(x + in * 0.4 * r, cy + 0.44 * r), QPointF(x, cy + 0.44 * r)},
                               MARKING, 1.5);
        canvas.stroke_polyline({QPointF(x, cy - 0.24 * r), QPointF(x - in * 0.12 * r, cy - 0.24 * r),
                                QPointF(x - in * 0.12 * r, cy + 0.24 * r), QPointF(x, cy + 0.24 * r)},
                               GOAL, 2.0);
        // Three tiers across the pitch's width: above it on the first pass, below on the second.
        const double lift[] = {0.09, 0.17, 0.25};
        // Tiers lighten outward. With r = 50 they lie 4.5, 8.5 and 12.5 px from the pitch, each
        // 2.25 px thick; the outer two fall beyond the 7 px surround, so a caller needs room for
        // them.
        const double shade[] = {0.0, 0.08, 0.16};
        for (int tier = 0; tier < 3; ++tier) {
            const double y = side == 0 ? pitch.top() - lift[tier] * r : pitch.bottom() + lift[tier] * r;
            canvas.draw_line(QPointF(pitch.left(), y), QPointF(pitch.right(), y),
                             ColorShade::lightened(stands, shade[tier]), std::max(1.0, 0.045 * r));
        }
    }
}

}  // namespace

void ArenaPreviewPainter::paint(const RemoteMarket &market, Canvas &canvas, QPointF center, double r,
                                const QString &theme) {
    const QList<QColor> palette = CosmeticCatalog(market).arena_palette(theme);
    const QColor turf_a = palette.value(0, QColor(0x2f, 0x7a, 0x46));
    // A palette with a single colour gives plain turf, because the second stripe colour falls back
    // to the first.
    const QColor turf_b = palette.value(1, turf_a);
    const QColor stands = palette.value(2, QColor(0x33, 0x3d, 0x48));
    const QColor surround = palette.value(3, QColor(0x10, 0x1a, 0x24));
    // For r = 50 the pitch is 140 x 87.5 px and the surround 154 x 101.5 px, both centred on
    // `center`.
    const QSizeF size(2.8 * r, 1.75 * r);
    const QRectF pitch(center - QPointF(size.width() / 2, size.height() / 2), size);
    const QRectF outer = pitch.adjusted(-0.14 * r, -0.14 * r, 0.14 * r, 0.14 * r);
    canvas.fill_rect(outer, surround);
    canvas.stroke_rect(outer, ArenaPresentation::accent(market, theme), 1.0);
    const double stripe = pitch.width() / STRIPES;
    for (int i = 0; i < STRIPES; ++i) {
        // The extra half pixel makes neighbouring stripes overlap, so that no seam of surround
        // shows at fractional stripe edges.
        canvas.fill_rect(QRectF(pitch.left() + i * stripe, pitch.top(), stripe + 0.5, pitch.height()),
                         i % 2 == 0 ? turf_a : turf_b);
    }
    const int finish = ArenaPresentation::finish(market, theme, QStringLiteral("classic"));
    if (finish >= FIRST_FINISHED && finish <= LAST_FINISHED) {
        const QColor hairline = ColorShade::with_alpha(Qt::white, 0.055);
        for (int i = 0; i < STRIPES; ++i) {
            // Runs from a stripe's top left corner to its bottom right one, so the slant follows
            // the stripe width.
            canvas.draw_line(QPointF(pitch.left() + i * stripe, pitch.top()),
                             QPointF(pitch.left() + (i + 1) * stripe, pitch.bottom()), hairline, 1.0);
        }
    }
    markings(canvas, pitch, r);
    ends_and_stands(canvas, pitch, r, stands);
}

}  // namespace kovrat

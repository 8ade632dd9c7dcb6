/*
 * Paints one of two metal looks, chosen at construction: a track filled to a ratio, or a round
 * medallion. paintEvent wraps the widget's painter in a Canvas and draw() picks the static
 * painter, which needs only a canvas and a size and so also works without a widget. Both looks
 * overlay the same small grain image.
 */
#include "kit/ui/progress_surface.h"

#include "engine/canvas/painter_canvas.h"
#include "kit/ui/ui_tree.h"

#include <QPainter>
#include <QRandomGenerator>

namespace kovrat {
namespace {

const QColor TRACK_DARK{0x14, 0x1d, 0x26};
const QColor TRACK_RIM{0x3a, 0x47, 0x52};
const QColor FILL_LOW{0xa8, 0x84, 0x4c};
const QColor FILL_HIGH{0xf3, 0xd9, 0x9c};
const QColor MEDAL_LOW{0x6d, 0x52, 0x2c};
const QColor MEDAL_HIGH{0xf1, 0xcf, 0x83};

// A fine grain of faint streaks, made once: the same picture under every surface.
const QImage &grain() {
    // The image is built on the first call and kept as a function-local static, so later paints
    // reuse it.
    static const QImage image = [] {
        QImage out(64, 64, QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        QRandomGenerator random(0x6b6f7672);  // fixed seed: the same grain on every run
        for (int y = 0; y < out.height(); ++y) {
            for (int x = 0; x < out.width(); ++x) {
                // bounded(18) gives 0 to 17 out of 255, so a grain pixel is at most about 7
                // percent white.
                const int alpha = int(random.bounded(18));
                out.setPixelColor(x, y, QColor(255, 255, 255, alpha));
            }
        }
        return out;
    }();
    return image;
}

}  // namespace

ProgressSurface::ProgressSurface(const QString &name, bool medallion, QWidget *parent)
    : QWidget(parent), is_medallion(medallion) {
    setObjectName(name);
    UiTree::ignore_pointer(this);
}

void ProgressSurface::set_fill_ratio(double value) {
    value = std::clamp(value, 0.0, 1.0);
    // An unchanged ratio asks for no repaint. The comparison comes after clamping, so going from
    // 1.0 to 1.5 changes nothing.
    if (value != ratio) {
        ratio = value;
        update();
    }
}

void ProgressSurface::draw_track(Canvas &canvas, QSizeF size, double fill_ratio) {
    const QRectF all(QPointF(0, 0), size);
    if (all.isEmpty()) {
        return;
    }
    // Half the height as corner radius gives the track semicircular ends.
    const double radius = size.height() / 2.0;
    canvas.fill_rounded_rect(all, radius, TRACK_DARK);
    // Insetting by half the line width keeps the one-pixel rim inside the surface instead of being
    // cut at its edge.
    canvas.stroke_rounded_rect(all.adjusted(0.5, 0.5, -0.5, -0.5), radius, TRACK_RIM, 1.0);
    const double filled = size.width() * std::clamp(fill_ratio, 0.0, 1.0);
    if (filled > 0.0) {
        const QRectF bar(0, 0, filled, size.height());
        // A short fill gets a smaller radius: at height 9 and 4 pixels filled it is 2, not 4.5, so
        // the corners never need more than the bar's width.
        canvas.fill_rounded_rect(bar, std::min(radius, filled / 2.0),
                                 CanvasPaint::linear(QPointF(0, 0), QPointF(0, size.height()),
                                                     {{0.0, FILL_HIGH}, {1.0, FILL_LOW}}));
        // Up to 64 pixels the bar takes as many grain columns as it is wide, so the grain is not
        // squeezed sideways; a 200 pixel bar stretches all 64 columns into streaks.
        canvas.draw_image(bar, grain(), QRectF(0, 0, std::min(64.0, filled), 64));
    }
}

void ProgressSurface::draw_medallion(Canvas &canvas, QSizeF size) {
    // The smaller side decides, so the disc fits a surface that is not square.
    const double radius = std::min(size.width(), size.height()) / 2.0;
    if (radius <= 0.0) {
        return;
    }
    const QPointF centre(size.width() / 2.0, size.height() / 2.0);
    canvas.fill_circle(centre, radius, MEDAL_LOW);
    // The inner disc leaves a rim from 0.86 to 1.0 of the radius. Its gradient is centred up and
    // to the left, which makes the light seem to come from there.
    canvas.fill_circle(centre, radius * 0.86,
                       CanvasPaint::radial(centre - QPointF(radius * 0.3, radius * 0.3), radius * 1.2,
                                           {{0.0, MEDAL_HIGH}, {1.0, MEDAL_LOW}}));
    canvas.draw_image(QRectF(centre - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius)), grain());
    // At 0.93 the bright ring runs along the middle of that rim. It is drawn after the grain and
    // so stays clear of it.
    canvas.stroke_ring(centre, radius * 0.93, 48, MEDAL_HIGH, std::max(1.0, radius * 0.06));
}

void ProgressSurface::draw(Canvas &canvas) const {
    // The ratio has no effect on a medallion.
    if (is_medallion) {
        draw_medallion(canvas, QSizeF(size()));
    } else {
        draw_track(canvas, QSizeF(size()), ratio);
    }
}

void ProgressSurface::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    PainterCanvas canvas(painter);
    draw(canvas);
}

}  // namespace kovrat

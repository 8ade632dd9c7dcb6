/*
 * Fills a rectangle with an image by cropping the source instead of overdrawing the target. The
 * widget keeps just the path and asks PackagedImage for the picture whenever it paints.
 */
#include "kit/ui/cover_art.h"

#include "engine/canvas/painter_canvas.h"
#include "kit/ui/packaged_image.h"
#include "kit/ui/ui_tree.h"

#include <QPainter>

namespace kovrat {

CoverArt::CoverArt(const QString &path, QWidget *parent) : QWidget(parent), art_path(path) {
    UiTree::ignore_pointer(this);
}

QRectF CoverArt::cover_source(QSizeF art, QSizeF target) {
    // Keeps the divisions below away from zero sizes.
    if (art.isEmpty() || target.isEmpty()) {
        return {};
    }
    // The larger ratio leaves no bare edge. Art of 200 x 100 on a 100 x 100 target gives scale 1
    // and a 100 x 100 region starting at x = 50.
    const double scale = std::max(target.width() / art.width(), target.height() / art.height());
    const QSizeF region = target / scale;
    return QRectF(QPointF((art.width() - region.width()) / 2.0, (art.height() - region.height()) / 2.0), region);
}

void CoverArt::draw_cover(Canvas &canvas, const QImage &image, const QRectF &target) {
    if (image.isNull() || target.isEmpty()) {
        return;
    }
    canvas.draw_image(target, image, cover_source(QSizeF(image.size()), target.size()));
}

void CoverArt::draw(Canvas &canvas) const {
    draw_cover(canvas, PackagedImage::load(art_path), QRectF(rect()));
}

void CoverArt::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    PainterCanvas canvas(painter);
    draw(canvas);
}

}  // namespace kovrat

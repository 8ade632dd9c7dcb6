/*
 * Tints a picture once when it is set and then paints that stored copy, scaled and centred, on
 * every repaint.
 */
#include "market/item_artwork.h"

#include <QPainter>

namespace kovrat {

ItemArtwork::ItemArtwork(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// Each channel is scaled by tint / 255: red 200 under a tint red of 161 becomes 200 * 161 / 255 =
// 126. The tint's own alpha is ignored. Writing through scanLine detaches the copy, so the
// caller's image keeps its pixels.
QImage ItemArtwork::tinted_copy(const QImage &image, const QColor &tint) {
    if (image.isNull() || tint == QColor(Qt::white)) return image;
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb pixel = row[x];
            row[x] = qRgba(qRed(pixel) * tint.red() / 255, qGreen(pixel) * tint.green() / 255,
                           qBlue(pixel) * tint.blue() / 255, qAlpha(pixel));
        }
    }
    return out;
}

void ItemArtwork::set_picture(const QImage &image, const QColor &tint) {
    colour = tint;
    tinted = tinted_copy(image, tint);
    update();
}

void ItemArtwork::paintEvent(QPaintEvent *) {
    if (tinted.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A 400 x 200 picture in a 300 x 220 box becomes 300 x 150 and starts 35 pixels down. Smaller
    // pictures are scaled up the same way.
    const QSize fitted = tinted.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter.drawImage(target, tinted);
}

}  // namespace kovrat

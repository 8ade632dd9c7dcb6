/*
 * Owns an image, a QPainter on it and the canvas that draws through that painter. render() runs
 * the whole cycle: set up, let the callback draw, finish.
 */
#include "engine/canvas/offscreen_canvas.h"

#include <QBuffer>

namespace kovrat {

OffscreenCanvas::OffscreenCanvas(QSize size, const QColor &background)
    : image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied) {
    // A new QImage holds undefined pixels, so it is filled before any drawing.
    image.fill(background);
    painter = std::make_unique<QPainter>(&image);
    painter_canvas = std::make_unique<PainterCanvas>(*painter);
}

OffscreenCanvas::~OffscreenCanvas() {
    finish();
}

QImage OffscreenCanvas::finish() {
    if (painter) {
        // The canvas goes first because its destructor restores the painter, which must still be
        // active. A second finish() skips this and returns the same picture.
        painter_canvas.reset();
        painter->end();
        painter.reset();
    }
    return image;
}

QImage OffscreenCanvas::render(QSize size, const std::function<void(Canvas &)> &draw, const QColor &background) {
    OffscreenCanvas offscreen(size, background);
    if (draw) {
        draw(offscreen.canvas());
    }
    return offscreen.finish();
}

QByteArray OffscreenCanvas::to_png(const QImage &source) {
    QByteArray bytes;
    if (source.isNull()) {
        return bytes;
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!source.save(&buffer, "PNG")) {
        return QByteArray();
    }
    return bytes;
}

}  // namespace kovrat

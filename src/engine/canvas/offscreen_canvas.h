#pragma once

#include "engine/canvas/painter_canvas.h"

#include <QByteArray>
#include <QImage>
#include <QPainter>

#include <functional>
#include <memory>

namespace kovrat {

// A 2D drawing rendered into an image of a given size (the result card, 1080 x 600), without any window.
class OffscreenCanvas {
public:
    explicit OffscreenCanvas(QSize size, const QColor &background = Qt::transparent);
    ~OffscreenCanvas();
    OffscreenCanvas(const OffscreenCanvas &) = delete;
    OffscreenCanvas &operator=(const OffscreenCanvas &) = delete;

    Canvas &canvas() { return *painter_canvas; }
    // Ends the drawing and returns the picture; the canvas may not be drawn on afterwards.
    QImage finish();

    static QImage render(QSize size, const std::function<void(Canvas &)> &draw,
                         const QColor &background = Qt::transparent);
    // PNG bytes of an image; empty when it cannot be encoded.
    static QByteArray to_png(const QImage &image);

private:
    QImage image;
    std::unique_ptr<QPainter> painter;
    std::unique_ptr<PainterCanvas> painter_canvas;
};

}  // namespace kovrat

#include "engine/text/text_raster.h"

#include "engine/text/font_library.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace kovrat {

QImage TextRaster::render(const QString &text, const Style &style) {
    if (text.isEmpty()) {
        return {};
    }
    const QFont font = FontLibrary::font(style.font_path, style.font_size);
    const QFontMetricsF metrics(font);
    const int pad = std::max(0, style.outline_size) + 2;
    const int width = int(std::ceil(metrics.horizontalAdvance(text))) + 2 * pad;
    const int height = int(std::ceil(metrics.ascent() + metrics.descent())) + 2 * pad;
    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QPainterPath path;
    path.addText(QPointF(pad, pad + metrics.ascent()), font, text);
    if (style.outline_size > 0) {
        // The stroke straddles the glyph edge: twice the width leaves `outline_size` outside the glyphs.
        QPen pen(style.outline_color, style.outline_size * 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.strokePath(path, pen);
    }
    painter.fillPath(path, style.color);
    painter.end();
    image = image.convertToFormat(QImage::Format_RGBA8888);
    // Filtering blends edge pixels with their transparent neighbours: give those the edge's colour instead of
    // black, so scaled-down text keeps clean edges without a dark fringe.
    const QColor edge = style.outline_size > 0 ? style.outline_color : style.color;
    const uchar bleed[3] = {uchar(edge.red()), uchar(edge.green()), uchar(edge.blue())};
    for (int y = 0; y < image.height(); ++y) {
        uchar *row = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x, row += 4) {
            if (row[3] == 0) {
                row[0] = bleed[0];
                row[1] = bleed[1];
                row[2] = bleed[2];
            }
        }
    }
    return image;
}

}  // namespace kovrat

/*
 * Draws the canvas interface through a QPainter that it borrows, and which must outlive it. Each
 * fill or stroke sets its own pen and brush first, so no shape depends on what was drawn before
 * it. The constructor saves the painter's state and the destructor restores it, so the caller gets
 * back its own settings as long as save() and restore() calls in between are balanced.
 */
#include "engine/canvas/painter_canvas.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>

#include <cmath>

namespace kovrat {
namespace {

// The affine map taking texture pixels a, b, c onto canvas points p, q, r; identity when the texture
// triangle is degenerate.
QTransform triangle_map(QPointF a, QPointF b, QPointF c, QPointF p, QPointF q, QPointF r) {
    // Twice the signed area of the texture triangle. Near zero, the corners lie on a line, no
    // unique map exists and the divisions below would blow up.
    const double det = (b.x() - a.x()) * (c.y() - a.y()) - (c.x() - a.x()) * (b.y() - a.y());
    if (std::abs(det) < 1e-12) {
        return QTransform();
    }
    // Solve for the map M with M(b - a) = q - p and M(c - a) = r - p.
    const double u1 = b.x() - a.x(), v1 = b.y() - a.y(), u2 = c.x() - a.x(), v2 = c.y() - a.y();
    const double x1 = q.x() - p.x(), y1 = q.y() - p.y(), x2 = r.x() - p.x(), y2 = r.y() - p.y();
    // Cramer's rule on the two edge vectors. Texels (0,0), (64,0), (64,64) onto points (10,10),
    // (138,10), (138,138) give det = 4096, m11 = 128 * 64 / 4096 = 2, m22 = 2 and both cross terms
    // 0: a scale by 2.
    const double m11 = (x1 * v2 - x2 * v1) / det;
    const double m21 = (x2 * u1 - x1 * u2) / det;
    const double m12 = (y1 * v2 - y2 * v1) / det;
    const double m22 = (y2 * u1 - y1 * u2) / det;
    // The shift that brings a exactly onto p once the linear part is applied; in the example
    // above, (10, 10).
    const double dx = p.x() - (m11 * a.x() + m21 * a.y());
    const double dy = p.y() - (m12 * a.x() + m22 * a.y());
    return QTransform(m11, m12, m21, m22, dx, dy);
}

}  // namespace

PainterCanvas::PainterCanvas(QPainter &target) : painter(target) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
}

PainterCanvas::~PainterCanvas() {
    painter.restore();
}

void PainterCanvas::save() {
    painter.save();
}

void PainterCanvas::restore() {
    painter.restore();
}

void PainterCanvas::translate(QPointF offset) {
    painter.translate(offset);
}

void PainterCanvas::scale(double sx, double sy) {
    painter.scale(sx, sy);
}

void PainterCanvas::rotate(double radians) {
    // QPainter takes degrees, and its positive angles also turn clockwise with y down, so the sign
    // stays.
    painter.rotate(radians * DEGREES_PER_RADIAN);
}

void PainterCanvas::set_transform(const QTransform &transform) {
    // Replaces the whole transform instead of combining with it, including anything the caller had
    // set on the painter before.
    painter.setTransform(transform);
}

QTransform PainterCanvas::transform() const {
    return painter.transform();
}

void PainterCanvas::set_opacity(double value) {
    // Replaces the current opacity and does not multiply by it: setting 0.5 twice leaves 0.5.
    painter.setOpacity(std::clamp(value, 0.0, 1.0));
}

double PainterCanvas::opacity() const {
    return painter.opacity();
}

void PainterCanvas::_fill_with(const CanvasPaint &paint) {
    // Without this the outline of an earlier stroke would be drawn around the filled shape.
    painter.setPen(Qt::NoPen);
    painter.setBrush(paint.brush());
}

void PainterCanvas::_stroke_with(const QColor &color, double width) {
    QPen pen(color);
    pen.setWidthF(width);
    // Flat caps end a line exactly at its last point, and miter joins keep the corners of
    // rectangles sharp.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    // Rectangles and closed polygons would otherwise be filled with the brush of the last fill.
    painter.setBrush(Qt::NoBrush);
}

void PainterCanvas::fill_rect(const QRectF &rect, const CanvasPaint &paint) {
    _fill_with(paint);
    painter.drawRect(rect);
}

void PainterCanvas::stroke_rect(const QRectF &rect, const QColor &color, double width) {
    _stroke_with(color, width);
    painter.drawRect(rect);
}

void PainterCanvas::fill_rounded_rect(const QRectF &rect, double radius, const CanvasPaint &paint) {
    _fill_with(paint);
    painter.drawRoundedRect(rect, radius, radius);
}

void PainterCanvas::stroke_rounded_rect(const QRectF &rect, double radius, const QColor &color, double width) {
    _stroke_with(color, width);
    painter.drawRoundedRect(rect, radius, radius);
}

void PainterCanvas::fill_circle(QPointF center, double radius, const CanvasPaint &paint) {
    _fill_with(paint);
    painter.drawEllipse(center, radius, radius);
}

void PainterCanvas::stroke_arc(QPointF center, double radius, double start_angle, double end_angle, int segments,
                               const QColor &color, double width) {
    const QList<QPointF> points = arc_points(center, radius, start_angle, end_angle, segments);
    // On a full turn the last point falls on the first. It is dropped and the outline closed, so
    // the seam gets a proper join instead of two flat ends: 32 segments give 33 points, of which
    // 32 are drawn. The tolerance absorbs rounding in the angles. A full turn with one segment
    // leaves a single point and draws nothing.
    const bool full = std::abs(end_angle - start_angle) >= FULL_TURN - 1e-9;
    stroke_polyline(full ? points.mid(0, points.size() - 1) : points, color, width, full);
}

void PainterCanvas::stroke_polyline(const QList<QPointF> &points, const QColor &color, double width,
                                    bool closed) {
    if (points.size() < 2) {
        return;
    }
    _stroke_with(color, width);
    const QPolygonF polygon(points);
    if (closed) {
        painter.drawPolygon(polygon);
    } else {
        painter.drawPolyline(polygon);
    }
}

void PainterCanvas::fill_polygon(const QList<QPointF> &points, const CanvasPaint &paint) {
    if (points.size() < 3) {
        return;
    }
    _fill_with(paint);
    // With Qt's default odd-even rule, an outline that overlaps itself would show holes where it
    // does.
    painter.drawPolygon(QPolygonF(points), Qt::WindingFill);
}

void PainterCanvas::fill_textured_polygon(const QList<QPointF> &points, const QList<QPointF> &uvs,
                                          const QImage &texture) {
    // The code below reads the first three points and pairs every point with the uv of the same
    // index.
    if (points.size() < 3 || uvs.size() != points.size() || texture.isNull()) {
        return;
    }
    const double w = texture.width();
    const double h = texture.height();
    // Texture brushes work in image pixels, so the 0..1 coordinates are scaled up first.
    auto texel = [&](int i) { return QPointF(uvs[i].x() * w, uvs[i].y() * h); };
    painter.setPen(Qt::NoPen);
    // One affine map usually fits the whole polygon (any parallelogram); then it is drawn in one piece, with
    // no antialiased seams inside it.
    const QTransform whole = triangle_map(texel(0), texel(1), texel(2), points[0], points[1], points[2]);
    // Three corners fix the map; the others are tested against it, and a triangle has none to
    // test. With uvs at the image corners in order, points (0,0), (100,0), (100,50), (0,50) fit.
    // For (0,0), (100,0), (80,50), (20,50) the fourth corner maps to (-20,50) instead of (20,50),
    // so the fan is used.
    bool affine = true;
    for (int i = 3; i < points.size() && affine; ++i) {
        const QPointF mapped = whole.map(texel(i));
        affine = std::abs(mapped.x() - points[i].x()) < 1e-6 && std::abs(mapped.y() - points[i].y()) < 1e-6;
    }
    if (affine) {
        QBrush brush(texture);
        brush.setTransform(whole);
        painter.setBrush(brush);
        painter.drawPolygon(QPolygonF(points));
        return;
    }
    // Otherwise a fan of triangles, each with the affine texture map of its own three corners.
    for (int i = 1; i + 1 < points.size(); ++i) {
        // Each triangle shares corner 0: a quad gives 0-1-2 and 0-2-3. Such a fan covers the
        // outline exactly only when it is convex.
        QBrush brush(texture);
        brush.setTransform(triangle_map(texel(0), texel(i), texel(i + 1), points[0], points[i], points[i + 1]));
        painter.setBrush(brush);
        painter.drawPolygon(QPolygonF({points[0], points[i], points[i + 1]}));
    }
}

void PainterCanvas::draw_image(const QRectF &target, const QImage &image, const QRectF &source, double opacity) {
    if (image.isNull()) {
        return;
    }
    const double previous = painter.opacity();
    // Here the opacity does multiply with the current one: 0.5 on a canvas at 0.5 draws at 0.25.
    // The previous value is put back after the draw.
    painter.setOpacity(previous * std::clamp(opacity, 0.0, 1.0));
    painter.drawImage(target, image, source.isEmpty() ? QRectF(image.rect()) : source);
    painter.setOpacity(previous);
}

void PainterCanvas::draw_text(QPointF baseline, const QString &text, const QFont &font, const QColor &color) {
    painter.setFont(font);
    // QPainter draws text in the pen's colour, not the brush's.
    painter.setPen(color);
    painter.setBrush(Qt::NoBrush);
    painter.drawText(baseline, text);
}

double PainterCanvas::text_width(const QString &text, const QFont &font) const {
    // Measured for the device being painted on, so its resolution counts and centred text fits
    // what draw_text() puts there.
    return QFontMetricsF(font, painter.device()).horizontalAdvance(text);
}

}  // namespace kovrat

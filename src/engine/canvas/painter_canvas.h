/*
 * Declares a Canvas that is bound to one QPainter for its whole lifetime, so code written against
 * the Canvas interface can draw on a widget or an image without knowing which. State calls such as
 * save, translate and set_opacity affect the drawing calls that follow them, so their order
 * matters.
 */
#pragma once

#include "engine/canvas/canvas.h"

// A forward declaration is enough because the class holds just a reference; code that builds a
// QPainter includes its header itself.
class QPainter;

namespace kovrat {

// The canvas on a QPainter: a widget's paint event or an image. The painter stays the caller's; its
// state is saved on construction and restored on destruction.
class PainterCanvas : public Canvas {
public:
    explicit PainterCanvas(QPainter &painter);
    ~PainterCanvas() override;
    // A copy would share the painter, and its destructor would restore the painter's state a
    // second time for one save.
    PainterCanvas(const PainterCanvas &) = delete;
    PainterCanvas &operator=(const PainterCanvas &) = delete;

    void save() override;
    void restore() override;
    void translate(QPointF offset) override;
    void scale(double sx, double sy) override;
    void rotate(double radians) override;
    void set_transform(const QTransform &transform) override;
    QTransform transform() const override;
    void set_opacity(double opacity) override;
    double opacity() const override;

    void fill_rect(const QRectF &rect, const CanvasPaint &paint) override;
    void stroke_rect(const QRectF &rect, const QColor &color, double width) override;
    void fill_rounded_rect(const QRectF &rect, double radius, const CanvasPaint &paint) override;
    void stroke_rounded_rect(const QRectF &rect, double radius, const QColor &color, double width) override;
    void fill_circle(QPointF center, double radius, const CanvasPaint &paint) override;
    void stroke_arc(QPointF center, double radius, double start_angle, double end_angle, int segments,
                    const QColor &color, double width) override;
    void stroke_polyline(const QList<QPointF> &points, const QColor &color, double width, bool closed) override;
    void fill_polygon(const QList<QPointF> &points, const CanvasPaint &paint) override;
    void fill_textured_polygon(const QList<QPointF> &points, const QList<QPointF> &uvs,
                               const QImage &texture) override;
    void draw_image(const QRectF &target, const QImage &image, const QRectF &source, double opacity) override;
    void draw_text(QPointF baseline, const QString &text, const QFont &font, const QColor &color) override;
    double text_width(const QString &text, const QFont &font) const override;

private:
    void _fill_with(const CanvasPaint &paint);
    void _stroke_with(const QColor &color, double width);

    // Held by reference, so the painter must outlive this object: the destructor still uses it.
    QPainter &painter;
};

}  // namespace kovrat

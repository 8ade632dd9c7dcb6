#pragma once

#include "engine/canvas/canvas_paint.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>

namespace kovrat {

// The one 2D drawing interface of the HUD, the minimap, the previews and the result card. Coordinates are
// pixels with y down; angles are radians with 0 along +x, growing clockwise on screen. Everything is drawn
// antialiased. Backends: PainterCanvas (a QPainter on a widget or image) and RecordingCanvas (tests).
class Canvas {
public:
    static constexpr double FULL_TURN = 6.283185307179586;
    // For backends whose rotations take degrees.
    static constexpr double DEGREES_PER_RADIAN = 57.29577951308232;

    virtual ~Canvas() = default;

    // Transform and opacity state, saved and restored as a stack.
    virtual void save() = 0;
    virtual void restore() = 0;
    virtual void translate(QPointF offset) = 0;
    virtual void scale(double sx, double sy) = 0;
    virtual void rotate(double radians) = 0;
    virtual void set_transform(const QTransform &transform) = 0;
    virtual QTransform transform() const = 0;
    // Multiplies every colour's alpha from now on (until restore), 0..1.
    virtual void set_opacity(double opacity) = 0;
    virtual double opacity() const = 0;

    virtual void fill_rect(const QRectF &rect, const CanvasPaint &paint) = 0;
    virtual void stroke_rect(const QRectF &rect, const QColor &color, double width) = 0;
    virtual void fill_rounded_rect(const QRectF &rect, double radius, const CanvasPaint &paint) = 0;
    virtual void stroke_rounded_rect(const QRectF &rect, double radius, const QColor &color, double width) = 0;
    virtual void fill_circle(QPointF center, double radius, const CanvasPaint &paint) = 0;
    // An arc as a polyline of `segments` straight pieces from start_angle to end_angle.
    virtual void stroke_arc(QPointF center, double radius, double start_angle, double end_angle, int segments,
                            const QColor &color, double width) = 0;
    virtual void stroke_polyline(const QList<QPointF> &points, const QColor &color, double width,
                                 bool closed = false) = 0;
    // Convex or concave outlines (non-zero winding).
    virtual void fill_polygon(const QList<QPointF> &points, const CanvasPaint &paint) = 0;
    // A convex polygon with a texture coordinate (0..1 across the image) per point.
    virtual void fill_textured_polygon(const QList<QPointF> &points, const QList<QPointF> &uvs,
                                       const QImage &texture) = 0;
    // An image scaled into `target`; an empty source means the whole image.
    virtual void draw_image(const QRectF &target, const QImage &image, const QRectF &source = QRectF(),
                            double opacity = 1.0) = 0;
    // Text with the left end of its baseline at `baseline`.
    virtual void draw_text(QPointF baseline, const QString &text, const QFont &font, const QColor &color) = 0;
    virtual double text_width(const QString &text, const QFont &font) const = 0;

    // Helpers built on the above.
    void stroke_ring(QPointF center, double radius, int segments, const QColor &color, double width) {
        stroke_arc(center, radius, 0.0, FULL_TURN, segments, color, width);
    }
    void draw_line(QPointF from, QPointF to, const QColor &color, double width) {
        stroke_polyline({from, to}, color, width);
    }
    // Text centred horizontally on center_x.
    void draw_text_centered(double center_x, double baseline_y, const QString &text, const QFont &font,
                            const QColor &color) {
        draw_text(QPointF(center_x - text_width(text, font) / 2.0, baseline_y), text, font, color);
    }
    // The application font at a pixel size.
    static QFont font(int pixel_size, bool bold = false);
    // The points of an arc as stroke_arc draws it.
    static QList<QPointF> arc_points(QPointF center, double radius, double start_angle, double end_angle,
                                     int segments);
};

}  // namespace kovrat

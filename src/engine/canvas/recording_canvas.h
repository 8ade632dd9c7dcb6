#pragma once

#include "engine/canvas/canvas.h"

#include <vector>

namespace kovrat {

// One drawing call as the recording canvas kept it, with the transform and opacity in force.
struct CanvasCommand {
    enum class Op {
        FillRect, StrokeRect, FillRoundedRect, StrokeRoundedRect, FillCircle, StrokeArc, StrokePolyline,
        FillPolygon, FillTexturedPolygon, DrawImage, DrawText
    };

    Op op = Op::FillRect;
    QRectF rect;               // rects, image target
    QRectF source;             // image source (empty: whole image)
    QPointF center;            // circles, arcs; text baseline
    double radius = 0.0;       // circles, arcs, rounded rects
    double start_angle = 0.0;  // arcs
    double end_angle = 0.0;
    int segments = 0;
    QList<QPointF> points;  // polylines, polygons
    QList<QPointF> uvs;     // textured polygons
    bool closed = false;
    CanvasPaint paint;  // fills
    QColor color;       // strokes and text
    double width = 0.0;
    QString text;
    QFont font;
    QSize image_size;
    double image_opacity = 1.0;
    QTransform transform;
    double opacity = 1.0;

    static QString op_name(Op op);
    // A compact line for test failures: "fill_circle (10,20) r=4 #ff0000".
    QString describe() const;
};

// A canvas that draws nothing and keeps every call, for tests that read what a drawing would show. Text
// widths are measured with the real font metrics, so layouts come out as on screen.
class RecordingCanvas : public Canvas {
public:
    RecordingCanvas();

    const std::vector<CanvasCommand> &commands() const { return recorded; }
    std::vector<CanvasCommand> commands_of(CanvasCommand::Op op) const;
    // Texts drawn, in order.
    QStringList texts() const;
    QStringList describe() const;
    void clear() { recorded.clear(); }

    void save() override;
    void restore() override;
    void translate(QPointF offset) override;
    void scale(double sx, double sy) override;
    void rotate(double radians) override;
    void set_transform(const QTransform &transform) override;
    QTransform transform() const override { return state.transform; }
    void set_opacity(double opacity) override;
    double opacity() const override { return state.opacity; }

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
    struct State {
        QTransform transform;
        double opacity = 1.0;
    };

    CanvasCommand &_add(CanvasCommand::Op op);

    std::vector<CanvasCommand> recorded;
    State state;
    std::vector<State> stack;
};

}  // namespace kovrat

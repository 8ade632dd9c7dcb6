/*
 * Turns drawing calls into a list of CanvasCommand values instead of pixels, and those values into
 * short text lines. State calls change the current transform and opacity; a drawing call goes
 * through _add, which stamps a new command with that state, and then fills in the fields its
 * operation uses. Other fields keep their defaults, so readers must look at op first. The commands
 * stay in call order and can be read whole, filtered or as text.
 */
#include "engine/canvas/recording_canvas.h"

#include <QFontMetricsF>

#include <algorithm>

namespace kovrat {
namespace {

// Six significant digits hide rounding noise: 0.1 + 0.2 reads 0.3, while 1234567 reads
// 1.23457e+06.
QString point_text(QPointF point) {
    return QStringLiteral("(%1,%2)").arg(point.x(), 0, 'g', 6).arg(point.y(), 0, 'g', 6);
}

QString rect_text(const QRectF &rect) {
    return QStringLiteral("[%1,%2 %3x%4]")
        .arg(rect.x(), 0, 'g', 6)
        .arg(rect.y(), 0, 'g', 6)
        .arg(rect.width(), 0, 'g', 6)
        .arg(rect.height(), 0, 'g', 6);
}

// Opaque colours drop the alpha, so red reads #ff0000; at alpha 128 it reads #80ff0000, with alpha
// first.
QString color_text(const QColor &color) {
    return color.alpha() == 255 ? color.name(QColor::HexRgb) : color.name(QColor::HexArgb);
}

// Gradients are described by geometry alone, for example linear(0,0)-(0,10); their colours have to
// be read from the command's paint. A solid paint leaves the switch and yields its colour.
QString paint_text(const CanvasPaint &paint) {
    switch (paint.kind) {
    case CanvasPaint::Kind::Linear:
        return QStringLiteral("linear%1-%2").arg(point_text(paint.start), point_text(paint.end));
    case CanvasPaint::Kind::Radial:
        return QStringLiteral("radial%1 r=%2").arg(point_text(paint.start)).arg(paint.radius);
    case CanvasPaint::Kind::Solid:
        break;
    }
    return color_text(paint.color);
}

}  // namespace

// The switch has no default, which lets compilers warn when a new Op lacks a name; a value outside
// the enum gives an empty string.
QString CanvasCommand::op_name(Op op) {
    switch (op) {
    case Op::FillRect: return QStringLiteral("fill_rect");
    case Op::StrokeRect: return QStringLiteral("stroke_rect");
    case Op::FillRoundedRect: return QStringLiteral("fill_rounded_rect");
    case Op::StrokeRoundedRect: return QStringLiteral("stroke_rounded_rect");
    case Op::FillCircle: return QStringLiteral("fill_circle");
    case Op::StrokeArc: return QStringLiteral("stroke_arc");
    case Op::StrokePolyline: return QStringLiteral("stroke_polyline");
    case Op::FillPolygon: return QStringLiteral("fill_polygon");
    case Op::FillTexturedPolygon: return QStringLiteral("fill_textured_polygon");
    case Op::DrawImage: return QStringLiteral("draw_image");
    case Op::DrawText: return QStringLiteral("draw_text");
    }
    return QString();
}

// Builds the line from the operation's name, its own fields and then the state suffixes. Corner
// radii, image source rects, texture coordinates and an image's own opacity are left out, so a
// test that depends on them must compare the fields.
QString CanvasCommand::describe() const {
    QString line = op_name(op);
    switch (op) {
    case Op::FillRect:
    case Op::FillRoundedRect:
        line += QLatin1Char(' ') + rect_text(rect) + QLatin1Char(' ') + paint_text(paint);
        break;
    case Op::StrokeRect:
    case Op::StrokeRoundedRect:
        line += QStringLiteral(" %1 %2 w=%3").arg(rect_text(rect), color_text(color)).arg(width);
        break;
    case Op::FillCircle:
        line += QStringLiteral(" %1 r=%2 %3").arg(point_text(center)).arg(radius).arg(paint_text(paint));
        break;
    case Op::StrokeArc:
        line += QStringLiteral(" %1 r=%2 %3..%4 n=%5 %6 w=%7")
                    .arg(point_text(center))
                    .arg(radius)
                    .arg(start_angle, 0, 'g', 4)
                    .arg(end_angle, 0, 'g', 4)
                    .arg(segments)
                    .arg(color_text(color))
                    .arg(width);
        break;
    case Op::StrokePolyline:
    case Op::FillPolygon:
    // The three share the point list; a textured polygon ends after it, since it has neither
    // stroke nor paint.
    case Op::FillTexturedPolygon: {
        QStringList parts;
        for (QPointF point : points) {
            parts << point_text(point);
        }
        line += QLatin1Char(' ') + parts.join(QLatin1Char(' '));
        if (op == Op::StrokePolyline) {
            line += QStringLiteral(" %1 w=%2%3").arg(color_text(color)).arg(width).arg(closed ? " closed" : "");
        } else if (op == Op::FillPolygon) {
            line += QLatin1Char(' ') + paint_text(paint);
        }
        break;
    }
    case Op::DrawImage:
        line += QStringLiteral(" %1 %2x%3").arg(rect_text(rect)).arg(image_size.width()).arg(image_size.height());
        break;
    case Op::DrawText:
        line += QStringLiteral(" %1 \"%2\" %3px %4")
                    .arg(point_text(center), text)
                    .arg(font.pixelSize())
                    .arg(color_text(color));
        break;
    }
    // An untransformed command stays short. After translate(5, 7) alone the suffix is @[1 0 0 1 5
    // 7].
    if (!transform.isIdentity()) {
        line += QStringLiteral(" @[%1 %2 %3 %4 %5 %6]")
                    .arg(transform.m11())
                    .arg(transform.m12())
                    .arg(transform.m21())
                    .arg(transform.m22())
                    .arg(transform.dx())
                    .arg(transform.dy());
    }
    if (opacity < 1.0) {
        line += QStringLiteral(" opacity=%1").arg(opacity);
    }
    return line;
}

RecordingCanvas::RecordingCanvas() = default;

std::vector<CanvasCommand> RecordingCanvas::commands_of(CanvasCommand::Op op) const {
    std::vector<CanvasCommand> result;
    std::copy_if(recorded.begin(), recorded.end(), std::back_inserter(result),
                 [op](const CanvasCommand &command) { return command.op == op; });
    return result;
}

QStringList RecordingCanvas::texts() const {
    QStringList result;
    for (const CanvasCommand &command : recorded) {
        if (command.op == CanvasCommand::Op::DrawText) {
            result << command.text;
        }
    }
    return result;
}

QStringList RecordingCanvas::describe() const {
    QStringList result;
    for (const CanvasCommand &command : recorded) {
        result << command.describe();
    }
    return result;
}

void RecordingCanvas::save() {
    // The current state is copied, not reset: drawing goes on with the same transform and opacity
    // until they are changed.
    stack.push_back(state);
}

void RecordingCanvas::restore() {
    // A restore without a matching save leaves the state as it is; back() on an empty vector would
    // be undefined.
    if (!stack.empty()) {
        state = stack.back();
        stack.pop_back();
    }
}

void RecordingCanvas::translate(QPointF offset) {
    // QTransform maps row vectors, so the factor on the left acts on a point first, and new steps
    // therefore work in the current local coordinates. After translate(10, 0) and scale(2, 2), x =
    // 1 maps to 2 and then 12; with the factors swapped it would be 22.
    state.transform = QTransform::fromTranslate(offset.x(), offset.y()) * state.transform;
}

void RecordingCanvas::scale(double sx, double sy) {
    state.transform = QTransform::fromScale(sx, sy) * state.transform;
}

void RecordingCanvas::rotate(double radians) {
    // QTransform::rotate takes degrees, hence the conversion.
    state.transform = QTransform().rotate(radians * DEGREES_PER_RADIAN) * state.transform;
}

void RecordingCanvas::set_transform(const QTransform &transform) {
    // Replaces the whole transform, including earlier translate, scale and rotate steps; saved
    // states on the stack are untouched.
    state.transform = transform;
}

void RecordingCanvas::set_opacity(double value) {
    // The value replaces the current opacity and isn't multiplied with it: 0.5 set twice stays
    // 0.5, and 1.5 becomes 1.
    state.opacity = std::clamp(value, 0.0, 1.0);
}

// Copies the state now, so later changes don't reach commands already recorded. The returned
// reference is valid only until recorded next grows or is cleared, so callers fill the command in
// at once.
CanvasCommand &RecordingCanvas::_add(CanvasCommand::Op op) {
    CanvasCommand command;
    command.op = op;
    command.transform = state.transform;
    command.opacity = state.opacity;
    recorded.push_back(std::move(command));
    return recorded.back();
}

void RecordingCanvas::fill_rect(const QRectF &rect, const CanvasPaint &paint) {
    CanvasCommand &command = _add(CanvasCommand::Op::FillRect);
    command.rect = rect;
    command.paint = paint;
}

void RecordingCanvas::stroke_rect(const QRectF &rect, const QColor &color, double width) {
    CanvasCommand &command = _add(CanvasCommand::Op::StrokeRect);
    command.rect = rect;
    command.color = color;
    command.width = width;
}

void RecordingCanvas::fill_rounded_rect(const QRectF &rect, double radius, const CanvasPaint &paint) {
    CanvasCommand &command = _add(CanvasCommand::Op::FillRoundedRect);
    command.rect = rect;
    command.radius = radius;
    command.paint = paint;
}

void RecordingCanvas::stroke_rounded_rect(const QRectF &rect, double radius, const QColor &color, double width) {
    CanvasCommand &command = _add(CanvasCommand::Op::StrokeRoundedRect);
    command.rect = rect;
    command.radius = radius;
    command.color = color;
    command.width = width;
}

void RecordingCanvas::fill_circle(QPointF center, double radius, const CanvasPaint &paint) {
    CanvasCommand &command = _add(CanvasCommand::Op::FillCircle);
    command.center = center;
    command.radius = radius;
    command.paint = paint;
}

void RecordingCanvas::stroke_arc(QPointF center, double radius, double start_angle, double end_angle,
                                 int segments, const QColor &color, double width) {
    CanvasCommand &command = _add(CanvasCommand::Op::StrokeArc);
    command.center = center;
    command.radius = radius;
    command.start_angle = start_angle;
    command.end_angle = end_angle;
    command.segments = segments;
    // Both the parameters and the resulting points are kept, so a test can check either;
    // describe() prints just the parameters.
    command.points = arc_points(center, radius, start_angle, end_angle, segments);
    command.color = color;
    command.width = width;
}

void RecordingCanvas::stroke_polyline(const QList<QPointF> &points, const QColor &color, double width,
                                      bool closed) {
    CanvasCommand &command = _add(CanvasCommand::Op::StrokePolyline);
    command.points = points;
    command.color = color;
    command.width = width;
    command.closed = closed;
}

void RecordingCanvas::fill_polygon(const QList<QPointF> &points, const CanvasPaint &paint) {
    CanvasCommand &command = _add(CanvasCommand::Op::FillPolygon);
    command.points = points;
    command.paint = paint;
}

void RecordingCanvas::fill_textured_polygon(const QList<QPointF> &points, const QList<QPointF> &uvs,
                                            const QImage &texture) {
    CanvasCommand &command = _add(CanvasCommand::Op::FillTexturedPolygon);
    command.points = points;
    command.uvs = uvs;
    // Just the size is kept, not the pixels.
    command.image_size = texture.size();
}

void RecordingCanvas::draw_image(const QRectF &target, const QImage &image, const QRectF &source,
                                 double opacity) {
    CanvasCommand &command = _add(CanvasCommand::Op::DrawImage);
    command.rect = target;
    command.source = source;
    command.image_size = image.size();
    // This is the call's own opacity, kept apart from the canvas opacity that _add stored; the two
    // aren't multiplied here.
    command.image_opacity = opacity;
}

void RecordingCanvas::draw_text(QPointF baseline, const QString &text, const QFont &font, const QColor &color) {
    CanvasCommand &command = _add(CanvasCommand::Op::DrawText);
    command.center = baseline;
    command.text = text;
    command.font = font;
    command.color = color;
}

// Measures without recording a command. Qt's font classes need a QGuiApplication to exist first.
double RecordingCanvas::text_width(const QString &text, const QFont &font) const {
    return QFontMetricsF(font).horizontalAdvance(text);
}

}  // namespace kovrat

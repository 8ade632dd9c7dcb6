/*
 * Shows the control layout in a widget and lets the mouse try the joystick. The scene lives in a
 * fixed reference view that is scaled to fit and centred; mouse points are mapped back into it
 * before any hit test. A press in the movement zone anchors the joystick, moves deflect it and
 * release centres it, each asking for a repaint that draws from this state.
 */
#include "match/hud/touch_preview.h"

#include "engine/canvas/canvas.h"
#include "engine/canvas/painter_canvas.h"
#include "kit/ui/app_style.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace kovrat {

TouchPreview::TouchPreview(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TouchPreview"));
    setMinimumHeight(280);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

double TouchPreview::scale_factor() const {
    // The smaller ratio fits the whole reference view in the widget; origin() splits the space
    // left over on the other axis into equal margins.
    return std::min(width() / REFERENCE.width(), height() / REFERENCE.height());
}

QPointF TouchPreview::origin() const {
    const double scale = scale_factor();
    return {(width() - REFERENCE.width() * scale) / 2.0, (height() - REFERENCE.height() * scale) / 2.0};
}

QPointF TouchPreview::reference_point(QPointF point) const {
    // Inverse of the translate and scale in draw(). The floor of 0.01 prevents a division by zero
    // while the widget has no width or height.
    return (point - origin()) / std::max(scale_factor(), 0.01);
}

bool TouchPreview::pointer_button(QPointF point, bool pressed) {
    const QPointF p = reference_point(point);
    // A press outside the zone leaves dragging false and returns false, so mousePressEvent()
    // ignores the event and Qt offers it to the parent widget.
    dragging = pressed && layout.movement_zone(REFERENCE, p);
    if (dragging) {
        stick_anchor = p;
        movement = QPointF();
    }
    if (!pressed) movement = QPointF();
    update();
    // Consumed when a drag starts and on release.
    return dragging || !pressed;
}

bool TouchPreview::pointer_motion(QPointF point) {
    update();
    if (!dragging) return false;
    // Measured in reference pixels, so the feel doesn't depend on widget size. At stick_scale 1 a
    // drag of 40 to the right gives 0.5, and one of 100 gives 1.25, which is cut to length 1 with
    // its direction kept.
    const QPointF offset = (reference_point(point) - stick_anchor) / (80.0 * layout.stick_scale);
    const double length = std::hypot(offset.x(), offset.y());
    movement = length > 1.0 ? offset / length : offset;
    return true;
}

void TouchPreview::draw(Canvas &canvas) const {
    canvas.fill_rect(QRectF(0, 0, width(), height()), QColor(0x08, 0x18, 0x21));
    const double scale = scale_factor();
    if (scale <= 0.0) return;
    canvas.save();
    // Translation goes before scaling because origin() is in widget pixels and must not be scaled
    // itself.
    canvas.translate(origin());
    canvas.scale(scale, scale);
    canvas.fill_rect(QRectF(QPointF(), REFERENCE), QColor(0x10, 0x27, 0x35));
    for (int i = 0; i < 8; ++i) {
        // Eight bands of 58 cover y 130 to 594, the span of the halfway line below; the ring's
        // centre at y 362 is their middle.
        canvas.fill_rect(QRectF(0, 130 + i * 58, 1280, 58), i % 2 == 0 ? QColor(0x24, 0x5a, 0x4b) : QColor(0x20, 0x53, 0x44));
    }
    const QColor line(0x80, 0xb9, 0xa7);
    canvas.draw_line(QPointF(640, 130), QPointF(640, 594), line, 2.0);
    canvas.stroke_ring(QPointF(640, 362), 85.0, 64, line, 2.0);
    canvas.draw_text(QPointF(410, 72), QStringLiteral("KONTROL ÖNİZLEMESİ"), Canvas::font(30), AppStyle::GOLD);
    // The joystick is drawn at the press point only during a drag, otherwise at its resting
    // centre. The shot button never shows its pressed look here.
    layout.draw_controls(canvas, REFERENCE, movement, dragging ? std::optional<QPointF>(stick_anchor) : std::nullopt,
                         false);
    // The caption names the side opposite the joystick, the one left free for turning the camera.
    canvas.draw_text(QPointF(470, 650),
                     layout.right_handed_stick ? QStringLiteral("Solda sürükle: kamera")
                                               : QStringLiteral("Sağda sürükle: kamera"),
                     Canvas::font(22), QColor(0xc9, 0xd8, 0xde));
    canvas.restore();
}

void TouchPreview::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    PainterCanvas canvas(painter);
    draw(canvas);
}

void TouchPreview::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    if (pointer_button(event->position(), true)) {
        event->accept();
    } else {
        event->ignore();
    }
}

void TouchPreview::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    // The result can be dropped, since pointer_button() returns true for every release.
    pointer_button(event->position(), false);
    event->accept();
}

void TouchPreview::mouseMoveEvent(QMouseEvent *event) {
    if (pointer_motion(event->position())) {
        event->accept();
    } else {
        event->ignore();
    }
}

void TouchPreview::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    update();
}

}  // namespace kovrat

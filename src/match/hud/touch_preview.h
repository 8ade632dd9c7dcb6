#pragma once

#include "match/hud/touch_layout.h"

#include <QPointF>
#include <QSizeF>
#include <QWidget>

namespace kovrat {

class Canvas;

// The live picture on the touch-controls settings page: a miniature 1280 x 720 match view scaled to fit, with
// a striped pitch and the layout's joystick and shot button, and a joystick the pointer can drag to try the
// layout. The page edits `layout`, may stop a drag (`dragging` false, `movement` zero) and redraws.
class TouchPreview : public QWidget {
    Q_OBJECT

public:
    static constexpr QSizeF REFERENCE{1280.0, 720.0};

    explicit TouchPreview(QWidget *parent = nullptr);

    TouchLayout layout;
    QPointF movement;
    bool dragging = false;
    QPointF stick_anchor;

    double scale_factor() const;
    QPointF origin() const;
    // The reference-space point of a control point.
    QPointF reference_point(QPointF point) const;
    // Pointer input in control coordinates; true when consumed.
    bool pointer_button(QPointF point, bool pressed);
    bool pointer_motion(QPointF point);

    void draw(Canvas &canvas) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};

}  // namespace kovrat

/*
 * Paints an offscreen viewport's latest image over the widget's whole area and schedules a repaint
 * for each frame the viewport reports.
 */
#include "engine/render/viewport_widget.h"

#include "engine/scene/viewport3d.h"

#include <QPainter>

namespace kovrat {

ViewportWidget::ViewportWidget(Viewport3D *viewport, QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    set_viewport(viewport);
}

void ViewportWidget::set_viewport(Viewport3D *viewport) {
    // The old viewport's signal must go first, or it would keep repainting this widget.
    disconnect(connection);
    source = viewport;
    if (viewport) {
        connection = connect(viewport, &Viewport3D::frame_drawn, this, qOverload<>(&QWidget::update));
    }
    update();
}

void ViewportWidget::paintEvent(QPaintEvent *) {
    // The guarded pointer turns null when the viewport is destroyed, so nothing is painted then.
    if (!source || source->image().isNull()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), source->image());
}

}  // namespace kovrat

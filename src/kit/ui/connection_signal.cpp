/*
 * Paints the icon from arcs and a dot at fixed pixel sizes, so a larger widget moves it but does
 * not enlarge it. Painting goes through draw(), which also works on another canvas.
 */
#include "kit/ui/connection_signal.h"

#include "engine/canvas/painter_canvas.h"
#include "kit/ui/boutique_style.h"
#include "kit/ui/ui_tree.h"

#include <QPainter>

#include <numbers>

namespace kovrat {

ConnectionSignal::ConnectionSignal(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ConnectionSignal"));
    setMinimumSize(150, 86);
    UiTree::ignore_pointer(this);
}

void ConnectionSignal::draw(Canvas &canvas, QSizeF size) const {
    // Anchored 12 px above the bottom edge. The largest arc reaches 68 + 2 px higher, 82 px in
    // total, which fits the minimum height of 86.
    const QPointF centre(size.width() / 2.0, size.height() - 12.0);
    constexpr double pi = std::numbers::pi;
    for (const double radius : {26.0, 47.0, 68.0}) {
        canvas.stroke_arc(centre, radius, 1.18 * pi, 1.82 * pi, 48, BoutiqueStyle::GOLD, 4.0);
    }
    canvas.fill_circle(centre, 5.0, BoutiqueStyle::GOLD);
}

void ConnectionSignal::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    PainterCanvas canvas(painter);
    draw(canvas, QSizeF(size()));
}

}  // namespace kovrat

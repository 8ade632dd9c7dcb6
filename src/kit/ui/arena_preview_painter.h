#pragma once

#include <QPointF>
#include <QString>

namespace kovrat {

class Canvas;
class RemoteMarket;

// The miniature stadium of an arena style: the surround in the theme's accent, the striped pitch in the
// theme's turf colours (with fine diagonal hairlines for the finished pitches), its markings, goals and three
// stand tiers above and below. Stateless; draws on any canvas.
class ArenaPreviewPainter {
public:
    static void paint(const RemoteMarket &market, Canvas &canvas, QPointF center, double radius, const QString &theme);
};

}  // namespace kovrat

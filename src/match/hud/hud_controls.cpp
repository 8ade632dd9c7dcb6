/*
 * Works out where the minimap sits and where a pitch position falls on it.
 */
#include "match/hud/hud_controls.h"

#include "core/sim/match_simulation.h"

#include <algorithm>

namespace kovrat {

QPointF HudControls::map_point(Vec2 position, Vec2 field, const QRectF &rect) {
    // Positions count from the pitch's centre: x = -field.x / 2 lands on the left edge. A
    // zero-sized field maps to the middle.
    const double fx = field.x != 0.0f ? position.x / field.x : 0.0;
    const double fy = field.y != 0.0f ? position.y / field.y : 0.0;
    return {rect.x() + (fx + 0.5) * rect.width(), rect.y() + (fy + 0.5) * rect.height()};
}

QRectF HudControls::minimap_rect(QSizeF view, const MatchSimulation *sim) {
    // A view 1280 wide reaches the 220 cap; without a pitch the height is then 132.
    const double m = std::min(220.0, 0.19 * view.width());
    const double h = sim != nullptr && sim->field.x > 0.0f ? m * sim->field.y / sim->field.x : 0.6 * m;
    return {view.width() - m - 25.0, 24.0, m, h};
}

}  // namespace kovrat

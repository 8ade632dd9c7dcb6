#pragma once

#include <QColor>
#include <QRectF>

namespace kovrat {

class Canvas;
struct HudControls;

// Everything the match overlay paints itself over the 3D view, once per frame: the touch controls and their
// state, the ability button, the camera-drag hint, the crosshair, the hit marker, the ball arrow, the
// tutorial highlights and the minimap. Reads the HUD's typed state (HudControls); draws on any canvas.
class HudPainter {
public:
    HudPainter() = delete;

    static constexpr int NOTE_SIZE = 16;
    static inline const QColor NOTE_TEXT{0xb2, 0xd3, 0xdf};
    static inline const QColor NOTE_PLATE{0x07, 0x1b, 0x29, 0xe0};
    static inline const QColor NOTE_EDGE{0x36, 0x55, 0x65};

    static void paint(Canvas &canvas, const HudControls &hud);
    static void paint_minimap(Canvas &canvas, const HudControls &hud, const QRectF &rect);

private:
    static void _note(Canvas &canvas, const HudControls &hud);
    static void _controls(Canvas &canvas, const HudControls &hud);
    static void _ability(Canvas &canvas, const HudControls &hud);
    static void _markers(Canvas &canvas, const HudControls &hud);
    static void _tutorial(Canvas &canvas, const HudControls &hud);
    static void _ball_arrow(Canvas &canvas, const HudControls &hud);
    static void _pitch(Canvas &canvas, const HudControls &hud, const QRectF &rect);
    static void _goals(Canvas &canvas, const HudControls &hud, const QRectF &rect);
    static void _players(Canvas &canvas, const HudControls &hud, const QRectF &rect);
};

}  // namespace kovrat

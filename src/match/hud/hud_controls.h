#pragma once

#include "core/sim/vec2.h"
#include "match/hud/touch_input.h"
#include "match/hud/touch_layout.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace kovrat {

class HudStadium;
class MatchSimulation;

// The touch HUD as its painted layer shows it: a typed, read-only record that the HUD's logic
// (TouchHUD::controls) makes once per paint, so the painting reads values and never reaches into the logic.
// Lengths are overlay pixels, y down.
struct HudControls {
    QSizeF view{1280.0, 720.0};            // the overlay's size
    const MatchSimulation *sim = nullptr;  // the match shown; null before one is given
    const HudStadium *stadium = nullptr;   // the stadium's view of it; null without a 3D stadium
    QString actor;                         // the local disc
    TouchLayout layout;
    TouchInput input;
    // The note line, drawn while the HUD reports no connection health.
    QString note;
    bool show_note = true;
    // Resting or floating centres of the joystick, the shot button and the ability button, and the ability
    // button's radius.
    QPointF stick_center;
    QPointF shot_center;
    QPointF split_center;
    double split_radius = 0.0;
    bool local_player_present = false;
    bool split_gameplay = false;
    bool split_available = false;
    bool shot_available = false;
    bool ball_arrow_visible = false;
    // The camera turns with the mouse's right-button drag (a desktop), not a finger's (a phone).
    bool mouse_camera = true;
    // The hit marker: seconds left of its light, of `impact_seconds` in all, and where the kick shows on screen.
    double impact_feedback = 0.0;
    double impact_seconds = 0.12;
    std::optional<QPointF> impact_screen;
    QRectF map_rect;
    // The shown voice panel's area; the guided tutorial's stage (-1 outside the tutorial) and the buttons its
    // last stages point at.
    std::optional<QRectF> voice_area;
    qint64 tutorial_stage = -1;
    std::optional<QRectF> camera_button;
    std::optional<QRectF> settings_button;

    // A pitch position on the minimap `rect` of a pitch of size `field`.
    static QPointF map_point(Vec2 position, Vec2 field, const QRectF &rect);
    // The minimap's place in a view of size `view`: top right, its height the pitch's shape.
    static QRectF minimap_rect(QSizeF view, const MatchSimulation *sim);
};

}  // namespace kovrat

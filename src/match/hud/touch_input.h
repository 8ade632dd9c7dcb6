#pragma once

#include "core/sim/vec2.h"

#include <QPointF>
#include <QtGlobal>

namespace kovrat {

// The control state the touch HUD's logic makes of touches, the pointer and keys: what the fixed-rate loop
// packs into the local player's input command each tick (stick, facing, shot button, press counter, ability
// serial) and what the overlay draws of the controls. Only the logic (TouchHUD) writes it; everything else
// reads it through TouchHUD::input().
struct TouchInput {
    Vec2 move;  // stick, length at most 1; x right, y down the screen
    double yaw = -1.5707963267948966;
    bool down = false;          // the shot button is held
    bool pending_shot = false;  // a press that the next input_down() consumes
    qint64 kick_serial = 0;     // the shot button's press counter
    double shot_feedback = 0.0; // seconds left of the press highlight
    // The fingers on the joystick, the shot button and the camera drag, -1 for none; the joystick's centre.
    int stick_touch = -1;
    int shot_touch = -1;
    int look_touch = -1;
    QPointF stick_origin;
    double manual_look_radians = 0.0;  // the camera turned by hand so far (the tutorial's look step)
    bool split_pressed = false;        // the ability was asked for since the loop's last tick
    qint64 split_serial = 0;
};

}  // namespace kovrat

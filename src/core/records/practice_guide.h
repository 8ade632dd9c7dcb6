#pragma once

#include "core/sim/effect_event.h"
#include "core/sim/vec2.h"

#include <QList>
#include <QString>

namespace kovrat {

// The guided practice's first three steps: move 3 m, turn the camera 0.6 rad by dragging, kick the ball.
// The touch HUD feeds it every frame, shows `instruction`, and raises `stage` beyond 3 for its own steps.
class PracticeGuide {
public:
    static constexpr qint64 MOVE = 0;
    static constexpr qint64 LOOK = 1;
    static constexpr qint64 KICK = 2;
    static constexpr qint64 DONE = 3;
    static constexpr double DISTANCE_GOAL = 3.0;
    static constexpr double MAX_FRAME_DISTANCE = 0.5;  // a teleport or reset counts at most this much
    static constexpr double LOOK_GOAL = 0.6;

    qint64 stage = MOVE;
    double distance = 0.0;
    Vec2 previous;
    bool initialized = false;
    double baseline_look = 0.0;
    qint64 baseline_effect = 0;

    // The reference position; no distance is counted for the jump to it.
    void reset_position(Vec2 position);
    // position: the player's disc; manual_look: the running total of absolute camera drag angles (never
    // falls); effects and sequence: the simulation's effect list and effect sequence.
    void observe(Vec2 position, double manual_look, const QList<EffectEvent> &effects, qint64 sequence);
    // The text for the current stage; `right_stick`: the movement stick sits on the right; `mouse`: the camera
    // turns with a mouse (a desktop), where the look step takes a drag with the right button held.
    QString instruction(bool right_stick, bool mouse = false) const;
};

}  // namespace kovrat

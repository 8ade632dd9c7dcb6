#pragma once

#include "core/sim/vec2.h"

#include <QString>

class QWidget;

namespace kovrat {

class Stadium;

// What the main controller uses of a match's 3D stadium: the camera's facing and view (player or overview),
// the stick turned into the player's frame, and the tick its hit effects show (for match audio). The match
// screen's Stadium stands behind it in the program; the headless run has no picture and uses a plain stage.
class MatchStage {
public:
    virtual ~MatchStage() = default;

    // The stick in the player view unchanged; in the overview turned into the player's frame for `yaw`.
    virtual Vec2 command_move(Vec2 stick, double yaw) const = 0;
    virtual void set_yaw(double yaw) = 0;
    virtual bool overview() const = 0;
    virtual void set_overview(bool overview) = 0;
    virtual void set_overview_angle(double degrees) = 0;
    virtual double hit_presentation_tick() const = 0;
    // Stops or restarts its per-frame update (an offline match freezes while its settings are open).
    virtual void set_active(bool active) = 0;
    // The stadium's view widget; nullptr without one. Once shown it belongs to the controller, which frees it
    // at the end of the frame in which the match stops; the stage never frees it itself.
    virtual QWidget *widget() = 0;
    // The 3D stadium behind the stage, read by the debug render audit; null for a stage without one.
    virtual Stadium *scene_stadium() const { return nullptr; }
};

}  // namespace kovrat

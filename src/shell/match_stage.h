#pragma once

#include "core/sim/vec2.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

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
    // The record drill's markers on the pitch: one ring per gate (only `visible_gate` shown, none when -1) and
    // the ghost disc of the best attempt when there is one. Called again as the drill goes on.
    virtual void set_drill_markers(const QList<Vec2> &gates, int visible_gate, std::optional<Vec2> ghost) = 0;
    // The room's members as the view has them (actor id to a member record with "name", "disk_skin" and
    // "styles"): the names over the discs, the discs' skins and the flair styles follow on the next frame; the
    // names of players who left stay known to the scoreboards.
    virtual void set_roster_names(const QVariantMap &members) = 0;
    // Stops or restarts its per-frame update (an offline match freezes while its settings are open).
    virtual void set_active(bool active) = 0;
    // The view the stadium is drawn in; nullptr without one. The view outlives the stage (the program keeps
    // its one 3D view): the controller shows it while the match runs and hides it when the match stops.
    virtual QWidget *widget() = 0;
    // The 3D stadium behind the stage, read by the debug render audit; null for a stage without one.
    virtual Stadium *scene_stadium() const { return nullptr; }
};

}  // namespace kovrat

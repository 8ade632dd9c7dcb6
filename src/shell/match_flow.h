#pragma once

#include "core/view/ball_camera_policy.h"
#include "core/view/match_moments.h"

#include <QString>
#include <QVariantMap>
#include <QtGlobal>

#include <memory>

namespace kovrat {

class MainController;
class MatchDriver;
struct GoalClip;
struct MatchSetup;
struct PlayerState;

// The match as the controller runs it: opening the game over its driver (the match's kind, its last played
// mode and completion record, the stadium and HUD with their signals), the fixed-rate tick that builds one
// input command and takes at most one simulation step, the end of the match with its record and its pause
// before the result, the HUD's rematch, leave and camera buttons, and the stop. It owns the loop's own state:
// the command sequence, the kickoff last seen, the end pause, the goal moments and the ball camera policy.
// The driver, the simulation, the stadium, the HUD and the match's flags belong to the controller, whose
// match operations hand over to it.
class MatchFlow {
public:
    explicit MatchFlow(MainController &host) : host(host) {}

    // Opens the match that `match` drives, as the controller's `open_game` describes.
    void open_game(std::unique_ptr<MatchDriver> match, const QString &actor);
    // One fixed tick of the running match.
    void tick(double dt);
    // Ends the current match, if any; safe to call when none is running.
    void stop_game();
    // Records a finished match whose record was not yet taken; nothing otherwise.
    void record_completed_match();
    // The HUD's buttons: play again, leave the match, the next camera view.
    void rematch();
    void leave();
    void view_next();

    // The display name of a goal clip's scorer.
    QString replay_scorer(const GoalClip &clip) const;
    // The sequence number of the last input command built; it rises across matches.
    qint64 sequence() const { return sim_sequence; }
    const MatchMoments &goal_moments() const { return moments; }
    // The view changed under the camera policy (a setting, a drill's restart): it starts again.
    void reset_camera() { camera_policy.reset(); }
    // The next tick sees a fresh kickoff.
    void replay_kickoff();

private:
    QVariantMap _build_match_record(const QString &actor) const;
    void _remember_last_mode(const QString &mode);
    QString _display_name(const QString &actor) const;
    MatchSetup _match_setup(const QString &actor, const PlayerState *player);
    void _open_presentation(const QString &actor);
    void _connect_hud();
    bool _finish_tick();
    void _aim_tick(double dt);
    void _command_tick();

    MainController &host;
    qint64 sim_sequence = 0;
    qint64 seen_kickoff = 0;
    qint64 finish_ticks = 0;
    bool return_requested = false;
    BallCameraPolicy camera_policy;
    MatchMoments moments;
};

}  // namespace kovrat

#pragma once

#include "core/sim/vec2.h"

#include <QHash>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

class QWidget;

namespace kovrat {

class MatchHud;
class MatchMoments;
class MatchSimulation;
class MatchStage;
class SnapshotInterpolation;
class VisualPrediction;

// Everything a match's stadium and HUD are given before they are shown. The match's driver fills in what they
// show the match from (MatchDriver::prepare).
struct MatchSetup {
    MatchSimulation *sim = nullptr;
    MatchMoments *moments = nullptr;
    QString actor;  // the disc this device steers and follows
    bool online = false;
    // Online: the authority's render buffer and its prediction of `actor`, which the stadium shows instead of
    // buffering the simulation itself. Both null offline; they live as long as the match's driver.
    SnapshotInterpolation *interpolation = nullptr;
    VisualPrediction *prediction = nullptr;
    bool practice_mode = false;
    bool guided_training = false;
    QString ball_skin = QStringLiteral("classic");
    QString arena_theme = QStringLiteral("classic");
    QString celebration_style = QStringLiteral("pulse");
    QString disk_skin = QStringLiteral("plain");
    QVariantMap flair;                    // the local player's flair styles
    QHash<QString, QString> actor_names;  // actor id to the name over its disc
    bool overview = false;
    double overview_angle = 0.0;
    double yaw = 0.0;
    qint64 kick_serial = 0;
    double sensitivity = 0.004;
    bool show_ball_arrow = false;
    double rear_opacity = 1.0;
    QVariantMap touch_layout;  // TouchLayoutValues
};

// The construction seam through which the main controller gets a match's stadium, HUD and match audio: the
// program's parts draw the 3D stadium and the touch HUD and play the match sounds; a headless run (and the
// controller's tests) uses parts without picture or sound.
class MatchParts {
public:
    virtual ~MatchParts() = default;

    // A new stadium for the match; its widget (if any) is parented to `parent` by the caller.
    virtual std::unique_ptr<MatchStage> create_stage(const MatchSetup &setup) = 0;
    // A new HUD over `stage`, parented to `parent`.
    virtual MatchHud *create_hud(const MatchSetup &setup, MatchStage *stage, QWidget *parent) = 0;

    // Match audio and the interface's sound cues ("click", "victory", "defeat", "draw", "found").
    virtual void play_cue(const QString &cue) = 0;
    virtual void bind_match_audio(const MatchSimulation *sim, const MatchStage *stage, const QString &actor,
                                  std::function<bool()> can_move) = 0;
    virtual void stop_match_audio() = 0;
    // Effect and crowd volumes, 0..1; a crowd preview of 0..1 stands in for the crowd volume, -1 ends it.
    virtual void set_volumes(double effects, double crowd) = 0;
    virtual void set_crowd_preview(double level) = 0;
    virtual void shutdown_audio() = 0;
};

}  // namespace kovrat

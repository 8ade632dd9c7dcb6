#pragma once

#include "engine/scene/node3d.h"
#include "match/hud/hud_stadium.h"
#include "shell/match_parts.h"
#include "shell/match_stage.h"

#include <QObject>
#include <QPointer>
#include <memory>

namespace kovrat {

class RemoteMarket;
class SceneView;
class Stadium;

// A match's 3D stadium in the program's main 3D view: the Stadium node in a world of its own, drawn by a
// SceneView, presented once per frame, and seen by the HUD as its HudStadium.
class StadiumStage : public QObject, public MatchStage, public HudStadium {
    Q_OBJECT
public:
    // Runs its per-frame presentation after the HUD's input and before match audio.
    static constexpr int FRAME_PRIORITY = 5;
    // Once an owned view has gone, the freed memory is given back again this much later: by then the window has
    // let go of the view's last picture and the page that follows has faded in (the home menu takes 0.3 s)
    // and dropped the pictures its fade drew through.
    static constexpr int WINDOW_REDRAWN_MS = 500;

    // An OWNED view is the match's own and goes with the stage (with its GL context and everything the driver
    // keeps in it); a SHARED one is only left without a world.
    enum class View { SHARED, OWNED };
    StadiumStage(const RemoteMarket &market, SceneView *view, const MatchSetup &setup, View ownership = View::SHARED);
    // The match's stadium node configured from `setup` (built when it enters a tree): what the stage shows,
    // also made without a view where only the scene is needed.
    static std::unique_ptr<Stadium> make_stadium(const RemoteMarket &market, const MatchSetup &setup);
    ~StadiumStage() override;

    Stadium *stadium() const { return built; }

    // MatchStage
    Vec2 command_move(Vec2 stick, double yaw) const override;
    void set_yaw(double yaw) override;
    bool overview() const override;
    void set_overview(bool overview) override;
    void set_overview_angle(double degrees) override;
    double hit_presentation_tick() const override;
    void set_drill_markers(const QList<Vec2> &gates, int visible_gate, std::optional<Vec2> ghost) override;
    void set_roster_names(const QVariantMap &members) override;
    void set_active(bool active) override;
    QWidget *widget() override;
    Stadium *scene_stadium() const override { return built; }

    // HudStadium
    QVariantMap scorer_names() const override;
    QString cinematic_phase() const override;
    Vec2 visual_position(const QString &actor) const override;
    Vec2 visual_ball() const override;
    std::optional<QPointF> project(Vec2 field_point, double height, QSizeF view) const override;
    QString arena_label() const override;
    void set_rear_visible(bool visible) override;
    QImage rear_image() const override;

private:
    QPointer<SceneView> view;
    View ownership = View::SHARED;
    std::unique_ptr<Node3D> world;
    Stadium *built = nullptr;
    int frame_callback = 0;
    QList<Node3D *> gate_markers;
    Node3D *ghost_marker = nullptr;
    const MatchSimulation *sim = nullptr;
};

}  // namespace kovrat

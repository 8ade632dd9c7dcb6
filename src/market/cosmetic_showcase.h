#pragma once

#include <QElapsedTimer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector3D>
#include <QWidget>

#include <memory>

class QTimer;

namespace kovrat {

class Camera3D;
class InstancedMeshNode;
class MatchCosmeticFX;
class Material;
class Mesh;
class MeshNode;
class Node3D;
class PointLight;
class RemoteMarket;
class ShaderMaterial;
class ShowroomBadge;
class ViewportWidget;
class Viewport3D;

// One cosmetic product staged as a small lit 3D scene in an offscreen viewport of its own, drawn over the
// control's whole rectangle: disc skins and balls on a pedestal, badges, goal celebrations, trails, kick
// impacts and goal bursts played by the match's own particle system on a looping clock, and supporter banners
// over a miniature stand. Stadiums are not staged: for them (and any kind outside KINDS) the showcase hides
// itself and its caller shows its flat art.
//
// It draws only what its state needs: nothing while hidden, one frame when posed still or paused, every frame
// only while animating. It takes no pointer input and emits no signals.
class CosmeticShowcase : public QWidget {
    Q_OBJECT

public:
    static const QStringList KINDS;
    static constexpr int VIEW_WIDTH = 480;
    static constexpr int VIEW_HEIGHT = 320;
    static constexpr int FRAME_MS = 16;
    static constexpr int MAX_VIEW_WIDTH = 960;

    // Reads colours, templates and faces from `market`, which must outlive it.
    explicit CosmeticShowcase(const RemoteMarket &market, QWidget *parent = nullptr,
                              QSize view = QSize(VIEW_WIDTH, VIEW_HEIGHT));
    ~CosmeticShowcase() override;

    // Stages product `id` of `kind`, then poses it still and renders once (`still`, or under reduced motion)
    // or starts its animation. A kind outside KINDS hides the showcase and disables its viewport.
    void choose(const QString &kind, const QString &id, bool still = false);
    // The viewer's camera angle (radians) and zoom; renders once when nothing animates.
    void set_view(double angle, double zoom);
    // Stops (true) or resumes (false) the animation; a paused showcase shows its last frame.
    void pause_preview(bool paused);
    void frame_subject();
    void pose_still();
    // One update of the staging by `dt` seconds; nothing while the showcase is not visible in the window.
    void advance(double dt);
    // The per-frame update: on while animating.
    void set_animating(bool enabled);
    bool animating() const { return per_frame; }

    Viewport3D *viewport() const { return view.get(); }
    QString category() const { return kind; }
    QString selected() const { return product; }
    double clock() const { return time; }
    double orbit() const { return angle; }
    double magnification() const { return zoom; }
    int last_burst() const { return burst_cycle; }
    QVector3D pose_target() const { return target; }

    // The scene, for callers that read it back and for tests.
    Camera3D *camera = nullptr;
    MeshNode *actor = nullptr;
    MeshNode *ball = nullptr;
    ShowroomBadge *badge = nullptr;
    MeshNode *tifo_banner = nullptr;
    Node3D *plinth = nullptr;
    Node3D *tribune = nullptr;
    InstancedMeshNode *tribune_fans = nullptr;
    InstancedMeshNode *tribune_flags = nullptr;
    std::shared_ptr<ShaderMaterial> floor_material;
    PointLight *rim_light = nullptr;
    MatchCosmeticFX *fx = nullptr;
    ViewportWidget *surface = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _build_world();
    void _build_plinth();
    void _build_tribune();
    InstancedMeshNode *_tribune_batch(const QString &name, std::shared_ptr<Mesh> mesh,
                                      std::shared_ptr<Material> material, int count);
    void _paint_tribune();
    void _rebuild_disc();
    void _stage_effect(double dt);
    void _stage_impact();
    void _emit_trail_pair();
    void _tick();

    const RemoteMarket &market;
    std::unique_ptr<Viewport3D> view;
    Node3D *face = nullptr;
    int frame_callback = 0;
    QTimer *frames = nullptr;
    QElapsedTimer frame_clock;
    bool per_frame = false;
    QString kind;
    QString product;
    double time = 0.0;
    double sample = 0.0;
    int burst_cycle = -1;
    double angle = 0.0;
    double zoom = 1.0;
    QVector3D target;
};

}  // namespace kovrat

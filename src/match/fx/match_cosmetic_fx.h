#pragma once

#include "engine/scene/node3d.h"

#include <QColor>
#include <QHash>
#include <QString>
#include <QVector3D>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace kovrat {

class InstancedMesh;
class InstancedMeshNode;
class MatchSimulation;
class MeshNode;
class RemoteMarket;
class ShaderMaterial;
class Stadium;
struct Vec2;

// The cosmetic effects players buy or unlock, drawn in the stadium: a radial burst at each goal (the goal style
// of the celebrating player), a small burst and a contact ring at each kick (the kicker's impact style) and
// trails behind moving discs. All particles share one instanced mesh of a fixed 160 instances, so a frame
// allocates nothing; the pool drops new particles while it is full. The stadium drives it once per frame
// through `step`; the collection showroom drives a second instance by hand through `spawn`, `burst`,
// `begin_hit` and `advance`. Reduced motion (UiMotion) tones the ring and the squash down.
class MatchCosmeticFX : public Node3D {
public:
    static constexpr int CAPACITY = 160;
    static constexpr double HIT_SECONDS = 0.23;
    static constexpr double TRAIL_PERIOD = 0.09;
    static constexpr double TRAIL_MIN_SPEED = 1.5;
    static constexpr qint64 LATE_KICK_TICKS = 8;
    static constexpr int GOAL_BURST = 36;
    static constexpr int KICK_BURST = 12;

    struct Particle {
        QVector3D at;
        QVector3D velocity;
        QColor color;
        double life = 0.0;
        double max = 0.0;
        QVector3D shape{1, 1, 1};
    };

    // What a frame reads of the match view: the stadium gives all of it; tests and the benchmark give their
    // own. `style` answers the actor's style id for "goal", "impact" or "trail".
    struct View {
        const MatchSimulation *sim = nullptr;
        const QHash<QString, MeshNode *> *discs = nullptr;
        std::function<QString(const QString &actor, const QString &kind)> style;
        double presented_tick = 0.0;
    };

    // Reads the styles' colours, templates and scales from `market` (which must outlive it).
    explicit MatchCosmeticFX(const RemoteMarket &market);
    ~MatchCosmeticFX() override;

    // Live particles in spawn order (oldest first); never more than CAPACITY.
    std::vector<Particle> particles;
    InstancedMeshNode *pool = nullptr;
    double sample_time = 0.0;
    qint64 sequence = 0;
    qint64 epoch = -1;
    std::array<qint64, 2> last_score{-1, -1};
    double hit_time = 0.0;
    QString hit_actor;
    MeshNode *hit_wave = nullptr;
    std::shared_ptr<ShaderMaterial> hit_material;

    void spawn(const QVector3D &at, const QVector3D &velocity, const QColor &color, double lifetime,
               const QVector3D &shape = QVector3D(1, 1, 1));
    void burst(const QVector3D &at, const QString &style, int count, bool goal = false);
    void begin_hit(Vec2 ball_at, Vec2 disc_at, const QString &actor);
    double hit_weight() const;
    void step(double dt, const Stadium &stadium);
    void step(double dt, const View &view);
    void advance(double dt);

    // The ball's and the kicking disc's scale factors for the squash of a kick (1, 1, 1 when no kick runs).
    QVector3D ball_squash() const;
    QVector3D disc_squash() const;

    // The pieces of a style that the shapes are picked by.
    QString style_template(const QString &kind, const QString &id) const;
    double style_scale(const QString &kind, const QString &id) const;

protected:
    void ready() override;

private:
    void _build();
    void _reset(const MatchSimulation &sim);
    void _goal_burst(const MatchSimulation &sim, const View &view);
    void _kicks(const MatchSimulation &sim, const View &view);
    void _trails(double dt, const MatchSimulation &sim, const View &view);
    void _trail_sample(const QVector3D &at, const QString &style, qint64 tick);
    void _draw();
    double _squash_strength() const;

    std::shared_ptr<InstancedMesh> _instances;

    const RemoteMarket &_market;
};

}  // namespace kovrat

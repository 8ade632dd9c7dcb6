#pragma once

#include "engine/scene/node3d.h"

#include <QColor>
#include <QHash>
#include <QString>

#include <array>
#include <memory>

namespace kovrat {

class MatchSimulation;
class Mesh;
class MeshNode;
class ShaderMaterial;
class Texture;

// The split variant's match-world marks: the ability bubbles waiting on the pitch, a coloured ring under every
// disc whose speed, shot or freeze is running (with the countdown and snowflake of a frozen disc and a streak
// behind a fast one), and a widening ring where a strong shot was struck. It reads the simulation only.
class SplitVisuals : public Node3D {
public:
    static constexpr double ORB_HEIGHT = 0.52;
    static constexpr double RING_HEIGHT = 0.042;
    static constexpr const char *GLASS = "split-bubble";
    static constexpr const char *TRAIL = "split-speed-trail";
    // By ability: EMPTY, SPEED, SHOT, SHRINK, ENLARGE, FREEZE.
    static const std::array<QColor, 6> COLORS;
    static const std::array<const char *, 6> ICONS;

    SplitVisuals();

    bool reduce_motion = false;
    std::array<Node3D *, 2> bubbles{nullptr, nullptr};
    QHash<QString, MeshNode *> indicators;
    MeshNode *shot_flash = nullptr;
    std::shared_ptr<Mesh> ring_mesh;
    double age = 0.0;

    // One frame: `discs` are the stadium's disc nodes by actor id.
    void present(const MatchSimulation &sim, const QHash<QString, MeshNode *> &discs, double dt);

    // The ring an actor shows: FREEZE while frozen, SPEED or SHOT while running; EMPTY (no ring) otherwise,
    // also for the player who cast a freeze.
    static qint64 ring_kind(bool frozen, qint64 active_ability);
    // "1,2 sn": the seconds left of a freeze, one decimal, with a decimal comma.
    static QString freeze_text(qint64 ticks_left);

private:
    void _make_scene();
    MeshNode *_ring(Node3D *parent, const QString &label, float radius);
    MeshNode *_indicator(const QString &actor);
    void _present_bubbles(const MatchSimulation &sim);
    void _present_rings(const MatchSimulation &sim, const QHash<QString, MeshNode *> &discs);
    void _present_shot_flash(const MatchSimulation &sim);
    static std::shared_ptr<Texture> _icon(qint64 kind);
};

}  // namespace kovrat

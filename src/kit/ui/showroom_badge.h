#pragma once

#include "engine/scene/node3d.h"

#include <QColor>
#include <QVector2D>

#include <memory>
#include <vector>

namespace kovrat {

class MeshNode;
class StandardMaterial;

// The 3D model of a profile badge for the market's showcase: flat emissive metal layers stacked toward the
// viewer (a shield in three tiers, a star whose points grow with the badge's rank, one diamond pin more per
// rank). About 1.9 units high; x right, y up, z toward the viewer. No animation of its own.
class ShowroomBadge : public Node3D {
public:
    static const std::vector<QVector2D> SHIELD;
    static constexpr float PIN_EDGE = 0.065f;

    explicit ShowroomBadge(QString name = QStringLiteral("ShowroomBadge"));

    // Rebuilds the badge for `id` (rank = its index among the badges, 0 for an unknown id) in `accent`.
    void configure(const QString &id, const QColor &accent);
    static int rank_of(const QString &id);
    // The star's 2n corners for a rank (n = 4 + rank points).
    static std::vector<QVector2D> star(int rank);

    // A flat mesh of `points` scaled by `size` at height `depth`, facing +z.
    std::unique_ptr<MeshNode> layer(const std::vector<QVector2D> &points, float size, float depth,
                                    const QColor &color, float metal) const;
    static std::shared_ptr<StandardMaterial> material(const QColor &color, float metal);
};

}  // namespace kovrat

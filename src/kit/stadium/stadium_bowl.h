#pragma once

#include <QString>
#include <QVector2D>
#include <QVector3D>

namespace kovrat {

class Node3D;
class RemoteMarket;

// The upper bowl closing the stadium all around: ten stepped tiers on a rounded-rectangle plan, 1440 seated
// supporters, the outer wall with its accent band, the crown with its rail and the ground out to 64 beyond the
// pitch. Three draw submissions, nothing casting a shadow, nothing changing after it is built.
class StadiumBowl {
public:
    static constexpr int SEGMENTS = 128;
    static constexpr int TIERS = 10;
    static constexpr int SUPPORTER_RINGS = 9;
    static constexpr int SUPPORTERS_PER_RING = 160;

    StadiumBowl() = delete;

    static void build(const RemoteMarket &market, Node3D *parent, QVector2D field, const QString &theme);
    // The plan point at `angle`, `offset` beyond the pitch edge on the axes, at height `y`.
    static QVector3D ring_point(double angle, QVector2D field, float offset, float y);
};

}  // namespace kovrat

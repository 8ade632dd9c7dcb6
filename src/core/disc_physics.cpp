/*
 * Gives fixed answers to the disc physics calls: the contact, wall, post and bumper functions
 * return 0 or false and leave the bodies untouched, and the position functions hand back the
 * points they were given. Only side_width computes its result from its arguments.
 */
#include "core/disc_physics.h"

namespace kovrat {

// Skeleton: bodies follow.
double DiscPhysics::collide(DiscBody &, DiscBody &, double, double, double, double, double) { return 0.0; }
double DiscPhysics::player_ball_contact(DiscBody &, DiscBody &) { return 0.0; }
double DiscPhysics::separate(Vec2 &, Vec2 &, double, double, double) { return 0.0; }
bool DiscPhysics::walls(DiscBody &, Vec2, double, double, bool) { return false; }
bool DiscPhysics::player_walls(DiscBody &, Vec2, Vec2, double, double, const QString &, Vec2) { return false; }
bool DiscPhysics::goal_posts(DiscBody &, Vec2, Vec2, double, double, double, const QString &, Vec2) { return false; }
bool DiscPhysics::bumper(DiscBody &, Vec2, Vec2, double, double) { return false; }
QList<Vec2> DiscPhysics::settle_positions(const QList<Vec2> &positions, Vec2, double, const QList<qint64> &, Vec2,
                                          qint64, qint64, const QString &, const QList<qint64> &, Vec2) {
    return positions;
}
Vec2 DiscPhysics::project_player_position(Vec2 point, Vec2, double, const QString &, Vec2) { return point; }
Vec2 DiscPhysics::project_player_boundary(Vec2 point, Vec2, double, const QString &) { return point; }
double DiscPhysics::side_width(double default_width, Vec2 ends, double x) {
    // Both ends at zero select the default. With a default of 100 and ends (80, 120), x = -5 gives
    // 80 and x = 0 gives 120.
    if (ends.x == 0.0f && ends.y == 0.0f) return default_width;
    return x < 0.0 ? ends.x : ends.y;
}
QList<double> DiscPhysics::goal_post_ys(Vec2, double, const QString &) { return {}; }

}  // namespace kovrat

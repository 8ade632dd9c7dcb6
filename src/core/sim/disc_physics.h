#pragma once

#include "core/sim/disc_body.h"
#include "core/sim/gameplay.h"
#include "core/sim/vec2.h"

#include <QList>
#include <QString>

#include <limits>

namespace kovrat {

// Moves and constrains circles on the walled pitch: disc-disc and disc-ball collisions, walls with rounded
// corners, goal pockets, swept goal posts and bumpers, and the settling pass. Static functions only; each
// changes the body it is given in place. The simulation, the bots' forecast, interpolation, prediction and
// the stadium all use these same functions.
class DiscPhysics {
public:
    DiscPhysics() = delete;

    // The vector that stands for "no ball" in settle_positions.
    static constexpr Vec2 NO_BALL{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
    // What one settling call is given besides the positions; `blocked` and `teams`, when given, hold one
    // entry per disc.
    struct SettleInput {
        Vec2 field;
        double goal_width = 0.0;
        const qint64 *blocked = nullptr;  // kickoff barrier team per disc, -1 for none
        const qint64 *teams = nullptr;
        Vec2 ball = NO_BALL;
        qint64 kickoff_taker = -1;
        qint64 pinned = -1;  // a disc that the others make way for
        Gameplay gameplay = Gameplay::CLASSIC;
        Vec2 ends;
    };

    // Whether circles at `a` and `b` are farther apart than `reach`, told from the squared distance without the
    // root: past reach² by this slack the rounded root is past reach too, so a test `length() <= reach` (or
    // `< reach`) fails for every pair this calls apart.
    static constexpr double APART_SQUARED_SLACK = 1.00001;
    static bool apart(Vec2 a, Vec2 b, double reach) {
        return (b - a).length_squared() > reach * reach * APART_SQUARED_SLACK;
    }

    // Closing speed along the normal (≥ 0), 0 when apart.
    static double collide(DiscBody &a, DiscBody &b, double ar, double br, double ai, double bi, double restitution);
    static double player_ball_contact(DiscBody &player, DiscBody &ball);
    // The overlap removed (0 when apart); velocities are untouched.
    static double separate(Vec2 &a, Vec2 &b, double clearance, double ai, double bi);
    static bool walls(DiscBody &body, Vec2 field, double radius, double restitution, bool allow_goal = false);
    static bool player_walls(DiscBody &body, Vec2 previous, Vec2 field, double goal_width, double restitution,
                             const QString &gameplay = QStringLiteral("classic"), Vec2 ends = Vec2());
    static bool goal_posts(DiscBody &body, Vec2 previous, Vec2 field, double goal_width, double radius,
                           double restitution, const QString &gameplay = QStringLiteral("classic"),
                           Vec2 ends = Vec2());
    static bool player_walls(DiscBody &body, Vec2 previous, Vec2 field, double goal_width, double restitution,
                             Gameplay gameplay, Vec2 ends = Vec2());
    static bool goal_posts(DiscBody &body, Vec2 previous, Vec2 field, double goal_width, double radius,
                           double restitution, Gameplay gameplay, Vec2 ends = Vec2());
    static bool bumper(DiscBody &body, Vec2 previous, Vec2 centre, double clearance, double bounce);
    // `iterations_used`, when given, receives the number of settling iterations run (CONTACT_ITERATIONS when
    // the cap was used up).
    static QList<Vec2> settle_positions(const QList<Vec2> &positions, Vec2 field, double goal_width,
                                        const QList<qint64> &blocked = {}, Vec2 ball = NO_BALL,
                                        qint64 kickoff_taker = -1, qint64 pinned = -1,
                                        const QString &gameplay = QStringLiteral("classic"),
                                        const QList<qint64> &teams = {}, Vec2 ends = Vec2(),
                                        qint64 *iterations_used = nullptr);
    // The same settling of `count` positions in place, without allocating; returns the iterations run.
    static qint64 settle(Vec2 *positions, qsizetype count, const SettleInput &input);
    static Vec2 project_player_position(Vec2 point, Vec2 field, double width,
                                        const QString &gameplay = QStringLiteral("classic"), Vec2 ends = Vec2());
    static Vec2 project_player_boundary(Vec2 point, Vec2 field, double width,
                                        const QString &gameplay = QStringLiteral("classic"));
    static double side_width(double default_width, Vec2 ends, double x) {
        if (ends.x == 0.0f && ends.y == 0.0f) {
            return default_width;
        }
        return x < 0.0 ? ends.x : ends.y;
    }
    static QList<double> goal_post_ys(Vec2 field, double width, const QString &gameplay = QStringLiteral("classic"));
    static Vec2 project_player_position(Vec2 point, Vec2 field, double width, Gameplay gameplay, Vec2 ends = Vec2());
    static Vec2 project_player_boundary(Vec2 point, Vec2 field, double width, Gameplay gameplay);
    static QList<double> goal_post_ys(Vec2 field, double width, Gameplay gameplay);
};

}  // namespace kovrat

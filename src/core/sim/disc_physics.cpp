#include "core/sim/disc_physics.h"

#include "core/sim/game_config.h"
#include "core/sim/match_math.h"

#include <algorithm>
#include <cmath>

namespace kovrat {

namespace {

constexpr double CONTACT_TOLERANCE = 0.000001;  // contact and degenerate-distance tolerance
constexpr double MOTION_EPSILON = 0.0000001;    // least squared travel that counts as motion
constexpr double SURFACE_GAP = 0.00001;         // gap left outside a surface after a swept hit
constexpr double MOUTH_SLACK = 0.001;           // slack of the pocket mouth test

float component(Vec2 v, int axis) { return axis == 0 ? v.x : v.y; }
void set_component(Vec2 &v, int axis, float value) { (axis == 0 ? v.x : v.y) = value; }

// Reflects `v` off a surface with outward normal `n` when it points into it.
Vec2 reflect_inward(Vec2 v, Vec2 n, double restitution) {
    const float into = v.dot(n);
    if (into < 0.0f) {
        return v - n * ((1.0 + restitution) * into);
    }
    return v;
}

// Entry time in [0, 1] of a circle swept from `start` along `travel` against a circle of `clearance` around
// `centre`; 0 when the start already overlaps; 2 for no hit.
double sweep_time(Vec2 start, Vec2 travel, Vec2 centre, double clearance) {
    const Vec2 offset = start - centre;
    const double offset_sq = offset.length_squared();
    const double clearance_sq = clearance * clearance;
    if (offset_sq < clearance_sq - CONTACT_TOLERANCE) {
        return 0.0;
    }
    const double travel_sq = travel.length_squared();
    if (travel_sq > MOTION_EPSILON) {
        const double b = offset.dot(travel);
        const double d = b * b - travel_sq * (offset_sq - clearance_sq);
        if (d >= 0.0) {
            return (-b - std::sqrt(d)) / travel_sq;
        }
    }
    return 2.0;
}

Vec2 clamp_rectangle(Vec2 point, Vec2 field) {
    const double edge_x = field.x / 2.0 - GameConfig::PLAYER_RADIUS;
    const double edge_y = field.y / 2.0 - GameConfig::PLAYER_RADIUS;
    return {static_cast<float>(std::clamp<double>(point.x, -edge_x, edge_x)),
            static_cast<float>(std::clamp<double>(point.y, -edge_y, edge_y))};
}

}  // namespace

double DiscPhysics::collide(DiscBody &a, DiscBody &b, double ar, double br, double ai, double bi,
                            double restitution) {
    const Vec2 delta = b.position - a.position;
    const float distance = delta.length();
    double overlap = ar + br - distance;
    if (overlap < -CONTACT_TOLERANCE) {
        return 0.0;
    }
    overlap = std::max(0.0, overlap);
    const Vec2 normal = distance > CONTACT_TOLERANCE ? delta / distance : Vec2(1.0f, 0.0f);
    const double total = ai + bi;
    a.position -= normal * (overlap * ai / total);
    b.position += normal * (overlap * bi / total);
    const float closing = (a.velocity - b.velocity).dot(normal);
    if (closing > 0.0f) {
        const double impulse = (1.0 + restitution) * closing / total;
        a.velocity -= normal * (impulse * ai);
        b.velocity += normal * (impulse * bi);
    }
    return std::max(0.0, static_cast<double>(closing));
}

double DiscPhysics::player_ball_contact(DiscBody &player, DiscBody &ball) {
    const Vec2 radial = (ball.position - player.position).normalized();
    const float toward = player.velocity.dot(radial);
    const float away = ball.velocity.dot(radial);
    const bool carrying = toward > 0.5f && away >= -1.0f && toward > away;
    const double restitution = carrying ? GameConfig::BALL_DRIBBLE_BOUNCE : GameConfig::BALL_PLAYER_BOUNCE;
    return collide(player, ball, GameConfig::PLAYER_RADIUS, GameConfig::BALL_RADIUS,
                   GameConfig::BALL_CONTACT_PLAYER_INV_MASS, GameConfig::BALL_INV_MASS, restitution);
}

double DiscPhysics::separate(Vec2 &a, Vec2 &b, double clearance, double ai, double bi) {
    const Vec2 delta = b - a;
    if (delta.length_squared() >= clearance * clearance) {
        return 0.0;
    }
    const float distance = delta.length();
    const double overlap = clearance - distance;
    const Vec2 normal = distance > CONTACT_TOLERANCE ? delta / distance : Vec2(1.0f, 0.0f);
    const Vec2 correction = normal * (overlap / (ai + bi));
    a -= correction * ai;
    b += correction * bi;
    return overlap;
}

bool DiscPhysics::walls(DiscBody &body, Vec2 field, double radius, double restitution, bool allow_goal) {
    bool hit = false;
    for (int axis = allow_goal ? 1 : 0; axis < 2; ++axis) {
        const double edge = component(field, axis) / 2.0 - radius;
        const double value = component(body.position, axis);
        if (std::fabs(value) > edge) {
            const double side = MatchMath::sign(value);
            set_component(body.position, axis, static_cast<float>(side * edge));
            const double speed = component(body.velocity, axis);
            if (speed * side > 0.0) {
                set_component(body.velocity, axis, static_cast<float>(-restitution * speed));
            }
            hit = true;
        }
    }
    const Vec2 rounded = GameConfig::rounded_position(body.position, field, radius);
    if (!rounded.is_equal_approx(body.position)) {
        const Vec2 normal = (body.position - rounded).normalized();
        const float outward = body.velocity.dot(normal);
        body.position = rounded;
        if (outward > 0.0f) {
            body.velocity -= normal * ((1.0 + restitution) * outward);
        }
        hit = true;
    }
    return hit;
}

bool DiscPhysics::player_walls(DiscBody &body, Vec2 previous, Vec2 field, double goal_width, double restitution,
                               const QString &gameplay, Vec2 ends) {
    const double width = side_width(goal_width, ends, body.position.x);
    const double centre = GameConfig::nearest_goal_y(body.position, gameplay, field);
    const double mouth =
        GameConfig::goal_lane_width(gameplay, width, centre) / 2.0 - GameConfig::PLAYER_RADIUS - GameConfig::GOAL_POST_RADIUS;
    const double edge = field.x / 2.0 - GameConfig::PLAYER_RADIUS;
    const bool was_inside = std::fabs(previous.x) > edge && std::fabs(previous.y - centre) <= mouth + MOUTH_SLACK;
    const bool entering = std::fabs(body.position.y - centre) <= mouth && std::fabs(body.position.x) > edge;
    // A lane narrower than a disc between its posts (mouth below 0) has no pocket a disc can be in.
    if ((!was_inside && !entering) || mouth < 0.0) {
        return walls(body, field, GameConfig::PLAYER_RADIUS, restitution);
    }
    const Vec2 old = body.position;
    Vec2 position = body.position;
    if (was_inside) {
        position.y = static_cast<float>(std::clamp<double>(position.y, centre - mouth, centre + mouth));
    }
    position = project_player_position(position, field, width, gameplay);
    for (int axis = 0; axis < 2; ++axis) {
        const double before = component(old, axis);
        const double after = component(position, axis);
        if (MatchMath::is_equal_approx(before, after)) {
            continue;
        }
        const double speed = component(body.velocity, axis);
        if (speed * MatchMath::sign(before - after) > 0.0) {
            set_component(body.velocity, axis, static_cast<float>(-restitution * speed));
        }
    }
    body.position = position;
    return position != old;
}

Vec2 DiscPhysics::project_player_boundary(Vec2 point, Vec2 field, double width, const QString &gameplay) {
    if (gameplay == QLatin1String("dodgeball")) {
        return GameConfig::rounded_position(clamp_rectangle(point, field), field, GameConfig::PLAYER_RADIUS);
    }
    const double centre = GameConfig::nearest_goal_y(point, gameplay, field);
    const double lane = GameConfig::goal_lane_width(gameplay, width, centre);
    const double mouth = lane / 2.0 - GameConfig::PLAYER_RADIUS - GameConfig::GOAL_POST_RADIUS;
    const double half_length = field.x / 2.0;
    const double edge_x = half_length - GameConfig::PLAYER_RADIUS;
    const double ax = std::fabs(point.x);
    const double dy = std::fabs(point.y - centre);
    // The pocket; a lane narrower than a disc between its posts (mouth below 0) has none.
    if (mouth >= 0.0 && ax > edge_x &&
        (dy <= mouth || (ax > half_length && dy <= lane / 2.0 + GameConfig::PLAYER_RADIUS))) {
        const double depth = half_length + GameConfig::GOAL_DEPTH - GameConfig::PLAYER_RADIUS;
        return {static_cast<float>(std::clamp<double>(point.x, -depth, depth)),
                static_cast<float>(std::clamp<double>(point.y, centre - mouth, centre + mouth))};
    }
    Vec2 result = GameConfig::rounded_position(clamp_rectangle(point, field), field, GameConfig::PLAYER_RADIUS);
    const double clearance = GameConfig::PLAYER_RADIUS + GameConfig::GOAL_POST_RADIUS;
    if (std::fabs(result.x) >= half_length - clearance &&
        std::fabs(std::fabs(result.y - centre) - lane / 2.0) < clearance) {
        const Vec2 post(static_cast<float>(MatchMath::sign(result.x) * half_length),
                        static_cast<float>(centre + MatchMath::sign(result.y - centre) * lane / 2.0));
        const Vec2 offset = result - post;
        const float distance = offset.length();
        if (distance < clearance) {
            const Vec2 normal = distance > CONTACT_TOLERANCE ? offset / distance : Vec2(-MatchMath::sign(post.x), 0.0f);
            result = post + normal * clearance;
        }
    }
    return result;
}

Vec2 DiscPhysics::project_player_position(Vec2 point, Vec2 field, double width, const QString &gameplay, Vec2 ends) {
    Vec2 result = project_player_boundary(point, field, side_width(width, ends, point.x), gameplay);
    if (gameplay == QLatin1String("spacebounce")) {
        const double clearance = GameConfig::PLAYER_RADIUS + GameConfig::BUMPER_RADIUS;
        for (const Vec2 centre : GameConfig::bumper_centers(field)) {
            const Vec2 offset = result - centre;
            const float distance = offset.length();
            if (distance < clearance) {
                const Vec2 normal = distance > 0.001f ? offset / distance : Vec2(1.0f, 0.0f);
                result = centre + normal * clearance;
            }
        }
    }
    return result;
}

bool DiscPhysics::goal_posts(DiscBody &body, Vec2 previous, Vec2 field, double goal_width, double radius,
                             double restitution, const QString &gameplay, Vec2 ends) {
    if (gameplay == QLatin1String("dodgeball")) {
        return false;
    }
    const double clearance = radius + GameConfig::GOAL_POST_RADIUS;
    const double half_length = field.x / 2.0;
    if (std::fabs(previous.x) < half_length - clearance && std::fabs(body.position.x) < half_length - clearance) {
        return false;
    }
    // The posts stay where they are across the impacts of one sweep.
    const QList<double> posts[2] = {goal_post_ys(field, side_width(goal_width, ends, -1.0), gameplay),
                                    goal_post_ys(field, side_width(goal_width, ends, 1.0), gameplay)};
    Vec2 start = previous;
    Vec2 travel = body.position - start;
    bool touched = false;
    for (int impact = 0; impact < 3; ++impact) {
        double earliest = 2.0;
        Vec2 hit_post;
        Vec2 hit_normal;
        for (const int end : {0, 1}) {
            const double side = end == 0 ? -1.0 : 1.0;
            for (const double post_y : posts[end]) {
                const Vec2 post(static_cast<float>(side * half_length), static_cast<float>(post_y));
                const double t = sweep_time(start, travel, post, clearance);
                if (t < 0.0 || t > 1.0 || t >= earliest) {
                    continue;
                }
                Vec2 normal = (start + travel * t - post).normalized();
                if (normal == Vec2()) {
                    normal = Vec2(static_cast<float>(-side), 0.0f);
                }
                const float along = travel.dot(normal);
                if (t > 0.0 && along >= 0.0f) {
                    continue;
                }
                if (t == 0.0 && (start - post).length() >= clearance - CONTACT_TOLERANCE && along >= 0.0f) {
                    continue;
                }
                earliest = t;
                hit_post = post;
                hit_normal = normal;
            }
        }
        if (earliest > 1.0) {
            break;
        }
        touched = true;
        start = hit_post + hit_normal * (clearance + SURFACE_GAP);
        travel = reflect_inward(travel * (1.0 - earliest), hit_normal, restitution);
        body.velocity = reflect_inward(body.velocity, hit_normal, restitution);
    }
    body.position = start + travel;
    return touched;
}

bool DiscPhysics::bumper(DiscBody &body, Vec2 previous, Vec2 centre, double clearance, double bounce) {
    const Vec2 travel = body.position - previous;
    const double t = sweep_time(previous, travel, centre, clearance);
    if (t < 0.0 || t > 1.0) {
        return false;
    }
    Vec2 normal = (previous + travel * t - centre).normalized();
    if (normal == Vec2()) {
        normal = Vec2(1.0f, 0.0f);
    }
    if (t > 0.0 && travel.dot(normal) >= 0.0f) {
        return false;
    }
    const Vec2 remaining = reflect_inward(travel * (1.0 - t), normal, bounce);
    body.position = centre + normal * (clearance + SURFACE_GAP) + remaining;
    body.velocity = reflect_inward(body.velocity, normal, bounce);
    return true;
}

QList<Vec2> DiscPhysics::settle_positions(const QList<Vec2> &positions, Vec2 field, double goal_width,
                                          const QList<qint64> &blocked, Vec2 ball, qint64 kickoff_taker,
                                          qint64 pinned, const QString &gameplay, const QList<qint64> &teams,
                                          Vec2 ends, qint64 *iterations_used) {
    QList<Vec2> result = positions;
    const qsizetype count = result.size();
    const double diameter = 2.0 * GameConfig::PLAYER_RADIUS;
    const double ball_clearance = GameConfig::PLAYER_RADIUS + GameConfig::BALL_RADIUS;
    const bool with_ball = ball.is_finite();
    const bool with_blocked = blocked.size() == count;
    const bool with_teams = teams.size() == count;
    const bool sniper = gameplay == QLatin1String("sniper") && with_teams;

    const auto barriers = [&](qsizetype i) {
        if (with_blocked && blocked.at(i) >= 0) {
            DiscBody body{result.at(i), Vec2()};
            if (blocked.at(i) == kickoff_taker) {
                GameConfig::kickoff_half_barrier(body, blocked.at(i));
            } else {
                GameConfig::kickoff_barrier(body, blocked.at(i));
            }
            result[i] = body.position;
        }
    };
    const auto boundary = [&](qsizetype i) {
        if (sniper) {
            DiscBody body{result.at(i), Vec2()};
            GameConfig::sniper_barrier(body, teams.at(i));
            result[i] = body.position;
        }
        result[i] = project_player_position(result.at(i), field, goal_width, gameplay, ends);
    };

    qint64 iterations = 0;
    while (iterations < GameConfig::CONTACT_ITERATIONS) {
        ++iterations;
        double penetration = 0.0;
        for (qsizetype i = 0; i < count; ++i) {
            if (with_blocked && blocked.at(i) >= 0) {
                barriers(i);
            } else if (with_ball) {
                const Vec2 offset = result.at(i) - ball;
                const float distance = offset.length();
                if (distance < ball_clearance) {
                    penetration = std::max(penetration, ball_clearance - distance);
                    const Vec2 normal = distance > CONTACT_TOLERANCE ? offset / distance : Vec2(1.0f, 0.0f);
                    result[i] = ball + normal * ball_clearance;
                }
            }
            boundary(i);
        }
        // Pairs are resolved one after the other: each correction is applied at once, so later pairs of the
        // same iteration see the positions it left (the sequential reading; the golden trace pins it).
        for (qsizetype a = 0; a < count; ++a) {
            for (qsizetype b = a + 1; b < count; ++b) {
                const Vec2 delta = result.at(b) - result.at(a);
                const float distance = delta.length();
                if (distance >= diameter) {
                    continue;
                }
                const double overlap = diameter - distance;
                penetration = std::max(penetration, overlap);
                const Vec2 normal = distance > CONTACT_TOLERANCE ? delta / distance : Vec2(1.0f, 0.0f);
                if (a == pinned) {
                    result[b] += normal * overlap;
                } else if (b == pinned) {
                    result[a] -= normal * overlap;
                } else {
                    const Vec2 half = normal * (overlap * 0.5);
                    result[a] -= half;
                    result[b] += half;
                }
            }
        }
        if (penetration <= GameConfig::CONTACT_EPSILON) {
            break;
        }
    }
    for (qsizetype i = 0; i < count; ++i) {
        barriers(i);
        boundary(i);
    }
    if (iterations_used) {
        *iterations_used = iterations;
    }
    return result;
}

double DiscPhysics::side_width(double default_width, Vec2 ends, double x) {
    if (ends.x == 0.0f && ends.y == 0.0f) {
        return default_width;
    }
    return x < 0.0 ? ends.x : ends.y;
}

QList<double> DiscPhysics::goal_post_ys(Vec2 field, double width, const QString &gameplay) {
    QList<double> result;
    for (const double centre : GameConfig::goal_centers(gameplay, field)) {
        const double lane = GameConfig::goal_lane_width(gameplay, width, centre);
        result.append(centre - lane / 2.0);
        result.append(centre + lane / 2.0);
    }
    return result;
}

}  // namespace kovrat

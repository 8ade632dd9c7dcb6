#include "core/sim/disc_physics.h"

#include "core/sim/game_config.h"
#include "core/sim/match_math.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// Sections:
//   1. geometry helpers: reflection, swept circles, float bounds, wall and goal post tables
//   2. contacts and walls: player-ball contact, separation and wall bounces
//   3. player projection: keeping player discs on the pitch, in the pocket and around the posts
//   4. bumpers: bounces off round obstacles
//   5. settling: the pair table and the settle pass
//   6. goal posts and the gameplay-by-name overloads

namespace kovrat {

namespace {

constexpr double CONTACT_TOLERANCE = 0.000001;  // contact and degenerate-distance tolerance
constexpr double MOTION_EPSILON = 0.0000001;    // least squared travel that counts as motion
constexpr double SURFACE_GAP = 0.00001;         // gap left outside a surface after a swept hit
constexpr double MOUTH_SLACK = 0.001;           // slack of the pocket mouth test
// Distance kept from the zone near a goal line where the projection must look at the pocket and the posts.
constexpr double INTERIOR_MARGIN = 0.01;
// Settling: a pair farther apart than a diameter plus this when the pair table is built cannot touch while
// neither disc has moved by more than PAIR_DRIFT since; past that drift the table is built again.
constexpr double PAIR_MARGIN = 0.6;
constexpr float PAIR_DRIFT_SQUARED = static_cast<float>((0.45 * PAIR_MARGIN) * (0.45 * PAIR_MARGIN));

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

// A 32-bit float compared with a 64-bit bound gives the same answer as against the bound's nearest float on
// the right side, without widening the float: for every float x, x > bound exactly when x > float_below(bound)
// (no float lies between them), x <= bound when x <= float_below(bound), x >= bound when x >=
// float_above(bound), x < bound when x < float_above(bound). The settling compares thousands of times a tick.
float float_below(double bound) {
    const float near = static_cast<float>(bound);
    return static_cast<double>(near) > bound ? std::nextafter(near, -std::numeric_limits<float>::infinity()) : near;
}
float float_above(double bound) {
    const float near = static_cast<float>(bound);
    return static_cast<double>(near) < bound ? std::nextafter(near, std::numeric_limits<float>::infinity()) : near;
}

// The walls and rounded corners of a pitch for a player disc, with the bounds worked out once (the settling
// projects discs thousands of times a tick). Every bound is the expression the plain functions evaluate, so
// the projection has the same bits as GameConfig::rounded_position of the clamped point.
class PlayerWalls {
public:
    explicit PlayerWalls(Vec2 field)
        : _field(field), _edge_x(field.x / 2.0 - GameConfig::PLAYER_RADIUS),
          _edge_y(field.y / 2.0 - GameConfig::PLAYER_RADIUS),
          _inner(field / 2.0 - Vec2(static_cast<float>(GameConfig::CORNER_RADIUS),
                                    static_cast<float>(GameConfig::CORNER_RADIUS))) {}

    // Whether project leaves `point` as it is, told in single precision: inside the clamp (float_below of each
    // edge is the same test as against the edge in double) and outside the corners' squares (the float
    // subtraction in project is positive exactly when the coordinate is above the inner corner). A point that
    // fails this may still be left as it is; project decides.
    bool holds(Vec2 point) const {
        const float ax = std::fabs(point.x);
        const float ay = std::fabs(point.y);
        return ax <= _edge_x_f && ay <= _edge_y_f && (ax <= _inner.x || ay <= _inner.y);
    }
    // The clamp in double to the edges, rounded back to float, done in float against the edges' nearest floats:
    // no float lies between an edge and its nearest float, so every comparison of std::clamp comes out alike,
    // a coordinate within is returned as it is and one past an edge becomes the edge rounded (a NaN passes
    // through both; the edges are far from zero, so a signed zero is within and kept by both).
    Vec2 clamp(Vec2 point) const {
        return {std::clamp(point.x, -_edge_x_near, _edge_x_near), std::clamp(point.y, -_edge_y_near, _edge_y_near)};
    }
    Vec2 project(Vec2 point) const {
        const Vec2 clamped = clamp(point);
        // Outside a corner's square rounded_position leaves the point as it is, by this same first test (both
        // comparisons taken, one branch).
        const Vec2 offset = clamped.abs() - _inner;
        if ((offset.x > 0.0f) & (offset.y > 0.0f)) {
            return GameConfig::rounded_position(clamped, _field, GameConfig::PLAYER_RADIUS);
        }
        return clamped;
    }

private:
    Vec2 _field;
    double _edge_x;
    double _edge_y;
    Vec2 _inner;
    float _edge_x_f = float_below(_edge_x);
    float _edge_y_f = float_below(_edge_y);
    float _edge_x_near = static_cast<float>(_edge_x);
    float _edge_y_near = static_cast<float>(_edge_y);
};

// Equal to the bit (a zero keeps its sign): what tells a disc that the pass left exactly where it was.
bool same_bits(Vec2 a, Vec2 b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The post rows of one end, as goal_post_ys, without allocating: every swept disc asks for them.
struct PostRows {
    std::array<double, 6> ys{};
    int count = 0;
};

PostRows post_rows(Vec2 field, double width, Gameplay gameplay) {
    PostRows rows;
    const int lanes = GameConfig::goal_lane_count(gameplay);
    for (int lane = 0; lane < lanes; ++lane) {
        const double centre = GameConfig::goal_center(gameplay, field, lane);
        const double lane_width = GameConfig::goal_lane_width(gameplay, width, centre);
        rows.ys[static_cast<size_t>(rows.count++)] = centre - lane_width / 2.0;
        rows.ys[static_cast<size_t>(rows.count++)] = centre + lane_width / 2.0;
    }
    return rows;
}

// The projection of a disc near a goal line onto the pitch, its pocket and around the posts of the lane
// centred at `centre` with width `lane`, with what depends on the lane alone worked out once (the same
// expressions in the same order as evaluated in place).
class GoalEnd {
public:
    GoalEnd(Vec2 field, double centre, double lane)
        : _centre(centre), _lane(lane),
          _mouth(lane / 2.0 - GameConfig::PLAYER_RADIUS - GameConfig::GOAL_POST_RADIUS),
          _half_length(field.x / 2.0), _edge_x(_half_length - GameConfig::PLAYER_RADIUS),
          _pocket_reach(lane / 2.0 + GameConfig::PLAYER_RADIUS),
          _depth(_half_length + GameConfig::GOAL_DEPTH - GameConfig::PLAYER_RADIUS),
          _post_zone(_half_length - CLEARANCE) {}

    Vec2 project(Vec2 point, const PlayerWalls &walls) const {
        const double ax = std::fabs(point.x);
        const double dy = std::fabs(point.y - _centre);
        // The pocket; a lane narrower than a disc between its posts (mouth below 0) has none.
        if (_mouth >= 0.0 && ax > _edge_x && (dy <= _mouth || (ax > _half_length && dy <= _pocket_reach))) {
            return {static_cast<float>(std::clamp<double>(point.x, -_depth, _depth)),
                    static_cast<float>(std::clamp<double>(point.y, _centre - _mouth, _centre + _mouth))};
        }
        Vec2 result = walls.project(point);
        if (std::fabs(result.x) >= _post_zone && std::fabs(std::fabs(result.y - _centre) - _lane / 2.0) < CLEARANCE) {
            const Vec2 post(static_cast<float>(MatchMath::sign(result.x) * _half_length),
                            static_cast<float>(_centre + MatchMath::sign(result.y - _centre) * _lane / 2.0));
            const Vec2 offset = result - post;
            const float distance = offset.length();
            if (distance < CLEARANCE) {
                const Vec2 normal =
                    distance > CONTACT_TOLERANCE ? offset / distance : Vec2(-MatchMath::sign(post.x), 0.0f);
                result = post + normal * CLEARANCE;
            }
        }
        return result;
    }

private:
    static constexpr double CLEARANCE = GameConfig::PLAYER_RADIUS + GameConfig::GOAL_POST_RADIUS;
    double _centre;
    double _lane;
    double _mouth;
    double _half_length;
    double _edge_x;
    double _pocket_reach;
    double _depth;
    double _post_zone;
};

}  // namespace

double DiscPhysics::collide(DiscBody &a, DiscBody &b, double ar, double br, double ai, double bi,
                            double restitution) {
    const Vec2 delta = b.position - a.position;
    // Far apart is told without the root.
    if (apart(a.position, b.position, ar + br + CONTACT_TOLERANCE)) {
        return 0.0;
    }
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

// --- contacts and walls ---

double DiscPhysics::player_ball_contact(DiscBody &player, DiscBody &ball) {
    // collide's own first test, taken before the direction's root and division: apart, nothing happens.
    if (apart(player.position, ball.position,
              GameConfig::PLAYER_RADIUS + GameConfig::BALL_RADIUS + CONTACT_TOLERANCE)) {
        return 0.0;
    }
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
                               Gameplay gameplay, Vec2 ends) {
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

// --- player projection ---

Vec2 DiscPhysics::project_player_boundary(Vec2 point, Vec2 field, double width, Gameplay gameplay) {
    if (gameplay == Gameplay::DODGEBALL) {
        return PlayerWalls(field).project(point);
    }
    // Away from both goal lines neither a pocket nor a post is within reach: only the walls and corners hold
    // the disc, and the lanes need not be looked up (the same result as the full test below).
    if (std::fabs(point.x) < field.x / 2.0 - GameConfig::PLAYER_RADIUS - GameConfig::GOAL_POST_RADIUS - INTERIOR_MARGIN) {
        return PlayerWalls(field).project(point);
    }
    const double centre = GameConfig::nearest_goal_y(point, gameplay, field);
    return GoalEnd(field, centre, GameConfig::goal_lane_width(gameplay, width, centre)).project(point, PlayerWalls(field));
}

Vec2 DiscPhysics::project_player_position(Vec2 point, Vec2 field, double width, Gameplay gameplay, Vec2 ends) {
    Vec2 result = project_player_boundary(point, field, side_width(width, ends, point.x), gameplay);
    if (gameplay == Gameplay::SPACEBOUNCE) {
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
                             double restitution, Gameplay gameplay, Vec2 ends) {
    if (gameplay == Gameplay::DODGEBALL) {
        return false;
    }
    const double clearance = radius + GameConfig::GOAL_POST_RADIUS;
    const double half_length = field.x / 2.0;
    if (std::fabs(previous.x) < half_length - clearance && std::fabs(body.position.x) < half_length - clearance) {
        return false;
    }
    // The posts stay where they are across the impacts of one sweep.
    const PostRows posts[2] = {post_rows(field, side_width(goal_width, ends, -1.0), gameplay),
                               post_rows(field, side_width(goal_width, ends, 1.0), gameplay)};
    Vec2 start = previous;
    Vec2 travel = body.position - start;
    bool touched = false;
    for (int impact = 0; impact < 3; ++impact) {
        double earliest = 2.0;
        Vec2 hit_post;
        Vec2 hit_normal;
        for (const int end : {0, 1}) {
            const double side = end == 0 ? -1.0 : 1.0;
            for (int row = 0; row < posts[end].count; ++row) {
                const double post_y = posts[end].ys[static_cast<size_t>(row)];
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

// --- bumpers ---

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
    SettleInput input;
    input.field = field;
    input.goal_width = goal_width;
    input.blocked = blocked.size() == count ? blocked.constData() : nullptr;
    input.teams = teams.size() == count ? teams.constData() : nullptr;
    input.ball = ball;
    input.kickoff_taker = kickoff_taker;
    input.pinned = pinned;
    input.gameplay = gameplay_from_name(gameplay);
    input.ends = ends;
    const qint64 iterations = settle(result.data(), count, input);
    if (iterations_used) {
        *iterations_used = iterations;
    }
    return result;
}

// --- settling ---

namespace {

// The discs of one settling call and which pairs of them may touch (a bit per later disc in each row). With
// more discs than a row holds, every pair is visited.
class PairTable {
public:
    static constexpr qsizetype CAPACITY = 32;

    PairTable(const Vec2 *positions, qsizetype count)
        : _positions(positions), _count(count), _full(count > CAPACITY),
          _all(_full || count == CAPACITY ? ~std::uint32_t{0} : (std::uint32_t{1} << count) - 1) {}

    bool stale() const { return _stale && !_full; }
    void build() {
        const double reach = 2.0 * GameConfig::PLAYER_RADIUS + PAIR_MARGIN;
        const double reach_squared = reach * reach;
        for (qsizetype a = 0; a < _count; ++a) {
            const auto at = static_cast<size_t>(a);
            _built[at] = _positions[a];
            std::uint32_t row = 0;
            for (qsizetype b = a + 1; b < _count; ++b) {
                if ((_positions[b] - _positions[a]).length_squared() < reach_squared) {
                    row |= std::uint32_t{1} << b;
                }
            }
            _rows[at] = row;
        }
        _stale = false;
    }
    // Called after disc `i` moved to `at`: past the drift the table no longer rules pairs out.
    void moved(qsizetype i, Vec2 at) {
        if (!_full && !_stale && (at - _built[static_cast<size_t>(i)]).length_squared() > PAIR_DRIFT_SQUARED) {
            _stale = true;
        }
    }
    // More discs than a row holds: every pair is visited.
    bool full() const { return _full; }
    // Every disc, a bit each.
    std::uint32_t all() const { return _all; }
    // The discs after `a` that may touch it, a bit each; every disc after `a` while the table is stale.
    std::uint32_t row(qsizetype a) const { return _stale ? after(a) : _rows[static_cast<size_t>(a)] & _all; }
    // Every disc after `b`.
    std::uint32_t after(qsizetype b) const { return b + 1 >= CAPACITY ? 0 : _all & (~std::uint32_t{0} << (b + 1)); }

private:
    const Vec2 *_positions;
    qsizetype _count;
    bool _full;
    std::uint32_t _all;
    bool _stale = true;
    // Written by build before anything reads them (a stale table reads neither): left uninitialised, so a
    // settling call does not clear them first.
    std::array<Vec2, CAPACITY> _built;
    std::array<std::uint32_t, CAPACITY> _rows;
};

}  // namespace

qint64 DiscPhysics::settle(Vec2 *result, qsizetype count, const SettleInput &input) {
    const double diameter = 2.0 * GameConfig::PLAYER_RADIUS;
    const double apart_squared = diameter * diameter * APART_SQUARED_SLACK;
    const double ball_clearance = GameConfig::PLAYER_RADIUS + GameConfig::BALL_RADIUS;
    const double ball_apart_squared = ball_clearance * ball_clearance * APART_SQUARED_SLACK;
    // The same tests in single precision (see float_below).
    const float apart_squared_f = float_below(apart_squared);
    const float diameter_f = float_above(diameter);
    const float ball_apart_squared_f = float_below(ball_apart_squared);
    const float ball_clearance_f = float_above(ball_clearance);
    const float tolerance_f = float_below(CONTACT_TOLERANCE);
    const Vec2 ball = input.ball;
    const bool with_ball = ball.is_finite();
    const qint64 *blocked = input.blocked;
    const bool sniper = input.gameplay == Gameplay::SNIPER && input.teams != nullptr;

    const auto barriers = [&](qsizetype i) {
        if (blocked && blocked[i] >= 0) {
            DiscBody body{result[i], Vec2()};
            if (blocked[i] == input.kickoff_taker) {
                GameConfig::kickoff_half_barrier(body, blocked[i]);
            } else {
                GameConfig::kickoff_barrier(body, blocked[i]);
            }
            result[i] = body.position;
        }
    };
    // The boundary projection with what it looks up read once per call, the same double expressions
    // project_player_position evaluates, so each disc gets the same bits as from the call: away from both goal
    // lines (and without bumpers) it is the wall clamp and the rounded corners alone; near a goal line of a
    // gameplay with one lane per end, that lane's centre and each end's width are fixed for the call.
    const bool plain_walls = input.gameplay != Gameplay::SPACEBOUNCE;
    const bool walls_only = input.gameplay == Gameplay::DODGEBALL;
    const double interior = input.field.x / 2.0 - GameConfig::PLAYER_RADIUS - GameConfig::GOAL_POST_RADIUS -
                            INTERIOR_MARGIN;
    const float interior_f = float_above(interior);
    const bool one_lane = GameConfig::goal_lane_count(input.gameplay) == 1;
    const double lane_centre = GameConfig::goal_center(input.gameplay, input.field, 0);
    const PlayerWalls walls(input.field);
    const GoalEnd low_end(input.field, lane_centre,
                          GameConfig::goal_lane_width(input.gameplay, side_width(input.goal_width, input.ends, -1.0),
                                                      lane_centre));
    const GoalEnd high_end(input.field, lane_centre,
                           GameConfig::goal_lane_width(input.gameplay, side_width(input.goal_width, input.ends, 1.0),
                                                       lane_centre));
    const auto boundary = [&](qsizetype i) {
        if (sniper) {
            DiscBody body{result[i], Vec2()};
            GameConfig::sniper_barrier(body, input.teams[i]);
            result[i] = body.position;
        }
        const Vec2 point = result[i];
        if (!plain_walls) {
            result[i] = project_player_position(point, input.field, input.goal_width, input.gameplay, input.ends);
        } else if (walls_only || std::fabs(point.x) < interior_f) {
            result[i] = walls.project(point);
        } else if (one_lane) {
            result[i] = (point.x < 0.0 ? low_end : high_end).project(point, walls);
        } else {
            result[i] = project_player_position(point, input.field, input.goal_width, input.gameplay, input.ends);
        }
    };

    // Inside the walls, away from the corners and both goal lines, the projection is the identity (told in
    // single precision, see PlayerWalls::holds): most discs of a pass are there and skip it, with the same bits.
    const bool interior_plain = plain_walls && !sniper;
    const auto plain_interior = [&](Vec2 point) {
        return interior_plain && std::fabs(point.x) < interior_f && walls.holds(point);
    };

    PairTable pairs(result, count);
    // The pass over single discs is a function of the disc's position alone. A disc that it left where it was,
    // without penetration, and that no pair has moved since, would be left there again: it is not visited.
    // Discs that need the pass are a bit each in `restless`, walked lowest first; with more discs than a row
    // of the pair table holds every disc is visited (the bits are then not read).
    const bool rest_tracked = count <= PairTable::CAPACITY;
    const auto bit = [](qsizetype i) { return std::uint32_t{1} << (static_cast<unsigned>(i) % PairTable::CAPACITY); };
    std::uint32_t restless = pairs.all();
    float closest_ball = 0.0f;
    const auto single = [&](qsizetype i) {
        const Vec2 before = result[i];
        bool pressed = false;
        if (blocked && blocked[i] >= 0) {
            barriers(i);
        } else if (with_ball) {
            const Vec2 offset = result[i] - ball;
            if (offset.length_squared() <= ball_apart_squared_f) {
                const float distance = offset.length();
                if (distance < ball_clearance_f) {
                    closest_ball = std::min(closest_ball, distance);
                    pressed = true;
                    const Vec2 normal = distance > tolerance_f ? offset / distance : Vec2(1.0f, 0.0f);
                    result[i] = ball + normal * ball_clearance;
                }
            }
        }
        if (!plain_interior(result[i])) {
            boundary(i);
        }
        pairs.moved(i, result[i]);
        if (!pressed && same_bits(result[i], before)) {
            restless &= ~bit(i);
        }
    };
    qint64 iterations = 0;
    while (iterations < GameConfig::CONTACT_ITERATIONS) {
        ++iterations;
        if (pairs.stale()) {
            pairs.build();
        }
        // The deepest penetration of the iteration, told from the closest distances: an overlap is a bound less
        // a distance widened to double, which falls as the distance grows, so the largest overlap is the one of
        // the smallest distance (std::min passes over a NaN distance as std::max would its NaN overlap).
        closest_ball = std::numeric_limits<float>::infinity();
        float closest_pair = std::numeric_limits<float>::infinity();
        if (rest_tracked) {
            // A disc's pass leaves the others' bits alone: the walk may go over the bits as they were.
            for (std::uint32_t discs = restless; discs != 0; discs &= discs - 1) {
                single(static_cast<qsizetype>(std::countr_zero(discs)));
            }
        } else {
            for (qsizetype i = 0; i < count; ++i) {
                single(i);
            }
        }
        // Pairs are resolved one after the other: each correction is applied at once, so later pairs of the
        // same iteration see the positions it left (the sequential reading; the golden trace pins it). Pairs
        // the table rules out would be apart here; skipping them changes nothing. Disc `a` of a row is held
        // in a register through its row: only the pairs of that row read or write it before the row ends.
        for (qsizetype a = 0; a < count; ++a) {
            Vec2 first = result[a];
            bool first_moved = false;
            // Resolves the pair (a, b); whether it was corrected.
            const auto resolve = [&](qsizetype b) {
                const Vec2 delta = result[b] - first;
                if (delta.length_squared() > apart_squared_f) {
                    return false;
                }
                const float distance = delta.length();
                if (distance >= diameter_f) {
                    return false;
                }
                const double overlap = diameter - distance;
                closest_pair = std::min(closest_pair, distance);
                const Vec2 normal = distance > tolerance_f ? delta / distance : Vec2(1.0f, 0.0f);
                if (a == input.pinned) {
                    result[b] += normal * overlap;
                } else if (b == input.pinned) {
                    first -= normal * overlap;
                } else {
                    const Vec2 half = normal * (overlap * 0.5);
                    first -= half;
                    result[b] += half;
                }
                first_moved = true;
                pairs.moved(a, first);
                pairs.moved(b, result[b]);
                restless |= bit(b);
                return true;
            };
            if (pairs.full()) {
                for (qsizetype b = a + 1; b < count; ++b) {
                    resolve(b);
                }
            } else {
                // The later discs that may touch `a`, lowest first; once a correction has made the table stale,
                // every later disc of the row.
                for (std::uint32_t row = pairs.row(a); row != 0;) {
                    const auto b = static_cast<qsizetype>(std::countr_zero(row));
                    row &= row - 1;
                    if (resolve(b) && pairs.stale()) {
                        row = pairs.after(b);
                    }
                }
            }
            if (first_moved) {
                result[a] = first;
                restless |= bit(a);
            }
        }
        const double penetration =
            std::max({0.0, ball_clearance - static_cast<double>(closest_ball), diameter - static_cast<double>(closest_pair)});
        if (penetration <= GameConfig::CONTACT_EPSILON) {
            break;
        }
    }
    for (qsizetype i = 0; i < count; ++i) {
        barriers(i);
        if (!plain_interior(result[i])) {
            boundary(i);
        }
    }
    return iterations;
}

// --- goal posts and the gameplay-by-name overloads ---

QList<double> DiscPhysics::goal_post_ys(Vec2 field, double width, Gameplay gameplay) {
    QList<double> result;
    const PostRows rows = post_rows(field, width, gameplay);
    for (int row = 0; row < rows.count; ++row) {
        result.append(rows.ys[static_cast<size_t>(row)]);
    }
    return result;
}

// The same rules for a gameplay named as on the wire.

bool DiscPhysics::player_walls(DiscBody &body, Vec2 previous, Vec2 field, double goal_width, double restitution,
                               const QString &gameplay, Vec2 ends) {
    return player_walls(body, previous, field, goal_width, restitution, gameplay_from_name(gameplay), ends);
}

bool DiscPhysics::goal_posts(DiscBody &body, Vec2 previous, Vec2 field, double goal_width, double radius,
                             double restitution, const QString &gameplay, Vec2 ends) {
    return goal_posts(body, previous, field, goal_width, radius, restitution, gameplay_from_name(gameplay), ends);
}

Vec2 DiscPhysics::project_player_position(Vec2 point, Vec2 field, double width, const QString &gameplay, Vec2 ends) {
    return project_player_position(point, field, width, gameplay_from_name(gameplay), ends);
}

Vec2 DiscPhysics::project_player_boundary(Vec2 point, Vec2 field, double width, const QString &gameplay) {
    return project_player_boundary(point, field, width, gameplay_from_name(gameplay));
}

QList<double> DiscPhysics::goal_post_ys(Vec2 field, double width, const QString &gameplay) {
    return goal_post_ys(field, width, gameplay_from_name(gameplay));
}

}  // namespace kovrat

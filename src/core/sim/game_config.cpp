/*
 * Chooses the numbers of each gameplay, steps player velocities and holds discs back at lines.
 * Scales and ball values come from mode_parameters and goal lanes from lanes_of; the public
 * lookups read these two. mode_velocity rescales and calls movement_velocity, except on ice, and
 * practice_velocity falls back on it for standard tuning. Nothing is kept between calls: the
 * velocity rules return a new value, while the barriers write to the body they are given.
 */
#include "core/sim/game_config.h"

#include "core/sim/disc_physics.h"
#include "core/sim/match_math.h"
#include "core/sim/practice_tuning.h"

#include <algorithm>
#include <cmath>

namespace kovrat {

namespace {

// All fields are doubles filled by position, so moving one here changes the meaning of the braced
// lists in mode_parameters without an error.
struct ModeParameters {
    double player_scale;
    double kick_scale;
    double ball_damping;
    double wall_bounce;
    double ball_limit;
};

ModeParameters mode_parameters(Gameplay gameplay) {
    if (gameplay == Gameplay::FUTSAL) return {1.1, 0.9, 0.985, 0.3, 28.0};
    if (gameplay == Gameplay::SNIPER) {
        return {GameConfig::SNIPER_PLAYER_SCALE, GameConfig::SNIPER_KICK_SCALE, GameConfig::SNIPER_DAMPING,
                GameConfig::SNIPER_BOUNCE, GameConfig::SNIPER_MAX_BALL_SPEED};
    }
    if (gameplay == Gameplay::TURBO) {
        return {GameConfig::TURBO_PLAYER_SCALE, GameConfig::TURBO_KICK_SCALE, GameConfig::TURBO_BALL_DAMPING,
                GameConfig::TURBO_WALL_BOUNCE, GameConfig::TURBO_BALL_LIMIT};
    }
    if (gameplay == Gameplay::ICE) {
        return {GameConfig::ICE_PLAYER_SCALE, GameConfig::ICE_KICK_SCALE, GameConfig::ICE_BALL_DAMPING,
                GameConfig::ICE_WALL_BOUNCE, GameConfig::ICE_BALL_LIMIT};
    }
    // Walls above 1 add speed.
    if (gameplay == Gameplay::SPACEBOUNCE) return {1.0, 1.0, 0.995, 1.03, 36.0};
    if (gameplay == Gameplay::POWER) return {1.0, 1.0, GameConfig::BALL_DAMPING, GameConfig::WALL_BOUNCE, 40.0};
    return {1.0, 1.0, GameConfig::BALL_DAMPING, GameConfig::WALL_BOUNCE, GameConfig::BALL_MAX_SPEED};
}

// (velocity + direction × acceleration × dt) × damping^(dt × TICK_RATE), limited to `top_speed`.
Vec2 accelerate(Vec2 velocity, Vec2 direction, double acceleration, double dt, double damping, double top_speed) {
    const Vec2 pushed = velocity + direction * (acceleration * dt);
    // The exponent is 1 for a whole tick; a half tick takes the square root of the damping, so two
    // halves damp like one whole.
    return (pushed * MatchMath::pow(damping, dt * static_cast<double>(GameConfig::TICK_RATE))).limit_length(top_speed);
}

// The turn fraction: 0 straight on, 1 reversing; 0 while (nearly) at rest.
double turn_fraction(Vec2 velocity, Vec2 direction) {
    if (velocity.length_squared() <= 0.01) {
        return 0.0;
    }
    // The dot product is the cosine of the angle: 1 gives 0, a right angle gives 0.5 and -1 gives
    // 1.
    return (1.0 - velocity.normalized().dot(direction.normalized())) * 0.5;
}

// The lane centres of one end without allocating: settling asks for them in every iteration.
// Holds a disc of `team` on its own side of the line `edge` metres into its half (a negative edge lies in the
// other half) and stops its motion across that line.
void hold_behind_line(DiscBody &body, qint64 team, double edge) {
    // Times side, x becomes the depth into the team's own half, so one comparison serves both
    // teams. With edge 0.65, team 0 at x = 0.2 has depth -0.2 and moves to -0.65.
    const double side = team == 0 ? -1.0 : 1.0;
    if (body.position.x * side < edge) {
        body.position.x = static_cast<float>(side * edge);
        if (body.velocity.x * side < 0.0) {
            body.velocity.x = 0.0f;
        }
    }
}

// Goal centres along y. Entries from `count` on are fillers, not lanes.
struct Lanes {
    std::array<double, 3> centres{};
    int count = 0;
};

// Centres scale with field.y: at 20 the arena lanes lie at -4.6 and 4.6, the sniper lanes at -5.7,
// 0 and 5.7.
Lanes lanes_of(Gameplay gameplay, Vec2 field) {
    const double width = field.y;
    if (gameplay == Gameplay::ARENA) return {{-0.23 * width, 0.23 * width, 0.0}, 2};
    if (gameplay == Gameplay::SNIPER) return {{-0.285 * width, 0.0, 0.285 * width}, 3};
    return {{0.0, 0.0, 0.0}, 1};
}

}  // namespace

Vec2 GameConfig::aim(double yaw) {
    double sine = 0.0;
    double cosine = 0.0;
    MatchMath::sin_cos(yaw, sine, cosine);
    return {static_cast<float>(-sine), static_cast<float>(-cosine)};
}

Vec2 GameConfig::movement_velocity(Vec2 velocity, Vec2 desired, double dt, bool kicking) {
    // Scaled to a push of 0 to 1: half of PLAYER_SPEED accelerates half as hard, and more than
    // PLAYER_SPEED gains nothing.
    const Vec2 direction = (desired / PLAYER_SPEED).limit_length(1.0);
    if (direction.length_squared() < 0.0001) {
        return velocity.move_toward(Vec2(), STOP_DECELERATION * dt);
    }
    double acceleration = kicking ? KICK_ACCELERATION : ACCELERATION;
    if (velocity.length_squared() > 0.01) {
        // A reversal doubles 23.4 m/s² to 46.8, a right angle gives 35.1.
        acceleration *= 1.0 + (TURN_MULTIPLIER - 1.0) * turn_fraction(velocity, direction);
    }
    return accelerate(velocity, direction, acceleration, dt, PLAYER_DAMPING, PLAYER_SPEED);
}

Vec2 GameConfig::practice_velocity(Vec2 velocity, Vec2 desired, double dt, bool kicking, const QVariantMap &tuning) {
    return practice_velocity(velocity, desired, dt, kicking, PracticeTuning::from_record(tuning));
}

Vec2 GameConfig::practice_velocity(Vec2 velocity, Vec2 desired, double dt, bool kicking, const PracticeTuning &tuning) {
    const double acceleration_scale = tuning.acceleration;
    const double turn_scale = tuning.turn;
    const double glide = tuning.glide;
    const double speed_scale = tuning.speed;
    // Standard tuning takes the ordinary rule and so matches it exactly; the scaled arithmetic
    // below could round differently.
    if (MatchMath::is_equal_approx(acceleration_scale, ACCELERATION_MULTIPLIER) &&
        MatchMath::is_equal_approx(turn_scale, TURN_MULTIPLIER) && MatchMath::is_equal_approx(glide, STOP_DISTANCE) &&
        MatchMath::is_equal_approx(speed_scale, 1.0)) {
        return movement_velocity(velocity, desired, dt, kicking);
    }
    const Vec2 direction = (desired / PLAYER_SPEED).limit_length(1.0);
    if (direction.length_squared() < 0.0001) {
        // Braking that stops a player from PLAYER_SPEED in about `glide` metres: 2.8 gives 6.95
        // m/s², 5.6 half of that. It divides by glide, which must be above zero.
        return velocity.move_toward(Vec2(), PLAYER_SPEED * PLAYER_SPEED / (2.0 * glide) * dt);
    }
    const double turn = turn_fraction(velocity, direction);
    // ACCELERATION already holds ACCELERATION_MULTIPLIER, so the tuned value takes its place
    // through the division: 3.0 gives 23.4 * 3 / 1.5 = 46.8.
    double acceleration =
        (kicking ? KICK_ACCELERATION : ACCELERATION) * acceleration_scale / ACCELERATION_MULTIPLIER * speed_scale;
    acceleration *= 1.0 + (turn_scale - 1.0) * turn;
    return accelerate(velocity, direction, acceleration, dt, PLAYER_DAMPING, PLAYER_SPEED * speed_scale);
}

Vec2 GameConfig::mode_velocity(Vec2 velocity, Vec2 desired, double dt, bool down, Gameplay gameplay) {
    // The velocity is divided by this scale, stepped by the plain rule and multiplied back.
    // Without the division the scale would compound on each tick; with it turbo tops out at 6.24 *
    // 1.5 = 9.36 m/s.
    const double factor = mode_player_scale(gameplay);
    if (gameplay == Gameplay::ICE) {
        const Vec2 local = velocity / factor;
        const Vec2 direction = (desired / PLAYER_SPEED).limit_length(1.0);
        if (direction.length_squared() < 0.0001) {
            // The weaker braking stretches the 2.8 m stop to about 7 m, or 7.7 m after the 1.1
            // scale.
            return local.move_toward(Vec2(), STOP_DECELERATION / ICE_GLIDE_SCALE * dt) * factor;
        }
        // No turn multiplier on ice, so reversing gets the same push as running on.
        const double acceleration = (down ? KICK_ACCELERATION : ACCELERATION) * ICE_ACCELERATION_SCALE;
        return accelerate(local, direction, acceleration, dt, ICE_PLAYER_DAMPING, PLAYER_SPEED) * factor;
    }
    return movement_velocity(velocity / factor, desired, dt, down) * factor;
}

double GameConfig::mode_player_scale(Gameplay gameplay) { return mode_parameters(gameplay).player_scale; }
double GameConfig::mode_kick_scale(Gameplay gameplay) { return mode_parameters(gameplay).kick_scale; }
double GameConfig::mode_ball_damping(Gameplay gameplay) { return mode_parameters(gameplay).ball_damping; }
double GameConfig::mode_wall_bounce(Gameplay gameplay) { return mode_parameters(gameplay).wall_bounce; }
double GameConfig::mode_ball_limit(Gameplay gameplay) { return mode_parameters(gameplay).ball_limit; }

int GameConfig::goal_lane_count(Gameplay gameplay) { return lanes_of(gameplay, Vec2()).count; }

double GameConfig::goal_center(Gameplay gameplay, Vec2 field, int lane) {
    return lanes_of(gameplay, field).centres[static_cast<size_t>(lane)];
}

QList<double> GameConfig::goal_centers(Gameplay gameplay, Vec2 field) {
    const Lanes lanes = lanes_of(gameplay, field);
    return QList<double>(lanes.centres.begin(), lanes.centres.begin() + lanes.count);
}

double GameConfig::goal_lane_width(Gameplay gameplay, double base_width, double centre) {
    // The middle lane is known by its centre of 0, so `centre` must be a lane centre and not a
    // point's y. Side lanes ignore base_width.
    if (gameplay == Gameplay::SNIPER && !MatchMath::is_zero_approx(centre)) {
        return SNIPER_SIDE_GOAL_WIDTH;
    }
    return base_width;
}

double GameConfig::nearest_goal_y(Vec2 point, Gameplay gameplay, Vec2 field) {
    const Lanes lanes = lanes_of(gameplay, field);
    // The search below starts from lane 0 and keeps it when it is the only one: one lane needs no search.
    if (lanes.count == 1) {
        return lanes.centres[0];
    }
    double best = lanes.centres[0];
    double best_gap = std::numeric_limits<double>::infinity();
    for (int i = 0; i < lanes.count; ++i) {
        const double centre = lanes.centres[static_cast<size_t>(i)];
        // The gap runs to the edge of the mouth and is 0 inside it. Sniper on a 20 m wide field, y
        // = 3.5: the middle gap is 3.5 - 2.5 = 1.0, the side gap 2.2 - 0.77 = 1.43, so the middle
        // goal wins although the side centre is nearer.
        const double gap =
            std::max(0.0, std::fabs(point.y - centre) - goal_lane_width(gameplay, SNIPER_GOAL_WIDTH, centre) / 2.0);
        // Strict, so a tie keeps the earlier lane: an arena point at y = 0 gets the lane at
        // negative y.
        if (gap < best_gap) {
            best_gap = gap;
            best = centre;
        }
    }
    return best;
}

double GameConfig::goal_width_at(Vec2 point, Gameplay gameplay, Vec2 field, double base_width) {
    return goal_lane_width(gameplay, base_width, nearest_goal_y(point, gameplay, field));
}

double GameConfig::penalty_depth(Vec2 field) { return field.x * PENALTY_DEPTH_FRACTION; }

double GameConfig::penalty_half_width(Vec2 field, double goal_width) {
    // The goal plus 2 m on either side, unless the side margin is tighter: width 20 with goal 7
    // gives min(8.6, 5.5) = 5.5, width 16 with goal 10 gives min(6.6, 7) = 6.6.
    return std::min(field.y * 0.5 - PENALTY_SIDE_MARGIN, goal_width * 0.5 + 2.0);
}

// One radius back, the whole disc stays on its own half with its rim touching x = 0.
void GameConfig::kickoff_half_barrier(DiscBody &body, qint64 team) { hold_behind_line(body, team, PLAYER_RADIUS); }

void GameConfig::kickoff_barrier(DiscBody &body, qint64 team) {
    // Comes first, so that the push out of the circle below leads away from the halfway line. Team
    // 0 at (-1, 0) ends at (-3.65, 0).
    kickoff_half_barrier(body, team);
    const double clearance = CENTER_RADIUS + PLAYER_RADIUS;
    const float distance = body.position.length();
    if (distance < clearance) {
        const Vec2 normal = distance > 0.000001f ? body.position / distance : Vec2(team == 0 ? -1.0f : 1.0f, 0.0f);
        body.position = normal * clearance;
        const float toward = body.velocity.dot(normal);
        // Only the inward part of the velocity goes, so a player can still slide round the circle.
        if (toward < 0.0f) {
            body.velocity -= normal * toward;
        }
    }
}

void GameConfig::sniper_barrier(DiscBody &body, qint64 team) {
    // The edge is -1.4 + 0.65 = -0.75: a player's centre may pass the halfway line by 0.75 and its
    // rim by 1.4.
    hold_behind_line(body, team, -SNIPER_LINE + PLAYER_RADIUS);
}

std::array<Vec2, 4> GameConfig::bumper_centers(Vec2 field) {
    const float a = static_cast<float>(0.18 * field.x);
    const float b = static_cast<float>(0.22 * field.y);
    return {Vec2(-a, -b), Vec2(-a, b), Vec2(a, -b), Vec2(a, b)};
}

bool GameConfig::event_bumpers(DiscBody &body, Vec2 previous, Vec2 field, double radius, double bounce,
                               Gameplay gameplay) {
    if (gameplay != Gameplay::SPACEBOUNCE) {
        return false;
    }
    bool hit = false;
    for (const Vec2 centre : bumper_centers(field)) {
        // The call stands left of `||` so that each bumper is tried even after an earlier hit; the
        // other way round, the first hit would skip the rest.
        hit = DiscPhysics::bumper(body, previous, centre, radius + BUMPER_RADIUS, bounce) || hit;
    }
    return hit;
}

// The same rules for a gameplay named as on the wire.

Vec2 GameConfig::mode_velocity(Vec2 velocity, Vec2 desired, double dt, bool down, const QString &gameplay) {
    return mode_velocity(velocity, desired, dt, down, gameplay_from_name(gameplay));
}
double GameConfig::mode_player_scale(const QString &gameplay) { return mode_player_scale(gameplay_from_name(gameplay)); }
double GameConfig::mode_kick_scale(const QString &gameplay) { return mode_kick_scale(gameplay_from_name(gameplay)); }
double GameConfig::mode_ball_damping(const QString &gameplay) { return mode_ball_damping(gameplay_from_name(gameplay)); }
double GameConfig::mode_wall_bounce(const QString &gameplay) { return mode_wall_bounce(gameplay_from_name(gameplay)); }
double GameConfig::mode_ball_limit(const QString &gameplay) { return mode_ball_limit(gameplay_from_name(gameplay)); }
QList<double> GameConfig::goal_centers(const QString &gameplay, Vec2 field) {
    return goal_centers(gameplay_from_name(gameplay), field);
}
double GameConfig::goal_lane_width(const QString &gameplay, double base_width, double centre) {
    return goal_lane_width(gameplay_from_name(gameplay), base_width, centre);
}
double GameConfig::nearest_goal_y(Vec2 point, const QString &gameplay, Vec2 field) {
    return nearest_goal_y(point, gameplay_from_name(gameplay), field);
}
double GameConfig::goal_width_at(Vec2 point, const QString &gameplay, Vec2 field, double base_width) {
    return goal_width_at(point, gameplay_from_name(gameplay), field, base_width);
}
bool GameConfig::event_bumpers(DiscBody &body, Vec2 previous, Vec2 field, double radius, double bounce,
                               const QString &gameplay) {
    return event_bumpers(body, previous, field, radius, bounce, gameplay_from_name(gameplay));
}

}  // namespace kovrat

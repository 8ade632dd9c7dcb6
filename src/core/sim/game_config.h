/*
 * Fixes the numbers the match runs on and declares the static rules that use them. Lengths are
 * metres, speeds metres per second, and tick counts divide by TICK_RATE for seconds. Many values
 * are derived: PLAYER_RADIUS sets DUV_UNIT, which sizes the ball and scales player speed,
 * acceleration and kick speed, so one change at the top moves them all. A constant can use only
 * those declared above it, so the order of the chain matters. The rules hold no state; callers
 * pass in velocity, body and field.
 */
#pragma once

#include "core/sim/disc_body.h"
#include "core/sim/gameplay.h"
#include "core/sim/vec2.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <array>

namespace kovrat {

// Every tuning constant and small static rule of the match. Never instantiated. Derived constants are
// computed once in 64-bit arithmetic, left to right as written.
struct PracticeTuning;

class GameConfig {
public:
    GameConfig() = delete;

    // The seed of the bots' and the simulated transport's deterministic choices.
    static constexpr qint64 SEED = 21012026;

    // Time.
    static constexpr qint64 TICK_RATE = 60;
    // The double 1.0 keeps this from being an integer division, which would give 0.
    static constexpr double DT = 1.0 / TICK_RATE;

    // Pitch and goals.
    static constexpr Vec2 FIELD{32.0f, 20.0f};
    static constexpr std::array<Vec2, 3> FIELD_PRESETS{Vec2{24.0f, 16.0f}, Vec2{32.0f, 20.0f}, Vec2{48.0f, 30.0f}};
    static constexpr std::array<double, 3> GOAL_PRESETS{5.0, 7.0, 10.0};
    static constexpr double GOAL_WIDTH = 7.0;
    static constexpr double GOAL_POST_RADIUS = 0.12;
    static constexpr double GOAL_DEPTH = 2.0;
    static constexpr double CORNER_RADIUS = 1.8;
    static constexpr double CENTER_RADIUS = 3.0;
    static constexpr double PENALTY_DEPTH_FRACTION = 0.19;
    static constexpr double PENALTY_SIDE_MARGIN = 1.4;

    // Bodies and contacts.
    static constexpr double PLAYER_RADIUS = 0.65;
    // One fifteenth of the player radius, about 0.0433 m; the ball's 10 units make it two thirds
    // of the player, about 0.433 m.
    static constexpr double DUV_UNIT = PLAYER_RADIUS / 15.0;
    static constexpr double BALL_RADIUS = 10.0 * DUV_UNIT;
    // Inverse masses: larger means lighter. At 0.5 against 1.0 a player weighs two balls, at the
    // contact value 0.2 five.
    static constexpr double PLAYER_INV_MASS = 0.5;
    static constexpr double BALL_INV_MASS = 1.0;
    static constexpr double BALL_CONTACT_PLAYER_INV_MASS = 0.2;
    static constexpr double DISC_BOUNCE = 0.5;
    static constexpr double BALL_BOUNCE = 0.5;
    static constexpr double WALL_BOUNCE = BALL_BOUNCE * 1.0;
    static constexpr double BALL_PLAYER_BOUNCE = 0.8;
    static constexpr double BALL_DRIBBLE_BOUNCE = 0.2;
    static constexpr double BALL_DAMPING = 0.9880120321448116;
    // Over 70 times KICK_SPEED; gameplays with a lower limit of their own take it from
    // mode_parameters.
    static constexpr double BALL_MAX_SPEED = 1000.0;
    static constexpr qint64 CONTACT_ITERATIONS = 96;
    static constexpr double CONTACT_EPSILON = 0.00001;

    // Movement.
    static constexpr double PLAYER_DAMPING = 0.96;
    static constexpr double ACCELERATION_MULTIPLIER = 1.5;
    static constexpr double TURN_MULTIPLIER = 2.0;
    static constexpr double STOP_DISTANCE = 2.8;
    // The speed at which a push of 0.1 units per tick and the damping balance: 0.1 * 0.96 / 0.04 =
    // 2.4 units per tick, times 0.0433 and 60 is 6.24 m/s.
    static constexpr double PLAYER_SPEED = 0.1 * PLAYER_DAMPING / (1.0 - PLAYER_DAMPING) * DUV_UNIT * TICK_RATE;
    // Two factors of TICK_RATE turn units per tick squared into m/s²: 15.6 * 1.5 = 23.4. With the
    // multiplier the speed would settle at 9.36 m/s, so the cap in accelerate is what holds
    // PLAYER_SPEED.
    static constexpr double ACCELERATION = 0.1 * DUV_UNIT * TICK_RATE * TICK_RATE * ACCELERATION_MULTIPLIER;
    // 16.38 m/s². It would still settle at 6.55, above PLAYER_SPEED, so holding a kick slows the
    // start but not the top speed.
    static constexpr double KICK_ACCELERATION = 0.07 * DUV_UNIT * TICK_RATE * TICK_RATE * ACCELERATION_MULTIPLIER;
    // From v² / (2 * distance): about 6.95 m/s², which stops a player at full speed in some 2.8 m.
    static constexpr double STOP_DECELERATION = PLAYER_SPEED * PLAYER_SPEED / (2.0 * STOP_DISTANCE);

    // Kicks.
    static constexpr double KICK_MARGIN = 0.12;
    // Between centres, about 1.203 m: the rims may be up to KICK_MARGIN apart.
    static constexpr double KICK_RANGE = PLAYER_RADIUS + BALL_RADIUS + KICK_MARGIN;
    static constexpr double KICK_SPEED = 5.0 * DUV_UNIT * TICK_RATE;
    // In seconds, not ticks: two ticks, about 0.033.
    static constexpr double COOLDOWN = 2.0 * DT;
    static constexpr qint64 SHOT_BUFFER_TICKS = 18;
    static constexpr qint64 BALL_CONTACT_SOUND_TICKS = 12;

    // Match flow.
    static constexpr double GOAL_CELEBRATION_SECONDS = 3.5;
    static constexpr double GOAL_REPLAY_SECONDS = 3.0;
    static constexpr qint64 KICKOFF_TICKS = 450;
    static constexpr std::array<qint64, 5> MODES{1, 2, 3, 4, 5};
    static constexpr std::array<qint64, 3> QUICK_MODES{1, 2, 3};
    static constexpr double QUICK_REJOIN_SECONDS = 30.0;
    static inline const QStringList GAMEPLAY_MODES{
        QStringLiteral("classic"), QStringLiteral("sniper"),      QStringLiteral("turbo"),
        QStringLiteral("ice"),     QStringLiteral("dodgeball"),   QStringLiteral("spacebounce"),
        QStringLiteral("penalty"), QStringLiteral("arena"),       QStringLiteral("futsal"),
        QStringLiteral("power"),   QStringLiteral("split")};

    // Camera, nameplates and stadium.
    static constexpr double FOLLOW_SPEED = 4.0;
    static constexpr double FOLLOW_NEAR_STOP = 3.5;
    static constexpr double FOLLOW_NEAR_RESUME = 4.5;
    static constexpr double REAR_SECONDS = 2.5;
    static constexpr std::array<qint64, 2> REAR_VIEW_SIZE{384, 192};  // pixels, width then height
    static constexpr double FPS_CAMERA_HEIGHT = 0.84;
    static constexpr double FPS_CAMERA_BACK = 0.45;
    static constexpr double NAMEPLATE_HEIGHT = 1.1;
    static constexpr double NAMEPLATE_PIXEL_SIZE = 0.006;
    static constexpr double NAMEPLATE_MAX_DISTANCE = 80.0;
    static constexpr double NAMEPLATE_NEAR_CLIP = 0.6;
    static constexpr double NAMEPLATE_SCALE_NEAR = 8.0;
    static constexpr double NAMEPLATE_SCALE_FAR = 14.0;
    static constexpr qint64 BALL_MESH_SUBDIVISIONS = 2;
    static constexpr qint64 CROWD_HEIGHT_RINGS = 0;
    static constexpr double STADIUM_TIFO_SECONDS = 10.0;

    // Render buffer.
    static constexpr qint64 RENDER_DELAY_TICKS = 6;
    static constexpr qint64 RENDER_BUFFER_SAMPLES = 24;
    static constexpr qint64 RENDER_RESET_GAP_TICKS = 30;
    static constexpr qint64 RENDER_CONTINUE_TICKS = 12;
    static constexpr double RENDER_RECOVERY_RATE = 10.0;

    // Training bot, one value per level 0 to 3.
    static constexpr std::array<qint64, 4> BOT_REACTION_TICKS{18, 10, 5, 2};
    static constexpr qint64 BEGINNER_BOT_REACTION_TICKS = 6;
    static constexpr std::array<double, 4> BOT_LOOKAHEAD{0.0, 0.12, 0.25, 0.4};
    static constexpr std::array<double, 4> BOT_AIM_ERROR{0.28, 0.14, 0.07, 0.025};
    static constexpr std::array<double, 4> BOT_SHOT_ALIGNMENT{0.7, 0.78, 0.86, 0.91};
    static constexpr double BOT_SHOT_ALIGNMENT_SCALE = 0.8;
    static constexpr double BOT_POSITION_GAIN = 3.2;
    static constexpr double BOT_VELOCITY_RESPONSE = 0.18;
    static constexpr double BOT_ORBIT_PADDING = 0.4;
    static constexpr double BOT_ORBIT_STEP = 0.7;
    static constexpr double BOT_PASS_RANGE = 10.0;
    static constexpr qint64 BOT_FEINT_TICKS = 10;
    static constexpr qint64 BOT_DRIBBLE_TICKS = 34;
    static constexpr qint64 BOT_DRIBBLE_COOLDOWN_TICKS = 150;

    // Variants.
    static constexpr qint64 SPLIT_FIRST_WAVE = 10 * TICK_RATE;
    static constexpr qint64 SPLIT_WAVE = 14 * TICK_RATE;
    static constexpr qint64 SPLIT_PICKUP_LIFE = 9 * TICK_RATE;
    static constexpr double SPLIT_SPEED_SCALE = 1.25;
    static constexpr double SPLIT_SHOT_SCALE = 1.55;
    static constexpr double SPLIT_GOAL_CHANGE = 0.2;
    static constexpr double SPLIT_FREEZE_RANGE = 7.0;
    static constexpr qint64 SPLIT_FREEZE_IMMUNITY = 3 * TICK_RATE;
    static constexpr Vec2 SNIPER_FIELD{32.0f, 20.0f};
    static constexpr double SNIPER_GOAL_WIDTH = 5.0;
    // One ball diameter, 10 units more and two post radii: 0.867 + 0.433 + 0.24 = 1.54 m.
    static constexpr double SNIPER_SIDE_GOAL_WIDTH = 2.0 * BALL_RADIUS + 10.0 * DUV_UNIT + 2.0 * GOAL_POST_RADIUS;
    // sniper_barrier lets a player's rim reach this far beyond the halfway line, its centre 0.75.
    static constexpr double SNIPER_LINE = 1.4;
    static constexpr double SNIPER_PLAYER_SCALE = 1.3;
    static constexpr double SNIPER_KICK_SCALE = 1.65;
    static constexpr double SNIPER_DAMPING = 0.994;
    static constexpr double SNIPER_BOUNCE = 0.8;
    static constexpr double SNIPER_MAX_BALL_SPEED = 40.0;
    // 2.5 seconds; the two below are 8 and 1.5 seconds.
    static constexpr qint64 PENALTY_PREPARE_TICKS = 150;
    static constexpr qint64 PENALTY_SHOT_TICKS = 480;
    static constexpr qint64 PENALTY_FLIGHT_TICKS = 90;
    static constexpr Vec2 FUTSAL_FIELD{28.0f, 16.0f};
    static constexpr double FUTSAL_GOAL_WIDTH = 4.5;
    static constexpr qint64 POWER_CHARGE_TICKS = 90;
    static constexpr double POWER_KICK_SCALE = 1.7;
    static constexpr double TURBO_PLAYER_SCALE = 1.5;
    static constexpr double TURBO_KICK_SCALE = 1.45;
    static constexpr double TURBO_BALL_DAMPING = 0.992;
    static constexpr double TURBO_WALL_BOUNCE = 0.65;
    static constexpr double TURBO_BALL_LIMIT = 38.0;
    static constexpr double ICE_PLAYER_SCALE = 1.1;
    static constexpr double ICE_KICK_SCALE = 1.1;
    static constexpr double ICE_PLAYER_DAMPING = 0.98;
    // Lowers the push to 18.72 m/s², which with ICE_PLAYER_DAMPING would still settle far above
    // PLAYER_SPEED, so the cap holds here too.
    static constexpr double ICE_ACCELERATION_SCALE = 0.8;
    static constexpr double ICE_GLIDE_SCALE = 2.5;
    static constexpr double ICE_BALL_DAMPING = 0.997;
    static constexpr double ICE_WALL_BOUNCE = 0.85;
    static constexpr double ICE_BALL_LIMIT = 30.0;
    static constexpr double BUMPER_RADIUS = 0.95;

    // Practice tuning keys (a PracticeTuning dictionary holds up to these four).
    static constexpr const char *PRACTICE_ACCELERATION = "practice_acceleration";
    static constexpr const char *PRACTICE_TURN = "practice_turn";
    static constexpr const char *PRACTICE_GLIDE = "practice_glide";
    static constexpr const char *PRACTICE_SPEED = "practice_speed";

    // Movement. Each rule that depends on the gameplay takes it as the enum (the tick) or by name.
    static Vec2 aim(double yaw);
    // `desired` is a velocity, not a unit direction; the length PLAYER_SPEED asks for full
    // acceleration. `dt` is in seconds.
    static Vec2 movement_velocity(Vec2 velocity, Vec2 desired, double dt, bool kicking = false);
    static Vec2 practice_velocity(Vec2 velocity, Vec2 desired, double dt, bool kicking, const QVariantMap &tuning);
    static Vec2 practice_velocity(Vec2 velocity, Vec2 desired, double dt, bool kicking, const PracticeTuning &tuning);
    static Vec2 mode_velocity(Vec2 velocity, Vec2 desired, double dt, bool down, const QString &gameplay);
    static double mode_player_scale(const QString &gameplay);
    static double mode_kick_scale(const QString &gameplay);
    static double mode_ball_damping(const QString &gameplay);
    static double mode_wall_bounce(const QString &gameplay);
    static double mode_ball_limit(const QString &gameplay);
    // `down` has the part of `kicking` above: it picks the weaker KICK_ACCELERATION.
    static Vec2 mode_velocity(Vec2 velocity, Vec2 desired, double dt, bool down, Gameplay gameplay);
    static double mode_player_scale(Gameplay gameplay);
    static double mode_kick_scale(Gameplay gameplay);
    static double mode_ball_damping(Gameplay gameplay);
    static double mode_wall_bounce(Gameplay gameplay);
    static double mode_ball_limit(Gameplay gameplay);

    // Geometry.
    // Inline: the settling projects every disc onto the walls in every iteration.
    static Vec2 rounded_position(Vec2 point, Vec2 field, double radius) {
        // The centre of the corner arc in the positive quadrant: (14.2, 8.2) on a 32 by 20 field.
        // Working on absolute coordinates makes one corner stand for four.
        const Vec2 inner = field / 2.0 - Vec2(static_cast<float>(CORNER_RADIUS), static_cast<float>(CORNER_RADIUS));
        const Vec2 offset = point.abs() - inner;
        // How far a disc's centre may lie from the arc's centre, 1.15 for a player. The radius
        // must stay below CORNER_RADIUS, or the push would point the wrong way.
        const double reach = CORNER_RADIUS - radius;
        // Both offsets must be positive, as otherwise the point is not in a corner, and straight
        // walls are not clamped here. The length test leaves points inside the arc alone.
        if (offset.x > 0.0f && offset.y > 0.0f && offset.length() > reach) {
            // A player at (15.2, 9.2) has offset (1, 1), length 1.41, and comes back to about
            // (15.01, 9.01); the next line restores the signs.
            const Vec2 corner = inner + offset.normalized() * reach;
            return {point.x < 0.0f ? -corner.x : corner.x, point.y < 0.0f ? -corner.y : corner.y};
        }
        return point;
    }
    static QList<double> goal_centers(const QString &gameplay, Vec2 field);
    static double goal_lane_width(const QString &gameplay, double base_width, double centre);
    static double nearest_goal_y(Vec2 point, const QString &gameplay, Vec2 field);
    static double goal_width_at(Vec2 point, const QString &gameplay, Vec2 field, double base_width);
    static QList<double> goal_centers(Gameplay gameplay, Vec2 field);
    // The lanes of one end without a list: their number, and the centre of lane 0 .. count - 1.
    static int goal_lane_count(Gameplay gameplay);
    static double goal_center(Gameplay gameplay, Vec2 field, int lane);
    static double goal_lane_width(Gameplay gameplay, double base_width, double centre);
    static double nearest_goal_y(Vec2 point, Gameplay gameplay, Vec2 field);
    static double goal_width_at(Vec2 point, Gameplay gameplay, Vec2 field, double base_width);
    static double penalty_depth(Vec2 field);
    static double penalty_half_width(Vec2 field, double goal_width);
    static void kickoff_half_barrier(DiscBody &body, qint64 team);
    // Includes kickoff_half_barrier, so a caller needs only one of the two.
    static void kickoff_barrier(DiscBody &body, qint64 team);
    static void sniper_barrier(DiscBody &body, qint64 team);
    static std::array<Vec2, 4> bumper_centers(Vec2 field);
    static bool event_bumpers(DiscBody &body, Vec2 previous, Vec2 field, double radius, double bounce,
                              const QString &gameplay);
    // True when at least one bumper was hit; gameplays other than spacebounce return false with
    // the body untouched.
    static bool event_bumpers(DiscBody &body, Vec2 previous, Vec2 field, double radius, double bounce,
                              Gameplay gameplay);

};

}  // namespace kovrat

#pragma once

#include "core/sim/event_state.h"
#include "core/sim/game_config.h"
#include "core/sim/split_pickup.h"
#include "core/sim/vec2.h"

#include <QString>

#include <array>

namespace kovrat {

class MatchSimulation;

// The rules of the "split" variant: ability bubbles, held and active abilities, freezes and changed goals,
// all kept in the simulation's event_state. The match tick calls these hooks only in "split".
class SplitRules {
public:
    SplitRules() = delete;

    enum Ability : qint64 { EMPTY = 0, SPEED = 1, SHOT = 2, SHRINK = 3, ENLARGE = 4, FREEZE = 5 };

    // Ticks an ability lasts, by Ability.
    static constexpr std::array<qint64, 6> DURATIONS{0, 240, 420, 300, 300, 75};
    // Radius of a bubble (m).
    static constexpr double PICKUP_RADIUS = 0.52;
    // Ticks a goal ability may wait for a clear goal mouth.
    static constexpr qint64 GOAL_WAIT = GameConfig::TICK_RATE;
    // Most entries of each per-actor map of the state: one per disc of the largest match a snapshot carries
    // (10 actors). Offline split matches run up to 5v5, and every disc there may carry an ability.
    static constexpr qsizetype MAX_ENTRIES = 10;
    static constexpr qsizetype MAX_PICKUPS = 2;

    // A fresh split state.
    static EventState initial();
    // Empties the live pickups and abilities; with `reset_goals` also returns both goals to normal.
    static void clear_live(EventState &state, bool reset_goals = false);
    // (width of team 0's goal, width of team 1's goal).
    static Vec2 goal_widths(double width, const EventState &state);
    // A goal width changed by a goal kind: SHRINK 0.8 times, ENLARGE 1.2 times, any other kind unchanged.
    static double changed_width(double width, qint64 kind);
    // Ticks left of the actor's active ability when it is of `kind`, else 0.
    static qint64 time_left(const EventState &state, const QString &actor, qint64 tick, qint64 kind);
    static bool frozen(const EventState &state, const QString &actor, qint64 tick);
    // The split disc's new velocity.
    static Vec2 velocity(const EventState &state, const QString &actor, qint64 tick, Vec2 current, Vec2 desired,
                         double dt, bool down);
    // Tick step 7: expiries and activations.
    static void before_step(MatchSimulation &sim);
    // Uses the held ability; false when it cannot be used now (a goal ability may go pending instead).
    static bool activate(MatchSimulation &sim, const QString &actor);
    // The rival a freeze by `actor` would hit: the nearest within SPLIT_FREEZE_RANGE that is neither using
    // an ability nor frozen or immune; "" when none.
    static QString freeze_target(const MatchSimulation &sim, const QString &actor);
    // Team index of the goal a goal ability changes: the own goal for SHRINK, the rivals' for ENLARGE.
    static qint64 goal_target(const MatchSimulation &sim, const QString &actor, qint64 kind);
    // No body blocks that team's goal mouth from changing between the widths of two goal kinds.
    static bool goal_clear(const MatchSimulation &sim, qint64 team, qint64 previous, qint64 following);
    // One body at `at` blocks the change: it is at the end line `edge` (or beyond) on `side` and overlaps
    // the band [inner, outer] (half widths) where the posts move, or stands inside the mouth itself.
    static bool near_goal_transition(Vec2 at, double radius, double edge, double side, double inner, double outer);
    // After every tick: bubbles.
    static void after_step(MatchSimulation &sim);
    // Spawns a mirrored pair of bubbles from a generator seeded with the room id's hash plus the wave tick.
    // Every device must draw exactly alike: SeededRandom(StringHash::fnv1a(room_id) + "wave", default stream);
    // per attempt r = uniform_real(0.24, 0.39), the sign from the parity of one raw next_u32 (even: negative),
    // q = uniform_real(0.17, 0.29); on success the two kinds as uniform_int(1, 5), the -x bubble's first.
    static void make_wave(MatchSimulation &sim);
    // No ball or disc within 2 m of a spawn spot.
    static bool spawn_clear(const MatchSimulation &sim, Vec2 at);
    // The disc that collects a bubble at `at` (the strictly nearest overlapping one, not frozen), "" none.
    static QString nearest_collector(const MatchSimulation &sim, Vec2 at);
    // The pickups of a state.
    static QList<SplitPickup> pickups(const EventState &state);
    // Snapshot test of a state at the snapshot's `tick`.
    static bool valid(const EventState &state, qint64 tick);
};

}  // namespace kovrat

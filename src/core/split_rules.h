#pragma once

#include "core/event_state.h"
#include "core/vec2.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace kovrat {

class MatchSimulation;

// The rules of the "split" variant: ability bubbles, held and active abilities, freezes and changed goals,
// all kept in the simulation's event_state. The match tick calls these hooks only in "split".
class SplitRules {
public:
    SplitRules() = delete;

    enum Ability : qint64 { EMPTY = 0, SPEED = 1, SHOT = 2, SHRINK = 3, ENLARGE = 4, FREEZE = 5 };

    // A fresh split state.
    static EventState initial();
    // Empties the live pickups and abilities; with `reset_goals` also returns both goals to normal.
    static void clear_live(EventState &state, bool reset_goals = false);
    // (width of team 0's goal, width of team 1's goal).
    static Vec2 goal_widths(double width, const EventState &state);
    // Ticks left of the actor's active ability when it is of `kind`, else 0.
    static qint64 time_left(const EventState &state, const QString &actor, qint64 tick, qint64 kind);
    static bool frozen(const EventState &state, const QString &actor, qint64 tick);
    // The split disc's new velocity.
    static Vec2 velocity(const EventState &state, const QString &actor, qint64 tick, Vec2 current, Vec2 desired,
                         double dt, bool down);
    // Tick step 7: expiries and activations.
    static void before_step(MatchSimulation &sim);
    // After every tick: bubbles.
    static void after_step(MatchSimulation &sim);
    // Snapshot test of a state: `actors` is the snapshot's actor dictionary, `tick` its tick.
    static bool valid(const QVariantMap &state, const QVariantMap &actors, qint64 tick);
};

}  // namespace kovrat

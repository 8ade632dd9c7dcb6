#pragma once

#include "core/disc_body.h"
#include "core/event_state.h"
#include "core/game_config.h"
#include "core/vec2.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace kovrat {

class MatchSimulation;

// The rules of the event variants ("dodgeball", "penalty", "arena", "power"). Stateless: every function
// reads and writes the simulation's event_state. The match tick calls these hooks at fixed points; for the
// gameplays without own rules each one is neutral (no state, every present player active, nothing
// prepared, constrained or scaled, every contact and kick allowed, every goal open).
class EventRules {
public:
    EventRules() = delete;

    static inline const QStringList MODES{QStringLiteral("dodgeball"), QStringLiteral("penalty"),
                                          QStringLiteral("arena"), QStringLiteral("power")};

    static bool enabled(const QString &mode);
    // The actor is in `players` and not knocked out.
    static bool active(const MatchSimulation &sim, const QString &actor);
    // Creates the state on the first step.
    static void ensure(MatchSimulation &sim);
    // End of every position reset.
    static void reset(MatchSimulation &sim);
    // Notice of a successful kick.
    static void kicked(MatchSimulation &sim, const QString &actor);
    // May this player's contact with `ball` be applied (false skips the player for that contact pass).
    static bool contact(MatchSimulation &sim, const QString &actor, DiscBody &ball);
    // After every tick.
    static void after_step(MatchSimulation &sim);
    // Places or clamps a disc (dodgeball halves, penalty positions).
    static void constrain(DiscBody &body, qint64 team, const QString &mode, const EventState &state = {},
                          Vec2 field = GameConfig::FIELD, double width = GameConfig::GOAL_WIDTH);
    static bool can_kick(const MatchSimulation &sim, const QString &actor);
    static bool preparing(const MatchSimulation &sim);
    // A penalty preparation tick; true ends the tick.
    static bool prepare_step(MatchSimulation &sim);
    static double kick_scale(const MatchSimulation &sim, const QString &actor);
    static void penalty_attempt(MatchSimulation &sim, bool scored);
    // Snapshot test of a state: `actors` is the snapshot's actor dictionary, `tick` its tick. Variants
    // without event rules require an empty state.
    static bool valid(const QVariant &value, const QString &mode, const QVariantMap &actors, qint64 tick);
    static bool arena_open(const MatchSimulation &sim, Vec2 at);
    static void arena_goal(MatchSimulation &sim, Vec2 at);
    static void arena_player_wall(const MatchSimulation &sim, DiscBody &body);
};

}  // namespace kovrat

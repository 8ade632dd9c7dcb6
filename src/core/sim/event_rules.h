#pragma once

#include "core/sim/disc_body.h"
#include "core/sim/event_state.h"
#include "core/sim/game_config.h"
#include "core/sim/gameplay.h"
#include "core/sim/player_map.h"
#include "core/sim/vec2.h"

#include <QString>
#include <QStringList>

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
    // Least ball speed (m/s) of a dodgeball knock-out.
    static constexpr double DODGE_SPEED = 4.0;
    // Seconds of stoppage after a dodgeball round, a penalty attempt and an arena goal.
    static constexpr double ROUND_PAUSE = 1.25;
    // Players of an arena match: one goal and three lives each.
    static constexpr qsizetype ARENA_PLAYERS = 4;
    static constexpr qint64 ARENA_LIVES = 3;
    // Goal width of an arena match.
    static constexpr double ARENA_GOAL_WIDTH = 4.0;

    static bool enabled(const QString &mode);
    static bool enabled(Gameplay mode);
    // The actor is in `players` and not knocked out.
    static bool active(const MatchSimulation &sim, const QString &actor);
    // The same for a player of the match, without looking the id up.
    static bool active(const MatchSimulation &sim, const PlayerMap::Entry &entry);
    // Creates the state on the first step.
    static void ensure(MatchSimulation &sim);
    // Whether the match may be stepped. An arena match starts only with exactly four players whose ids can
    // hold a goal slot (non-empty, at most 64 characters); until then it stays at tick 0 with no state, so
    // that it never produces a state that snapshot validation refuses.
    static bool startable(const MatchSimulation &sim);
    // End of every position reset.
    static void reset(MatchSimulation &sim);
    // Notice of a successful kick.
    static void kicked(MatchSimulation &sim, const QString &actor);
    // May this player's contact with `ball` be applied (false skips the player for that contact pass).
    static bool contact(MatchSimulation &sim, const QString &actor, DiscBody &ball);
    static bool contact(MatchSimulation &sim, const PlayerMap::Entry &entry, DiscBody &ball);
    // After every tick.
    static void after_step(MatchSimulation &sim);
    // Places or clamps a disc (dodgeball halves, penalty positions).
    static void constrain(DiscBody &body, qint64 team, const QString &mode, const EventState &state = {},
                          Vec2 field = GameConfig::FIELD, double width = GameConfig::GOAL_WIDTH);
    static void constrain(DiscBody &body, qint64 team, Gameplay mode, const EventState &state, Vec2 field,
                          double width);
    static bool can_kick(const MatchSimulation &sim, const QString &actor);
    // The same for a player of the match, without looking the id up.
    static bool can_kick(const MatchSimulation &sim, const PlayerState &player);
    static bool preparing(const MatchSimulation &sim);
    // A penalty preparation tick; true ends the tick.
    static bool prepare_step(MatchSimulation &sim);
    static double kick_scale(const MatchSimulation &sim, const QString &actor);
    static void penalty_attempt(MatchSimulation &sim, bool scored);
    // The state as a snapshot carries it. A power owner who has left the match (the owner of a simulation
    // removes players between steps) is carried as no owner with no charge: the absent player can neither be
    // the nearest to the ball nor kick, so the next step plays out alike from both, and the snapshot names
    // no actor it does not hold.
    static EventState snapshot_state(const MatchSimulation &sim);
    // Snapshot test of a state: `actors` are the snapshot's ids, `tick` its tick. Variants without event
    // rules require an empty state.
    static bool valid(const EventState &state, Gameplay mode, const QString *actors, qsizetype actor_count,
                      qint64 tick);
    // Goal centre of an arena slot: slots 0 and 1 at -x, 2 and 3 at +x; even slots at -y, odd at +y.
    static Vec2 arena_goal_position(qint64 slot, Vec2 field);
    // Slot of the quadrant a point lies in.
    static qint64 arena_slot(Vec2 at);
    // The goal of that quadrant still counts (its owner is active).
    static bool arena_open(const MatchSimulation &sim, Vec2 at);
    static void arena_goal(MatchSimulation &sim, Vec2 at);
    static void arena_player_wall(const MatchSimulation &sim, DiscBody &body);

    // Not knocked out (for a player known to be in the match: active without the lookup).
    static bool not_out(const MatchSimulation &sim, const QString &actor);
    // Inline on the state: the tick asks for every disc in every pass, and no one is out in most gameplays.
    static bool not_out(const EventState &state, const QString &actor) {
        return state.out.isEmpty() || !state.out_has(actor);
    }

private:
    // The dodgeball knock-out of a contact; true when the ball touches the player as usual.
    static bool _dodge_contact(MatchSimulation &sim, const QString &actor, DiscBody &ball);
};

}  // namespace kovrat

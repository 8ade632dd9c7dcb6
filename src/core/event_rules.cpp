/*
 * Answers the match tick's event hooks without changing the simulation or a body: permissions are
 * granted, no preparation runs and kicks keep their strength. Only enabled, active and valid look
 * at their arguments.
 */
#include "core/event_rules.h"

#include "core/match_simulation.h"

namespace kovrat {

// First, neutral versions of the hooks: the gameplays without own rules play completely with them.

bool EventRules::enabled(const QString &mode) { return MODES.contains(mode); }

bool EventRules::active(const MatchSimulation &sim, const QString &actor) { return sim.players.contains(actor); }

void EventRules::ensure(MatchSimulation &) {}

void EventRules::reset(MatchSimulation &) {}

void EventRules::kicked(MatchSimulation &, const QString &) {}

bool EventRules::contact(MatchSimulation &, const QString &, DiscBody &) { return true; }

void EventRules::after_step(MatchSimulation &) {}

void EventRules::constrain(DiscBody &, qint64, const QString &, const EventState &, Vec2, double) {}

bool EventRules::can_kick(const MatchSimulation &, const QString &) { return true; }

bool EventRules::preparing(const MatchSimulation &) { return false; }

// False lets the tick go on after this hook.
bool EventRules::prepare_step(MatchSimulation &) { return false; }

double EventRules::kick_scale(const MatchSimulation &, const QString &) { return 1.0; }

void EventRules::penalty_attempt(MatchSimulation &, bool) {}

bool EventRules::valid(const QVariant &value, const QString &, const QVariantMap &, qint64) {
    // The type is tested first because toMap() turns a variant of an unrelated type into an empty
    // map: the number 5 would otherwise pass as an empty state.
    return value.typeId() == QMetaType::QVariantMap && value.toMap().isEmpty();
}

bool EventRules::arena_open(const MatchSimulation &, Vec2) { return true; }

void EventRules::arena_goal(MatchSimulation &, Vec2) {}

void EventRules::arena_player_wall(const MatchSimulation &, DiscBody &) {}

}  // namespace kovrat

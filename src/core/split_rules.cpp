/*
 * Keeps every effect of the split variant neutral: both goals get the width passed in, no actor is
 * frozen or has ability time left, and the step hooks change nothing. Only the velocity hook
 * computes something, through GameConfig's mode_velocity.
 */
#include "core/split_rules.h"

#include "core/game_config.h"
#include "core/match_simulation.h"

namespace kovrat {

// First, neutral versions of the hooks: a split match plays as a plain one with them.

EventState SplitRules::initial() { return {}; }

void SplitRules::clear_live(EventState &, bool) {}

Vec2 SplitRules::goal_widths(double width, const EventState &) {
    return {static_cast<float>(width), static_cast<float>(width)};
}

qint64 SplitRules::time_left(const EventState &, const QString &, qint64, qint64) { return 0; }

bool SplitRules::frozen(const EventState &, const QString &, qint64) { return false; }

Vec2 SplitRules::velocity(const EventState &, const QString &, qint64, Vec2 current, Vec2 desired, double dt,
                          bool down) {
    return GameConfig::mode_velocity(current, desired, dt, down, QStringLiteral("split"));
}

void SplitRules::before_step(MatchSimulation &) {}

void SplitRules::after_step(MatchSimulation &) {}

// A single entry makes the state invalid; the actors and the tick do not affect the answer.
bool SplitRules::valid(const QVariantMap &state, const QVariantMap &, qint64) { return state.isEmpty(); }

}  // namespace kovrat

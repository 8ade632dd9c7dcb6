#pragma once

#include <QVariantMap>

namespace kovrat {

// The per-match state of the event variants (dodgeball, penalty, arena, power) and of the split variant, held
// in MatchSimulation::event_state and carried whole in snapshots. Empty for the gameplays without own rules.
// Its keys and their meaning belong to EventRules and SplitRules.
using EventState = QVariantMap;

}  // namespace kovrat

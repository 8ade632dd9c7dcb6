/*
 * Packs the celebration data into a positional list and range-checks it.
 */
#include "core/sim/goal_show.h"

#include "core/base/strict.h"
#include "core/sim/player_map.h"

#include <cmath>

namespace kovrat {

QVariantList GoalShow::to_list() const { return {lead, position.to_variant(), distance}; }

bool GoalShow::valid() const {
    // is_finite has to stay: a NaN length would pass the negated comparison.
    return Strict::characters_within(lead, PlayerMap::MAX_ID_LENGTH) && position.is_finite() &&
           !(position.length() > 100.0f) && std::isfinite(distance) && distance >= -1.0 && distance <= 150.0;
}

}  // namespace kovrat

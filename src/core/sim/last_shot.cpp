/*
 * Lists the last kick by position and checks its ranges.
 */
#include "core/sim/last_shot.h"

#include "core/base/strict.h"
#include "core/sim/player_map.h"

namespace kovrat {

QVariantList LastShot::to_list() const { return {actor, position.to_variant(), tick}; }

bool LastShot::valid(qint64 max_tick) const {
    // tick may equal max_tick: at 50, tick 50 passes, 51 fails.
    return Strict::characters_within(actor, PlayerMap::MAX_ID_LENGTH) && position.is_finite() &&
           !(position.length() > 100.0f) && tick >= 0 && tick <= max_tick;
}

}  // namespace kovrat

/*
 * Packs a ball touch into a list and checks its fields against the limits for actor, team and
 * tick.
 */
#include "core/sim/ball_touch.h"

#include "core/base/strict.h"
#include "core/sim/player_map.h"

namespace kovrat {

QVariantList BallTouch::to_list() const { return {actor, team, tick}; }

bool BallTouch::valid(qint64 max_tick) const {
    return Strict::characters_within(actor, PlayerMap::MAX_ID_LENGTH, 1) && (team == 0 || team == 1) && tick >= 0 &&
           tick <= max_tick;
}

}  // namespace kovrat

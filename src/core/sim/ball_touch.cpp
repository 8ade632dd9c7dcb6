#include "core/sim/ball_touch.h"

#include "core/base/strict.h"
#include "core/sim/player_map.h"

namespace kovrat {

QVariantList BallTouch::to_list() const { return {actor, team, tick}; }

std::optional<BallTouch> BallTouch::from_list(const QVariantList &list, qint64 max_tick) {
    if (list.size() != 3) return std::nullopt;
    const std::optional<QString> actor = Strict::characters(list.at(0), PlayerMap::MAX_ID_LENGTH, 1);
    const std::optional<qint64> team = Strict::whole(list.at(1), 0, 1);
    const std::optional<qint64> tick = Strict::whole(list.at(2), 0, max_tick);
    if (!actor || !team || !tick) return std::nullopt;
    return BallTouch{*actor, *team, *tick};
}

bool BallTouch::valid(qint64 max_tick) const {
    return Strict::characters_within(actor, PlayerMap::MAX_ID_LENGTH, 1) && (team == 0 || team == 1) && tick >= 0 &&
           tick <= max_tick;
}

}  // namespace kovrat

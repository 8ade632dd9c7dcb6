#include "core/sim/last_shot.h"

#include "core/base/strict.h"
#include "core/sim/player_map.h"

namespace kovrat {

QVariantList LastShot::to_list() const { return {actor, position.to_variant(), tick}; }

std::optional<LastShot> LastShot::from_list(const QVariantList &list, qint64 max_tick) {
    if (list.size() != 3) return std::nullopt;
    const std::optional<QString> actor = Strict::characters(list.at(0), PlayerMap::MAX_ID_LENGTH);
    const std::optional<Vec2> position = Vec2::from_variant(list.at(1));
    const std::optional<qint64> tick = Strict::whole(list.at(2), 0, max_tick);
    if (!actor || !position || !position->is_finite() || position->length() > 100.0f || !tick) return std::nullopt;
    return LastShot{*actor, *position, *tick};
}

bool LastShot::valid(qint64 max_tick) const {
    return Strict::characters_within(actor, PlayerMap::MAX_ID_LENGTH) && position.is_finite() &&
           !(position.length() > 100.0f) && tick >= 0 && tick <= max_tick;
}

}  // namespace kovrat

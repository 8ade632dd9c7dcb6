#include "core/sim/goal_show.h"

#include "core/base/strict.h"
#include "core/sim/player_map.h"

#include <cmath>

namespace kovrat {

QVariantList GoalShow::to_list() const { return {lead, position.to_variant(), distance}; }

std::optional<GoalShow> GoalShow::from_list(const QVariantList &list) {
    if (list.size() != 3) return std::nullopt;
    const std::optional<QString> lead = Strict::characters(list.at(0), PlayerMap::MAX_ID_LENGTH);
    const std::optional<Vec2> position = Vec2::from_variant(list.at(1));
    const std::optional<double> distance = Strict::real(list.at(2), -1.0, 150.0);
    if (!lead || !position || !position->is_finite() || position->length() > 100.0f || !distance) {
        return std::nullopt;
    }
    return GoalShow{*lead, *position, *distance};
}

bool GoalShow::valid() const {
    return Strict::characters_within(lead, PlayerMap::MAX_ID_LENGTH) && position.is_finite() &&
           !(position.length() > 100.0f) && std::isfinite(distance) && distance >= -1.0 && distance <= 150.0;
}

}  // namespace kovrat

#include "core/sim/goal_record.h"

#include "core/base/strict.h"
#include "core/sim/player_map.h"

namespace kovrat {

QVariantList GoalRecord::to_list() const { return {tick, team, scorer, own_goal, score0, score1}; }

std::optional<GoalRecord> GoalRecord::from_list(const QVariantList &list, qint64 max_tick,
                                                const std::array<qint64, 2> &score) {
    if (list.size() != 6) return std::nullopt;
    const std::optional<qint64> tick = Strict::whole(list.at(0), 0, max_tick);
    const std::optional<qint64> team = Strict::whole(list.at(1), 0, 1);
    const std::optional<QString> scorer = Strict::characters(list.at(2), PlayerMap::MAX_ID_LENGTH);
    const std::optional<bool> own_goal = Strict::boolean(list.at(3));
    const std::optional<qint64> score0 = Strict::whole(list.at(4), score[0], score[0]);
    const std::optional<qint64> score1 = Strict::whole(list.at(5), score[1], score[1]);
    if (!tick || !team || !scorer || !own_goal || !score0 || !score1) return std::nullopt;
    if (*own_goal && scorer->isEmpty()) return std::nullopt;
    if (score[static_cast<size_t>(*team)] < 1) return std::nullopt;
    return GoalRecord{*tick, *team, *scorer, *own_goal, *score0, *score1};
}

bool GoalRecord::valid(qint64 max_tick, const std::array<qint64, 2> &score) const {
    return tick >= 0 && tick <= max_tick && (team == 0 || team == 1) &&
           Strict::characters_within(scorer, PlayerMap::MAX_ID_LENGTH) && score0 == score[0] && score1 == score[1] &&
           !(own_goal && scorer.isEmpty()) && score[static_cast<size_t>(team)] >= 1;
}

}  // namespace kovrat

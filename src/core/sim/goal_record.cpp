/*
 * Writes the last goal as a positional list and checks it against the match's tick and score.
 */
#include "core/sim/goal_record.h"

#include "core/base/strict.h"
#include "core/sim/player_map.h"

namespace kovrat {

QVariantList GoalRecord::to_list() const { return {tick, team, scorer, own_goal, score0, score1}; }

bool GoalRecord::valid(qint64 max_tick, const std::array<qint64, 2> &score) const {
    // team is bounded first because it indexes score in the last test.
    return tick >= 0 && tick <= max_tick && (team == 0 || team == 1) &&
           Strict::characters_within(scorer, PlayerMap::MAX_ID_LENGTH) && score0 == score[0] && score1 == score[1] &&
           !(own_goal && scorer.isEmpty()) && score[static_cast<size_t>(team)] >= 1;
}

}  // namespace kovrat

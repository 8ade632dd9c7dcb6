/*
 * Converts per-actor goal and assist counts to a variant map and checks the number of actors,
 * their ids and their counts against limits.
 */
#include "core/sim/match_stats.h"

#include "core/base/strict.h"
#include "core/sim/player_map.h"

namespace kovrat {

QVariantMap MatchStats::to_map() const {
    QVariantMap map;
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        map.insert(it.key(), QVariantList{it.value()[0], it.value()[1]});
    }
    return map;
}

bool MatchStats::valid(qint64 bound) const {
    if (entries.size() > MAX_ACTORS) return false;
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        if (!Strict::characters_within(it.key(), PlayerMap::MAX_ID_LENGTH, 1)) return false;
        for (const qint64 count : it.value()) {
            // Both ends are allowed: with a bound of 5, counts 0 and 5 pass while -1 and 6 fail.
            if (count < 0 || count > bound) return false;
        }
    }
    return true;
}

}  // namespace kovrat

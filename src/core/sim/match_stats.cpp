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

std::optional<MatchStats> MatchStats::from_variant(const QVariant &value, qint64 bound) {
    const std::optional<QVariantMap> map = Strict::map(value);
    if (!map || map->size() > MAX_ACTORS) return std::nullopt;
    MatchStats stats;
    for (auto it = map->constBegin(); it != map->constEnd(); ++it) {
        if (!Strict::characters(it.key(), PlayerMap::MAX_ID_LENGTH, 1)) return std::nullopt;
        const std::optional<QVariantList> pair = Strict::list(it.value(), 2, 2);
        if (!pair) return std::nullopt;
        const std::optional<qint64> goals = Strict::whole(pair->at(0), 0, bound);
        const std::optional<qint64> assists = Strict::whole(pair->at(1), 0, bound);
        if (!goals || !assists) return std::nullopt;
        stats.entries.insert(it.key(), {*goals, *assists});
    }
    return stats;
}

bool MatchStats::valid(qint64 bound) const {
    if (entries.size() > MAX_ACTORS) return false;
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        if (!Strict::characters_within(it.key(), PlayerMap::MAX_ID_LENGTH, 1)) return false;
        for (const qint64 count : it.value()) {
            if (count < 0 || count > bound) return false;
        }
    }
    return true;
}

}  // namespace kovrat

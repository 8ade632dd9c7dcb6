#include "core/sim/effect_event.h"

#include "core/base/strict.h"
#include "core/sim/game_config.h"
#include "core/sim/player_map.h"

#include <cmath>

namespace kovrat {

QVariantList EffectEvent::to_list() const {
    QVariantList list{sequence, tick, static_cast<qint64>(kind), at.to_variant(), gain};
    if (with_actor) {
        list.append(actor);
        list.append(origin.to_variant());
    }
    return list;
}

std::optional<EffectEvent> EffectEvent::from_variant(const QVariant &value, qint64 max_tick) {
    const std::optional<QVariantList> list = Strict::list(value, 5, 7);
    if (!list || list->size() == 6) return std::nullopt;
    const std::optional<qint64> sequence = Strict::whole(list->at(0), 0, std::numeric_limits<qint64>::max());
    const std::optional<qint64> tick = Strict::whole(list->at(1), 0, max_tick);
    const std::optional<qint64> kind = Strict::whole(list->at(2), 1, 7);
    const std::optional<Vec2> at = Vec2::from_variant(list->at(3));
    const std::optional<double> gain = Strict::real(list->at(4), 0.0, 1.0);
    if (!sequence || !tick || !kind || !at || !at->is_finite() || at->length() > 100.0f || !gain) {
        return std::nullopt;
    }
    EffectEvent event{*sequence, *tick, static_cast<EffectKind>(*kind), *at, *gain, false, QString(), Vec2()};
    if (list->size() == 7) {
        const std::optional<QString> actor = Strict::characters(list->at(5), PlayerMap::MAX_ID_LENGTH);
        const std::optional<Vec2> origin = Vec2::from_variant(list->at(6));
        if (event.kind != EffectKind::KICK || !actor || !origin || !origin->is_finite() || origin->length() > 50.0f) {
            return std::nullopt;
        }
        const double reach = at->distance_to(*origin);
        if (reach < GameConfig::PLAYER_RADIUS + GameConfig::BALL_RADIUS - 0.001 ||
            reach > GameConfig::KICK_RANGE + 0.001) {
            return std::nullopt;
        }
        event.with_actor = true;
        event.actor = *actor;
        event.origin = *origin;
    }
    return event;
}

bool EffectEvent::valid(qint64 max_tick) const {
    const qint64 code = static_cast<qint64>(kind);
    if (sequence < 0 || tick < 0 || tick > max_tick || code < 1 || code > 7 || !at.is_finite() ||
        at.length() > 100.0f || !std::isfinite(gain) || gain < 0.0 || gain > 1.0) {
        return false;
    }
    if (!with_actor) {
        return true;
    }
    if (kind != EffectKind::KICK || !Strict::characters_within(actor, PlayerMap::MAX_ID_LENGTH) ||
        !origin.is_finite() || origin.length() > 50.0f) {
        return false;
    }
    const double reach = at.distance_to(origin);
    return reach >= GameConfig::PLAYER_RADIUS + GameConfig::BALL_RADIUS - 0.001 &&
           reach <= GameConfig::KICK_RANGE + 0.001;
}

}  // namespace kovrat

/*
 * Turns an effect event into its flat snapshot list, and range-checks one against the tick of the
 * snapshot that carries it. The actor and origin are written and checked only when with_actor is
 * set.
 */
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
    // A kicker stands between touching the ball and full kick range; the 0.001 at both ends leaves
    // room for rounded coordinates.
    const double reach = at.distance_to(origin);
    return reach >= GameConfig::PLAYER_RADIUS + GameConfig::BALL_RADIUS - 0.001 &&
           reach <= GameConfig::KICK_RANGE + 0.001;
}

}  // namespace kovrat

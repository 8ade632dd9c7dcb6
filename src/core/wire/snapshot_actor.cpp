#include "core/wire/snapshot_actor.h"

#include "core/base/strict.h"
#include "core/sim/game_config.h"
#include "core/wire/match_snapshot.h"

#include <cmath>

namespace kovrat {

QVariantList SnapshotActor::to_list() const {
    return {position.to_variant(), velocity.to_variant(), team, yaw, charge.to_list(), sequence};
}

std::optional<SnapshotActor> SnapshotActor::from_variant(const QVariant &value) {
    const std::optional<QVariantList> list = Strict::list(value, 6, 6);
    if (!list) return std::nullopt;
    const std::optional<Vec2> position = Vec2::from_variant(list->at(0));
    const std::optional<Vec2> velocity = Vec2::from_variant(list->at(1));
    const std::optional<qint64> team = Strict::whole(list->at(2), 0, 1);
    const std::optional<double> yaw = Strict::finite(list->at(3));
    const std::optional<ChargePack> charge = ChargePack::from_variant(list->at(4));
    const std::optional<qint64> sequence =
        Strict::whole(list->at(5), -MatchSnapshot::MAX_WHOLE, MatchSnapshot::MAX_WHOLE);
    if (!position || !position->is_finite() || position->length() > 50.0f || !velocity || !velocity->is_finite() ||
        velocity->length() > GameConfig::BALL_MAX_SPEED || !team || !yaw || !charge || !sequence) {
        return std::nullopt;
    }
    return SnapshotActor{*position, *velocity, *team, *yaw, *charge, *sequence};
}

bool SnapshotActor::valid() const {
    return position.is_finite() && !(position.length() > 50.0f) && velocity.is_finite() &&
           !(velocity.length() > GameConfig::BALL_MAX_SPEED) && (team == 0 || team == 1) && std::isfinite(yaw) &&
           charge.valid() && sequence >= -MatchSnapshot::MAX_WHOLE && sequence <= MatchSnapshot::MAX_WHOLE;
}

}  // namespace kovrat

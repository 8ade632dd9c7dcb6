/*
 * Turns one actor into a six-entry positional list and back. Reading builds an actor only when the
 * outer list and the nested charge list both convert in full, and the range checks are a separate
 * pass over the finished struct.
 */
#include "core/wire/snapshot_actor.h"

#include "core/base/strict.h"
#include "core/sim/game_config.h"
#include "core/wire/match_snapshot.h"

#include <cmath>

namespace kovrat {

QVariantList SnapshotActor::to_list() const {
    // The position in the list is the only key: from_variant() reads the same indices 0 to 5, so
    // both must change together.
    return {position.to_variant(), velocity.to_variant(), team, yaw, charge.to_list(), sequence};
}

namespace {

// The charge pack's five slots: [false, 0.0, cooldown, was_down, serial]. The two fixed slots are part of the
// format, not of the typed pack, so they are judged here.
std::optional<ChargePack> charge_pack(const QVariant &value) {
    const std::optional<QVariantList> list = Strict::list(value, 5, 5);
    if (!list) return std::nullopt;
    const std::optional<bool> placeholder = Strict::boolean(list->at(0));
    const std::optional<double> zero = Strict::finite(list->at(1));
    const std::optional<double> cooldown = Strict::finite(list->at(2));
    const std::optional<bool> was_down = Strict::boolean(list->at(3));
    const std::optional<qint64> serial = Strict::whole(list->at(4));
    // Each optional is tested before it is dereferenced. [false, 0.0, 0.5, true, 7] gives a pack
    // of 0.5, true and 7, while true in the first slot gives nothing.
    if (!placeholder || *placeholder || !zero || *zero != 0.0 || !cooldown || !was_down || !serial) {
        return std::nullopt;
    }
    return ChargePack{*cooldown, *was_down, *serial};
}

}  // namespace

std::optional<SnapshotActor> SnapshotActor::from_variant(const QVariant &value) {
    const std::optional<QVariantList> list = Strict::list(value, 6, 6);
    if (!list) return std::nullopt;
    const std::optional<Vec2> position = Vec2::from_variant(list->at(0));
    const std::optional<Vec2> velocity = Vec2::from_variant(list->at(1));
    const std::optional<qint64> team = Strict::whole(list->at(2));
    const std::optional<double> yaw = Strict::finite(list->at(3));
    const std::optional<ChargePack> charge = charge_pack(list->at(4));
    const std::optional<qint64> sequence = Strict::whole(list->at(5));
    if (!position || !velocity || !team || !yaw || !charge || !sequence) return std::nullopt;
    return SnapshotActor{*position, *velocity, *team, *yaw, *charge, *sequence};
}

bool SnapshotActor::valid() const {
    // The finite checks carry the NaN case, since a NaN length would pass a negated "greater
    // than". Bounds are inclusive: a length of exactly 50 passes.
    return position.is_finite() && !(position.length() > 50.0f) && velocity.is_finite() &&
           !(velocity.length() > GameConfig::BALL_MAX_SPEED) && (team == 0 || team == 1) && std::isfinite(yaw) &&
           charge.valid() && sequence >= -MatchSnapshot::MAX_WHOLE && sequence <= MatchSnapshot::MAX_WHOLE;
}

}  // namespace kovrat

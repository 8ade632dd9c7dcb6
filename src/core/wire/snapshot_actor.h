#pragma once

#include "core/sim/charge_pack.h"
#include "core/sim/vec2.h"

#include <QVariant>
#include <QVariantList>

#include <optional>

namespace kovrat {

// One disc in a snapshot: [position, velocity, team, yaw, ChargePack, sequence (the last accepted seq)].
struct SnapshotActor {
    Vec2 position;
    Vec2 velocity;
    qint64 team = 0;
    double yaw = 0.0;
    ChargePack charge;
    qint64 sequence = -1;

    QVariantList to_list() const;
    // The list read for its shapes and types only (the charge pack's fixed slots included); nothing when one is
    // wrong. The limits are valid()'s: a record read here is taken only once valid() holds.
    static std::optional<SnapshotActor> from_variant(const QVariant &value);
    // Every limit of an actor: a disc on the pitch, at most the top speed, team 0 or 1, a finite yaw, a charge
    // pack within its cooldown and serial, a sequence within the exact doubles.
    bool valid() const;
};

}  // namespace kovrat

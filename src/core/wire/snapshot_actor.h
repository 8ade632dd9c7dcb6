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
    static std::optional<SnapshotActor> from_variant(const QVariant &value);
    // The same limits on the typed record.
    bool valid() const;
};

}  // namespace kovrat

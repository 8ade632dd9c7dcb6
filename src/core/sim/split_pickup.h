#pragma once

#include "core/sim/vec2.h"

#include <QVariantList>

namespace kovrat {

// One ability bubble of the split variant, carried in the state as [position, kind 1..5, expiry tick]; the
// bubble exists while tick < expiry.
struct SplitPickup {
    Vec2 position;
    qint64 kind = 1;
    qint64 expiry = 0;

    QVariantList to_list() const;
    friend bool operator==(const SplitPickup &, const SplitPickup &) = default;
};

}  // namespace kovrat

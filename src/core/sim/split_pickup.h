#pragma once

#include "core/sim/vec2.h"

#include <QVariant>
#include <QVariantList>

#include <optional>

namespace kovrat {

// One ability bubble of the split variant, carried in the state as [position, kind 1..5, expiry tick]; the
// bubble exists while tick < expiry.
struct SplitPickup {
    Vec2 position;
    qint64 kind = 1;
    qint64 expiry = 0;

    QVariantList to_list() const;
    // The pickup held by a state entry. Entries the rules wrote always read; `strict` also checks the
    // snapshot limits (a finite position at most 30 m from the centre, a kind 1..5, expiry 0..max_expiry).
    static std::optional<SplitPickup> from_variant(const QVariant &value, bool strict = false,
                                                   qint64 max_expiry = 0);
    friend bool operator==(const SplitPickup &, const SplitPickup &) = default;
};

}  // namespace kovrat

#pragma once

#include <QVariant>
#include <QVariantList>

#include <optional>

namespace kovrat {

// The kick trigger as snapshots carry it: [false, 0.0, cooldown, was_down, serial]. Slots 0 and 1 are fixed
// placeholders kept for the format; unpacking reads slots 2 to 4.
struct ChargePack {
    double cooldown = 0.0;
    bool was_down = false;
    qint64 serial = 0;

    QVariantList to_list() const;
    // The pack of a record value: an array of 5 whose slot 0 is the bool false, slot 1 the number 0, slot 2 a
    // finite number from 0 to COOLDOWN + 0.001, slot 3 a bool and slot 4 a whole number 0..2147483647.
    static std::optional<ChargePack> from_variant(const QVariant &value);
    // The same limits on slots 2 to 4 of a typed pack.
    bool valid() const;
};

}  // namespace kovrat

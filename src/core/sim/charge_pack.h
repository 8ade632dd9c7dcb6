#pragma once

#include <QVariantList>

namespace kovrat {

// The kick trigger as snapshots carry it: [false, 0.0, cooldown, was_down, serial]. Slots 0 and 1 are fixed
// placeholders kept for the format; unpacking reads slots 2 to 4.
struct ChargePack {
    double cooldown = 0.0;
    bool was_down = false;
    qint64 serial = 0;

    QVariantList to_list() const;
    // Slot 2 a finite number from 0 to COOLDOWN + 0.001, slot 4 a whole number 0..2147483647.
    bool valid() const;
};

}  // namespace kovrat

#pragma once

#include "core/sim/vec2.h"

#include <QString>
#include <QVariantList>

namespace kovrat {

// What the goal celebration shows: [lead actor id (may be ""), lead position, shot distance (-1 when not
// measured)].
struct GoalShow {
    QString lead;
    Vec2 position;
    double distance = -1.0;

    QVariantList to_list() const;
    // Lead a string of at most 64 characters, position finite with length ≤ 100, distance a finite number
    // from -1 to 150.
    bool valid() const;
    friend bool operator==(const GoalShow &, const GoalShow &) = default;
};

}  // namespace kovrat

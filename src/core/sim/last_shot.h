#pragma once

#include "core/sim/vec2.h"

#include <QString>
#include <QVariantList>

namespace kovrat {

// The last kick: [actor id, ball position just after the kick, tick].
struct LastShot {
    QString actor;
    Vec2 position;
    qint64 tick = 0;

    QVariantList to_list() const;
    // Actor a string of at most 64 characters, position finite with length ≤ 100, tick 0..`max_tick`.
    bool valid(qint64 max_tick) const;
    friend bool operator==(const LastShot &, const LastShot &) = default;
};

}  // namespace kovrat

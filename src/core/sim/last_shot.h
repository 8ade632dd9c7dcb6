#pragma once

#include "core/sim/vec2.h"

#include <QString>
#include <QVariantList>

#include <optional>

namespace kovrat {

// The last kick: [actor id, ball position just after the kick, tick].
struct LastShot {
    QString actor;
    Vec2 position;
    qint64 tick = 0;

    QVariantList to_list() const;
    // A 3-item record: actor a string of at most 64 characters, position finite with length ≤ 100, tick
    // 0..`max_tick`.
    static std::optional<LastShot> from_list(const QVariantList &list, qint64 max_tick);
    // The same limits on the typed record.
    bool valid(qint64 max_tick) const;
    friend bool operator==(const LastShot &, const LastShot &) = default;
};

}  // namespace kovrat

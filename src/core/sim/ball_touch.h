#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>

namespace kovrat {

// A touch of the ball: [actor id, team, tick]. Used for the last disc to touch the ball and for the assist
// candidate.
struct BallTouch {
    QString actor;
    qint64 team = 0;
    qint64 tick = 0;

    QVariantList to_list() const;
    // A 3-item record: actor a non-empty string of at most 64 characters, team 0 or 1, tick 0..`max_tick`.
    static std::optional<BallTouch> from_list(const QVariantList &list, qint64 max_tick);
    // The same limits on the typed record.
    bool valid(qint64 max_tick) const;
    friend bool operator==(const BallTouch &, const BallTouch &) = default;
};

}  // namespace kovrat

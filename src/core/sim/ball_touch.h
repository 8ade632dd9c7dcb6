#pragma once

#include <QString>
#include <QVariantList>

namespace kovrat {

// A touch of the ball: [actor id, team, tick]. Used for the last disc to touch the ball and for the assist
// candidate.
struct BallTouch {
    QString actor;
    qint64 team = 0;
    qint64 tick = 0;

    QVariantList to_list() const;
    // Actor a non-empty string of at most 64 characters, team 0 or 1, tick 0..`max_tick`.
    bool valid(qint64 max_tick) const;
    friend bool operator==(const BallTouch &, const BallTouch &) = default;
};

}  // namespace kovrat

#pragma once

#include <QString>
#include <QVariantList>

#include <array>

namespace kovrat {

// The last goal: [tick, scoring team, scorer id ("" when nobody touched the ball), own goal, team 0 score,
// team 1 score] (the scores after the goal).
struct GoalRecord {
    qint64 tick = 0;
    qint64 team = 0;
    QString scorer;
    bool own_goal = false;
    qint64 score0 = 0;
    qint64 score1 = 0;

    QVariantList to_list() const;
    // A record consistent with the match score `score` at tick `max_tick`.
    bool valid(qint64 max_tick, const std::array<qint64, 2> &score) const;
    friend bool operator==(const GoalRecord &, const GoalRecord &) = default;
};

}  // namespace kovrat

#pragma once

#include <QString>
#include <QVariantList>

#include <array>
#include <optional>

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
    // A 6-item record consistent with the match score `score` at tick `max_tick`.
    // The same limits on the typed record.
    bool valid(qint64 max_tick, const std::array<qint64, 2> &score) const;
    static std::optional<GoalRecord> from_list(const QVariantList &list, qint64 max_tick,
                                               const std::array<qint64, 2> &score);
    friend bool operator==(const GoalRecord &, const GoalRecord &) = default;
};

}  // namespace kovrat

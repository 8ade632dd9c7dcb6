#pragma once

#include <QString>
#include <QVariantMap>

#include <array>

namespace kovrat {

class MatchSimulation;

// The goal banner's detector and scorer line: reports the scoring team for the first 1800 ms of the
// celebration after the score went up by exactly one goal within one match, and builds the one-line scorer
// text of the last goal record.
class GoalBanner {
public:
    static constexpr qint64 WINDOW_MS = 1800;
    static constexpr qsizetype NAME_LENGTH = 24;

    // 0 or 1 while that side's goal is to be announced, else -1. Once per frame.
    int observe(const MatchSimulation &sim, qint64 now_ms);
    // "" without a goal record.
    static QString scorer_text(const MatchSimulation &sim, const QVariantMap &names);
    static QString clean_name(const QString &value);

private:
    std::array<qint64, 2> previous_score{0, 0};
    bool has_previous = false;
    QString room;
    qint64 epoch = -1;
    qint64 tick = -1;
    int team = -1;
    qint64 shown_ms = -1;
};

}  // namespace kovrat

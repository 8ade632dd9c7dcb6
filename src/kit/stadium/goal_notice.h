#pragma once

#include <QString>
#include <QVariantMap>
#include <array>

namespace kovrat {

class MatchSimulation;

// The logic shared by everything that announces a goal, free of any scene: a per-frame detector that reports
// the scoring side for a short banner window after the score went up by exactly one goal within one match,
// and the one-line scorer text of the last goal.
class GoalNotice {
public:
    static constexpr qint64 BANNER_MS = 1800;
    static constexpr int NAME_CHARS = 24;
    static inline const QString FALLBACK_NAME = QStringLiteral("Oyuncu");
    static inline const QString UNKNOWN_SCORER = QStringLiteral("Gol atan bilinmiyor");

    // Called once per frame; 0 (red) or 1 (blue) while that side's goal is to be announced, else -1.
    int observe(const MatchSimulation &sim, qint64 now_ms);
    // The team whose score went up by exactly one while the other stayed, else -1.
    static int one_goal_step(const std::array<qint64, 2> &before, const std::array<qint64, 2> &after);

    // The scorer line of the last goal ("" without a goal record); `names` maps player ids to display names.
    static QString scorer_text(const MatchSimulation &sim, const QVariantMap &names);
    // A display-safe player name, "Oyuncu" when nothing is left of it.
    static QString clean_name(const QString &value);

    bool has_previous = false;
    std::array<qint64, 2> previous_score{0, 0};
    QString room;
    qint64 epoch = -1;
    qint64 tick = -1;
    int team = -1;
    qint64 shown_ms = -1;
};

}  // namespace kovrat

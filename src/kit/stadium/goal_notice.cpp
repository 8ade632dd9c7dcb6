/*
 * Detects single goals by comparing the score between calls and formats the scorer line. observe
 * keeps the last room, epoch, tick and score, so it must see every frame to tell one goal from
 * several.
 */
#include "kit/stadium/goal_notice.h"

#include "core/base/display_name.h"
#include "core/sim/match_simulation.h"

namespace kovrat {

int GoalNotice::one_goal_step(const std::array<qint64, 2> &before, const std::array<qint64, 2> &after) {
    const qint64 red = after[0] - before[0];
    const qint64 blue = after[1] - before[1];
    // From 2:1, a score of 3:1 gives 0, while 3:2, 4:1 or 1:1 give -1.
    if (red == 1 && blue == 0) return 0;
    if (blue == 1 && red == 0) return 1;
    return -1;
}

int GoalNotice::observe(const MatchSimulation &sim, qint64 now_ms) {
    // A tick that runs backwards counts as another match, so its score is only stored and not
    // announced.
    const bool same_match = has_previous && sim.room_id == room && sim.epoch == epoch && tick <= sim.tick;
    if (!same_match) {
        team = -1;
        shown_ms = -1;
    } else if (sim.score != previous_score) {
        team = one_goal_step(previous_score, sim.score);
        shown_ms = team >= 0 ? now_ms : -1;
    }
    room = sim.room_id;
    epoch = sim.epoch;
    tick = sim.tick;
    previous_score = sim.score;
    has_previous = true;
    // A goal seen at 5000 ms is reported up to 6799 and ends at 6800. Clearing team makes the end
    // final until the score changes again.
    if (sim.celebration <= 0.0 || shown_ms < 0 || now_ms < shown_ms || now_ms - shown_ms >= BANNER_MS) {
        team = -1;
    }
    return team;
}

QString GoalNotice::scorer_text(const MatchSimulation &sim, const QVariantMap &names) {
    if (!sim.goal_record) return QString();
    const GoalRecord &record = *sim.goal_record;
    const QString name = !record.scorer.isEmpty() && names.contains(record.scorer)
                             ? clean_name(names.value(record.scorer).toString())
                             : UNKNOWN_SCORER;
    // An own goal returns before the assist is considered.
    if (record.own_goal) return name + QStringLiteral(" · Kendi kalesine");
    if (!sim.goal_assist.isEmpty()) {
        return name + QStringLiteral("  /  Asist: ") + clean_name(names.value(sim.goal_assist).toString());
    }
    return name;
}

QString GoalNotice::clean_name(const QString &value) {
    const QString cleaned = DisplayName::clean(value, NAME_CHARS);
    return cleaned.isEmpty() ? FALLBACK_NAME : cleaned;
}

}  // namespace kovrat

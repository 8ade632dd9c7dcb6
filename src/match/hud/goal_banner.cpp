/*
 * Watches the score from frame to frame to tell which side has just scored, and words the scorer
 * line. observe compares the simulation with the state it stored on the call before, so it has to
 * run every frame; the text helpers keep no state.
 */
#include "match/hud/goal_banner.h"

#include "core/sim/match_simulation.h"

namespace kovrat {

int GoalBanner::observe(const MatchSimulation &sim, qint64 now_ms) {
    // A first call, another room or epoch, or a tick that ran backwards only sets the baseline.
    const bool same_match = has_previous && sim.room_id == room && sim.epoch == epoch && tick <= sim.tick;
    if (!same_match) {
        team = -1;
        shown_ms = -1;
    } else if (sim.score != previous_score) {
        const qint64 red = sim.score[0] - previous_score[0];
        const qint64 blue = sim.score[1] - previous_score[1];
        // From 1:0 to 2:0 announces side 0; a jump to 3:0, or both sides rising at once, announces
        // nobody.
        team = red == 1 && blue == 0 ? 0 : (blue == 1 && red == 0 ? 1 : -1);
        shown_ms = team >= 0 ? now_ms : -1;
    }
    room = sim.room_id;
    epoch = sim.epoch;
    tick = sim.tick;
    previous_score = sim.score;
    has_previous = true;
    if (sim.celebration <= 0.0 || shown_ms < 0 || now_ms < shown_ms || now_ms - shown_ms >= WINDOW_MS) {
        team = -1;
    }
    return team;
}

QString GoalBanner::scorer_text(const MatchSimulation &sim, const QVariantMap &names) {
    if (!sim.goal_record) return {};
    const QString &id = sim.goal_record->scorer;
    QString name = !id.isEmpty() && names.contains(id) ? clean_name(names.value(id).toString())
                                                        : QStringLiteral("Gol atan bilinmiyor");
    // An own goal ends the line here, so no assist is added.
    if (sim.goal_record->own_goal) return name + QStringLiteral(" · Kendi kalesine");
    if (!sim.goal_assist.isEmpty()) {
        return name + QStringLiteral("  /  Asist: ") + clean_name(names.value(sim.goal_assist).toString());
    }
    return name;
}

QString GoalBanner::clean_name(const QString &value) {
    QString text = value;
    for (QChar &c : text) {
        if (c.unicode() < 32 || c.unicode() == 127) c = QLatin1Char(' ');
    }
    // Trimmed before the cut, so leading blanks do not use up the 24 characters.
    text = text.trimmed().left(NAME_LENGTH);
    return text.isEmpty() ? QStringLiteral("Oyuncu") : text;
}

}  // namespace kovrat

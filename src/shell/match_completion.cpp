/*
 * Builds the history entry of a finished match and the larger record for the result page, which
 * contains that entry. The simulation supplies what happened and the context supplies how the
 * match was set up. The journal is written in between, because the rewards and the saved flag
 * depend on its answer.
 */
#include "shell/match_completion.h"

#include "core/records/match_journal.h"
#include "core/records/match_rewards.h"
#include "core/sim/match_simulation.h"

#include <cmath>

namespace kovrat {

QVariantMap MatchCompletion::entry(const MatchSimulation &sim, const Context &context) {
    QVariantMap out = context.match_record;
    out.insert(QStringLiteral("red"), sim.score[0]);
    out.insert(QStringLiteral("blue"), sim.score[1]);
    // Whole seconds, cut and not rounded: 179.9 becomes 179.
    out.insert(QStringLiteral("seconds"), static_cast<qint64>(std::trunc(sim.elapsed_seconds())));
    // -1 stands for no forfeit, and the key is then left out.
    if (sim.forfeit_winner != -1) {
        out.insert(QStringLiteral("forfeit_winner"), sim.forfeit_winner);
    }
    if (sim.stats_supported) {
        const std::array<qint64, 2> line = sim.match_stats.of(context.local_actor);
        out.insert(QStringLiteral("stats"), QVariantList{line[MatchStats::GOALS], line[MatchStats::ASSISTS]});
    }
    if (sim.gameplay == QLatin1String("arena")) {
        const QString winner = sim.event_state.value(QStringLiteral("winner")).toString();
        // 2 is a win for the local player, 0 a loss and 1 a match without a winner.
        out.insert(QStringLiteral("arena_result"),
                   winner.isEmpty() ? qint64(1) : (winner == context.local_actor ? qint64(2) : qint64(0)));
    }
    return out;
}

MatchCompletion::Recorded MatchCompletion::record(MatchJournal &journal, const MatchSimulation &sim,
                                                  const Context &context) {
    const QVariantMap journal_entry = entry(sim, context);
    // Copied before recording, since the rewards come from comparing the history before and after
    // this match.
    const QVariantList before = journal.entries;
    const bool saved = journal.record(journal_entry);
    QVariantList rewards;
    // An entry that was not stored earns nothing, so the list stays empty.
    if (saved) {
        for (const QString &badge : MatchRewards::earned(before, journal.entries)) {
            rewards.append(badge);
        }
    }
    // QVariantMap keeps its keys sorted; the record's documented order is that of this list.
    QVariantMap result;
    result.insert(QStringLiteral("ranked"), context.ranked);
    result.insert(QStringLiteral("cup"), context.cup);
    result.insert(QStringLiteral("entry"), journal_entry);
    result.insert(QStringLiteral("rewards"), rewards);
    result.insert(QStringLiteral("saved"), saved);
    result.insert(QStringLiteral("roster"), context.roster);
    result.insert(QStringLiteral("finish_reason"), sim.finish_reason);
    result.insert(QStringLiteral("queue"), context.queue);
    result.insert(QStringLiteral("server_match"), context.server_match);
    result.insert(QStringLiteral("gameplay"), sim.gameplay);
    result.insert(QStringLiteral("event_winner"), sim.event_state.value(QStringLiteral("winner")).toString());
    // The result is returned in full even on failure, so the page can still show the match.
    if (!saved) return {result, Failure{journal.error}};
    return {result, Done{}};
}

}  // namespace kovrat

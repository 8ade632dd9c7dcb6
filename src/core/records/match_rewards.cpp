/*
 * Derives badges from match history without storing any progress of its own. progress() reduces a
 * list of entries to two counts, _unlocked() compares these with fixed thresholds, and earned()
 * does this for two lists and reports the difference.
 */
#include "core/records/match_rewards.h"

#include "core/records/match_journal.h"

#include <QSet>

namespace kovrat {

const QStringList MatchRewards::BADGES{"starter", "debut", "victor", "regular", "champion"};
const QStringList MatchRewards::REQUIREMENTS{"Herkese açık", "1 tamamlanan online maç", "1 online galibiyet",
                                             "10 tamamlanan online maç", "5 online galibiyet"};

QVariantMap MatchRewards::progress(const QVariantList &entries) {
    qint64 matches = 0;
    qint64 wins = 0;
    QSet<QString> counted;
    for (const QVariant &item : entries) {
        // Callers may pass unchecked lists: outcome() and the reads below rely on a valid entry,
        // so others are skipped here.
        if (!MatchJournal::valid_entry(item)) continue;
        const QVariantMap entry = item.toMap();
        const QString id = entry.value(QStringLiteral("id")).toString();
        if (entry.value(QStringLiteral("source")).toString() == QLatin1String("training") ||
            entry.value(QStringLiteral("seconds")).toLongLong() < 60 || counted.contains(id)) {
            continue;
        }
        // Marked only after the filters, so a skipped entry does not block a later one with the
        // same id.
        counted.insert(id);
        ++matches;
        if (MatchJournal::outcome(entry) == QLatin1String("Galibiyet")) ++wins;
    }
    return {{QStringLiteral("matches"), matches}, {QStringLiteral("wins"), wins}};
}

bool MatchRewards::_unlocked(const QString &badge, const QVariantMap &counts) {
    const qint64 matches = counts.value(QStringLiteral("matches")).toLongLong();
    const qint64 wins = counts.value(QStringLiteral("wins")).toLongLong();
    if (badge == QLatin1String("starter")) return true;
    if (badge == QLatin1String("debut")) return matches >= 1;
    if (badge == QLatin1String("victor")) return wins >= 1;
    if (badge == QLatin1String("regular")) return matches >= 10;
    if (badge == QLatin1String("champion")) return wins >= 5;
    // An unknown badge stays locked.
    return false;
}

bool MatchRewards::unlocked(const QString &badge, const QVariantList &entries) {
    return _unlocked(badge, progress(entries));
}

// Going from 9 to 10 counted matches yields "regular". "starter" is never reported, because it is
// unlocked for both lists.
QStringList MatchRewards::earned(const QVariantList &before, const QVariantList &after) {
    const QVariantMap old_counts = progress(before);
    const QVariantMap new_counts = progress(after);
    QStringList out;
    for (const QString &badge : BADGES) {
        if (_unlocked(badge, new_counts) && !_unlocked(badge, old_counts)) out.append(badge);
    }
    return out;
}

}  // namespace kovrat

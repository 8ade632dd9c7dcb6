#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace kovrat {

// The profile badges that match history unlocks. Only valid entries count, not offline training matches,
// only matches of at least 60 s, and each match id once; since the journal keeps 100 entries, progress
// counts at most the last 100 matches.
class MatchRewards {
public:
    // The badge cosmetics of the catalogue (CosmeticCatalog::BADGES, their labels there), in the same order.
    static const QStringList BADGES;
    static const QStringList REQUIREMENTS;  // parallel to BADGES

    // {"matches", "wins"} over the counted entries.
    static QVariantMap progress(const QVariantList &entries);
    static bool unlocked(const QString &badge, const QVariantList &entries);
    // The badges, in BADGES order, unlocked by `after` and not by `before`.
    static QStringList earned(const QVariantList &before, const QVariantList &after);

private:
    // `counts` as progress() gives them.
    static bool _unlocked(const QString &badge, const QVariantMap &counts);
};

}  // namespace kovrat

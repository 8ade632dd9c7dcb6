/*
 * Checks how a history of match entries turns into counts and badges, and that the rewards and the
 * catalogue list the same badges. The tests repeat, damage or vary the records that entry()
 * builds.
 */
#include "core/catalog/cosmetic_catalog.h"
#include "core/records/match_rewards.h"

#include <gtest/gtest.h>

using kovrat::CosmeticCatalog;
using kovrat::MatchRewards;

namespace {

// The id is n written as 64 hexadecimal digits, so an equal n means the same match. A win is 2:1
// for team 0, a loss 0:1.
QVariantMap entry(int n, const QString &source, qint64 seconds, bool win) {
    return {{"id", QStringLiteral("%1").arg(n, 64, 16, QLatin1Char('0'))}, {"at", 1}, {"source", source},
            {"size", 1}, {"team", 0}, {"red", win ? 2 : 0}, {"blue", 1}, {"seconds", seconds}};
}

TEST(MatchRewardsTest, OnlyCountedMatchesUnlockBadges) {
    EXPECT_TRUE(MatchRewards::unlocked("starter", {}));
    EXPECT_FALSE(MatchRewards::unlocked("debut", {}));
    EXPECT_FALSE(MatchRewards::unlocked("unknown", {}));

    // Training is ignored even at 600 seconds, and 59 seconds is one short of the 60 that count
    // below.
    const QVariantList ignored{entry(1, "training", 600, true), entry(2, "server", 59, true)};
    EXPECT_EQ(MatchRewards::progress(ignored).value("matches").toLongLong(), 0);
    EXPECT_FALSE(MatchRewards::unlocked("debut", ignored));

    QVariantMap bad = entry(3, "server", 60, true);
    bad.insert("team", 5);
    EXPECT_EQ(MatchRewards::progress({bad}).value("matches").toLongLong(), 0);

    // The same id twice counts once.
    const QVariantList twice{entry(4, "peer", 60, true), entry(4, "peer", 60, true)};
    const QVariantMap counts = MatchRewards::progress(twice);
    EXPECT_EQ(counts.value("matches").toLongLong(), 1);
    EXPECT_EQ(counts.value("wins").toLongLong(), 1);
}

TEST(MatchRewardsTest, EarnedListsNewBadgesInOrder) {
    QVariantList before;
    // Nine matches, four of them won. The entry added next is the tenth match and fifth win, so
    // one match earns two badges at once.
    for (int n = 0; n < 9; ++n) before.append(entry(n, "server", 200, n < 4));
    QVariantList after = before;
    after.prepend(entry(100, "server", 200, true));
    EXPECT_EQ(MatchRewards::earned(before, after), (QStringList{"regular", "champion"}));
    EXPECT_EQ(MatchRewards::earned({}, {entry(1, "peer", 60, true)}), (QStringList{"debut", "victor"}));
    EXPECT_TRUE(MatchRewards::earned(after, after).isEmpty());
    EXPECT_EQ(MatchRewards::REQUIREMENTS.size(), MatchRewards::BADGES.size());
}

// The rewards and the catalogue each keep the badge list (neither library may use the other): the same ids
// in the same order, so a badge earned is the badge shown.
TEST(MatchRewardsTest, BadgesAreTheCatalogueBadges) {
    EXPECT_EQ(MatchRewards::BADGES, CosmeticCatalog::BADGES);
}

}  // namespace

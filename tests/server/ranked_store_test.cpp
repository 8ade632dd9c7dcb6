/*
 * Checks that a recorded match moves each player's marks once, within its season, and that tiers
 * and divisions follow from the marks. The store tests run the same steps on SQLite and on
 * PostgreSQL: SetUp opens the database, puts the account store on its connection and the ranked
 * store on that, then matches go in through record and standings are read back through of. The
 * last test needs no database and works on Standing values alone.
 */
#include "server/accounts/ranked_store.h"
#include "server/server_database.h"
#include "support/postgres_instance.h"

#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kovrat::server {
namespace {

const QString ANA = QString(32, QLatin1Char('a'));
const QString BORA = QString(32, QLatin1Char('b'));
// The first second of January there, 21:00 UTC on 31 December, so NOW - 1 falls in the season
// before.
constexpr qint64 NOW = 1798750800;  // 2027-01-01 00:00 in Turkish time

// The standings on the server's database, its SQLite file or (the "postgresql" parameter) a fresh PostgreSQL
// database.
class RankedStoreTest : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        QString location = folder.filePath("server.sqlite");
        if (QString::fromLatin1(GetParam()) == QLatin1String("postgresql")) {
            testing::PostgresInstance *postgres = testing::PostgresInstance::shared();
            // Skipping inside SetUp also keeps the test body from running, which would otherwise
            // use a null store.
            if (!postgres) GTEST_SKIP() << "PostgreSQL is not available here";
            location = postgres->create_database();
        }
        const Outcome opened = database.open(location);
        ASSERT_TRUE(opened) << opened.reason().toStdString();
        accounts = std::make_unique<AccountStore>(database.connection());
        store = std::make_unique<RankedStore>(*accounts);
    }
    RankedStore::Standing of(const QString &actor, const QString &season = QStringLiteral("2027-01")) {
        const std::optional<RankedStore::Standing> standing = store->standing(actor, season, NOW);
        EXPECT_TRUE(standing.has_value());
        return standing.value_or(RankedStore::Standing{});
    }

    // Members are destroyed in reverse order, so the stores go before the database they work on,
    // and the folder with the SQLite file goes last.
    QTemporaryDir folder;
    ServerDatabase database;
    std::unique_ptr<AccountStore> accounts;
    std::unique_ptr<RankedStore> store;
};

TEST_P(RankedStoreTest, AMatchMovesBothStandingsOnceInItsSeason) {
    EXPECT_EQ(RankedStore::season_of(NOW), "2027-01");
    EXPECT_EQ(RankedStore::season_of(NOW - 1), "2026-12") << "the season turns at midnight Turkish time";
    const RankedStore::Standing fresh = of(ANA);
    EXPECT_EQ(fresh.marks, RankedStore::START_MARKS);
    EXPECT_EQ(fresh.games, 0);

    EXPECT_EQ(store->record("r1", "2027-01", {{ANA, "win"}, {BORA, "loss"}}, NOW), RankedStore::Recorded::STORED);
    EXPECT_EQ(store->record("r1", "2027-01", {{ANA, "win"}, {BORA, "loss"}}, NOW), RankedStore::Recorded::ALREADY);
    const RankedStore::Standing ana = of(ANA);
    const RankedStore::Standing bora = of(BORA);
    EXPECT_EQ(ana.games, 1);
    EXPECT_EQ(ana.wins, 1);
    EXPECT_EQ(ana.marks, RankedStore::DIVISION_MARKS) << "a placement win moves a whole division";
    EXPECT_EQ(bora.games, 1);
    EXPECT_EQ(bora.wins, 0);
    EXPECT_EQ(bora.marks, 0);
    EXPECT_EQ(of(ANA, "2027-02").games, 0) << "a new season starts afresh";

    // Matches 2 to 6 need new room ids or they would be turned away as ALREADY. Wins 1 to 5 earn 3
    // marks each, 15 in all, and the sixth earns 1, which gives 16. Bronz starts at 12 and a
    // division is 3 marks wide, so 12 to 14 is IV and 15 to 17 is III.
    for (int i = 2; i <= 6; ++i) {
        EXPECT_EQ(store->record(QStringLiteral("r%1").arg(i), "2027-01", {{ANA, "win"}, {BORA, "loss"}}, NOW),
                  RankedStore::Recorded::STORED);
    }
    const QVariantMap record = of(ANA).record();
    EXPECT_EQ(record.value("games"), 6);
    EXPECT_EQ(record.value("wins"), 6);
    EXPECT_EQ(record.value("placements_left"), 0);
    EXPECT_EQ(record.value("marks"), 5 * 3 + 1) << "the sixth win, past the placements, earns one mark";
    EXPECT_EQ(record.value("tier"), "Bronz");
    EXPECT_EQ(record.value("division"), "III");
    EXPECT_EQ(of(BORA).record().value("tier"), "Demir");
    EXPECT_EQ(of(BORA).record().value("marks"), 0) << "marks never go below 0";
}

TEST_P(RankedStoreTest, AnActiveRankedCardAddsItsMarksAfterThePlacements) {
    const std::optional<Account> ana = accounts->for_actor(ANA, NOW, true);
    ASSERT_TRUE(ana);
    ASSERT_TRUE(accounts->run("INSERT INTO shop_bonus_cards (id, account, kind, active, remaining, created_at) "
                              "VALUES (?, ?, 'ranked_pro', 1, 3, ?)",
                              {QString(32, QLatin1Char('c')), ana->id, NOW}));
    int room = 0;
    const auto match = [&](const char *ana_result, const char *bora_result) {
        return store->record(QStringLiteral("r%1").arg(++room), "2027-01", {{ANA, ana_result}, {BORA, bora_result}}, NOW);
    };
    // Placement matches move as ever and keep the card.
    for (qint64 i = 0; i < RankedStore::PLACEMENTS; ++i) ASSERT_EQ(match("draw", "draw"), RankedStore::Recorded::STORED);
    // Five draws at one mark each give 5. From there Ana goes 5 + 1 + 2 = 8, stays at 8 on the
    // draw, then 8 - 1 + 2 = 9 and 9 - 1 + 2 = 10. With the card used up, the last win adds only
    // 1, for 11.
    const qint64 placed = of(ANA).marks;
    EXPECT_EQ(placed, RankedStore::PLACEMENTS);
    ASSERT_EQ(match("win", "loss"), RankedStore::Recorded::STORED);
    EXPECT_EQ(of(ANA).marks, placed + 1 + 2) << "a win and the card's two marks";
    EXPECT_EQ(of(BORA).marks, placed - 1);
    ASSERT_EQ(match("draw", "draw"), RankedStore::Recorded::STORED);
    EXPECT_EQ(of(ANA).marks, placed + 3) << "a draw neither moves nor spends";
    ASSERT_EQ(match("loss", "win"), RankedStore::Recorded::STORED);
    EXPECT_EQ(of(ANA).marks, placed + 3 - 1 + 2);
    ASSERT_EQ(match("loss", "win"), RankedStore::Recorded::STORED);
    EXPECT_EQ(of(ANA).marks, placed + 4 - 1 + 2) << "the third match the card covers";
    ASSERT_EQ(match("win", "loss"), RankedStore::Recorded::STORED);
    EXPECT_EQ(of(ANA).marks, placed + 5 + 1) << "the card is spent";
    // The row itself is gone once used up, not just marked inactive.
    auto left = accounts->run("SELECT COUNT(*) FROM shop_bonus_cards WHERE account = ?", {ana->id});
    ASSERT_TRUE(left && left->next());
    EXPECT_EQ(left->value(0).toLongLong(), 0);
}

INSTANTIATE_TEST_SUITE_P(Stores, RankedStoreTest, ::testing::Values("sqlite", "postgresql"));

TEST(RankedStandingTest, TierAndDivisionFollowTheMarks) {
    struct Case {
        qint64 marks, games;
        QVariant tier, division;
        qint64 placements_left;
    };
    // A tier is 12 marks and a division 3, counted from IV up to I. For 43, three tiers make 36
    // and the 7 left over hold two whole divisions, so it lies in the third, II. From 84 on there
    // is a tier but no division. With 3 of 5 placements played, 2 are left and there is no tier
    // yet.
    const Case cases[] = {
        {0, 3, QVariant(), QVariant(), 2},
        {0, 5, "Demir", "IV", 0},
        {11, 5, "Demir", "I", 0},
        {12, 5, "Bronz", "IV", 0},
        {43, 9, "Altın", "II", 0},
        {83, 9, "Elmas", "I", 0},
        {84, 9, "Ustalık", QVariant(), 0},
        {1000000, 9, "Ustalık", QVariant(), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.marks);
        RankedStore::Standing standing{"2027-01", c.marks, c.games, 0};
        const QVariantMap record = standing.record();
        EXPECT_EQ(record.size(), 8);
        EXPECT_EQ(record.value("tier"), c.tier);
        EXPECT_EQ(record.value("division"), c.division);
        EXPECT_EQ(record.value("placements_left"), c.placements_left);
    }
    // With 9 games the placements are over and a loss takes one mark; with 2 a draw still earns
    // one, where later it earns none.
    EXPECT_EQ(RankedStore::marks_after(10, 9, "loss"), 9);
    EXPECT_EQ(RankedStore::marks_after(10, 2, "draw"), 11) << "a placement draw earns a mark";
}

}  // namespace
}  // namespace kovrat::server

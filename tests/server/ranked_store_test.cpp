#include "server/accounts/ranked_store.h"
#include "server/server_database.h"
#include "support/postgres_instance.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kovrat::server {
namespace {

const QString ANA = QString(32, QLatin1Char('a'));
const QString BORA = QString(32, QLatin1Char('b'));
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
            if (!postgres) GTEST_SKIP() << "PostgreSQL is not available here";
            location = postgres->create_database();
        }
        QString error;
        ASSERT_TRUE(database.open(location, &error)) << error.toStdString();
        accounts = std::make_unique<AccountStore>(database.connection());
        store = std::make_unique<RankedStore>(*accounts);
    }
    RankedStore::Standing of(const QString &actor, const QString &season = QStringLiteral("2027-01")) {
        const std::optional<RankedStore::Standing> standing = store->standing(actor, season, NOW);
        EXPECT_TRUE(standing.has_value());
        return standing.value_or(RankedStore::Standing{});
    }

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
    EXPECT_EQ(ana.marks, 1000 + 2 * RankedStore::WIN_MARKS) << "placement matches move twice as far";
    EXPECT_EQ(bora.games, 1);
    EXPECT_EQ(bora.wins, 0);
    EXPECT_EQ(bora.marks, 1000 - 2 * RankedStore::LOSS_MARKS);
    EXPECT_EQ(of(ANA, "2027-02").games, 0) << "a new season starts afresh";

    for (int i = 2; i <= 6; ++i) {
        EXPECT_EQ(store->record(QStringLiteral("r%1").arg(i), "2027-01", {{ANA, "draw"}, {BORA, "loss"}}, NOW),
                  RankedStore::Recorded::STORED);
    }
    const QVariantMap record = of(BORA).record();
    EXPECT_EQ(record.value("games"), 6);
    EXPECT_EQ(record.value("placements_left"), 0);
    EXPECT_EQ(record.value("marks"), 1000 - 5 * 40 - 20) << "the sixth loss is past the placements";
    EXPECT_EQ(record.value("tier"), "Bronz");
    EXPECT_EQ(record.value("division"), "I");
    EXPECT_EQ(of(ANA).record().value("wins"), 1);
}

INSTANTIATE_TEST_SUITE_P(Stores, RankedStoreTest, ::testing::Values("sqlite", "postgresql"));

TEST(RankedStandingTest, TierAndDivisionFollowTheMarks) {
    struct Case {
        qint64 marks, games;
        QVariant tier, division;
        qint64 placements_left;
    };
    const Case cases[] = {
        {1000, 3, QVariant(), QVariant(), 2},
        {0, 5, "Demir", "IV", 0},
        {399, 5, "Demir", "I", 0},
        {1450, 9, "Altın", "II", 0},
        {2799, 9, "Elmas", "I", 0},
        {2800, 9, "Ustalık", QVariant(), 0},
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
    EXPECT_EQ(RankedStore::marks_after(10, 9, "loss"), 0) << "marks never go below 0";
}

}  // namespace
}  // namespace kovrat::server

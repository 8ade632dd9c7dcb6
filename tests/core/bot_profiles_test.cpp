/*
 * Checks how BotProfiles reads a JSON table of bot profiles, repairs its rows and draws one with a
 * generator that the caller supplies. The tests write a generated table to a temporary folder,
 * point the process-wide source at it, then look at the whole table through all() or at single
 * draws through choose(). A wrong row count or unreadable text gives no profiles at all, while a
 * bad row is mended in place and the table keeps its size.
 */
#include "core/base/seeded_random.h"
#include "core/bots/bot_profiles.h"

#include "support/temp_data_dir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <gtest/gtest.h>

namespace {

using kovrat::BotProfiles;
using kovrat::SeededRandom;

// Pads the number with zeros to 32 hexadecimal digits, so account(137) is 30 zeros followed by
// "89". Distinct numbers give distinct accounts, which lets a test name a row by its index.
QString account(int i) {
    return QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0'));
}

QByteArray table(int rows) {
    QJsonArray array;
    for (int i = 0; i < rows; ++i) {
        array.append(QJsonObject{{"account", account(i)},
                                 {"name", QStringLiteral("Oyuncu %1").arg(i)},
                                 {"skin", "plain"}});
    }
    return QJsonDocument(array).toJson();
}

class BotProfilesTest : public kovrat::testing::TempDataDir {
protected:
    // The source is static and outlives the fixture. Without this reset a later test could still
    // be pointed at this test's bots.json.
    void TearDown() override {
        BotProfiles::set_source(BotProfiles::DEFAULT_SOURCE);
        TempDataDir::TearDown();
    }
    void use(const QByteArray &bytes) {
        write("bots.json", bytes);
        BotProfiles::set_source(path("bots.json"));
    }
};

// Reads the default source, as it does not call use(). Sets drop duplicates, so a set as large as
// ROW_COUNT proves that no account or name occurs twice.
TEST_F(BotProfilesTest, PackagedTableHoldsDistinctValidProfiles) {
    const QVariantList rows = BotProfiles::all();
    ASSERT_EQ(rows.size(), BotProfiles::ROW_COUNT);
    const QSet<QString> skins = {"plain",   "turkey", "germany", "brazil", "japan",    "argentina", "france",
                                 "italy",   "aurora", "nova",    "carbon", "royal",    "solar",     "circuit",
                                 "glacier", "obsidian", "phoenix", "orbit", "lotus",   "storm"};
    QSet<QString> accounts, names;
    for (const QVariant &value : rows) {
        const QVariantMap row = value.toMap();
        accounts.insert(row.value("account").toString());
        names.insert(row.value("name").toString());
        EXPECT_LE(row.value("name").toString().size(), BotProfiles::NAME_LENGTH);
        EXPECT_TRUE(skins.contains(row.value("skin").toString())) << row.value("skin").toString().toStdString();
    }
    EXPECT_EQ(accounts.size(), BotProfiles::ROW_COUNT);
    EXPECT_EQ(names.size(), BotProfiles::ROW_COUNT);
}

TEST_F(BotProfilesTest, OnlyATableOfExactlyTheRowCountCounts) {
    for (int rows : {0, 249, 251}) {
        SCOPED_TRACE(rows);
        use(table(rows));
        EXPECT_TRUE(BotProfiles::all().isEmpty());
        SeededRandom rng(7);
        EXPECT_TRUE(BotProfiles::choose(rng, {}).isEmpty());
    }
    use(table(250));
    EXPECT_EQ(BotProfiles::all().size(), 250);
}

TEST_F(BotProfilesTest, OnlyUnreadableTextOrAnotherShapeGivesNoProfiles) {
    // The last sample stops inside the table: 250 accounts of 32 digits alone take 8000 bytes, so
    // 4000 cannot reach the closing bracket.
    for (const QByteArray &bytes : {QByteArray("not json"), QByteArray("{\"rows\": []}"), QByteArray("[1, 2]"),
                                   table(250).left(4000)}) {
        use(bytes);
        EXPECT_TRUE(BotProfiles::all().isEmpty()) << bytes.left(80).toStdString();
    }
}

TEST_F(BotProfilesTest, BadRowsAreRepairedAndNeverEmptyTheTable) {
    QJsonDocument document = QJsonDocument::fromJson(table(250));
    QJsonArray rows = document.array();
    const QString long_name = QStringLiteral("Oyuncu ile çok uzun bir takma ad ve daha");
    // QString counts UTF-16 units, and the emoji takes units 24 and 25. The limit of 24 has to
    // count whole characters: a cut at 24 units would leave half a surrogate pair.
    const QString emoji_cut = QString(23, u'a') + QString::fromUtf8("\xF0\x9F\x98\x80") + "b";  // 😀 is the 24th
    rows[1] = QJsonObject{{"account", account(0)}, {"name", "Kopya"}, {"skin", "plain"}};  // taken account
    rows[2] = QJsonObject{{"account", account(2).toUpper().replace('0', 'A')}, {"name", "Büyük"}};
    rows[3] = QJsonObject{{"account", account(3)}, {"name", long_name}, {"skin", "Bad Skin"}, {"x", 1}};
    rows[4] = QJsonObject{{"account", account(4)}};
    rows[5] = QJsonObject{{"account", account(5)}, {"name", QString::fromUtf8("yan\xE2\x80\xAEs")}, {"skin", 7}};
    rows[6] = QJsonObject{{"account", account(6)}, {"name", emoji_cut}, {"skin", "nova"}};
    rows[7] = 42;
    document.setArray(rows);
    use(document.toJson());
    const QVariantList all = BotProfiles::all();
    ASSERT_EQ(all.size(), 250);

    struct Expected {
        int row;
        QString name, skin;
        bool drawable;
    };
    // A fault costs a row just the field it is in. Row 1 keeps its name but loses the account that
    // row 0 already holds; row 3 keeps its account while its name is cut to "Oyuncu ile çok uzun
    // bir ", trailing space included.
    const Expected expected[] = {
        {1, "Kopya", "plain", false},
        {2, "Büyük", "plain", false},
        {3, long_name.left(24), "plain", true},
        {4, "Bot", "plain", true},
        {5, "Bot", "plain", true},
        {6, QString(23, u'a') + QString::fromUtf8("\xF0\x9F\x98\x80"), "nova", true},
        {7, "Bot", "plain", false},
        {8, "Oyuncu 8", "plain", true},
    };
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.row);
        const QVariantMap row = all[e.row].toMap();
        EXPECT_EQ(row.value("name").toString(), e.name);
        EXPECT_EQ(row.value("skin").toString(), e.skin);
        EXPECT_EQ(row.contains("account"), e.drawable);
        EXPECT_FALSE(row.contains("x"));
    }
    // Rows without an account are never drawn, even with nothing excluded.
    SeededRandom rng(3);
    // Rows 1, 2 and 7 have no account, which leaves 247 to draw from. Over 2000 draws, a choice
    // that could land on those three would almost surely show it.
    for (int i = 0; i < 2000; ++i) {
        EXPECT_TRUE(BotProfiles::choose(rng, {}).contains("account"));
    }
}

TEST_F(BotProfilesTest, AnInvalidTableIsReadAgainOnTheNextCall) {
    use(table(249));
    EXPECT_TRUE(BotProfiles::all().isEmpty());
    write("bots.json", table(250));
    EXPECT_EQ(BotProfiles::all().size(), 250);
    // A valid table is kept for the life of the process: a later change of the file is not read.
    write("bots.json", table(3));
    EXPECT_EQ(BotProfiles::all().size(), 250);
}

TEST_F(BotProfilesTest, ChooseSkipsExcludedAccounts) {
    use(table(250));
    QStringList excluded;
    for (int i = 0; i < 250; ++i) {
        // Leaves row 137 as the one eligible profile, so each of the twenty seeds must give it.
        if (i != 137) excluded.append(account(i));
    }
    for (quint64 seed = 1; seed <= 20; ++seed) {
        SeededRandom rng(seed);
        EXPECT_EQ(BotProfiles::choose(rng, excluded).value("account").toString(), account(137));
    }
    excluded.append(account(137));
    SeededRandom rng(3);
    EXPECT_TRUE(BotProfiles::choose(rng, excluded).isEmpty());
}

TEST_F(BotProfilesTest, ChooseIsDrivenByTheCallersGenerator) {
    use(table(250));
    // Both generators share a seed and are used once per round, so they stay in step as long as
    // choose() takes its randomness from the argument alone.
    SeededRandom a(99), b(99);
    QSet<QString> seen;
    for (int i = 0; i < 40; ++i) {
        const QVariantMap pick = BotProfiles::choose(a, {});
        EXPECT_EQ(pick, BotProfiles::choose(b, {}));
        seen.insert(pick.value("account").toString());
    }
    EXPECT_GT(seen.size(), 20);
}

TEST_F(BotProfilesTest, AReturnedCopyDoesNotChangeTheTable) {
    use(table(250));
    QStringList excluded;
    for (int i = 1; i < 250; ++i) excluded.append(account(i));
    SeededRandom rng(5);
    QVariantMap pick = BotProfiles::choose(rng, excluded);
    pick["name"] = QStringLiteral("Değişti");
    pick.remove("account");
    EXPECT_EQ(BotProfiles::choose(rng, excluded).value("name").toString(), QStringLiteral("Oyuncu 0"));
    EXPECT_EQ(BotProfiles::all().first().toMap().value("account").toString(), account(0));
}

}  // namespace

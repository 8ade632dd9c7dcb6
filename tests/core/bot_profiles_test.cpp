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
    void TearDown() override {
        BotProfiles::set_source(BotProfiles::DEFAULT_SOURCE);
        TempDataDir::TearDown();
    }
    void use(const QByteArray &bytes) {
        write("bots.json", bytes);
        BotProfiles::set_source(path("bots.json"));
    }
};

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

TEST_F(BotProfilesTest, MalformedContentGivesNoProfiles) {
    QByteArray duplicate = table(250);
    duplicate.replace(account(1).toUtf8(), account(0).toUtf8());
    QByteArray upper = table(250);
    upper.replace(account(10).toUtf8(), account(10).toUpper().toUtf8().replace("0", "A"));
    QByteArray long_name = table(250);
    long_name.replace("Oyuncu 5\"", "Oyuncu 5 ile çok uzun bir takma ad\"");
    QByteArray extra_key = table(250);
    extra_key.replace("\"skin\": \"plain\"", "\"skin\": \"plain\", \"x\": 1");
    const QByteArray cases[] = {"not json", "{\"rows\": []}", duplicate, upper, long_name, extra_key};
    for (const QByteArray &bytes : cases) {
        use(bytes);
        EXPECT_TRUE(BotProfiles::all().isEmpty()) << bytes.left(80).toStdString();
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

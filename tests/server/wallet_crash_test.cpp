/*
 * Checks that a server process killed while it is answering purchases comes back with a wallet
 * that adds up. One device key serves for every request, so the account stays the same across
 * restarts. The test gives the account a known sum while the server is stopped, sends a burst of
 * purchases, kills the server part way and compares coins plus owned items with that sum.
 */
#include "platform/connect_token.h"
#include "platform/device_key.h"
#include "server/server_database.h"
#include "support/server_process.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace kovrat::server {
namespace {

// The reference for the final check: coins left and the cost of what is owned must add up to
// exactly this.
constexpr qint64 START_COINS = 100000;

class WalletCrashTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(keys.isValid());
        ASSERT_TRUE(key.load_or_create(keys.filePath("device.pem")));
    }
    // Only starts the request; the caller waits for the reply and deletes it. Each call makes a
    // new token for the current time.
    QNetworkReply *shop(const QVariantMap &body) {
        QNetworkRequest request(server.url("/shop"));
        request.setRawHeader("Authorization",
                             "Bearer " + ConnectToken::make(key, QDateTime::currentSecsSinceEpoch()).toLatin1());
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QVariantMap full = body;
        full.insert("wallet_v", 3);
        return network.post(request, QJsonDocument::fromVariant(full).toJson(QJsonDocument::Compact));
    }
    QVariantMap wallet() {
        QNetworkReply *reply = shop({{"get", true}});
        EXPECT_TRUE(QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000));
        // deleteLater() acts only when control is back in the event loop, so the reply can still
        // be read below.
        reply->deleteLater();
        return QJsonDocument::fromJson(reply->readAll()).toVariant().toMap();
    }
    // Coins left plus what the owned priced items cost: what the account was given, if nothing was spent twice
    // or lost half-way.
    static qint64 accounted(const QVariantMap &state) {
        // With 99200 coins left and items of 300 and 500 owned, the total is 100000. A charge
        // without its item makes it smaller, an item without its charge larger.
        qint64 total = state.value("coins").toLongLong();
        const QVariantMap catalog = state.value("catalog").toMap();
        for (const QVariant &item : state.value("owned").toList()) total += catalog.value(item.toString()).toLongLong();
        return total;
    }

    QTemporaryDir keys;
    DeviceKey key;
    kovrat::testing::ServerProcess server;
    QNetworkAccessManager network;
};

TEST_F(WalletCrashTest, AServerKilledDuringABurstOfPurchasesRestartsWithAConsistentWallet) {
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    const QVariantMap first = wallet();
    const QString account = first.value("account").toString();
    ASSERT_EQ(account.size(), 32);
    server.stop();
    {
        // The inner block closes the query and the database before the server is started again on
        // the same file.
        ServerDatabase database;
        ASSERT_TRUE(database.open(server.database_file()));
        QSqlQuery give(database.connection());
        ASSERT_TRUE(give.exec(QStringLiteral("UPDATE accounts SET coins = %1 WHERE id = '%2'").arg(START_COINS).arg(account)));
    }
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    QStringList priced;
    const QVariantMap catalog = first.value("catalog").toMap();
    for (auto it = catalog.cbegin(); it != catalog.cend(); ++it) {
        if (it.value().toLongLong() > 0) priced.append(it.key());
    }
    ASSERT_GE(priced.size(), 20);

    // A burst of purchases, the same items twice over, and the server killed while they are answered.
    QList<QNetworkReply *> burst;
    // Buying every item twice checks that a repeated purchase neither charges nor adds the item
    // again.
    for (int round = 0; round < 2; ++round) {
        for (const QString &item : priced) burst.append(shop({{"buy", item}}));
    }
    // At least 40 requests are out, so stopping at 8 finished leaves others unanswered when the
    // kill comes.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return std::count_if(burst.cbegin(), burst.cend(), [](QNetworkReply *r) { return r->isFinished(); }) >= 8;
    }, 10000));
    server.kill();
    // Losing the connection finishes the remaining replies with an error, so all can be deleted.
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::all_of(burst.cbegin(), burst.cend(), [](QNetworkReply *r) { return r->isFinished(); }); },
                    5000));
    qDeleteAll(burst);

    ASSERT_TRUE(server.start()) << server.output().toStdString();
    const QVariantMap after = wallet();
    EXPECT_EQ(after.value("account"), account);
    EXPECT_EQ(accounted(after), START_COINS);
    // Without this the sum would also hold if nothing had been bought.
    EXPECT_LT(after.value("coins").toLongLong(), START_COINS) << "some purchases went through before the kill";
    const QStringList owned = after.value("owned").toStringList();
    EXPECT_EQ(QSet<QString>(owned.cbegin(), owned.cend()).size(), owned.size());
}

}  // namespace
}  // namespace kovrat::server

/*
 * Exercises CoinWallet through the HTTP requests it sends, once against the real server and
 * otherwise against scripted replies. A request passes through run(), which sends it, waits for
 * the wallet to go idle and hands back the signals that fired. The wallet shares its RemoteMarket
 * with the fixture, so a fetched state can be checked on both sides: in wallet.state and in the
 * market's revision. Tests that need to look at the wallet while a request is still open call
 * send() directly instead. Failure texts are compared word for word, since they are the argument
 * of the failed signal.
 */
#include "core/catalog/cosmetic_catalog.h"
#include "core/catalog/remote_market.h"
#include "services/account_client_test.h"
#include "services/coin_wallet.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>

namespace kovrat {
namespace {

class CoinWalletTest : public testing::AccountClientTest {
protected:
    // One request and the wallet's signals it brought.
    struct Outcome {
        int changed = 0;
        int redeemed = 0;
        QStringList purchased;
        QStringList failed;
    };
    // The spies are connected before send(), so a signal fired inside that call is counted as
    // well. An empty item and an empty promo make the request a plain fetch of the wallet.
    Outcome run(const QString &base, const QString &owner, const QString &item = {}, const QVariantMap &quote = {},
                const QString &promo = {}) {
        QSignalSpy changed(&wallet, &CoinWallet::changed), redeemed(&wallet, &CoinWallet::redeemed),
            purchased(&wallet, &CoinWallet::purchased), failed(&wallet, &CoinWallet::failed);
        EXPECT_TRUE(wallet.send(base, &identity, owner, item, quote, promo));
        // This waits on the busy flag, not on a signal, so a request that ends in any of the four
        // signals is handled alike. The server has to answer within these 8 s; the time-out test
        // does not use run().
        EXPECT_TRUE(QTest::qWaitFor([&] { return !wallet.busy; }, 8000));
        Outcome out{int(changed.size()), int(redeemed.size()), {}, {}};
        for (const auto &args : purchased) out.purchased.append(args.at(0).toString());
        for (const auto &args : failed) out.failed.append(args.at(0).toString());
        return out;
    }

    // The wallet is constructed from the market, so the market must stay declared first: members
    // are built in this order and destroyed in reverse.
    RemoteMarket market;
    CoinWallet wallet{market};
};

TEST_F(CoinWalletTest, FetchesBuysAndRacesTheServersPrice) {
    const QString owner = account_code();
    ASSERT_EQ(owner.size(), 32);
    const Outcome fetched = run(server.origin(), owner);
    ASSERT_EQ(fetched.changed, 1) << fetched.failed.join(" ").toStdString();
    EXPECT_EQ(wallet.state.value("schema"), 2);
    // The fetch went through the wallet alone, so this revision shows that the wallet passed its
    // catalogue on to the market.
    EXPECT_EQ(market.revision(), 1) << "the wallet's catalogue is installed";
    EXPECT_TRUE(wallet.owns("disk", "plain"));
    // Nothing to spend: the server refuses and the held state stays.
    QString item;
    const QVariantMap catalog = wallet.state.value("catalog").toMap();
    // Picks the first product in key order with a price above 0. Free products such as disk:plain
    // cost 0 and would not test the balance.
    for (auto it = catalog.cbegin(); it != catalog.cend() && item.isEmpty(); ++it) {
        if (it.value().toLongLong() > 0) item = it.key();
    }
    const Outcome poor = run(server.origin(), owner, item);
    EXPECT_EQ(poor.failed, QStringList{"Saflaştırılmış Disk bakiyen yetersiz."});
    EXPECT_EQ(wallet.state.value("schema"), 2);
    // A quote the server no longer holds: the text the main controller refetches on.
    const Outcome stale = run(server.origin(), owner, item, {{"revision", 7}, {"price", 1}});
    // The quote named revision 7 at price 1 while the market holds revision 1.
    ASSERT_EQ(stale.failed.size(), 1);
    EXPECT_TRUE(stale.failed.first().startsWith(QStringLiteral("Fiyat veya kampanya")));
    // A state for another account is never taken.
    const Outcome other = run(server.origin(), QString(32, u'0'));
    // Thirty-two characters satisfy the check on the owner, so the request does go out and it is
    // the reply that is turned down, with the general failure text.
    EXPECT_EQ(other.failed, QStringList{"Market işlemi tamamlanamadı. Yeniden dene."});
    EXPECT_TRUE(wallet.state.isEmpty()) << "another owner drops the held state";
}

TEST_F(CoinWalletTest, APromoRetryReusesItsRequestIdUntilAFourHundred) {
    const QString owner = QString(32, u'a');
    scripted.never_answer();
    QSignalSpy failed(&wallet, &CoinWallet::failed);
    ASSERT_TRUE(wallet.send(scripted_origin(), &identity, owner, {}, {}, "KOD1"));
    // The pending redemption is already readable when send() returns, before any reply, so the id
    // exists even if the connection is lost.
    const QString first = wallet.pending_redemption.value("request_id").toString();
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(first).hasMatch());
    // Ten seconds leave room for the wallet's own 8 s limit. After a time-out it is unknown
    // whether the code was spent, so the operation has to stay pending with its id.
    ASSERT_TRUE(failed.wait(10000)) << "the 8 s time-out";
    ASSERT_TRUE(wallet.send(scripted_origin(), &identity, owner, {}, {}, "KOD1"));
    EXPECT_EQ(wallet.pending_redemption.value("request_id"), first) << "a retry of the same code";
    const QByteArray sent = scripted.requests().last();
    // Header names are case-insensitive in HTTP, so both spellings count.
    EXPECT_TRUE(sent.contains("Cache-Control: no-store") || sent.contains("cache-control: no-store"));
    // The second request is still unanswered. Dropping it here leaves the 404 below as the one
    // reply that run() measures.
    wallet.clear();
    script(404, QVariantMap{{"error", "PROMO_INVALID"}});
    EXPECT_EQ(run(scripted_origin(), owner, {}, {}, "KOD1").failed, QStringList{"Kod geçersiz."});
    EXPECT_TRUE(wallet.pending_redemption.isEmpty()) << "a 4xx ends the operation";
    script(503, QVariantMap{{"error", "X"}});
    run(scripted_origin(), owner, {}, {}, "KOD2");
    const QString second = wallet.pending_redemption.value("request_id").toString();
    EXPECT_FALSE(second.isEmpty()) << "a 5xx keeps it";
    run(scripted_origin(), owner, {}, {}, "KOD3");
    EXPECT_NE(wallet.pending_redemption.value("request_id"), second) << "another code draws a new id";
}

TEST_F(CoinWalletTest, FailureTextsAndStaleReplies) {
    const QString owner = QString(32, u'a');
    struct Case {
        int status;
        QByteArray body;
        const char *text;
    };
    // The 409 rows pair an error code with its own text. The remaining rows share the general
    // text: an unknown code, a state of schema 1, a body with a non-ASCII byte and a JSON array.
    const Case cases[] = {
        {409, R"({"error":"SHOP_CHANGED"})", "Fiyat veya kampanya değişti. Marketi yenile."},
        {409, R"({"error":"PRODUCT_UNAVAILABLE"})", "Bu ürün satıştan kaldırıldı."},
        {409, R"({"error":"HEARTS_INSUFFICIENT"})", "Disk Kalbi bakiyen yetersiz."},
        {409, R"({"error":"WALLET_FULL"})", "Saflaştırılmış Disk bakiyesi üst sınırına ulaştın."},
        {409, R"({"error":"CHOREOGRAPHY_REQUIRED"})", "Önce renk paketine ait koreografiyi satın al."},
        {500, R"({"error":"NOPE"})", "Market işlemi tamamlanamadı. Yeniden dene."},
        {200, R"({"schema":1})", "Market işlemi tamamlanamadı. Yeniden dene."},
        {200, "{\"error\":\"PROMO_INVALID\xc3\xbc\"}", "Market işlemi tamamlanamadı. Yeniden dene."},
        {200, "[1]", "Market işlemi tamamlanamadı. Yeniden dene."},
    };
    for (const Case &c : cases) {
        // The raw bytes go straight to answer(), because script() would serialise them as JSON and
        // could not send a malformed body.
        scripted.answer(c.status, c.body);
        // Comparing with a list of one text also proves that failed fired exactly once.
        EXPECT_EQ(run(scripted_origin(), owner, "disk:plain").failed, QStringList{QString::fromUtf8(c.text)})
            << c.body.toStdString();
    }
    // A reply that arrives after clear() is dropped.
    scripted.answer(409, R"({"error":"SHOP_CHANGED"})");
    QSignalSpy failed(&wallet, &CoinWallet::failed);
    ASSERT_TRUE(wallet.send(scripted_origin(), &identity, owner));
    wallet.clear();
    // The wait runs the event loop, which gives the reply time to arrive; without it the empty spy
    // would prove nothing.
    QTest::qWait(300);
    EXPECT_TRUE(failed.isEmpty());
    // Refused preconditions say nothing.
    EXPECT_FALSE(wallet.send("ftp://127.0.0.1", &identity, owner));
    EXPECT_FALSE(wallet.send(scripted_origin(), &identity, "short"));
    // The return value false is the caller's one sign that no request was started.
    EXPECT_TRUE(failed.isEmpty());
}

// Starts from a state the real server sent and changes one member per case, so that a refusal can
// be traced to that member.
TEST_F(CoinWalletTest, ValidationRejectsWhatTheRulesForbid) {
    const QString owner = account_code();
    ASSERT_EQ(run(server.origin(), owner).changed, 1);
    const QVariantMap good = wallet.state;
    ASSERT_TRUE(wallet.valid(good));
    // An invalid QVariant removes the key and any other value replaces it. The copy leaves the
    // good state untouched for the next case.
    auto with = [&](const QString &key, const QVariant &value) {
        QVariantMap changed = good;
        if (value.isValid()) {
            changed.insert(key, value);
        } else {
            changed.remove(key);
        }
        return changed;
    };
    QVariantList repeated = good.value("owned").toList();
    repeated.append(repeated.first());
    // A free product must be among the owned ones, and the next case gives that same product a
    // price, which is refused too.
    QVariantList missing_free = good.value("owned").toList();
    missing_free.removeAll(QString("disk:plain"));
    QVariantMap free_priced = good.value("catalog").toMap();
    free_priced.insert("disk:plain", 1);
    // The catalogue has to match the known products in both directions: an unknown key is refused
    // here, and a dropped one below.
    QVariantMap extra = good.value("catalog").toMap();
    extra.insert("disk:no_such", 5);
    QVariantMap lacking = good.value("catalog").toMap();
    lacking.remove(lacking.lastKey());
    const QVariantMap cases[] = {
        with("hearts", QVariant()),
        with("owned", repeated),
        with("owned", missing_free),
        with("catalog", free_priced),
        with("catalog", extra),
        with("catalog", lacking),
        with("rewards", QVariantList{QVariantMap{{"match", QString(32, u'b')}, {"coins", 161}}}),
        with("time", 0),
        with("schema", 3),
    };
    for (const QVariantMap &c : cases) EXPECT_FALSE(wallet.valid(c));
    // The upper bound for coins is inclusive: 160 passes here, while 161 is refused in the table
    // above.
    EXPECT_TRUE(wallet.valid(with("rewards", QVariantList{QVariantMap{{"match", QString(32, u'B')}, {"coins", 160}}})));
}

}  // namespace
}  // namespace kovrat

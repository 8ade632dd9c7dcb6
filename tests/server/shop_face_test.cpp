/*
 * Sends shop requests to a running account server and judges the replies by status, error code or
 * the wallet they carry. SetUp stores the promo code KOVRAT500, reads the account id and shop
 * revision from the first wallet, and lists the priced items cheapest first. Tests get a balance
 * by redeeming a code or by a direct UPDATE of the accounts table, and coins() or wallet() then
 * fetches a fresh wallet to see what changed.
 */
#include "core/catalog/cosmetic_catalog.h"

#include <algorithm>
#include "server/accounts/account_face.h"
#include "server/faces/shop_face.h"
#include "server/account_server_test.h"
#include "support/server_process.h"

#include <QProcess>

namespace kovrat::server {
namespace {

const QString REQUEST_A = QString(32, QLatin1Char('a'));
const QString REQUEST_B = QString(32, QLatin1Char('b'));

class ShopFaceTest : public AccountServerTest {
protected:
    void SetUp() override {
        AccountServerTest::SetUp();
        // A skip or fatal failure inside the base SetUp only returns from that function, so
        // without this check the lines below would go on without a ready server.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(server.account_face().store().add_promo("KOVRAT500", {500, 20}));
        const QVariantMap state = wallet();
        account = state.value("account").toString();
        // An empty store means revision 0, otherwise 1. The quotes below must name the current
        // revision, and revision + 1 serves as a wrong one.
        revision = state.value("store").toMap().isEmpty() ? 0 : 1;
        const QVariantMap catalog = state.value("catalog").toMap();
        for (auto it = catalog.cbegin(); it != catalog.cend(); ++it) {
            if (it.value().toLongLong() > 0) priced.append(it.key());
        }
        // The map hands out items in key order. Sorting by price makes priced.at(0) the cheapest
        // and guarantees that priced.at(1) costs at least as much.
        std::sort(priced.begin(), priced.end(), [&](const QString &a, const QString &b) {
            return catalog.value(a).toLongLong() < catalog.value(b).toLongLong();
        });
        // The tests buy two different items, and the 500 coins of the promo code must cover the
        // first one.
        ASSERT_GE(priced.size(), 2);
        ASSERT_LE(catalog.value(priced.at(0)).toLongLong(), 500);
    }
    QVariantMap wallet() {
        const ServerReply reply = shop({{"get", true}});
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
        return json(reply);
    }
    ServerReply shop(QVariantMap body, const DeviceKey *device = nullptr) {
        body.insert("wallet_v", 3);
        return post("/shop", body, device);
    }
    qint64 price(const QString &item) { return wallet().value("catalog").toMap().value(item).toLongLong(); }
    qint64 coins() { return wallet().value("coins").toLongLong(); }

    QString account;
    qint64 revision = 0;
    QStringList priced;
};

TEST_P(ShopFaceTest, TheWalletCarriesTheServersCatalogueAndTheFreeItems) {
    const QVariantMap state = wallet();
    EXPECT_EQ(state.value("schema"), 2);
    EXPECT_EQ(state.size(), 10);
    EXPECT_EQ(state.value("coins"), 0);
    EXPECT_EQ(state.value("hearts"), 0);
    EXPECT_EQ(state.value("rewards").toList().size(), 0);
    const QVariantMap catalog = state.value("catalog").toMap();
    for (const QString &free : CosmeticCatalog::FREE) {
        EXPECT_TRUE(state.value("owned").toStringList().contains(free)) << free.toStdString();
        EXPECT_EQ(catalog.value(free), 0) << free.toStdString();
        EXPECT_FALSE(state.value("heart_prices").toMap().contains(free));
    }
    EXPECT_GT(state.value("time").toLongLong(), 1'700'000'000);
    // An unknown key is refused, not ignored. The next request goes through post() because shop()
    // would add the wallet_v that has to be absent.
    EXPECT_EQ(shop({{"get", true}, {"extra", 1}}).error_code(), "BAD_REQUEST");
    EXPECT_EQ(post("/shop", {{"get", true}}).error_code(), "BAD_REQUEST") << "no wallet_v";
}

TEST_P(ShopFaceTest, AQuoteThatNoLongerHoldsChargesNothing) {
    // Gives 500 coins and 20 hearts, so the coin quotes below fail on their terms and not for lack
    // of money.
    ASSERT_EQ(shop({{"code", "kovrat500"}, {"request_id", REQUEST_A}}).status, 200);
    const QString item = priced.first();
    const qint64 cost = price(item);
    struct Case {
        QVariantMap quote;
        const char *error;
    };
    // Well-formed quotes that differ from the shop in revision, price or currency get
    // SHOP_CHANGED. A currency the shop does not know makes the request malformed instead.
    const Case cases[] = {
        {{{"revision", revision + 1}, {"price", cost}}, "SHOP_CHANGED"},
        {{{"revision", revision}, {"price", cost - 1}}, "SHOP_CHANGED"},
        {{{"revision", revision}, {"price", cost}, {"currency", "hearts"}}, "SHOP_CHANGED"},
        {{{"revision", revision}, {"price", cost}, {"currency", "gold"}}, "BAD_REQUEST"},
    };
    for (const Case &c : cases) {
        QVariantMap body = c.quote;
        body.insert("buy", item);
        EXPECT_EQ(shop(body).error_code(), c.error);
        EXPECT_EQ(coins(), 500) << "nothing charged";
    }
    EXPECT_EQ(shop({{"buy", "disk:no_such_disk"}}).error_code(), "PRODUCT_UNAVAILABLE");

    const ServerReply bought = shop({{"buy", item}, {"revision", revision}, {"price", cost}});
    ASSERT_EQ(bought.status, 200);
    EXPECT_TRUE(json(bought).value("owned").toStringList().contains(item));
    EXPECT_EQ(json(bought).value("coins"), 500 - cost);
    // Buying what is owned again charges nothing.
    EXPECT_EQ(json(shop({{"buy", item}})).value("coins"), 500 - cost);

    // Hearts at the heart price.
    const QString second = priced.at(1);
    const qint64 hearts = ShopFace::heart_price(price(second));
    const ServerReply with_hearts =
        shop({{"buy", second}, {"revision", revision}, {"price", hearts}, {"currency", "hearts"}});
    // The heart price follows from the catalogue, so either outcome can be right: at a price of 15
    // the wallet keeps 5 hearts, at 25 the purchase is refused because only 20 are there.
    if (hearts <= 20) {
        ASSERT_EQ(with_hearts.status, 200) << with_hearts.body.toStdString();
        EXPECT_EQ(json(with_hearts).value("hearts"), 20 - hearts);
    } else {
        EXPECT_EQ(with_hearts.error_code(), "HEARTS_INSUFFICIENT");
    }
}

TEST_P(ShopFaceTest, TwoPurchasesNeverSpendTheSameCoinsTwice) {
    const qint64 first = price(priced.at(0));
    // The balance is set to exactly the cheaper price. The first purchase brings it to 0, and the
    // second item costs more than 0, so it must be refused and stay unowned.
    ASSERT_TRUE(server.account_face().store().run("UPDATE accounts SET coins = ? WHERE id = ?", {first, account}));
    const ServerReply a = shop({{"buy", priced.at(0)}});
    const ServerReply b = shop({{"buy", priced.at(1)}});
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(b.error_code(), "COINS_INSUFFICIENT");
    EXPECT_EQ(coins(), 0);
    EXPECT_FALSE(wallet().value("owned").toStringList().contains(priced.at(1)));
}

TEST_P(ShopFaceTest, APromoCodeCountsOncePerAccountWhateverTheRetries) {
    const ServerReply first = shop({{"code", " kovrat500 "}, {"request_id", REQUEST_A}});
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(json(first).value("coins"), 500);
    // The same request again (its reply was lost) answers the wallet without a second credit.
    const ServerReply retry = shop({{"code", "KOVRAT500"}, {"request_id", REQUEST_A}});
    EXPECT_EQ(retry.status, 200);
    EXPECT_EQ(json(retry).value("coins"), 500);
    // Another request for the same code is a second use.
    EXPECT_EQ(shop({{"code", "KOVRAT500"}, {"request_id", REQUEST_B}}).error_code(), "PROMO_INVALID");
    EXPECT_EQ(coins(), 500);
    // Another account may use it once too; an unknown code is refused with 404.
    EXPECT_EQ(json(shop({{"code", "KOVRAT500"}, {"request_id", REQUEST_B}}, &second_key)).value("coins"), 500);
    // REQUEST_A already went through with KOVRAT500, yet it does not answer for a different code.
    const ServerReply unknown = shop({{"code", "NOPE"}, {"request_id", REQUEST_A}});
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(unknown.error_code(), "PROMO_INVALID");
    // Still 32 characters, but the capital A makes the id malformed.
    EXPECT_EQ(shop({{"code", "KOVRAT500"}, {"request_id", "A" + REQUEST_A.mid(1)}}).error_code(), "BAD_REQUEST");

    // Adding 200 to MAX_BALANCE - 100 would pass the limit by 100, and the server refuses such a
    // credit with an error.
    ASSERT_TRUE(server.account_face().store().run("UPDATE accounts SET coins = ? WHERE id = ?",
                                                  {ShopFace::MAX_BALANCE - 100, account}));
    ASSERT_TRUE(server.account_face().store().add_promo("MORE", {200, 0}));
    EXPECT_EQ(shop({{"code", "MORE"}, {"request_id", REQUEST_B}}).error_code(), "WALLET_FULL");
}

// The operator stores a promo code with the server's command line; players redeem it once, and the code's worth
// cannot be changed by storing it again.
TEST_P(ShopFaceTest, TheOperatorAddsAPromoCodeFromTheCommandLine) {
    auto add = [&](const QStringList &values) {
        QProcess command;
        // The command runs as a separate process while the server under test is up, so the server
        // must find the new code without a restart.
        command.start(testing::ServerProcess::executable(),
                      storage_arguments() + QStringList{QStringLiteral("--add-promo-code")} + values);
        EXPECT_TRUE(command.waitForFinished(20000));
        return std::make_pair(command.exitCode(), QString::fromUtf8(command.readAllStandardError()));
    };
    const auto [stored, stored_error] = add({"yeniyil", "750", "5"});
    ASSERT_EQ(stored, 0) << stored_error.toStdString();
    // Stored in lower case and redeemed in capitals, the code is still found.
    const QVariantMap after = json(shop({{"code", "YENIYIL"}, {"request_id", REQUEST_A}}));
    EXPECT_EQ(after.value("coins"), 750);
    EXPECT_EQ(after.value("hearts"), 5);

    const auto [again, again_error] = add({"YENIYIL", "99999", "0"});
    EXPECT_EQ(again, 1);
    EXPECT_TRUE(again_error.contains(QStringLiteral("exists already"))) << again_error.toStdString();
    // The second account redeems here, since the first has had its one use. 750 shows that the
    // refused command did not write its 99999.
    EXPECT_EQ(json(shop({{"code", "YENIYIL"}, {"request_id", REQUEST_A}}, &second_key)).value("coins"), 750)
        << "the worth stays what players were promised";
}

INSTANTIATE_TEST_SUITE_P(Storage, ShopFaceTest, ::testing::Values("sqlite", "postgresql"));

}  // namespace
}  // namespace kovrat::server

// The market page against the real kovrat-server on loopback: the wallet arrives, a gift code adds coins, a
// product bought with coins is charged once and owned, and a price that changes between the review and the
// confirmation answers SHOP_CHANGED without a charge.
#include "core/catalog/remote_market.h"
#include "engine/loop/application_notices.h"
#include "engine/loop/frame_loop.h"
#include "market/market_preview_dialog.h"
#include "market/chest_reward_screen.h"
#include "market/market_screen.h"
#include "market/visual_review_dialog.h"
#include "services/coin_wallet.h"
#include "shell/main_controller.h"
#include "shell/screen_print.h"
#include "support/server_process.h"
#include "support/server_sql.h"
#include "support/shell_phone.h"
#include "support/temp_data_dir.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QLabel>
#include <QMessageBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kovrat {
namespace {

using kovrat::testing::ServerProcess;

// Drives the real controller and its widgets against a server process that belongs to the test, so
// a purchase runs the full path from button through review dialog to server and back into the
// wallet. A test opens the market, writes a gift code row straight into the server's database,
// redeems it through the page and then buys. Balance, prices and ownership are read from the
// controller's wallet, which changes when an answer arrives, so steps that need the server poll
// with a time limit. The page must be open with its wallet loaded before the other helpers are
// used.
class MarketPurchaseTest : public kovrat::testing::TempDataDir {
protected:
    // The server starts before the controller is given an address, because its origin is read from
    // the running process. A failed start returns from here with the controller still null;
    // googletest then skips the test body but still calls TearDown, where resetting a null pointer
    // does nothing.
    void SetUp() override {
        TempDataDir::SetUp();
        ASSERT_TRUE(server.start()) << server.output().toStdString();
        controller = kovrat::testing::start_controller(market, loop, folder.filePath("device.key"));
        controller->resize(1280, 720);
        controller->show();
        controller->set_server_url(server.origin());
    }
    void TearDown() override {
        // The controller goes while the market, loop and server it was set up with still exist,
        // and before the base class clears up.
        controller.reset();
        // The name must match the connection name that sql() passes, or the connection stays
        // registered for the next test.
        QSqlDatabase::removeDatabase(QStringLiteral("market-test"));
        TempDataDir::TearDown();
    }
    // Returns whether the condition came true within the limit, so callers assert on it. A
    // condition that is always false turns it into a plain wait.
    bool until(const std::function<bool()> &done, qint64 limit_ms = 10000) {
        return kovrat::testing::wait_until(done, limit_ms);
    }
    // Writes to the database file while the server is running, without going through its requests.
    // The values fill the question marks in order.
    bool sql(const QString &statement, const QVariantList &values = {}) {
        return kovrat::testing::server_sql(server.database_file(), QStringLiteral("market-test"), statement, values);
    }
    MarketScreen *screen() { return controller->shown_market(); }
    // The market page with its wallet in and its catalogue built.
    void open_market() {
        controller->online_from_menu(QStringLiteral("market"));
        // An idle wallet can still be empty, so a filled state and an idle wallet are both
        // required. The page pointer is tested before it is used, since it can be null while the
        // page is being opened. A failed assertion leaves just this helper, which is why callers
        // wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(until([&] { return controller->screen() == Screen::MARKET && screen() && !screen()->catalog_loading() &&
                                       !screen()->wallet_state().isEmpty() && !screen()->wallet_busy(); }))
            << screen_name(controller->screen()).toStdString();
    }
    // Waits for the wallet to be idle, not for success: a refused code ends the wait too, so
    // callers check the balance themselves. The click has to mark the wallet busy before it
    // returns, or the wait would end at once.
    void redeem(const QString &code) {
        screen()->findChild<QPushButton *>("OpenPromoCode")->click();
        screen()->findChild<QLineEdit *>("MarketPromoCode")->setText(code);
        screen()->findChild<QPushButton *>("RedeemPromoCode")->click();
        ASSERT_TRUE(until([&] { return !controller->existing_wallet()->busy; }));
    }
    // A missing balance reads as 0. The wallet must already exist, so call this after
    // open_market().
    qint64 coins() { return controller->existing_wallet()->state.value("coins").toLongLong(); }
    // Presses the main action on `id` of the disk category and returns the review that opens.
    VisualReviewDialog *review_of(const QString &id) {
        screen()->show_category("disk");
        // The index is looked up after the category is switched, as it has to match the list now
        // shown. An id that is not in the list gives -1.
        screen()->select_skin(int(screen()->ids().indexOf(id)));
        screen()->findChild<QPushButton *>("EquipSkin")->click();
        // There is no wait here: the dialog has to be open by the time the click returns. Callers
        // check for null.
        return controller->purchase_review();
    }

    ServerProcess server;
    QTemporaryDir folder;
    RemoteMarket market;
    FrameLoop loop;
    ApplicationNotices notices;
    std::unique_ptr<MainController> controller;
};

// The system back key closes the large preview as it closes the other pop-ups, and the market stays; Escape,
// which the dialog also takes for itself, does the same. The next back key leaves the market.
TEST_F(MarketPurchaseTest, TheBackKeyClosesTheLargePreviewBeforeItLeavesTheMarket) {
    controller->watch(&notices);
    ASSERT_NO_FATAL_FAILURE(open_market());
    auto *inspect = screen()->findChild<QPushButton *>("InspectMarketItem");
    ASSERT_TRUE(inspect && inspect->isEnabled());
    for (const Qt::Key key : {Qt::Key_Back, Qt::Key_Escape}) {
        SCOPED_TRACE(key == Qt::Key_Back ? "back" : "escape");
        inspect->click();
        // Leaving the market would take the preview with its page.
        QPointer<MarketPreviewDialog> preview = screen()->inspection();
        ASSERT_TRUE(preview && preview->isVisible());
        // The key is sent to a native window, and windowHandle() is null for a widget that has
        // none yet.
        ASSERT_TRUE(preview->windowHandle());
        QTest::keyClick(preview->windowHandle(), key);
        // The pointer must still be set: a preview destroyed along with its page would make it
        // null and must not pass as closed.
        EXPECT_TRUE(until([&] { return preview && !preview->isVisible(); }, 3000)) << "the key closes the preview";
        ASSERT_EQ(controller->screen(), Screen::MARKET) << screen_name(controller->screen()).toStdString();
    }

    QTest::keyClick(controller->windowHandle(), Qt::Key_Back);
    EXPECT_TRUE(until([&] { return controller->screen() == Screen::MENU; }, 3000))
        << screen_name(controller->screen()).toStdString();
}

TEST_F(MarketPurchaseTest, AGiftCodeThenAPurchaseWithCoins) {
    ASSERT_NO_FATAL_FAILURE(open_market());
    EXPECT_EQ(screen()->wallet_state().value("schema"), 2) << "the signed market came with the wallet";
    EXPECT_GT(market.revision(), 0);
    ASSERT_TRUE(sql("INSERT INTO promo_codes (code, coins, hearts) VALUES (?, ?, ?)", {"KOVRAT900", 900, 0}));
    // The stored code is KOVRAT900, so lower case and blanks around it must not matter.
    ASSERT_NO_FATAL_FAILURE(redeem(" kovrat900 "));
    EXPECT_EQ(coins(), 900);
    EXPECT_EQ(screen()->findChild<QLabel *>("PromoNote")->text(), "900 Saflaştırılmış Disk hesabına eklendi.")
        << "the amount the balance grew by";

    const QString item = QStringLiteral("disk:aurora");
    // The price is taken from the wallet's catalogue, so the test does not depend on a fixed
    // amount. A missing entry would read as 0, which the next check catches.
    const qint64 price = controller->existing_wallet()->state.value("catalog").toMap().value(item).toLongLong();
    ASSERT_GT(price, 0);
    ASSERT_LE(price, 900);
    VisualReviewDialog *review = review_of("aurora");
    ASSERT_TRUE(review);
    EXPECT_EQ(review->objectName(), "PurchaseConfirmation");
    EXPECT_EQ(review->payment_currency, "coins");
    // The second press moves the selection to carbon but must hand back the dialog already open
    // for aurora. Confirming it has to buy aurora, whatever is selected by then.
    EXPECT_EQ(review_of("carbon"), review) << "one review at a time";
    EXPECT_EQ(screen()->findChildren<VisualReviewDialog *>().size(), 1);
    review->confirm_button()->click();
    // Brings the selection back to aurora, since the button text checked below follows the
    // selected product.
    screen()->select_skin(int(screen()->ids().indexOf("aurora")));
    ASSERT_TRUE(until([&] { return controller->existing_wallet()->state.value("owned").toStringList().contains(item); }));
    // An exact difference shows a single charge: at a price of 300 the balance is 600, while a
    // double charge would leave 300.
    EXPECT_EQ(coins(), 900 - price);
    EXPECT_EQ(screen()->note->text(), "Ürün koleksiyonuna eklendi.");
    EXPECT_EQ(screen()->findChild<QPushButton *>("EquipSkin")->text(), "Aktif et");

    // Equipping it saves the look.
    screen()->findChild<QPushButton *>("EquipSkin")->click();
    EXPECT_EQ(controller->preferences().disk_skin, "aurora");
    EXPECT_EQ(screen()->findChild<QPushButton *>("EquipSkin")->text(), "Aktif");
}

TEST_F(MarketPurchaseTest, APriceChangeBetweenReviewAndConfirmationChargesNothing) {
    ASSERT_NO_FATAL_FAILURE(open_market());
    ASSERT_TRUE(sql("INSERT INTO promo_codes (code, coins, hearts) VALUES (?, ?, ?)", {"ALTIN", 2000, 0}));
    ASSERT_NO_FATAL_FAILURE(redeem("ALTIN"));
    ASSERT_EQ(coins(), 2000);
    VisualReviewDialog *review = review_of("aurora");
    ASSERT_TRUE(review);

    // The server publishes a new catalogue in which the disc costs more, while the review is open.
    ASSERT_TRUE(market.catalog);
    // This is a copy, so the client's own catalogue keeps the old revision and price while the
    // review is open.
    MarketCatalog next = *market.catalog;
    next.revision += 1;
    // Taken by reference, or the new price would be lost with the loop variable.
    for (MarketOffer &offer : next.offers) {
        if (offer.id == u"disk:aurora") offer.price += 50;
    }
    ASSERT_TRUE(sql("INSERT INTO signed_documents (kind, revision, payload, published_at) VALUES (?, ?, ?, ?)",
                    {"market", next.revision, QString::fromUtf8(next.to_json()), QDateTime::currentSecsSinceEpoch()}));
    review->confirm_button()->click();
    ASSERT_TRUE(until([&] { return screen()->note->text() == u"Fiyat veya kampanya değişti. Marketi yenile."; }));
    EXPECT_EQ(coins(), 2000) << "nothing charged";
    // The market asks again by itself and then shows the new revision and price.
    ASSERT_TRUE(until([&] { return market.revision() == next.revision && !controller->existing_wallet()->busy; }));
    EXPECT_FALSE(controller->existing_wallet()->state.value("owned").toStringList().contains("disk:aurora"));
    // Read again after the refresh, because the charge checked at the end must be the new price
    // and not the one from the first review.
    const qint64 price = controller->existing_wallet()->state.value("catalog").toMap().value("disk:aurora").toLongLong();
    VisualReviewDialog *again = review_of("aurora");
    ASSERT_TRUE(again);
    again->confirm_button()->click();
    ASSERT_TRUE(until([&] { return controller->existing_wallet()->state.value("owned").toStringList().contains("disk:aurora"); }));
    EXPECT_EQ(coins(), 2000 - price);
}

TEST_F(MarketPurchaseTest, AReviewConfirmedAfterLeavingTheMarketSendsNothing) {
    ASSERT_NO_FATAL_FAILURE(open_market());
    ASSERT_TRUE(sql("INSERT INTO promo_codes (code, coins, hearts) VALUES (?, ?, ?)", {"BIN", 1000, 0}));
    ASSERT_NO_FATAL_FAILURE(redeem("BIN"));
    VisualReviewDialog *review = review_of("aurora");
    ASSERT_TRUE(review);
    // The server address changes under the open review: the step is dropped.
    const QString origin = controller->server_origin();
    controller->set_server_url(QStringLiteral("http://127.0.0.1:9"));
    // No events are processed between the two address changes, so the step has to be dropped
    // inside this click.
    review->confirm_button()->click();
    controller->set_server_url(origin);
    EXPECT_FALSE(controller->existing_wallet()->busy);
    // The result is ignored on purpose. The 300 ms give a wrongly sent purchase time to show up,
    // as the checks below would otherwise pass before any answer could arrive.
    until([] { return false; }, 300);
    EXPECT_FALSE(controller->existing_wallet()->state.value("owned").toStringList().contains("disk:aurora"));
    EXPECT_EQ(coins(), 1000);
}

// A chest from the market's chest tab: bought at the server's price after its review, then opened from the
// inventory; the prize is drawn by the server and shown on the reward screen, and it is the account's.
TEST_F(MarketPurchaseTest, AChestIsBoughtThenOpenedAndItsPrizeShown) {
    ASSERT_NO_FATAL_FAILURE(open_market());
    ASSERT_TRUE(sql("INSERT INTO promo_codes (code, coins, hearts) VALUES (?, ?, ?)", {"SANDIK", 1000, 0}));
    ASSERT_NO_FATAL_FAILURE(redeem("SANDIK"));
    screen()->findChild<QPushButton *>("MarketExtras")->click();
    ASSERT_EQ(controller->screen(), Screen::MARKET_ACTIVITY);
    QPushButton *buy = nullptr;
    ASSERT_TRUE(until([&] {
        buy = controller->pages().page()->findChild<QPushButton *>("BuyChest");
        return buy != nullptr;
    })) << controller->pages().status()->text().toStdString();
    EXPECT_EQ(buy->text(), "300 DİSK  /  30 KALP");
    buy->click();
    // Found straight after the click, so the review must open without blocking; a modal loop would
    // keep click() from returning.
    auto *review = controller->pages().page()->findChild<VisualReviewDialog *>("PurchaseConfirmation");
    ASSERT_TRUE(review);
    EXPECT_EQ(review->payment_currency, "coins");
    review->confirm_button()->click();
    // The page can be replaced after the purchase, so it is checked for null and searched afresh
    // on each poll.
    ASSERT_TRUE(until([&] { return controller->shop_attempt().isEmpty() && controller->pages().page() &&
                                   controller->pages().page()->findChild<QPushButton *>("BuyChest"); }));
    // The balance has its own wait because it may arrive after the page. 1000 - 300 = 700; a
    // second charge would give 400 and the wait would run out.
    ASSERT_TRUE(until([&] { return coins() == 700; })) << "charged the server's price once";

    controller->shop_activity_page("inventory");
    QPushButton *open = nullptr;
    ASSERT_TRUE(until([&] {
        open = controller->pages().page()->findChild<QPushButton *>("OpenChest");
        return open != nullptr;
    }));
    open->click();
    auto *confirm = controller->pages().page()->findChild<QMessageBox *>("ShopConfirmation");
    ASSERT_TRUE(confirm);
    confirm->accept();
    ChestRewardScreen *reward = nullptr;
    ASSERT_TRUE(until([&] {
        // The page may be null while the reward screen replaces the inventory.
        reward = controller->pages().page() ? controller->pages().page()->findChild<ChestRewardScreen *>("ChestReward") : nullptr;
        return reward != nullptr;
    }));
    // The prize is drawn, so the test accepts three destinations: collection, inventory or
    // balance. The text is copied before the button below leaves the reward screen.
    const QString destination = reward->destination();
    EXPECT_TRUE(destination == u"Koleksiyonuna eklendi" || destination == u"Envanterine eklendi" ||
                destination == u"Bakiyene eklendi")
        << destination.toStdString();
    reward->findChild<QPushButton *>("ReturnToInventory")->click();
    ASSERT_TRUE(until([&] { return controller->pages().page() && controller->pages().page()->findChild<QLabel *>("CardTitle"); }));
    EXPECT_EQ(controller->shop_activity_tab(), "inventory");
}

}  // namespace
}  // namespace kovrat

// The shop's activity reply is judged whole before any page reads it, and the chest odds and price labels the
// page draws from it.
#include "pages/shop_activity_page.h"
#include "pages/shop_activity_reply.h"
#include "core/catalog/remote_market.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace kovrat {
namespace {

// The id is made of letters, so toUpper() in the first test gives a string that really differs and
// the any-case comparison is put to work.
const QString ACCOUNT = QString(32, u'a');

// The tier weights add up to total_weight (700 + 200 + 100 = 1000), which the reader insists on. A
// tier states its size either with count or by listing its items, and here both forms occur. The
// epic tier has weight but count 0, so it is valid in a reply and yet gets no odds row.
QVariantMap offer() {
    return {{"id", "chest-1"},
            {"kind", "chest"},
            {"price", 300},
            {"total_weight", 1000},
            {"rename_card_per_mille", 1},
            {"tiers", QVariantList{QVariantMap{{"id", "common"}, {"weight", 700}, {"count", 10}},
                                   QVariantMap{{"id", "rare"}, {"weight", 200}, {"items", QVariantList{"disk:a", "disk:b", "disk:c", "disk:d"}}},
                                   QVariantMap{{"id", "epic"}, {"weight", 100}, {"count", 0}}}}};
}

// A reply that the reader accepts as it stands, so a test can copy it and spoil one part. The same
// offer sits under both chest and chest_offers as separate values: changing one leaves the other
// as it was, and a test that draws a changed chest has to replace both.
QVariantMap reply() {
    return {{"account", ACCOUNT},
            {"missions", QVariantList{QVariantMap{{"kind", "daily"}, {"metric", "goals"}, {"progress", 2}, {"target", 5}}}},
            {"mission_progress",
             QVariantMap{{"daily", QVariantMap{{"percent", 40},
                                               {"milestones", QVariantList{QVariantMap{{"percent", 50}, {"earned", false}, {"reward", 40}},
                                                                           QVariantMap{{"percent", 100}, {"earned", false}, {"reward", "chest"}}}}}}}},
            {"chest", offer()},
            {"chest_offers", QVariantList{offer()}},
            {"chest_stock", QVariantMap{{"chest", 2}}},
            {"chests", 2},
            {"balance", 500},
            {"hearts", 10},
            {"rename_cards", 1},
            {"boosts", QVariantMap{{"disk", QVariantMap{{"percent", 25}, {"remaining", 5}, {"price", 150}}}}},
            {"bonus_cards", QVariantList{QVariantMap{{"id", QString(32, u'c')}, {"kind", "disk"}, {"active", false}, {"remaining", 5}}}},
            {"extra_prices", QVariantMap{{"chest", QVariantMap{{"coins", 300}, {"hearts", 30}}}}},
            {"catalog_revision", 3}};
}

TEST(ShopActivityReplyTest, AWholeReplyPassesAndAnyBrokenPartDropsIt) {
    // ASSERT rather than EXPECT, because if the untouched reply were refused, the broken cases
    // below would be refused as well and prove nothing.
    ASSERT_TRUE(ShopActivityReply::read(reply(), ACCOUNT));
    EXPECT_TRUE(ShopActivityReply::read(reply(), ACCOUNT.toUpper())) << "account ids compare in any case";
    struct Case {
        const char *what;
        std::function<void(QVariantMap &)> change;
    };
    // Wraps a change to the offer as a change to the whole reply. toMap() returns a copy, so the
    // edited chest has to be inserted again or the reply would stay whole. Only chest is edited;
    // chest_offers keeps its good offer, so one bad chest is enough to drop the reply.
    const auto in_offer = [](std::function<void(QVariantMap &)> change) {
        return [change](QVariantMap &r) {
            QVariantMap chest = r.value("chest").toMap();
            change(chest);
            r.insert("chest", chest);
        };
    };
    // Each row must be refused without help from the others. Numbers are held to type and range:
    // -1, 1.5 and "500" all fail as a balance, and 2147483648 is one more than a signed 32-bit
    // integer can hold, written with LL so that QVariant stores it as 64 bits. A key the reader
    // does not know also drops the reply instead of being skipped.
    const Case broken[] = {
        {"another account", [](QVariantMap &r) { r.insert("account", QString(32, u'b')); }},
        {"no missions", [](QVariantMap &r) { r.remove("missions"); }},
        {"no chest", [](QVariantMap &r) { r.remove("chest"); }},
        {"an unknown key", [](QVariantMap &r) { r.insert("bonus", 1); }},
        {"a negative balance", [](QVariantMap &r) { r.insert("balance", -1); }},
        {"a fractional balance", [](QVariantMap &r) { r.insert("balance", 1.5); }},
        {"a balance as text", [](QVariantMap &r) { r.insert("balance", "500"); }},
        {"rename cards past 2^31-1", [](QVariantMap &r) { r.insert("rename_cards", 2147483648LL); }},
        {"a mission of another kind", [](QVariantMap &r) {
             r.insert("missions", QVariantList{QVariantMap{{"kind", "monthly"}, {"metric", "goals"}, {"progress", 0}, {"target", 1}}});
         }},
        {"a mission with target 0", [](QVariantMap &r) {
             r.insert("missions", QVariantList{QVariantMap{{"kind", "daily"}, {"metric", "goals"}, {"progress", 0}, {"target", 0}}});
         }},
        {"too many missions", [](QVariantMap &r) {
             QVariantList many;
             // The 21 entries are copies of a mission that passes in the whole reply, so it is the
             // list that must be refused and not an entry in it.
             for (int i = 0; i < 21; ++i) many.append(r.value("missions").toList().first());
             r.insert("missions", many);
         }},
        {"a percent above 100", [](QVariantMap &r) {
             r.insert("mission_progress", QVariantMap{{"daily", QVariantMap{{"percent", 101}}}});
         }},
        {"weights that do not add up", in_offer([](QVariantMap &o) { o.insert("total_weight", 999); })},
        {"a rename chance past a thousand", in_offer([](QVariantMap &o) { o.insert("rename_card_per_mille", 1001); })},
        {"a tier with both count and items", in_offer([](QVariantMap &o) {
             // The single tier weighs 1000, equal to the untouched total_weight, so the weight
             // check cannot be what refuses this offer.
             o.insert("tiers", QVariantList{QVariantMap{{"id", "common"}, {"weight", 1000}, {"count", 1}, {"items", QVariantList{"x"}}}});
         })},
        {"a tier twice", in_offer([](QVariantMap &o) {
             // 500 + 500 still makes 1000, which leaves the repeated id as the reason for refusal.
             o.insert("tiers", QVariantList{QVariantMap{{"id", "common"}, {"weight", 500}, {"count", 1}},
                                            QVariantMap{{"id", "common"}, {"weight", 500}, {"count", 1}}});
         })},
        {"an offer without id", in_offer([](QVariantMap &o) { o.remove("id"); })},
        {"a boost without a price", [](QVariantMap &r) {
             r.insert("boosts", QVariantMap{{"disk", QVariantMap{{"percent", 25}, {"remaining", 5}}}});
         }},
        {"a bonus card with a text flag", [](QVariantMap &r) {
             r.insert("bonus_cards", QVariantList{QVariantMap{{"id", "x"}, {"kind", "disk"}, {"active", "yes"}, {"remaining", 5}}});
         }},
        {"a negative extra price", [](QVariantMap &r) {
             r.insert("extra_prices", QVariantMap{{"chest", QVariantMap{{"coins", -300}}}});
         }},
        {"a discount of 100", [](QVariantMap &r) {
             r.insert("pricing", QVariantMap{{"chest", QVariantMap{{"coins", 1}, {"hearts", 1}, {"discount", 100}}}});
         }},
        {"a stock as text", [](QVariantMap &r) { r.insert("chest_stock", QVariantMap{{"chest", "2"}}); }},
    };
    for (const Case &c : broken) {
        // A fresh reply for each row keeps one row's damage from leaking into the next and hiding
        // a case that wrongly passes.
        QVariantMap changed = reply();
        c.change(changed);
        EXPECT_FALSE(ShopActivityReply::read(changed, ACCOUNT)) << c.what;
    }
    EXPECT_FALSE(ShopActivityReply::read(QVariantList{}, ACCOUNT)) << "not an object";
}

TEST(ShopActivityPageTest, OddsFollowTheServersWeightsAndRenameChance) {
    // The rename card is drawn first, and the tiers share what is left. With 1 per mille, 999 of
    // 1000 draws go to the tiers: common gets 700/1000 × 99.9% = 69.93%, or 6.9930% for each of
    // its 10 items, and rare gets 200/1000 × 99.9% = 19.98%, or 4.9950% for each of 4. The epic
    // tier has no items to divide by and is left out, which makes three rows.
    const QStringList rows = ShopActivityPage::chest_odds_rows(offer());
    // The rows are indexed right below, so a wrong count has to stop the test here.
    ASSERT_EQ(rows.size(), 3) << rows.join('\n').toStdString();
    EXPECT_EQ(rows[0], "İsim Değiştirme Kartı · %0,1");
    EXPECT_EQ(rows[1], "Yaygın 69.93%  ·  Ürün başına 6.9930%");
    EXPECT_EQ(rows[2], "Nadir 19.98%  ·  Ürün başına 4.9950%") << "four items listed, no count";
    QVariantMap richer = offer();
    // Per mille becomes percent by dividing by ten, with a decimal comma: 25 gives 2,5 and 10
    // gives a plain 1 without a trailing ",0".
    richer.insert("rename_card_per_mille", 25);
    EXPECT_EQ(ShopActivityPage::chest_odds_rows(richer).first(), "İsim Değiştirme Kartı · %2,5")
        << "the line follows the server's value";
    richer.insert("rename_card_per_mille", 10);
    EXPECT_EQ(ShopActivityPage::chest_odds_rows(richer).first(), "İsim Değiştirme Kartı · %1");
    richer.remove("rename_card_per_mille");
    // A total weight of 0 must yield no rows, not a division by zero. The rename chance is taken
    // out too, since it has a row of its own.
    richer.insert("total_weight", 0);
    EXPECT_TRUE(ShopActivityPage::chest_odds_rows(richer).isEmpty());
}

TEST(ShopActivityPageTest, PriceLabelsAndRetail) {
    // The label depends on which currencies the price map holds: both, hearts alone or coins
    // alone. An empty map falls back to the coin form with 0.
    EXPECT_EQ(ShopActivityPage::shop_price_label({{"coins", 300}, {"hearts", 30}}), "300 DİSK  /  30 KALP");
    EXPECT_EQ(ShopActivityPage::shop_price_label({{"hearts", 40}}), "40 DİSK KALBİ");
    EXPECT_EQ(ShopActivityPage::shop_price_label({{"coins", 300}}), "300  ·  SATIN AL");
    EXPECT_EQ(ShopActivityPage::shop_price_label({}), "0  ·  SATIN AL");
    // The last number is the fallback price. extra_prices has an entry for chest, so 300 coins and
    // 30 hearts win over 999 and the result is marked dual. The options also carry the buyer's
    // balance as coins and the catalog revision.
    const QVariantMap retail = ShopActivityPage::shop_options(reply(), "chest", 999);
    EXPECT_EQ(retail.value("prices").toMap().value("coins"), 300) << "the server's dual price, not the legacy one";
    EXPECT_TRUE(retail.value("dual").toBool());
    EXPECT_EQ(retail.value("revision"), 3);
    EXPECT_EQ(retail.value("coins"), 500);
    QVariantMap legacy = reply();
    legacy.remove("extra_prices");
    // Without extra_prices the passed price is used, and the final true makes it a price in
    // hearts. The whole map is compared, so a stray coins entry would fail the test.
    EXPECT_EQ(ShopActivityPage::shop_options(legacy, "rename_card", 40, true).value("prices").toMap(),
              (QVariantMap{{"hearts", 40}}));
}

// The odds are not on the card: a chest card has an "ⓘ" button exactly when it has odds to show, and the
// button opens them in a dialog that is freed when it closes.
TEST(ShopActivityPageTest, ChestOddsOpenBehindTheirButton) {
    RemoteMarket market;
    struct Case {
        const char *what;
        const char *tab;
        std::function<void(QVariantMap &)> change;
        bool button;
    };
    // The two tabs decide differently. On the sale tab a total weight of 0 hides the button even
    // though the rename chance is still 1 per mille; in the inventory a missing rename chance
    // hides it even though the tiers still weigh 1000.
    const std::vector<Case> cases{
        {"on sale with prizes left", "chest", [](QVariantMap &) {}, true},
        {"on sale, nothing left to win", "chest", [](QVariantMap &o) { o.insert("total_weight", 0); }, false},
        {"owned, may hold a rename card", "inventory", [](QVariantMap &) {}, true},
        {"owned, no rename card", "inventory", [](QVariantMap &o) { o.remove("rename_card_per_mille"); }, false},
    };
    for (const Case &c : cases) {
        QVariantMap changed = offer();
        c.change(changed);
        QVariantMap value = reply();
        // Both places that hold the offer get the changed one, so the card and the expected rows
        // cannot come from different offers.
        value.insert("chest", changed);
        value.insert("chest_offers", QVariantList{changed});
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        ShopActivityPage page(market, column, QString::fromLatin1(c.tab), false);
        page.render(value);
        ASSERT_TRUE(window.findChild<QWidget *>("ChestCard_chest")) << c.what;
        // Looked up before the button is pressed, because the dialog's rows use the same object
        // name and are found under the same window.
        EXPECT_TRUE(window.findChildren<QLabel *>("ChestOddsRow").isEmpty()) << c.what << ": no odds on the card itself";
        auto *button = window.findChild<QPushButton *>("ChestOdds");
        ASSERT_EQ(button != nullptr, c.button) << c.what;
        // The ASSERT above has already matched the button against the table, so a null here is an
        // expected absence and there is no dialog to test.
        if (!button) continue;
        EXPECT_EQ(button->text(), u"ⓘ");
        EXPECT_EQ(button->toolTip(), u"Sandık oranları");

        window.show();
        button->click();
        // click() has to return with the dialog still open for this lookup to work, so the dialog
        // must not block in its own event loop. QPointer turns null when the dialog is destroyed,
        // which the last check relies on.
        QPointer<QMessageBox> dialog = window.findChild<QMessageBox *>("ChestOddsDialog");
        ASSERT_TRUE(dialog) << c.what;
        EXPECT_EQ(dialog->windowTitle(), u"SANDIK ORANLARI");
        EXPECT_EQ(dialog->size(), QSize(390, 220));
        QStringList shown;
        for (QLabel *row : dialog->findChildren<QLabel *>("ChestOddsRow")) shown << row->text();
        EXPECT_EQ(shown, ShopActivityPage::chest_odds_rows(changed)) << c.what;
        dialog->button(QMessageBox::Ok)->click();
        // No event loop runs in the test, so a deletion put off with deleteLater() would stay
        // pending. Sending those events by hand lets it happen before the pointer is checked.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(dialog) << c.what << ": freed once confirmed";
    }
}

}  // namespace
}  // namespace kovrat

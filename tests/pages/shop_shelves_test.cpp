// The boost, bonus-card and rename-card shelves drawn from an activity reply: which slots appear in which
// order, what each card says and which actions it offers, and what those actions ask the controller for.
#include "core/catalog/remote_market.h"
#include "kit/ui/touch_scroll.h"
#include "market/inventory_card.h"
#include "market/inventory_shelf.h"
#include "market/item_artwork.h"
#include "pages/shop_activity_page.h"
#include "pages/shop_shelves.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace kovrat {
namespace {

const QString ACCOUNT = QString(32, u'a');

// Ranked boosts state their bonus as marks, the others as percent: boost(2, 10, 300, true) gives
// marks 2 and no percent key at all.
QVariantMap boost(qint64 percent, qint64 remaining, qint64 price, bool ranked = false) {
    return {{ranked ? "marks" : "percent", percent}, {"remaining", remaining}, {"price", price}};
}

// Only the first character of id counts; it is repeated 32 times to make an id of full length.
// Cards in one test therefore need different first characters, or they would share an id.
QVariantMap card(const char *id, const char *kind, bool active, qint64 remaining) {
    return {{"id", QString(32, QLatin1Char(id[0]))}, {"kind", kind}, {"active", active}, {"remaining", remaining}};
}

// A shop state with nothing owned: no rename card and no bonus card. The empty bonus_cards list
// still matters, since boosts can be bought only when that key is present. disk_pro is known but
// has no data, which has to count as not on sale.
QVariantMap reply() {
    return {{"account", ACCOUNT},
            {"balance", 900},
            {"hearts", 50},
            {"rename_cards", 0},
            {"rename_card_price", 40},
            // In reply order ranked comes first; the shelf keeps its own order.
            {"boosts", QVariantMap{{"ranked_pro", boost(2, 10, 300, true)},
                                   {"disk", boost(25, 5, 150)},
                                   {"victory", boost(25, 5, 150)},
                                   {"disk_pro", QVariantMap{}}}},
            {"bonus_cards", QVariantList{}}};
}

// A shelf tab drawn into a window, with the signals it sends.
struct Tab {
    // The window is declared first and so destroyed last: the spies go before the shelves they
    // watch, and the shelves before the layout they were given.
    QWidget window;
    std::unique_ptr<ShopShelves> shelves;
    std::unique_ptr<QSignalSpy> buys, confirms, renames, tabs;

    Tab(const QString &tab, const QVariantMap &value) {
        auto *column = new QVBoxLayout(&window);
        shelves = std::make_unique<ShopShelves>(column, tab);
        // The spies are connected before render(), so a signal sent while drawing would be counted
        // too.
        buys = std::make_unique<QSignalSpy>(shelves.get(), &ShopShelves::buy_requested);
        confirms = std::make_unique<QSignalSpy>(shelves.get(), &ShopShelves::confirm_requested);
        renames = std::make_unique<QSignalSpy>(shelves.get(), &ShopShelves::rename_requested);
        tabs = std::make_unique<QSignalSpy>(shelves.get(), &ShopShelves::tab_requested);
        shelves->render(value, ACCOUNT);
    }
    InventoryShelf *shelf() { return window.findChild<InventoryShelf *>(); }
    // Names the slots by tooltip, in shelf order. Without a shelf the loop never starts and the
    // list is empty, so a comparison fails cleanly instead of using a null pointer.
    QStringList slot_tips() {
        QStringList tips;
        for (int i = 0; shelf() && i < shelf()->slot_count(); ++i) {
            tips << window.findChild<QPushButton *>(QStringLiteral("ItemSlot%1").arg(i))->toolTip();
        }
        return tips;
    }
    QPushButton *slot(int index) { return window.findChild<QPushButton *>(QStringLiteral("ItemSlot%1").arg(index)); }
    // With a shelf, the card is the one in its detail area, which follows the selected slot. A tab
    // without a shelf puts its card straight into the window. The result is null when there is no
    // card, and actions() does not check for that.
    InventoryCard *shown() { return shelf() ? shelf()->detail->findChild<InventoryCard *>() : window.findChild<InventoryCard *>(); }
    // Looked up anew on each call, so after a click on another slot it gives the buttons of the
    // card shown then. On an empty list value(0) gives a null pointer.
    QList<QPushButton *> actions() { return shown()->action_row->findChildren<QPushButton *>(); }
};

TEST(ShopShelvesTest, AShelfTurnsOffThePagesOwnTouchScrolling) {
    TouchScroll page_scroll;
    auto *inside = new QWidget;
    auto *column = new QVBoxLayout(inside);
    page_scroll.setWidget(inside);
    // The shelves are handed only the column, so they have to reach the surrounding scroll area
    // through it. Creating them changes nothing; it is drawing a shelf that switches the page's
    // touch input off.
    ShopShelves shelves(column, "profile_cards");
    EXPECT_TRUE(page_scroll.input_enabled);
    shelves.render(reply(), ACCOUNT);
    EXPECT_FALSE(page_scroll.input_enabled);
}

TEST(ShopShelvesTest, BoostDetailLinesByFamily) {
    // The wording follows the family, with or without the plus: ranked counts marks and ranked
    // matches, victory counts wins, and disk counts matches. A kind without a name of its own
    // falls back to the general bonus card title.
    EXPECT_EQ(ShopShelves::boost_detail("ranked_pro", boost(2, 10, 300, true)), u"+2 işaret · 10 dereceli maç");
    EXPECT_EQ(ShopShelves::boost_detail("victory", boost(25, 5, 150)), u"+%25 ödül · 5 katkılı galibiyet");
    EXPECT_EQ(ShopShelves::boost_detail("disk_pro", boost(50, 10, 300)), u"+%50 ödül · 10 katkılı maç");
    EXPECT_EQ(ShopShelves::bonus_title("victory_pro"), u"Zafer Desteği+");
    EXPECT_EQ(ShopShelves::bonus_title("mystery"), u"Bonus kartı");
}

TEST(ShopShelvesTest, BoostsFollowTheShelfOrderAfterTheRenameCard) {
    Tab tab("boosts", reply());
    // A QVariantMap goes through its keys in sorted order, which puts ranked_pro before victory.
    // Victory coming first here shows that the shelf applies an order of its own. disk_pro is
    // empty and victory_pro absent, so neither takes a slot.
    EXPECT_EQ(tab.slot_tips(), (QStringList{QStringLiteral("İsim Değiştirme Kartı"), QStringLiteral("Disk Desteği"), QStringLiteral("Zafer Desteği"), QStringLiteral("Dereceli İşaret Desteği+")}))
        << "absent and empty kinds get no slot";
    // Slot 0 is the rename card, so the three boosts sit at 1 to 3 and ranked is the last.
    tab.slot(3)->click();
    InventoryCard *shown = tab.shown();
    EXPECT_EQ(shown->title_label->text(), u"Dereceli İşaret Desteği+");
    EXPECT_EQ(shown->subtitle_label->text(), u"+2 işaret · 10 dereceli maç");
    EXPECT_GE(shown->action_row->minimumWidth(), ShopShelves::ACTION_WIDTH);
    QPushButton *buy = tab.actions().value(0);
    ASSERT_TRUE(buy);
    EXPECT_EQ(buy->text(), u"300  ·  SATIN AL") << "the boost's own price without extra prices";
    EXPECT_EQ(buy->toolTip(), u"Yerleştirme sonrası galibiyet ve mağlubiyette işler.");
    EXPECT_TRUE(buy->isEnabled());
    buy->click();
    ASSERT_EQ(tab.buys->size(), 1);
    // The signal carries title, detail, the request to send and the price options, in that order.
    // The options hold the balance of 900 as coins next to the prices, so the two must not be
    // mixed up.
    const QList<QVariant> asked = tab.buys->first();
    EXPECT_EQ(asked[0].toString(), u"Dereceli İşaret Desteği+");
    EXPECT_EQ(asked[1].toString(), u"+2 işaret · 10 dereceli maç");
    EXPECT_EQ(asked[2].toMap(), (QVariantMap{{"buy_extra", "ranked_pro"}}));
    EXPECT_EQ(asked[3].toMap().value("prices").toMap(), (QVariantMap{{"coins", 300}}));
    EXPECT_EQ(asked[3].toMap().value("coins"), 900);

    // Only the ranked boost has a condition to explain; the disk boost's button has to come
    // without a tooltip.
    tab.slot(1)->click();
    EXPECT_TRUE(tab.actions().value(0)->toolTip().isEmpty());
}

TEST(ShopShelvesTest, BoostsWithoutBonusCardsCannotBeBoughtAndWithoutAPriceHaveNoRenameSlot) {
    QVariantMap value = reply();
    // Without this key the boost is still shown with its price, but its button is disabled.
    // Removing the rename price takes away that card's slot, so disk moves up to slot 0.
    value.remove("bonus_cards");
    value.remove("rename_card_price");
    value.insert("extra_prices", QVariantMap{{"disk", QVariantMap{{"coins", 150}, {"hearts", 15}}}});
    // The old prices fit the discount: 25% off 200 and 20 leaves the 150 and 15 set above. The
    // button must show the reduced pair and the campaign label the earlier one.
    value.insert("pricing", QVariantMap{{"disk", QVariantMap{{"coins", 200}, {"hearts", 20}, {"discount", 25}}}});
    Tab tab("boosts", value);
    EXPECT_EQ(tab.slot_tips().value(0), u"Disk Desteği");
    QPushButton *buy = tab.actions().value(0);
    EXPECT_EQ(buy->text(), u"150 DİSK  /  15 KALP");
    EXPECT_FALSE(buy->isEnabled());
    auto *campaign = tab.shown()->findChild<QLabel *>("ShopCampaign");
    ASSERT_TRUE(campaign);
    EXPECT_TRUE(campaign->text().contains(u"200 DİSK  /  20 KALP")) << campaign->text().toStdString();
}

TEST(ShopShelvesTest, RenameCardOnSaleOrClosedAndOwned) {
    struct Case {
        const char *tab;
        qint64 stock;
        // A QVariant can tell a price of 0 from no price at all. Both close the sale, and both are
        // in the table.
        QVariant price;  // invalid: absent
        const char *action;  // "" : no button
    };
    // On the sale tab only the price decides, so 3 owned cards with price 0 still give no button.
    // In the inventory the stock decides: 2 cards offer the renaming, 0 cards lead to the shop.
    const Case cases[] = {
        {"profile_cards", 0, 40, "40 DİSK KALBİ"},
        {"profile_cards", 3, 0, ""},
        {"profile_cards", 1, QVariant(), ""},
        {"profile_inventory", 2, 40, "İSMİ DEĞİŞTİR"},
        {"profile_inventory", 0, 40, "MARKETE GİT"},
    };
    for (const Case &item : cases) {
        QVariantMap value = reply();
        value.insert("rename_cards", item.stock);
        if (item.price.isValid()) {
            value.insert("rename_card_price", item.price);
        } else {
            value.remove("rename_card_price");
        }
        Tab tab(item.tab, value);
        // The card keeps its slot in all five cases, even when the sale is closed or none is
        // owned.
        ASSERT_EQ(tab.slot_tips(), QStringList{QStringLiteral("İsim Değiştirme Kartı")}) << item.tab;
        EXPECT_EQ(tab.slot(0)->findChild<QLabel *>("SlotCount")->text(), QString::number(item.stock));
        EXPECT_EQ(tab.shown()->subtitle_label->text(), QStringLiteral("%1 kart · 1 isim değişikliği").arg(item.stock));
        // An empty action means that a notice takes the button's place, so its absence and the
        // notice are checked together.
        const QList<QPushButton *> actions = tab.actions();
        if (QString(item.action).isEmpty()) {
            EXPECT_TRUE(actions.isEmpty()) << item.tab << item.stock;
            auto *closed = tab.shown()->findChild<QLabel *>("RenameCardClosed");
            ASSERT_TRUE(closed);
            EXPECT_EQ(closed->text(), u"Bu sunucuda profil kartı satışı henüz açık değil.");
        } else {
            ASSERT_EQ(actions.size(), 1) << item.tab << item.stock;
            EXPECT_EQ(actions[0]->text(), QString::fromUtf8(item.action));
        }
    }
}

TEST(ShopShelvesTest, RenameCardActionsAskForTheirOwnSteps) {
    Tab sale("profile_cards", reply());
    sale.actions().value(0)->click();
    ASSERT_EQ(sale.buys->size(), 1);
    EXPECT_EQ(sale.buys->first()[0].toString(), u"İsim Değiştirme Kartı");
    // The rename card is bought without a detail text, unlike a boost. Its price is in hearts
    // alone, and comparing the whole map rules out a coins entry.
    EXPECT_TRUE(sale.buys->first()[1].toString().isEmpty());
    EXPECT_EQ(sale.buys->first()[2].toMap(), (QVariantMap{{"buy_extra", "rename_card"}}));
    EXPECT_EQ(sale.buys->first()[3].toMap().value("prices").toMap(), (QVariantMap{{"hearts", 40}})) << "premium";

    Tab none("profile_inventory", reply());
    none.actions().value(0)->click();
    ASSERT_EQ(none.tabs->size(), 1);
    EXPECT_EQ(none.tabs->first()[0].toString(), "profile_cards");

    QVariantMap value = reply();
    // Owning one card is enough to turn the inventory button from a way to the shop into the
    // renaming itself, which must not start a purchase.
    value.insert("rename_cards", 1);
    Tab owned("profile_inventory", value);
    owned.actions().value(0)->click();
    EXPECT_EQ(owned.renames->size(), 1);
    EXPECT_EQ(owned.buys->size(), 0);
}

TEST(ShopShelvesTest, BonusInventoryEmptyCard) {
    // A missing list and an empty one must look the same: a single placeholder card with the disk
    // picture, no shelf and no buttons.
    for (bool present : {false, true}) {
        QVariantMap value = reply();
        if (!present) value.remove("bonus_cards");
        Tab tab("bonus_inventory", value);
        EXPECT_FALSE(tab.shelf());
        InventoryCard *shown = tab.shown();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->kind(), "disk");
        EXPECT_EQ(shown->title_label->text(), u"Bonus Kartları");
        EXPECT_EQ(shown->subtitle_label->text(), u"Henüz bonus kartın yok");
        EXPECT_TRUE(tab.actions().isEmpty());
    }
}

TEST(ShopShelvesTest, BonusCardsOneActivePerFamily) {
    QVariantMap value = reply();
    // disk and disk_pro belong to one family and disk is active, which blocks the second card.
    // victory is a family of its own, and mystery is a kind that no boost on sale matches.
    value.insert("bonus_cards", QVariantList{card("1", "disk", true, 3), card("2", "disk_pro", false, 10),
                                             card("3", "victory", false, 5), card("4", "mystery", false, 7)});
    Tab tab("bonus_inventory", value);
    EXPECT_EQ(tab.slot_tips(), (QStringList{QStringLiteral("Disk Desteği"), QStringLiteral("Disk Desteği+"), QStringLiteral("Zafer Desteği"), QStringLiteral("Bonus kartı")}));
    // An active card has a tick before its count; a waiting card shows the bare number.
    EXPECT_EQ(tab.slot(0)->findChild<QLabel *>("SlotCount")->text(), u"✓ 3");
    EXPECT_EQ(tab.slot(1)->findChild<QLabel *>("SlotCount")->text(), "10");

    struct Case {
        int slot;
        const char *detail;
        const char *action;
        bool enabled;
    };
    // The second number is the full amount, taken from the boost on sale: the disk card has 3 left
    // of the 5 that boost grants. disk_pro has no data in boosts, so like mystery it uses its own
    // remaining count, giving 10 / 10 and 7 / 7.
    const Case cases[] = {
        {0, "Etkin · 3 / 5 maç", "DURDUR", true},
        {1, "Beklemede · 10 / 10 maç", "ETKİNLEŞTİR", false},  // disk is active
        {2, "Beklemede · 5 / 5 maç", "ETKİNLEŞTİR", true},
        {3, "Beklemede · 7 / 7 maç", "ETKİNLEŞTİR", true},  // not on sale: its own remaining is the maximum
    };
    for (const Case &item : cases) {
        tab.slot(item.slot)->click();
        EXPECT_EQ(tab.shown()->subtitle_label->text(), QString::fromUtf8(item.detail));
        QPushButton *action = tab.actions().value(0);
        ASSERT_TRUE(action);
        EXPECT_EQ(action->text(), QString::fromUtf8(item.action));
        EXPECT_EQ(action->isEnabled(), item.enabled) << item.slot;
    }
    // The loop ended on slot 3, so the card wanted has to be selected again before its button is
    // pressed.
    tab.slot(0)->click();
    tab.actions().value(0)->click();
    tab.slot(2)->click();
    tab.actions().value(0)->click();
    ASSERT_EQ(tab.confirms->size(), 2);
    EXPECT_EQ(tab.confirms->at(0)[1].toString(), u"Kalan maç hakların saklanır.");
    // The request carries the state wanted and not a toggle: stopping the active card sends
    // enabled false, starting a waiting one sends true. The id picks out the single card, since
    // several can be of one kind.
    EXPECT_EQ(tab.confirms->at(0)[2].toMap(), (QVariantMap{{"bonus_card", QString(32, u'1')}, {"enabled", false}}));
    EXPECT_EQ(tab.confirms->at(1)[0].toString(), u"Zafer Desteği");
    EXPECT_EQ(tab.confirms->at(1)[1].toString(), u"Kart sonraki uygun maçta kullanılır.");
    EXPECT_EQ(tab.confirms->at(1)[2].toMap(), (QVariantMap{{"bonus_card", QString(32, u'3')}, {"enabled", true}}));
}

TEST(ShopShelvesTest, TheActivityPageDrawsShelfTabsAndPassesTheirSignalsOn) {
    RemoteMarket market;
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    ShopActivityPage page(market, column, "boosts", true);
    page.draw_tabs();
    QStringList tabs;
    for (auto *button : window.findChildren<QPushButton *>()) {
        // The prefix is 8 characters long, so mid(8) leaves the tab's key. Comparing key and
        // caption as one ordered list checks names, texts and order together.
        if (button->objectName().startsWith("ShopTab_")) tabs << button->objectName().mid(8) + '=' + button->text();
    }
    EXPECT_EQ(tabs, (QStringList{QStringLiteral("market=ÜRÜNLER"), QStringLiteral("chest=SANDIKLAR"), QStringLiteral("boosts=BONUS KARTLARI"),
                                 QStringLiteral("profile_cards=PROFİL KARTLARI"), QStringLiteral("disks=SAFLAŞTIRILMIŞ DİSK"), QStringLiteral("hearts=DİSK KALBİ")}));
    QSignalSpy extras(&page, &ShopActivityPage::extra_requested);
    page.render(reply());
    // Slot 1 is the disk boost, because the rename card takes slot 0. The purchase has to come out
    // of the page's own signal with the request unchanged in third place.
    window.findChild<QPushButton *>("ItemSlot1")->click();
    window.findChild<QPushButton *>("BuyBoost")->click();
    ASSERT_EQ(extras.size(), 1);
    EXPECT_EQ(extras.first()[2].toMap(), (QVariantMap{{"buy_extra", "disk"}}));

    QWidget inventory_window;
    auto *inventory_column = new QVBoxLayout(&inventory_window);
    ShopActivityPage inventory(market, inventory_column, "profile_inventory", true);
    // The page adds a second argument to the shelves' tab request: the flag it was built with,
    // true here.
    QSignalSpy inventory_moves(&inventory, &ShopActivityPage::tab_requested);
    inventory.render(reply());
    inventory_window.findChild<QPushButton *>("RenameCardShop")->click();
    ASSERT_EQ(inventory_moves.size(), 1);
    EXPECT_EQ(inventory_moves.first()[0].toString(), "profile_cards");
    EXPECT_EQ(inventory_moves.first()[1].toBool(), true) << "a visit from home stays one";
}

TEST(ShopShelvesTest, ChestsAndStoresAreItemCardsWithTheirPictures) {
    RemoteMarket market;
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    ShopActivityPage page(market, column, "chest", false);
    QVariantMap value = reply();
    // The total weight of 0 means that nothing is left to win, which the card reports as a
    // completed collection. The kind names the card and selects its tint and picture.
    const QVariantMap field{{"id", "field-1"}, {"kind", "chest_field"}, {"price", 300}, {"total_weight", 0}};
    value.insert("chest", field);
    value.insert("chest_offers", QVariantList{field});
    page.render(value);
    auto *card = window.findChild<InventoryCard *>("ChestCard_chest_field");
    ASSERT_TRUE(card);
    EXPECT_EQ(card->kind(), "chest_field");
    EXPECT_EQ(card->artwork->tint(), InventoryCard::art_tint("chest_field"));
    EXPECT_FALSE(card->artwork->picture().isNull());
    EXPECT_EQ(card->findChild<QLabel *>("CardDetail")->text(), u"Koleksiyon tamamlandı");

    QWidget store_window;
    auto *store_column = new QVBoxLayout(&store_window);
    ShopActivityPage store(market, store_column, "hearts", false);
    // The store is drawn without a reply, and its card must still be a full item card with a kind
    // and a title.
    store.draw_store(0, 5);
    auto *hearts = store_window.findChild<InventoryCard *>("CurrencyPurchaseUnavailable");
    ASSERT_TRUE(hearts);
    EXPECT_EQ(hearts->kind(), "hearts_starter");
    EXPECT_EQ(hearts->title_label->text(), u"Disk Kalbi");
}

}  // namespace
}  // namespace kovrat

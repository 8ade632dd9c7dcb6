// The market screen through its own surface: categories, search folding, filters, the collection view, the
// deferred catalogue, wallet refreshes that keep or rebuild the tiles, the main action's signals and the
// gift-code dialog.
#include "market/market_screen.h"
#include "market_test_market.h"
#include "support/wait_until.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QAbstractItemView>
#include <algorithm>
#include "kit/ui/box_style.h"
#include <QScrollArea>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kovrat {
namespace {

using testing::TestMarket;

// Tests drive the screen as a player would, finding widgets by object name, clicking or typing,
// and reading labels and signals back. Screens are locals of the test bodies, so they are
// destroyed before the shop whose market they were built from.
class MarketScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        shop.add_product("tifo:crest_gold", "Altın Arma", "crest", {"d7bc83", "102030"});
        shop.offer("disk:nova").listed = false;  // unlisted: only its owners see it
        shop.install();
    }
    // A shown screen with its catalogue complete.
    std::unique_ptr<MarketScreen> open(int height = 720, const QVariantList &entries = {}) {
        // The last argument of configure() asks for the deferred catalogue, which is filled in
        // later frames. That is why the spy can be attached after the call and still catch the
        // signal.
        auto screen = std::make_unique<MarketScreen>(shop.market);
        screen->resize(1280, height);
        screen->show();
        screen->configure("plain", "classic", {}, entries, true);
        QSignalSpy prepared(screen.get(), &MarketScreen::catalog_prepared);
        // A fatal assertion can't be used in a function that returns a value, so a timeout is
        // recorded as a failure and the screen is returned all the same.
        EXPECT_TRUE(until([&] { return prepared.count() == 1; }));
        return screen;
    }
    static bool until(const std::function<bool()> &done, int limit_ms = 5000) {
        return kovrat::testing::wait_until(done, limit_ms);
    }
    static QStringList visible_titles(MarketScreen &screen) {
        QStringList titles;
        // Titles come back in tile order. Filtered tiles still exist and are merely hidden, so
        // they are skipped here; isHidden() looks at the tile's own flag and isn't affected by
        // whether its parents are on screen.
        for (int i = 0; i < screen.tile_count(); ++i) {
            auto *tile = screen.findChild<QPushButton *>(QStringLiteral("SkinChoice%1").arg(i));
            if (tile && !tile->isHidden()) titles.append(tile->findChild<QLabel *>("SkinTitle")->text());
        }
        return titles;
    }
    // The named button must exist, as the result is used at once. click() does nothing on a
    // disabled button, so a press also respects the enabled state.
    static void press(MarketScreen &screen, const char *name) { screen.findChild<QPushButton *>(name)->click(); }
    static QString text_of(MarketScreen &screen, const char *name) { return screen.findChild<QLabel *>(name)->text(); }

    TestMarket shop;
};

TEST_F(MarketScreenTest, SearchFoldsTurkishLettersBothWays) {
    const struct {
        const char *category;
        const char *query;
        const char *found;
    } cases[] = {{"badge", "sampiyon", "Şampiyon"}, {"badge", "SAMPIYON", "Şampiyon"}, {"badge", "ŞAMPİYON", "Şampiyon"},
                 {"arena", "buz isigi", "Buz Işığı"}, {"ball", "İNCİ", "İnci"}, {"ball", "  inci ", "İnci"}};
    auto screen = open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query);
        screen->show_category(c.category);
        screen->findChild<QLineEdit *>("MarketSearch")->setText(QString::fromUtf8(c.query));
        EXPECT_EQ(visible_titles(*screen), QStringList{QString::fromUtf8(c.found)});
        EXPECT_EQ(text_of(*screen, "MarketResultCount"), "1 GÖRÜNÜM");
    }
    // The dotted capital must become a plain i with no combining dot left over, or a typed i
    // wouldn't match it.
    EXPECT_EQ(MarketScreen::search_key(QStringLiteral("Âİ")), QStringLiteral("âi")) << "a circumflex stays";
}

TEST_F(MarketScreenTest, NothingMatchingShowsTheEmptySelection) {
    auto screen = open();
    // No title contains this text, so the filter hides every tile and the screen has to drop its
    // selection, not keep a hidden one.
    screen->findChild<QLineEdit *>("MarketSearch")->setText("zzz");
    EXPECT_EQ(text_of(*screen, "MarketResultCount"), "0 GÖRÜNÜM");
    EXPECT_FALSE(screen->findChild<QLabel *>("MarketEmptyResults")->isHidden());
    EXPECT_TRUE(screen->selected().isEmpty());
    EXPECT_EQ(screen->title_label->text(), "Ürün seçilmedi");
    auto *action = screen->findChild<QPushButton *>("EquipSkin");
    EXPECT_EQ(action->text(), "Uygun ürün yok");
    EXPECT_FALSE(action->isEnabled());
    EXPECT_FALSE(screen->findChild<QPushButton *>("InspectMarketItem")->isEnabled());
    // Clearing the search selects the first visible tile again.
    screen->findChild<QLineEdit *>("MarketSearch")->clear();
    EXPECT_EQ(screen->selected(), "plain");
    EXPECT_TRUE(screen->findChild<QLabel *>("MarketEmptyResults")->isHidden());
}

TEST_F(MarketScreenTest, TheCollectionViewShowsOnlyWhatIsOwnedAndUnlocked) {
    auto screen = open();
    // Nova was taken off sale in SetUp. Owning it brings its tile into the grid and losing it
    // takes the tile out again, so an ownership change can alter which tiles exist as well as how
    // they look.
    screen->set_wallet(shop.wallet(0, {"disk:nova", "disk:aurora"}));
    EXPECT_TRUE(visible_titles(*screen).contains("Nova")) << "unlisted but owned stays in the grid";
    screen->set_wallet(shop.wallet(0));
    EXPECT_FALSE(visible_titles(*screen).contains("Nova")) << "unlisted and not owned is absent";

    screen->set_wallet(shop.wallet(0, {"disk:aurora"}));
    screen->set_collection(true);
    auto *ownership = screen->findChild<QComboBox *>("MarketOwnershipFilter");
    EXPECT_EQ(ownership->currentText(), "Sahip olduklarım");
    EXPECT_FALSE(ownership->isEnabled());
    EXPECT_TRUE(screen->findChild<QPushButton *>("MarketExtras")->isHidden());
    // The wallet lists just Aurora; the other title counts as owned without being listed there.
    EXPECT_EQ(visible_titles(*screen), (QStringList{"Takım rengi", "Aurora"}));
    screen->show_category("badge");
    EXPECT_EQ(visible_titles(*screen), QStringList{"Kulüp arması"}) << "badges not unlocked never show";
    // Leaving the collection view must undo both things it did to the picker: the forced choice
    // and the lock.
    screen->set_collection(false);
    EXPECT_EQ(ownership->currentText(), "Tüm ürünler");
    EXPECT_TRUE(ownership->isEnabled());
}

TEST_F(MarketScreenTest, FiltersBelongToTheirCategoriesAndResetOnReturn) {
    auto screen = open();
    auto *discs = screen->findChild<QComboBox *>("CountryFlagFilter");
    auto *banners = screen->findChild<QComboBox *>("ChoreographyFilter");
    EXPECT_FALSE(discs->isHidden());
    EXPECT_TRUE(banners->isHidden());
    // Changing the index in code emits the same signal as a choice by hand, so the grid is
    // filtered at once.
    discs->setCurrentIndex(1);
    EXPECT_EQ(visible_titles(*screen),
              (QStringList{"Türkiye", "Almanya", "Brezilya", "Japonya", "Arjantin", "Fransa", "İtalya"}));
    screen->show_category("tifo");
    EXPECT_TRUE(discs->isHidden());
    EXPECT_FALSE(banners->isHidden());
    // The third entry keeps the colour packs, and the one added in SetUp is the sole pack expected
    // here.
    banners->setCurrentIndex(2);
    EXPECT_EQ(visible_titles(*screen), QStringList{"Altın Arma"});
    screen->show_category("disk");
    // Both pickers are back at their first entry, including the one of the category just left, so
    // a filter can't go on hiding tiles unseen.
    EXPECT_EQ(discs->currentIndex(), 0);
    EXPECT_EQ(banners->currentIndex(), 0);
}

TEST_F(MarketScreenTest, TheDeferredCatalogueBuildsAtMostTwentyTilesAFrame) {
    auto screen = std::make_unique<MarketScreen>(shop.market);
    screen->resize(1280, 720);
    screen->show();
    // Nothing has run the event loop since configure(), so the checks that follow see the screen
    // before its catalogue is complete.
    screen->configure("plain", "classic", {}, {}, true);
    EXPECT_TRUE(screen->catalog_loading());
    EXPECT_EQ(text_of(*screen, "MarketResultCount"), "Ürünler hazırlanıyor…");
    EXPECT_FALSE(screen->findChild<QPushButton *>("EquipSkin")->isEnabled());
    int previous = 0;
    int largest_step = 0;
    ASSERT_TRUE(until([&] {
        // The growth is measured before the loading flag is read, so the step that completes the
        // catalogue is counted too.
        largest_step = std::max(largest_step, screen->tile_count() - previous);
        previous = screen->tile_count();
        return !screen->catalog_loading();
    }));
    EXPECT_EQ(screen->tile_count(), 19) << "the disk category's discs but the unlisted one";
    EXPECT_LE(largest_step, MarketScreen::TILES_PER_FRAME);
    EXPECT_EQ(screen->selected(), "plain");

    // Hidden before it completes, a screen stays loading.
    auto hidden = std::make_unique<MarketScreen>(shop.market);
    hidden->show();
    hidden->configure("plain", "classic", {}, {}, true);
    hidden->hide();
    // The condition can't come true, so this simply lets events run for 200 ms. That gives a
    // hidden screen time in which it could wrongly go on building.
    until([] { return false; }, 200);
    EXPECT_TRUE(hidden->catalog_loading());
}

TEST_F(MarketScreenTest, TileHeightFollowsTheScreenHeight) {
    // Each pair is a screen height and the tile height expected for it. The category switch brings
    // in tiles that weren't built on opening, and these must get the same height.
    for (const auto &[height, tile] : {std::pair{560, 152}, std::pair{720, 176}}) {
        auto screen = open(height);
        screen->show_category("celebration");  // more tiles than the first category
        for (int i = 0; i < screen->tile_count(); ++i) {
            EXPECT_EQ(screen->findChild<QPushButton *>(QStringLiteral("SkinChoice%1").arg(i))->height(), tile) << i;
        }
    }
}

TEST_F(MarketScreenTest, ABalanceOnlyReplyKeepsTilesAndAnOwnedChangeRendersAgainKeepingTheSelection) {
    // A low screen makes the grid overflow, which the scroll position checks need.
    auto screen = open(400);
    screen->set_wallet(shop.wallet(100));
    // The pointer is kept through both wallet replies and read again at the end, so the change of
    // ownership has to update this tile in place and not replace it.
    auto *tile = screen->findChild<QPushButton *>("SkinChoice12");
    tile->click();
    const QString chosen = screen->selected();
    auto *scroll = screen->findChild<QScrollArea *>("MarketCollectionScroll")->verticalScrollBar();
    // The scroll range is known only after layout has run, hence the wait. Its result isn't
    // checked here because the assertion on the position below stops the test if there was nothing
    // to scroll.
    until([&] { return scroll->maximum() > 0; }, 1000);
    scroll->setValue(scroll->maximum());
    const int position = scroll->value();
    // At position 0 the later comparisons would hold even if the screen had jumped back to the
    // top, so the test needs a real offset.
    ASSERT_GT(position, 0);
    const int revision = screen->rendered_market_revision();

    screen->set_wallet(shop.wallet(900));
    EXPECT_EQ(screen->selected(), chosen);
    EXPECT_EQ(scroll->value(), position);
    EXPECT_EQ(screen->findChild<QLabel *>("Amount")->text(), "900");
    EXPECT_TRUE(screen->findChild<QPushButton *>("EquipSkin")->isEnabled()) << "the action area was refreshed";

    screen->set_wallet(shop.wallet(900, {"disk:" + chosen}));
    // Gives layout or scroll changes queued by the wallet reply time to take effect, so the
    // position is compared after them.
    until([] { return false; }, 50);
    EXPECT_EQ(screen->selected(), chosen);
    EXPECT_EQ(scroll->value(), position);
    EXPECT_EQ(tile->findChild<QLabel *>("ProductState")->text(), "KOLEKSİYONDA");
    // The revision counts market renderings, and a wallet reply that changes ownership alone must
    // leave it as it was.
    EXPECT_EQ(screen->rendered_market_revision(), revision);
}

TEST_F(MarketScreenTest, TheMainActionEmitsByCase) {
    auto screen = open();
    QSignalSpy connect_asked(screen.get(), &MarketScreen::connect_requested);
    QSignalSpy purchase(screen.get(), &MarketScreen::purchase_requested);
    QSignalSpy equip(screen.get(), &MarketScreen::equip_requested);
    QSignalSpy style(screen.get(), &MarketScreen::style_requested);
    QSignalSpy hearts(screen.get(), &MarketScreen::heart_purchase_requested);
    auto *action = screen->findChild<QPushButton *>("EquipSkin");
    // The product stays selected while the wallet changes below, so one button goes through
    // connect, purchase and busy for the same disc.
    screen->findChild<QPushButton *>("SkinChoice8")->click();  // Aurora
    action->click();
    EXPECT_EQ(connect_asked.count(), 1) << "no wallet: connect";
    screen->set_wallet(shop.wallet(1000, {"ball:neon"}));
    action->click();
    ASSERT_EQ(purchase.count(), 1);
    EXPECT_EQ(purchase.at(0).at(0).toString(), "disk:aurora");
    screen->findChild<QPushButton *>("BuyWithDiskHeart")->click();
    ASSERT_EQ(hearts.count(), 1);
    EXPECT_EQ(hearts.at(0).at(0).toString(), "disk:aurora");
    // The second argument marks the wallet as busy. The click that follows must add no purchase,
    // so the count stays at the 1 reached before.
    screen->set_wallet(shop.wallet(1000, {"ball:neon"}), true);
    action->click();
    EXPECT_EQ(purchase.count(), 1) << "nothing while the wallet is busy";
    screen->set_wallet(shop.wallet(1000, {"ball:neon"}));
    screen->show_category("ball");
    screen->findChild<QPushButton *>("SkinChoice1")->click();  // Neon
    action->click();
    ASSERT_EQ(equip.count(), 1);
    // The signal carries disc and ball together. Only the ball was chosen here, and the disc is
    // the one passed to configure().
    EXPECT_EQ(equip.at(0), (QVariantList{"plain", "neon"}));
    screen->show_category("trail");
    screen->findChild<QPushButton *>("SkinChoice0")->click();
    EXPECT_EQ(action->text(), "Aktif");
    screen->show_category("tifo");
    // The position is looked up by id, because the order of the tifo tiles isn't fixed by this
    // test.
    const int pack = int(screen->ids().indexOf("crest_gold"));
    screen->findChild<QPushButton *>(QStringLiteral("SkinChoice%1").arg(pack))->click();
    EXPECT_EQ(action->text(), "KOREOGRAFİYİ GÖR");
    action->click();
    EXPECT_EQ(screen->selected(), "crest") << "the base choreography is shown";
    // The base is shown by moving the picker to the choreographies as well as selecting it; under
    // a filter for packs the new selection would have no visible tile.
    EXPECT_EQ(screen->findChild<QComboBox *>("ChoreographyFilter")->currentText(), "Koreografiler");
    EXPECT_EQ(style.count(), 0);
}

TEST_F(MarketScreenTest, DetailTextsOfBadgesAndColourPacks) {
    auto screen = open();
    screen->show_category("badge");
    screen->findChild<QPushButton *>("SkinChoice3")->click();
    EXPECT_EQ(screen->title_label->text(), "Müdavim");
    EXPECT_EQ(screen->detail_text(), "10 tamamlanan online maç");
    screen->show_category("tifo");
    screen->select_skin(int(screen->ids().indexOf("crest_gold")));
    // Only the beginning is compared, so whatever the screen adds after the kind may change
    // freely.
    EXPECT_TRUE(screen->kind_title().startsWith("KOREOGRAFİ RENK PAKETİ"));
    EXPECT_EQ(screen->detail_text(), "Önce Tribün Arması koreografisini satın al.");
}

TEST_F(MarketScreenTest, TheGiftCodeDialog) {
    auto screen = open();
    QSignalSpy codes(screen.get(), &MarketScreen::code_requested);
    // Feedback can arrive after the player has closed the dialog or before it was ever opened; it
    // must then leave the note empty.
    screen->promo_feedback("kapalı");
    EXPECT_TRUE(screen->findChild<QLabel *>("PromoNote")->text().isEmpty()) << "closed: nothing changes";
    // The redeem button is disabled without a wallet, and a click on it would then send nothing
    // whatever the field held. The wallet makes the check on blanks meaningful.
    screen->set_wallet(shop.wallet(0));
    press(*screen, "OpenPromoCode");
    auto *field = screen->findChild<QLineEdit *>("MarketPromoCode");
    field->setText("   ");
    press(*screen, "RedeemPromoCode");
    EXPECT_EQ(codes.count(), 0) << "blanks send nothing";
    // Forty letters are cut to the field's limit of 32, also when the text is set from code.
    field->setText(QString(40, u'K'));
    EXPECT_EQ(field->text().size(), 32);
    field->setText("  YAZ2027 ");
    // Emitting the signal stands in for the Enter key, which must redeem just like the button. The
    // code is sent without the blanks around it.
    emit field->returnPressed();
    ASSERT_EQ(codes.count(), 1);
    EXPECT_EQ(codes.at(0).at(0).toString(), "YAZ2027");
    screen->promo_feedback("Kod geçersiz.");
    EXPECT_EQ(screen->findChild<QLabel *>("PromoNote")->text(), "Kod geçersiz.");
    // With the second argument set the feedback reports success, and the dialog closes; the plain
    // message before it left the note showing.
    screen->promo_feedback("Tamam", true);
    EXPECT_FALSE(screen->findChild<QDialog *>("PromoDialog")->isVisible());
}

// "KODU KULLAN" is laid out while no wallet is loaded (disabled, on the narrower disabled plate) and enabled
// by the wallet: its label still fits inside its box.
TEST_F(MarketScreenTest, TheGiftCodeButtonFitsItsLabelOnceEnabled) {
    auto screen = open();
    press(*screen, "OpenPromoCode");
    // Layout has to run here, while the button is still disabled, so that its first size comes
    // from the disabled look. Without this step the test would miss the change of width it is
    // about.
    QCoreApplication::processEvents();
    auto *redeem = screen->findChild<QPushButton *>("RedeemPromoCode");
    ASSERT_FALSE(redeem->isEnabled());
    screen->set_wallet(shop.wallet(10));
    QCoreApplication::processEvents();
    ASSERT_TRUE(redeem->isEnabled());
    // The margins are read after enabling, since they belong to the plate now in use. What remains
    // of the width must hold the text's full advance.
    const QMargins margins = BoxStyle::of(redeem).content_margins;
    EXPECT_GE(redeem->width() - margins.left() - margins.right(),
              QFontMetrics(redeem->font()).horizontalAdvance(redeem->text()))
        << redeem->width();
}

// The middle lightness of a widget's picture: a platform field or list on the dark page reads near white.
int middle_lightness(QWidget *widget) {
    const QImage shot = widget->grab().toImage();
    std::vector<int> values;
    // Every second pixel in both directions is enough for a middle value and leaves about a
    // quarter of the work.
    for (int y = 0; y < shot.height(); y += 2) {
        for (int x = 0; x < shot.width(); x += 2) values.push_back(shot.pixelColor(x, y).lightness());
    }
    if (values.empty()) return -1;
    // Only the middle element has to be in its sorted place, so a partial ordering is used instead
    // of a full sort. With four values it picks the third.
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// The search field, the pickers and their lists, the grid's scroll bar and the gift-code dialog wear the kit's
// dark look like the page's other controls.
TEST_F(MarketScreenTest, ItsFieldsListsAndScrollBarFollowTheKitsLook) {
    auto screen = open();
    screen->set_wallet(shop.wallet(10));
    auto *scroll = screen->findChild<QScrollArea *>("MarketCollectionScroll");
    ASSERT_TRUE(scroll);
    // The bar appears once the tiles have been laid out, and its picture is taken below, so the
    // test waits for it to be visible.
    ASSERT_TRUE(until([&] { return scroll->verticalScrollBar()->isVisible(); })) << "twenty discs overflow the grid";
    auto *ownership = screen->findChild<QComboBox *>("MarketOwnershipFilter");
    QWidget *controls[] = {screen->findChild<QLineEdit *>("MarketSearch"), ownership,
                           screen->findChild<QComboBox *>("CountryFlagFilter"), scroll->verticalScrollBar()};
    for (QWidget *control : controls) {
        ASSERT_TRUE(control);
        SCOPED_TRACE(control->objectName().toStdString());
        // Lightness runs from 0 to 255. The middle value is used because light text or a thin
        // border covers few pixels and hardly moves it, while a light background would push it far
        // above 100.
        EXPECT_LT(middle_lightness(control), 100);
    }
    // The list is a separate window that takes its size and look when it is opened, so it has to
    // be open when its picture is taken.
    ownership->showPopup();
    QCoreApplication::processEvents();
    EXPECT_LT(middle_lightness(ownership->view()), 100) << "the list of a picker";
    ownership->hidePopup();
    press(*screen, "OpenPromoCode");
    QCoreApplication::processEvents();
    for (const char *name : {"PromoDialog", "MarketPromoCode"}) {
        SCOPED_TRACE(name);
        EXPECT_LT(middle_lightness(screen->findChild<QWidget *>(name)), 100);
    }
}

TEST_F(MarketScreenTest, ASignedWalletArmsTheRefreshAtTheNextBoundary) {
    MarketOffer &sale = shop.offer("ball:neon");
    sale.price = 300;
    // The start at 0 is long past and the end is at 1005. With the wallet's time at 1000 the
    // boundary is 5 s away, and the extra tenth of a second makes 5100 ms.
    sale.campaign = MarketCampaign{"Kısa", 200, 0, 1005};
    shop.install();
    auto screen = open();
    QSignalSpy refresh(screen.get(), &MarketScreen::refresh_requested);
    screen->set_wallet(shop.wallet(0, {}, 0, 1000));
    EXPECT_EQ(screen->refresh_interval_ms(), 5100);
    screen->set_wallet(shop.wallet(0, {}, 0, 2000));
    EXPECT_EQ(screen->refresh_interval_ms(), 30000);
    QVariantMap first = shop.wallet(0);
    first.insert("schema", 1);
    // At 1004 the end would be 1 s away and give 1100 ms. The busy flag makes this an interim
    // state, so the 30000 set before must stand.
    screen->set_wallet(shop.wallet(0, {}, 0, 1004), true);
    EXPECT_EQ(screen->refresh_interval_ms(), 30000) << "a pending state leaves the timer";
}

}  // namespace
}  // namespace kovrat

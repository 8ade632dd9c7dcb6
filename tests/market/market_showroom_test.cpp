// The product detail's live showroom, the enlarged preview window and the chest reward's preview, through their
// widget trees: which of showroom and flat art shows, when the showroom animates, renders once or rests, and
// the preview window's controls, size and fresh start at each opening.
#include "engine/scene/camera3d.h"
#include "engine/scene/viewport3d.h"
#include "kit/ui/product_art.h"
#include "kit/ui/ui_motion.h"
#include "market/chest_reward_screen.h"
#include "market/cosmetic_showcase.h"
#include "market/market_preview_dialog.h"
#include "market/market_screen.h"
#include "market_test_market.h"
#include "support/wait_until.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace kovrat {
namespace {

using testing::TestMarket;
using Update = Viewport3D::Update;

// Tests read the showroom's state through animating() and its viewport's update mode: ALWAYS while
// it moves, ONCE for a still picture, DISABLED when it rests.
class MarketShowroomTest : public ::testing::Test {
protected:
    void SetUp() override { shop.install(); }
    // The reduced motion switch is global to the process. It is reset here and not at the end of a
    // test, because TearDown also runs after a failed assertion and the next test must start with
    // motion on.
    void TearDown() override { UiMotion::reduced = false; }
    std::unique_ptr<MarketScreen> open() {
        auto screen = std::make_unique<MarketScreen>(shop.market);
        screen->resize(1280, 720);
        screen->show();
        screen->configure("plain", "classic", {}, {}, true);
        // The event loop hasn't run since configure(), so the deferred catalogue is still
        // incomplete, and neither the showroom nor the inspect button may be ready.
        EXPECT_FALSE(screen->live_showcase()) << "made once the deferred catalogue is complete";
        EXPECT_FALSE(screen->findChild<QPushButton *>("InspectMarketItem")->isEnabled());
        QSignalSpy prepared(screen.get(), &MarketScreen::catalog_prepared);
        EXPECT_TRUE(kovrat::testing::wait_until([&] { return prepared.count() == 1; }, 5000));
        return screen;
    }
    static QPushButton *button(QWidget &root, const char *name) { return root.findChild<QPushButton *>(name); }
    TestMarket shop;
};

TEST_F(MarketShowroomTest, ADiscRendersOnceAMovingProductEveryFrameAndAStadiumShowsItsFlatArt) {
    auto screen = open();
    // The same showroom serves every category, so this pointer is kept and its state read again
    // after each switch.
    CosmeticShowcase *live = screen->live_showcase();
    ASSERT_TRUE(live);
    EXPECT_EQ(live->parentWidget()->objectName(), "ProductStage");
    auto *flat = screen->findChild<ProductArt *>("MarketPreview");
    EXPECT_FALSE(live->isHidden());
    EXPECT_TRUE(flat->isHidden());
    EXPECT_FALSE(live->animating());
    EXPECT_EQ(live->viewport()->update_mode(), Update::ONCE);

    screen->show_category("trail");
    EXPECT_EQ(live->category(), "trail");
    EXPECT_EQ(live->selected(), screen->selected());
    EXPECT_TRUE(live->animating());
    EXPECT_EQ(live->viewport()->update_mode(), Update::ALWAYS);

    screen->show_category("arena");
    EXPECT_TRUE(live->isHidden());
    EXPECT_FALSE(flat->isHidden());
    // Hiding isn't enough: the viewport must also stop rendering, or an unseen 3D view would go on
    // costing time each frame.
    EXPECT_EQ(live->viewport()->update_mode(), Update::DISABLED);
    // A stadium can still be enlarged. The window then shows the flat art and hides its controls,
    // which act on the showroom.
    button(*screen, "InspectMarketItem")->click();
    MarketPreviewDialog *inspection = screen->inspection();
    ASSERT_TRUE(inspection->isVisible());
    EXPECT_EQ(inspection->objectName(), "MarketInspection");
    EXPECT_TRUE(inspection->showcase()->isHidden());
    EXPECT_FALSE(inspection->flat_art()->isHidden());
    EXPECT_TRUE(inspection->findChild<QWidget *>("PreviewControls")->isHidden());
    EXPECT_EQ(inspection->flat_art()->style_category, "arena");
    inspection->hide();

    // Set before the category changes, since the new selection is what decides whether the
    // showroom animates. The goal effect then gets one render, as a disc does.
    UiMotion::reduced = true;
    screen->show_category("goal");
    EXPECT_FALSE(live->animating()) << "reduced motion: one render per selection";
    EXPECT_EQ(live->viewport()->update_mode(), Update::ONCE);
}

TEST_F(MarketShowroomTest, TheEnlargedPreviewStopsTheLiveShowroomUntilItCloses) {
    auto screen = open();
    screen->show_category("ball");
    CosmeticShowcase *live = screen->live_showcase();
    ASSERT_TRUE(live->animating());
    // The page's showroom and the one in the window are separate objects. Opening the window hands
    // the animation over to the second, and closing it hands it back, so at each step one is
    // checked as running and the other as disabled.
    button(*screen, "InspectMarketItem")->click();
    MarketPreviewDialog *inspection = screen->inspection();
    ASSERT_TRUE(inspection->isVisible());
    EXPECT_EQ(inspection->kind(), "ball");
    EXPECT_EQ(inspection->item_id(), screen->selected());
    EXPECT_EQ(inspection->heading(), screen->title_label->text());
    EXPECT_FALSE(live->animating());
    EXPECT_EQ(live->viewport()->update_mode(), Update::DISABLED) << "one live 3D view at a time";
    EXPECT_TRUE(inspection->showcase()->animating());
    button(*inspection, "CloseMarketPreview")->click();
    EXPECT_FALSE(inspection->isVisible());
    EXPECT_FALSE(inspection->showcase()->animating());
    EXPECT_EQ(inspection->showcase()->viewport()->update_mode(), Update::DISABLED);
    EXPECT_TRUE(live->animating());
    EXPECT_EQ(live->viewport()->update_mode(), Update::ALWAYS);
}

TEST_F(MarketShowroomTest, AnEmptyResultStopsTheShowroomAndClearingTheSearchShowsItAgain) {
    auto screen = open();
    screen->show_category("celebration");
    CosmeticShowcase *live = screen->live_showcase();
    auto *search = screen->findChild<QLineEdit *>("MarketSearch");
    search->setText("zzz");
    EXPECT_TRUE(live->isHidden());
    EXPECT_FALSE(live->animating());
    EXPECT_EQ(live->viewport()->update_mode(), Update::DISABLED);
    // Here the flat art is hidden as well, unlike for a stadium: with nothing selected the stage
    // stays empty.
    EXPECT_TRUE(screen->findChild<ProductArt *>("MarketPreview")->isHidden());
    // The button is disabled without a selection, so the click does nothing. The window object
    // exists even so, and its visibility can be asked.
    button(*screen, "InspectMarketItem")->click();
    EXPECT_FALSE(screen->inspection()->isVisible()) << "nothing selected, nothing to inspect";
    search->clear();
    EXPECT_FALSE(live->isHidden());
    EXPECT_TRUE(live->animating());
}

TEST_F(MarketShowroomTest, ThePreviewWindowTurnsZoomsPausesAndStartsAfreshAtEachOpening) {
    QWidget window;
    window.resize(1280, 720);
    window.show();
    // The window is the dialog's parent and is declared first, so the dialog is destroyed before
    // it. In the opposite order the parent would delete a child that lives on the stack.
    MarketPreviewDialog dialog(shop.market, &window);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.windowTitle(), "ÜRÜN ÖNİZLEMESİ");
    auto *close = button(dialog, "CloseMarketPreview");
    EXPECT_EQ(close->accessibleName(), "Kapat");
    EXPECT_EQ(close->toolTip(), "Ürün incelemesini kapat");
    EXPECT_EQ(close->size(), QSize(56, 56));
    for (const char *name : {"PreviewReplay", "PreviewPause", "PreviewAngle", "PreviewZoom"}) {
        EXPECT_GE(button(dialog, name)->minimumHeight(), 44) << name;
    }

    dialog.open_preview("trail", "comet", "plain", "classic", "Kuyruklu yıldız");
    CosmeticShowcase *showroom = dialog.showcase();
    EXPECT_EQ(showroom->objectName(), "LargeEffectPreview");
    EXPECT_TRUE(showroom->animating());
    EXPECT_EQ(button(dialog, "PreviewPause")->text(), "DURAKLAT");
    const QVector3D first = showroom->camera->position();
    // Each click adds an eighth of a turn, about 0.7854 rad. After eight the angle must be exactly
    // 0 again and not a full turn, so it has to wrap; the camera's position is compared with a
    // small tolerance.
    for (int i = 0; i < 8; ++i) button(dialog, "PreviewAngle")->click();
    EXPECT_DOUBLE_EQ(dialog.angle(), 0.0) << "eight eighth-turns come back to the first angle";
    EXPECT_LT((showroom->camera->position() - first).length(), 1e-3);
    button(dialog, "PreviewAngle")->click();
    EXPECT_NEAR(showroom->orbit(), 0.7854, 1e-4);

    button(dialog, "PreviewZoom")->click();
    EXPECT_EQ(button(dialog, "PreviewZoom")->text(), "UZAKLAŞTIR");
    // Zooming narrows the camera's field of view. The button's text names what the next click will
    // do, so it changes with each one.
    EXPECT_NEAR(showroom->camera->fov, 34.6, 0.05);
    button(dialog, "PreviewZoom")->click();
    EXPECT_EQ(button(dialog, "PreviewZoom")->text(), "YAKINLAŞTIR");
    EXPECT_DOUBLE_EQ(dialog.zoom(), 1.0);

    button(dialog, "PreviewPause")->click();
    EXPECT_TRUE(dialog.paused());
    EXPECT_EQ(button(dialog, "PreviewPause")->text(), "DEVAM ET");
    EXPECT_FALSE(showroom->animating());
    // Pausing leaves a single render pending instead of disabling the viewport, so the product
    // stays in view as a still picture.
    EXPECT_EQ(showroom->viewport()->update_mode(), Update::ONCE);
    // The clock is moved on a full second by hand; otherwise it might still be near 0 and the
    // check after the replay would prove nothing.
    showroom->advance(1.0);
    button(dialog, "PreviewReplay")->click();
    EXPECT_FALSE(dialog.paused());
    EXPECT_TRUE(showroom->animating());
    // The replay also ends the pause, so the clock may already have moved a little, and a bound is
    // used instead of an exact 0.
    EXPECT_LT(showroom->clock(), 0.1) << "replayed from the start";

    // The window is closed zoomed in and after a turn, so that the next opening has something to
    // reset.
    button(dialog, "PreviewZoom")->click();
    dialog.hide();
    dialog.open_preview("goal", "supernova", "plain", "classic", "Süpernova");
    EXPECT_DOUBLE_EQ(dialog.angle(), 0.0);
    EXPECT_DOUBLE_EQ(dialog.zoom(), 1.0);
    EXPECT_EQ(button(dialog, "PreviewZoom")->text(), "YAKINLAŞTIR");
    EXPECT_DOUBLE_EQ(showroom->orbit(), 0.0);

    dialog.hide();
    UiMotion::reduced = true;
    dialog.open_preview("impact", "spark", "plain", "classic", "Kıvılcım");
    EXPECT_TRUE(dialog.paused()) << "reduced motion opens paused";
    EXPECT_EQ(button(dialog, "PreviewPause")->text(), "DEVAM ET");
    EXPECT_FALSE(showroom->animating());
}

TEST_F(MarketShowroomTest, ThePreviewWindowFitsItsParentWindow) {
    const struct {
        QSize window, dialog;
    } cases[] = {{{800, 480}, {736, 416}}, {{1920, 1080}, {1100, 620}}, {{1164, 684}, {1100, 620}}};
    for (const auto &c : cases) EXPECT_EQ(MarketPreviewDialog::fitted(c.window), c.dialog);
    QWidget window;
    window.resize(800, 480);
    window.show();
    MarketPreviewDialog dialog(shop.market, &window);
    dialog.open_preview("ball", "classic", "plain", "classic", "Klasik");
    EXPECT_EQ(dialog.size(), QSize(736, 416));
}

TEST_F(MarketShowroomTest, TheChestRewardPausesOnlyEffectsBehindItsLargePreview) {
    QWidget host;
    host.resize(1280, 720);
    host.show();
    const struct {
        const char *kind;
        const char *item;
        bool shown, keeps_moving;
    } cases[] = {{"ball", "classic", true, true},
                 {"badge", "victor", true, true},
                 {"goal", "supernova", true, false},
                 {"arena", "classic", false, false}};
    // The second flag tells whether the small showroom goes on moving behind the large preview. A
    // ball and a badge do; the goal effect stops, and must move again once the preview is hidden.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        auto *reward = new ChestRewardScreen(shop.market, &host);
        reward->reveal(c.kind, c.item, "Ödül", [] {});
        CosmeticShowcase *small = reward->reward_showcase();
        ASSERT_TRUE(small);
        EXPECT_EQ(!small->isHidden(), c.shown);
        EXPECT_EQ(reward->findChild<ProductArt *>("RewardArtwork")->isHidden(), c.shown);
        auto *inspect = button(*reward, "InspectReward");
        ASSERT_TRUE(inspect) << "every cosmetic prize can be previewed, stadiums too";
        inspect->click();
        MarketPreviewDialog *large = reward->reward_preview();
        ASSERT_TRUE(large->isVisible());
        EXPECT_EQ(large->objectName(), "RewardPreview");
        EXPECT_EQ(large->kind(), c.kind);
        EXPECT_EQ(large->item_id(), c.item);
        // A stadium has no visible showroom on the reward screen, so its animation isn't compared.
        if (c.shown) {
            EXPECT_EQ(small->animating(), c.keeps_moving);
        }
        large->hide();
        if (c.shown) {
            EXPECT_TRUE(small->animating());
        }
        // The host owns the screen as its parent, but deleting it here keeps the screens from
        // piling up on the host from one case to the next. If an assertion ends the test early,
        // the host deletes it.
        delete reward;
    }
    auto *card = new ChestRewardScreen(shop.market, &host);
    card->reveal("card", "rename", "İsim Değiştirme Kartı", [] {});
    // A prize that isn't a cosmetic gets neither a showroom nor an inspect button, so both lookups
    // give null.
    EXPECT_FALSE(card->reward_showcase());
    EXPECT_FALSE(button(*card, "InspectReward"));
}

}  // namespace
}  // namespace kovrat

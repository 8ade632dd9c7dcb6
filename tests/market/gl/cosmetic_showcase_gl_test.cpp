// The showroom drawn for real on the virtual display and read back: a product's colours reach the picture, the
// viewer's turn changes it, the preview window shows the chosen product, the live showroom rests while the
// enlarged preview covers it, and the thumbnails come from the showroom through the cache. Screenshots of the
// showroom and the preview go to KOVRAT_SCREENSHOT_DIR when it is set.
#include "engine/render/offscreen_renderer.h"
#include "engine/scene/viewport3d.h"
#include "kit/ui/product_art.h"
#include "market/chest_reward_screen.h"
#include "market/cosmetic_showcase.h"
#include "market/market_preview_dialog.h"
#include "market/market_screen.h"
#include "market/market_test_market.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace kovrat {
namespace {

using testing::TestMarket;

// Does nothing unless the variable is set, so ordinary runs write no files. The folder must
// already exist, because saving an image does not create it.
void keep(const QImage &image, const QString &name) {
    const QString folder = qEnvironmentVariable("KOVRAT_SCREENSHOT_DIR");
    if (!folder.isEmpty()) image.save(QDir(folder).filePath(name));
}

// Counts distinct exact colours on a grid of every fifth pixel, which is 96 by 64 samples for a
// 480 by 320 picture. A blank or flat picture gives a count near 1, so the tests only ask for a
// lower bound.
int colours(const QImage &image, const QRect &area) {
    QSet<QRgb> seen;
    for (int y = area.top(); y < area.bottom(); y += 5) {
        for (int x = area.left(); x < area.right(); x += 5) seen.insert(image.pixel(x, y));
    }
    return int(seen.size());
}

// The mean colour of a square around the picture's point at (fx, fy) of its size.
QColor mean(const QImage &image, double fx, double fy, int half = 6) {
    // The square has sides of 2 * half + 1 pixels, so the default averages 13 by 13, or 169
    // pixels. Nothing is clamped to the picture: the caller must choose a point and a half that
    // keep the square inside it.
    const int cx = int(image.width() * fx);
    const int cy = int(image.height() * fy);
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (int y = cy - half; y <= cy + half; ++y) {
        for (int x = cx - half; x <= cx + half; ++x) {
            const QColor c = image.pixelColor(x, y);
            r += c.redF();
            g += c.greenF();
            b += c.blueF();
            ++n;
        }
    }
    return QColor::fromRgbF(float(r / n), float(g / n), float(b / n));
}

// Waits for the viewport's next drawn frame after `before`.
QImage next_frame(Viewport3D *viewport, int before) {
    // The caller must read the frame counter before the change that triggers the render; read
    // afterwards, it could already include the frame and the wait would run to its 15 s limit. A
    // timeout is recorded but does not stop the test.
    EXPECT_TRUE(kovrat::testing::wait_until([&] { return viewport->frames_drawn() > before; }, 15000));
    // Dropping the alpha channel gives all frames one format, so pixels and whole images can be
    // compared directly.
    return viewport->image().convertToFormat(QImage::Format_RGB32);
}

// Keeps the event loop running for at least the given time. It is meant for waits that have no
// counter or flag to watch, such as letting widgets lay out and paint before a grab.
void settle(int ms) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

class ShowcaseGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes googletest skip the test body, so without a working
        // renderer the tests fail here and do not run into frame timeouts.
        ASSERT_TRUE(OffscreenRenderer::instance().available());
        // Each product has one channel at ff and the others at 20, so a comparison of channels
        // identifies it even after lighting has changed the exact colour.
        shop.add_product("ball:bench_red", "Kırmızı", "classic", {"ff2020", "ff2020"});
        shop.add_product("ball:bench_green", "Yeşil", "classic", {"20ff20", "20ff20"});
        shop.add_product("disk:bench_red", "Kırmızı Disk", "aurora", {"ff2020"});
        shop.add_product("disk:bench_green", "Yeşil Disk", "aurora", {"20ff20"});
        shop.install();
    }
    // The market page on the phone's landscape size, shown with the plain disc and the classic ball worn.
    static void open(MarketScreen &screen) {
        screen.resize(1280, 720);
        screen.show();
        screen.configure("plain", "classic");
    }
    TestMarket shop;
};

TEST_F(ShowcaseGlTest, TheShowroomDrawsTheProductInItsColoursAndATurnChangesThePicture) {
    QWidget host;
    host.resize(480, 320);
    host.show();
    auto *showcase = new CosmeticShowcase(shop.market, &host);
    showcase->resize(480, 320);
    Viewport3D *view = showcase->viewport();

    // Taken before choose, as next_frame needs the count from before the render request.
    int before = view->frames_drawn();
    showcase->choose("ball", "bench_red", true);
    const QImage red = next_frame(view, before);
    keep(red, "showcase-ball-red.png");
    before = view->frames_drawn();
    showcase->choose("ball", "bench_green", true);
    const QImage green = next_frame(view, before);
    // The ball sits near the middle of the frame.
    const QColor r = mean(red, 0.5, 0.5);
    const QColor g = mean(green, 0.5, 0.5);
    EXPECT_GT(r.redF(), r.greenF() + 0.1) << "red ball reads red";
    EXPECT_GT(g.greenF(), g.redF() + 0.1) << "green ball reads green";
    EXPECT_EQ(view->update_mode(), Viewport3D::Update::DISABLED) << "a still renders once, then rests";

    // A market disc's face takes the product's colour.
    before = view->frames_drawn();
    showcase->choose("disk", "bench_red", true);
    const QImage red_disc = next_frame(view, before);
    before = view->frames_drawn();
    showcase->choose("disk", "bench_green", true);
    const QImage green_disc = next_frame(view, before);
    keep(green_disc, "showcase-disc-green.png");
    // With a half of 35 the mean covers 71 by 71 pixels, which evens out details of the face. The
    // two discs are compared with each other, so light and shading common to both cancel out.
    const QColor rd = mean(red_disc, 0.5, 0.42, 35);
    const QColor gd = mean(green_disc, 0.5, 0.42, 35);
    EXPECT_GT(rd.redF() - rd.greenF(), gd.redF() - gd.greenF() + 0.1) << "the red disc's face reads redder";
    EXPECT_GT(gd.greenF(), rd.greenF() + 0.05) << "the green disc's face reads greener";

    before = view->frames_drawn();
    showcase->choose("disk", "aurora", true);
    const QImage disc = next_frame(view, before);
    keep(disc, "showcase-disc.png");
    const QColor background(0x08, 0x0f, 0x1d);
    const QColor centre = mean(disc, 0.5, 0.55);
    // Sums the red and green distances from the backdrop on the 0 to 255 scale, so a centre still
    // showing the plain backdrop would score near 0.
    EXPECT_GT(std::abs(centre.red() - background.red()) + std::abs(centre.green() - background.green()), 40)
        << "the disc covers the middle of the picture";
    EXPECT_GT(colours(disc, disc.rect()), 60);

    before = view->frames_drawn();
    // 0.785 radians is about an eighth of a turn. The still was already at rest, so the new frame
    // also proves that a changed view wakes the viewport.
    showcase->set_view(0.785, 1.0);
    const QImage turned = next_frame(view, before);
    // Every fourth pixel in both directions gives 9600 samples at 480 by 320, so 200 differing
    // ones are about 2 percent, well above a few stray pixels.
    int differing = 0;
    for (int y = 0; y < disc.height(); y += 4) {
        for (int x = 0; x < disc.width(); x += 4) differing += disc.pixel(x, y) != turned.pixel(x, y);
    }
    EXPECT_GT(differing, 200) << "turning the camera moves the picture";
}

TEST_F(ShowcaseGlTest, EveryStagedKindDrawsItsStillOverTheBackdrop) {
    QWidget host;
    host.resize(480, 320);
    host.show();
    auto *showcase = new CosmeticShowcase(shop.market, &host);
    showcase->resize(480, 320);
    Viewport3D *view = showcase->viewport();
    const struct {
        const char *kind;
        const char *id;
    } cases[] = {{"badge", "champion"}, {"celebration", "pulse"}, {"trail", "comet"},
                 {"impact", "spark"},   {"goal", "supernova"},        {"tifo", "crest"}};
    QImage previous;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        const int before = view->frames_drawn();
        showcase->choose(c.kind, c.id, true);
        const QImage frame = next_frame(view, before);
        keep(frame, QStringLiteral("showcase-%1.png").arg(c.kind));
        EXPECT_GT(colours(frame, frame.rect()), 60);
        // Each frame is compared with that of the kind before it, which catches a stage that was
        // not rebuilt. The first comparison is against an empty image and passes by itself.
        EXPECT_NE(frame, previous);
        previous = frame;
    }
}

TEST_F(ShowcaseGlTest, ThePreviewShowsTheChosenProductAndAStadiumAsFlatArt) {
    QWidget window;
    window.resize(1280, 720);
    window.show();
    MarketPreviewDialog dialog(shop.market, &window);
    dialog.open_preview("ball", "bench_red", "plain", "classic", "Kırmızı");
    EXPECT_EQ(dialog.size(), QSize(1100, 620));
    Viewport3D *view = dialog.showcase()->viewport();
    // The dialog has just been created, so a starting count of 0 accepts the first frame its
    // viewport has ever drawn.
    const QImage frame = next_frame(view, 0);
    const QColor c = mean(frame, 0.5, 0.5);
    EXPECT_GT(c.redF(), c.greenF() + 0.1);
    EXPECT_TRUE(dialog.showcase()->animating());
    settle(150);
    const QImage shot = dialog.grab().toImage();
    keep(shot, "market-preview.png");
    EXPECT_GT(colours(shot, shot.rect()), 40);

    // Hiding the dialog must stop both the animation and the rendering, or a closed preview would
    // go on drawing unseen.
    dialog.hide();
    EXPECT_FALSE(dialog.showcase()->animating());
    EXPECT_EQ(view->update_mode(), Viewport3D::Update::DISABLED);

    // The same dialog is opened again, so this also checks that the stage left by the ball gives
    // way to the flat art.
    dialog.open_preview("arena", "classic", "plain", "classic", "Klasik");
    EXPECT_TRUE(dialog.showcase()->isHidden());
    EXPECT_TRUE(dialog.flat_art()->isVisible());
    EXPECT_FALSE(dialog.findChild<QWidget *>("PreviewControls")->isVisible());
}

TEST_F(ShowcaseGlTest, TheLiveShowroomRestsWhileTheEnlargedPreviewIsOpen) {
    MarketScreen screen(shop.market);
    open(screen);
    settle(100);
    CosmeticShowcase *live = screen.live_showcase();
    ASSERT_TRUE(live);
    EXPECT_EQ(live->objectName(), "LiveCosmeticShowcase");
    // Read before the category changes, so the wait below ends on a frame drawn after the ball was
    // requested.
    const int before = live->viewport()->frames_drawn();
    screen.show_category("ball");
    EXPECT_TRUE(live->animating()) << "a ball turns on its pedestal";
    next_frame(live->viewport(), before);
    settle(50);
    const QImage detail = screen.findChild<QWidget *>("ProductDetail")->grab().toImage();
    keep(detail, "product-showroom.png");
    screen.findChild<QPushButton *>("InspectMarketItem")->click();
    ASSERT_TRUE(screen.inspection()->isVisible());
    // click() runs its handlers before it returns, so the live showroom must be resting as soon as
    // the preview is visible, with no wait in between.
    EXPECT_FALSE(live->animating());
    EXPECT_EQ(live->viewport()->update_mode(), Viewport3D::Update::DISABLED);
    EXPECT_EQ(screen.inspection()->kind(), "ball");
    EXPECT_EQ(screen.inspection()->item_id(), screen.selected());
    screen.findChild<QPushButton *>("CloseMarketPreview")->click();
    EXPECT_TRUE(live->animating());
    // Closing the preview must bring back continuous rendering and not just the animating state,
    // otherwise the ball would stand still on its last frame.
    EXPECT_EQ(live->viewport()->update_mode(), Viewport3D::Update::ALWAYS);

    // A disc is posed once; a stadium hides the showroom behind the flat art.
    screen.show_category("disk");
    EXPECT_FALSE(live->animating());
    screen.show_category("arena");
    EXPECT_TRUE(live->isHidden());
    EXPECT_TRUE(screen.findChild<QWidget *>("MarketPreview")->isVisible());
}

TEST_F(ShowcaseGlTest, ThumbnailsAreRenderedByTheShowroomIntoTheCache) {
    MarketScreen screen(shop.market);
    open(screen);
    screen.show_category("ball");
    const QString key = screen.thumbnail_key("bench_red");
    // Thumbnails are rendered while the event loop runs, so the test waits for this one key. The
    // long limit leaves room for other products drawn ahead of it.
    ASSERT_TRUE(kovrat::testing::wait_until([&] { return screen.thumbnails.contains(key); }, 60000));
    const QImage picture = screen.thumbnails.picture(key).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(picture.size(), QSize(288, 200));
    keep(picture, "thumbnail-ball.png");
    const QColor c = mean(picture, 0.5, 0.5);
    EXPECT_GT(c.redF(), c.greenF() + 0.1) << "the red ball's own picture";
    // Tiles are named after their product's position in ids(), so the index has to be looked up to
    // find the right button.
    const int at = int(screen.ids().indexOf("bench_red"));
    auto *tile = screen.findChild<QPushButton *>(QStringLiteral("SkinChoice%1").arg(at));
    ASSERT_TRUE(tile);
    // The cached picture must also have reached the tile; a filled cache alone would leave the
    // tile without its rendered art.
    EXPECT_FALSE(tile->findChild<ProductArt *>("Thumbnail")->render_art.isNull());
    auto *renderer = screen.findChild<CosmeticShowcase *>("ThumbnailRenderer");
    ASSERT_TRUE(renderer);
    // The wanted key can arrive while other thumbnails are still being drawn, so the whole batch
    // has to finish before the renderer can be expected to be hidden.
    ASSERT_TRUE(kovrat::testing::wait_until([&] { return !screen.rendering_thumbnails(); }, 60000));
    EXPECT_TRUE(renderer->isHidden()) << "idle between batches";
    EXPECT_EQ(renderer->viewport()->update_mode(), Viewport3D::Update::DISABLED);
}

TEST_F(ShowcaseGlTest, TheChestRewardPreviewsACosmeticAndPausesEffectsBehindTheLargeWindow) {
    QWidget host;
    host.resize(1280, 720);
    host.show();
    auto *reward = new ChestRewardScreen(shop.market, &host);
    // The empty callback is enough here, as the test looks only at the preview and not at what
    // follows the reward.
    reward->reveal("trail", "comet", "Kuyruklu Yıldız", [] {});
    CosmeticShowcase *small = reward->reward_showcase();
    ASSERT_TRUE(small);
    EXPECT_EQ(small->objectName(), "RewardShowcase");
    EXPECT_TRUE(small->animating());
    auto *inspect = reward->findChild<QPushButton *>("InspectReward");
    ASSERT_TRUE(inspect);
    EXPECT_EQ(inspect->text(), "ÖNİZLE");
    inspect->click();
    ASSERT_TRUE(reward->reward_preview()->isVisible());
    EXPECT_EQ(reward->reward_preview()->item_id(), "comet");
    EXPECT_FALSE(small->animating()) << "an effect pauses behind the large window";
    // Hiding the large window directly, without its close button, must be enough to resume the
    // small showcase.
    reward->reward_preview()->hide();
    EXPECT_TRUE(small->animating());

    auto *coins = new ChestRewardScreen(shop.market, &host);
    coins->reveal("disk_pieces", "40", "40", [] {});
    // A reward of disc pieces is an amount and not a cosmetic, so it must offer no preview button.
    EXPECT_FALSE(coins->findChild<QPushButton *>("InspectReward"));
}

}  // namespace
}  // namespace kovrat

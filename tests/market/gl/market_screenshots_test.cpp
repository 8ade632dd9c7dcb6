// Screenshots of the market, a product detail and the chest reward screen on the virtual display, read back
// pixel by pixel: each is drawn (not blank), and the detail panel changes when another product is selected.
// The pictures are written to KOVRAT_SCREENSHOT_DIR when it is set.
#include "market/chest_reward_screen.h"
#include "engine/scene/viewport3d.h"
#include "market/cosmetic_showcase.h"
#include "kit/ui/surface_effect.h"
#include "market/market_screen.h"
#include "market/market_test_market.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QSet>

#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace kovrat {
namespace {

using testing::TestMarket;

void settle(int ms) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Distinct colours in a grid of samples: a blank or single-colour picture has one or two.
int colours(const QImage &image, const QRect &area) {
    QSet<QRgb> seen;
    for (int y = area.top(); y < area.bottom(); y += 7) {
        for (int x = area.left(); x < area.right(); x += 7) seen.insert(image.pixel(x, y));
    }
    return int(seen.size());
}

// The contrast ratio between the light and the dark ends of an area's pixels (the 95th and 5th percentiles of
// relative luminance, as readability guidelines weigh it): a label that can be read on its face gives 3 or more.
double contrast(const QImage &image, const QRect &area) {
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    std::vector<double> lumas;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            lumas.push_back(0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue()));
        }
    }
    if (lumas.empty()) return 0.0;
    std::sort(lumas.begin(), lumas.end());
    const double dark = lumas[lumas.size() * 5 / 100];
    const double light = lumas[lumas.size() * 95 / 100];
    return (light + 0.05) / (dark + 0.05);
}

void keep(const QImage &image, const QString &name) {
    const QString folder = qEnvironmentVariable("KOVRAT_SCREENSHOT_DIR");
    if (!folder.isEmpty()) image.save(QDir(folder).filePath(name));
}

TEST(MarketScreenshotsTest, TheMarketAProductDetailAndTheChestScreenAreDrawn) {
    TestMarket shop;
    shop.install();
    MarketScreen screen(shop.market);
    screen.resize(1280, 720);
    screen.show();
    screen.configure("plain", "classic", {}, {}, true);
    QSignalSpy prepared(&screen, &MarketScreen::catalog_prepared);
    QElapsedTimer waited;
    waited.start();
    while (prepared.isEmpty() && waited.elapsed() < 8000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_EQ(prepared.count(), 1);
    screen.set_wallet(shop.wallet(600, {"disk:aurora"}, 12));
    // The live showroom's first frame (the renderer compiles its shaders first), then the page's fade-in.
    CosmeticShowcase *showroom = screen.live_showcase();
    ASSERT_TRUE(showroom);
    EXPECT_TRUE(kovrat::testing::wait_until([&] { return showroom->viewport()->frames_drawn() > 0; }, 15000));
    settle(400);
    const QImage market = screen.grab().toImage();
    keep(market, "market.png");
    ASSERT_EQ(market.size(), QSize(1280, 720));
    EXPECT_GT(colours(market, market.rect()), 40) << "the page is drawn";
    // The header's shop buttons: their labels read on their faces.
    for (const char *name : {"MarketExtras", "MarketBonuses", "MarketHearts"}) {
        auto *button = screen.findChild<QPushButton *>(name);
        ASSERT_TRUE(button) << name;
        const QRect face(button->mapTo(&screen, QPoint(0, 0)), button->size());
        EXPECT_GE(contrast(market, face.adjusted(4, 4, -4, -4)), 3.0) << name << " " << button->text().toStdString();
    }
    // The equipped product's "Aktif" button is disabled and still reads on its dark plate.
    auto *equip = screen.findChild<QPushButton *>("EquipSkin");
    ASSERT_TRUE(equip);
    EXPECT_FALSE(equip->isEnabled());
    EXPECT_EQ(equip->text(), QStringLiteral("Aktif"));
    // Measured over the label's own box: on the wide button the letters are too few for the whole face.
    const QFontMetrics metrics(equip->font());
    QRect label_box(QPoint(0, 0), QSize(metrics.horizontalAdvance(equip->text()) + 8, metrics.height()));
    label_box.moveCenter(equip->mapTo(&screen, equip->rect().center()));
    EXPECT_GE(contrast(market, label_box), 3.0) << "the disabled button's label";
    // The category bar lies on the page's dark backdrop, not on a light strip: after the last tab and above
    // the first.
    const std::vector<QPushButton *> tabs{screen.findChild<QPushButton *>("MarketDisks"),
                                          screen.findChild<QPushButton *>("Market_badge")};
    ASSERT_TRUE(tabs[0] && tabs[1]);
    const QPoint after_tabs = tabs[1]->mapTo(&screen, QPoint(tabs[1]->width() + 12, tabs[1]->height() / 2));
    EXPECT_LT(market.pixelColor(after_tabs).lightness(), 80) << market.pixelColor(after_tabs).name().toStdString();
    const QPoint between_tabs = tabs[0]->mapTo(&screen, QPoint(tabs[0]->width() / 2, -3));
    EXPECT_LT(market.pixelColor(between_tabs).lightness(), 80) << market.pixelColor(between_tabs).name().toStdString();

    QWidget *detail = screen.findChild<QWidget *>("ProductDetail");
    ASSERT_TRUE(detail);
    const QImage plain = detail->grab().toImage();
    screen.findChild<QPushButton *>("SkinChoice8")->click();  // Aurora, owned
    settle(100);
    const QImage aurora = detail->grab().toImage();
    keep(aurora, "product-detail.png");
    EXPECT_GT(colours(aurora, aurora.rect()), 20);
    EXPECT_NE(plain, aurora) << "another product draws another detail";

    QWidget host;
    host.resize(1280, 720);
    host.show();
    auto *reward = new ChestRewardScreen(shop.market, &host);
    reward->reveal("ball", "neon", "Neon", [] {});
    // The prize's showroom draws its first frame (compiling the ball's shaders on a software renderer holds
    // the loop for a while), then the screen's fade-in ends.
    ASSERT_TRUE(reward->reward_showcase());
    EXPECT_TRUE(kovrat::testing::wait_until(
        [&] { return reward->reward_showcase()->viewport()->frames_drawn() > 0; }, 15000));
    const SurfaceEffect *fade = SurfaceEffect::find(reward);
    EXPECT_TRUE(kovrat::testing::wait_until([&] { return !fade || fade->opacity() >= 1.0; }, 15000));
    settle(100);
    const QImage chest = host.grab().toImage();
    keep(chest, "chest-reward.png");
    EXPECT_GT(colours(chest, chest.rect()), 30);
    EXPECT_EQ(reward->destination(), "Koleksiyonuna eklendi");
}

}  // namespace
}  // namespace kovrat

// The market as the window system shows it: tapped controls are read back from the screen itself (not from a
// widget's own render, which takes another painting road), and the painting logs no painter conflicts.
#include "market/market_screen.h"
#include "market/market_test_market.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMutex>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace kovrat {
namespace {

using testing::TestMarket;

QStringList &painter_warnings() {
    static QStringList seen;
    return seen;
}

QtMessageHandler previous_handler = nullptr;

void catch_painter_warnings(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    if (text.contains(QStringLiteral("QPainter")) || text.contains(QStringLiteral("paint device"))) {
        painter_warnings().append(text);
    }
    if (previous_handler) previous_handler(type, context, text);
}

void settle(int ms) { kovrat::testing::wait_until([] { return false; }, ms); }

// What the screen shows of `widget` now. The tests share one display, so another test's window may have been
// mapped over this one since: the window is raised first.
QImage on_screen(QWidget *widget) {
    widget->window()->raise();
    QApplication::processEvents();
    const QPoint at = widget->mapToGlobal(QPoint(0, 0));
    return widget->screen()->grabWindow(0, at.x(), at.y(), widget->width(), widget->height()).toImage();
}

// The highlighted tab's gold: its edge and its caption.
int gold_pixels(const QImage &shot) {
    int gold = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c.red() > 150 && c.red() > c.blue() + 40 && c.green() > c.blue() + 20) ++gold;
        }
    }
    return gold;
}

TEST(MarketWindowPaintTest, ATappedCategoryStaysInItsRowAndNothingPaintsTwice) {
    painter_warnings().clear();
    previous_handler = qInstallMessageHandler(catch_painter_warnings);
    TestMarket shop;
    shop.install();
    MarketScreen screen(shop.market);
    screen.headless = true;  // no thumbnails: the tiles' flat art is enough here
    screen.resize(1280, 720);
    screen.move(0, 0);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    screen.configure("plain", "classic", {}, {}, true);
    QSignalSpy prepared(&screen, &MarketScreen::catalog_prepared);
    ASSERT_TRUE(kovrat::testing::wait_until([&] { return prepared.count() == 1; }, 8000));
    screen.set_wallet(shop.wallet(600, {}, 12));
    settle(500);

    for (const char *name : {"MarketBalls", "Market_trail", "Market_tifo", "Market_arena", "MarketDisks"}) {
        SCOPED_TRACE(name);
        auto *tab = screen.findChild<QPushButton *>(name);
        ASSERT_TRUE(tab);
        QTest::mouseClick(tab, Qt::LeftButton, Qt::NoModifier, tab->rect().center());
        // The tap's release tween and the next frames; a loaded machine may hand the paints to the display some
        // event turns later. A tab that left its row never shows.
        int gold = 0;
        kovrat::testing::wait_until([&] {
            gold = gold_pixels(on_screen(tab));
            return gold > 60;
        }, 5000);
        EXPECT_GT(gold, 60) << "the chosen tab is drawn";
    }
    qInstallMessageHandler(previous_handler);
    EXPECT_TRUE(painter_warnings().isEmpty()) << painter_warnings().join(QStringLiteral(" | ")).toStdString();
}

}  // namespace
}  // namespace kovrat

#include "core/catalog/color_hex.h"
#include "core/catalog/remote_market.h"
#include "kit/ui/app_style.h"
#include "kit/ui/boutique_style.h"
#include "kit/ui/color_shade.h"
#include "kit/ui/game_notice.h"
#include "kit/ui/product_art.h"
#include "kit/ui/room_screen.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace kovrat {
namespace {

bool near(const QColor &a, const QColor &b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

std::string name(const QColor &c) {
    return c.name().toStdString();
}

// A sample page as a player sees it on the virtual display: the page shell with a section and a product
// preview, then the modal notice over it. Pixels are read back from the display itself.
// The widgets that received a paint event.
class PaintWatch : public QObject {
public:
    QSet<QObject *> seen;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint) seen.insert(watched);
        return false;
    }
};

class SamplePageTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(1280, 720);
        screen = new RoomScreen(&window);
        screen->configure(QStringLiteral("MAĞAZA"), QStringLiteral("Günün ürünleri"), {});
        section = RoomScreen::section(screen->page, QStringLiteral("Öne çıkan"));
        RoomScreen::text(QStringLiteral("Nova disk"), section);
        preview = new ProductArt(market);
        preview->setFixedSize(200, 200);
        section->layout()->addWidget(preview);
        auto *buy = new QPushButton(QStringLiteral("SATIN AL"));
        BoutiqueStyle::apply(buy, true);
        screen->footer->layout()->addWidget(buy);
        for (QWidget *widget : std::initializer_list<QWidget *>{&window, section->parentWidget(), preview}) {
            widget->installEventFilter(&paints);
        }
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // The window as the display shows it once each of `drawn` has painted since the last shot and two reads
    // in a row agree: a loaded machine may hand the paints to the display some event turns later.
    QImage shot(const std::vector<QWidget *> &drawn) {
        for (QWidget *widget : drawn) widget->installEventFilter(&paints);
        QScreen *display = window.windowHandle()->screen();
        const auto read = [&] { return display->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32); };
        QImage last;
        const bool settled = kovrat::testing::wait_until([&] {
            if (!std::all_of(drawn.cbegin(), drawn.cend(), [&](QWidget *widget) { return paints.seen.contains(widget); })) {
                return false;
            }
            QImage now = read();
            const bool same = now == last;
            last = std::move(now);
            return same;
        }, 20000);
        EXPECT_TRUE(settled) << "the window was drawn and held still";
        paints.seen.clear();
        return last;
    }

    QPoint in_window(const QWidget *widget, QPoint local) const { return widget->mapTo(&window, local); }

    PaintWatch paints;
    RemoteMarket market;
    QWidget window;
    RoomScreen *screen = nullptr;
    QWidget *section = nullptr;
    ProductArt *preview = nullptr;
};

TEST_F(SamplePageTest, PageSectionPreviewAndNoticeShowOnTheDisplay) {
    const QImage page = shot({&window, section->parentWidget(), preview});
    ASSERT_EQ(page.size(), QSize(1280, 720));
    // The section's plate: its 1 px border in the default accent.
    const QWidget *panel = section->parentWidget();
    const QColor edge = page.pixelColor(in_window(panel, QPoint(0, panel->height() / 2)));
    EXPECT_TRUE(near(edge, ColorHex::color(u"38505c"), 6)) << name(edge);
    // The maker's plate in the header is light.
    const QWidget *plate = screen->header->findChild<QWidget *>(QStringLiteral("BrandPlate"));
    const QColor plate_pixel = page.pixelColor(in_window(plate, QPoint(2, plate->height() / 2)));
    EXPECT_TRUE(near(plate_pixel, ColorHex::color(u"f5f7fb"), 6)) << name(plate_pixel);
    // The preview's disc: the plain face, darker team colour, at the tilted disc's centre.
    const QColor face = page.pixelColor(in_window(preview, QPoint(100, 100)));
    EXPECT_TRUE(near(face, ColorShade::darkened(preview->disk_color, 0.22), 10)) << name(face);
    // The page backdrop around it stays dark.
    const QColor corner = page.pixelColor(3, 715);
    EXPECT_LT(corner.lightness(), 80) << name(corner);

    GameNotice notice(&window);
    notice.present(QStringLiteral("İnternet bağlantısı gerekli"), QStringLiteral("Bağlantını kontrol et."),
                   QStringLiteral("TEKRAR DENE"));
    const QImage covered = shot({&notice, notice.findChild<QWidget *>(QStringLiteral("NoticeCard")), notice.action});
    // The shade darkens everything beneath it, the brand plate too.
    const QColor shaded = covered.pixelColor(in_window(plate, QPoint(2, plate->height() / 2)));
    EXPECT_LT(shaded.lightness(), 50) << name(shaded);
    // The card's gold frame and its gold primary button.
    const QWidget *card = notice.findChild<QWidget *>(QStringLiteral("NoticeCard"));
    const QColor frame = covered.pixelColor(card->mapTo(&window, QPoint(0, card->height() / 2)));
    EXPECT_TRUE(near(frame, BoutiqueStyle::GOLD, 6)) << name(frame);
    const QColor button = covered.pixelColor(notice.action->mapTo(&window, QPoint(8, notice.action->height() / 2)));
    EXPECT_TRUE(near(button, BoutiqueStyle::GOLD, 24)) << name(button);
    // The connection icon's dot, gold on the ink card.
    const QWidget *icon = notice.findChild<QWidget *>(QStringLiteral("ConnectionSignal"));
    const QColor dot = covered.pixelColor(icon->mapTo(&window, QPoint(icon->width() / 2, icon->height() - 12)));
    EXPECT_TRUE(near(dot, BoutiqueStyle::GOLD, 10)) << name(dot);
}

}  // namespace
}  // namespace kovrat

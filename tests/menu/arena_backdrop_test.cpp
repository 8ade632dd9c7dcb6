#include "menu/arena_backdrop.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace kovrat {
namespace {

bool near(QColor a, QColor b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// The backdrop is painted at the size it is shown and covers its widget whatever the aspect, with the painted
// platform where the home screen puts its featured disc (platform_point).
TEST(ArenaBackdropTest, ThePictureIsPaintedAtTheShownSizeAndCoversTheWidget) {
    const QColor platform_top(0x3b, 0x4e, 0x63);  // the platform's lit centre
    for (const QSize size : {QSize(1280, 720), QSize(800, 450), QSize(720, 720), QSize(1600, 600)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        QWidget parent;
        parent.setStyleSheet(QStringLiteral("background: #ffffff"));  // what an uncovered pixel would show
        parent.resize(size);
        ArenaBackdrop backdrop(&parent);
        backdrop.resize(size);
        const QImage shown = backdrop.grab().toImage();
        ASSERT_EQ(shown.size(), size);
        const double scale = ArenaBackdrop::cover_scale(QSizeF(size));
        const QSize painted = ArenaBackdrop::picture(scale).size();
        EXPECT_TRUE(painted.width() >= size.width() && painted.height() >= size.height() &&
                    (painted.width() <= size.width() + 1 || painted.height() <= size.height() + 1))
            << "painted at " << painted.width() << "x" << painted.height() << " to be shown at this size";
        for (const QPoint corner : {QPoint(0, 0), QPoint(size.width() - 1, 0), QPoint(0, size.height() - 1),
                                    QPoint(size.width() - 1, size.height() - 1)}) {
            EXPECT_LT(shown.pixelColor(corner).lightness(), 80) << "uncovered at " << corner.x() << "," << corner.y();
        }
        const QPoint platform = ArenaBackdrop::platform_point(QSizeF(size)).toPoint();
        EXPECT_TRUE(near(shown.pixelColor(platform), platform_top, 10))
            << "platform point shows " << shown.pixelColor(platform).name().toStdString();
    }
}

}  // namespace
}  // namespace kovrat

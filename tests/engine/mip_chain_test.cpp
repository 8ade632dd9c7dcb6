#include "engine/render/mip_chain.h"

#include <gtest/gtest.h>

namespace kovrat {
namespace {

QImage filled(QSize size, QColor color) {
    QImage image(size, QImage::Format_RGBA8888);
    image.fill(color);
    return image;
}

// Every level halves each side down to 1 x 1, whatever the shape.
TEST(MipChain, LevelsHalveEachSideDownToOneTexel) {
    struct Case {
        QSize base;
        std::vector<QSize> levels;
    };
    const Case cases[] = {
        {QSize(8, 8), {QSize(4, 4), QSize(2, 2), QSize(1, 1)}},
        {QSize(1024, 128), {QSize(512, 64), QSize(256, 32), QSize(128, 16), QSize(64, 8), QSize(32, 4),
                            QSize(16, 2), QSize(8, 1), QSize(4, 1), QSize(2, 1), QSize(1, 1)}},
        {QSize(97, 60), {QSize(48, 30), QSize(24, 15), QSize(12, 7), QSize(6, 3), QSize(3, 1), QSize(1, 1)}},
        {QSize(1, 3), {QSize(1, 1)}},
        {QSize(1, 1), {}},
    };
    for (const Case &c : cases) {
        const std::vector<QImage> levels = MipChain::build(filled(c.base, Qt::red), true);
        ASSERT_EQ(levels.size(), c.levels.size()) << c.base.width() << "x" << c.base.height();
        for (size_t i = 0; i < levels.size(); ++i) {
            EXPECT_EQ(levels[i].size(), c.levels[i]) << c.base.width() << "x" << c.base.height() << " level " << i + 1;
            EXPECT_EQ(levels[i].format(), QImage::Format_RGBA8888);
        }
    }
    EXPECT_TRUE(MipChain::build(QImage(), true).empty());
}

// Black and white texels average to half the light: code 188 in sRGB, 128 in a data image. Alpha is
// averaged as stored in both.
TEST(MipChain, ColourAveragesAsLinearLightAndDataAsStored) {
    QImage checker(2, 2, QImage::Format_RGBA8888);
    checker.setPixelColor(0, 0, QColor(255, 255, 255, 255));
    checker.setPixelColor(1, 1, QColor(255, 255, 255, 255));
    checker.setPixelColor(1, 0, QColor(0, 0, 0, 0));
    checker.setPixelColor(0, 1, QColor(0, 0, 0, 0));
    const QImage colour = MipChain::half(checker, true);
    const QImage data = MipChain::half(checker, false);
    ASSERT_EQ(colour.size(), QSize(1, 1));
    const uchar *c = colour.constBits();
    const uchar *d = data.constBits();
    for (int channel = 0; channel < 3; ++channel) {
        EXPECT_NEAR(c[channel], 188, 1) << channel;
        EXPECT_NEAR(d[channel], 128, 1) << channel;
    }
    EXPECT_NEAR(c[3], 128, 1);
    EXPECT_NEAR(d[3], 128, 1);
    // A solid image keeps its colour at every level.
    for (const QImage &level : MipChain::build(filled(QSize(13, 7), QColor(10, 120, 240, 200)), true)) {
        EXPECT_EQ(level.pixelColor(0, 0), QColor(10, 120, 240, 200));
    }
}

// An odd last column is folded into the texel beside it rather than dropped: a white stripe at the edge of a
// 3-wide image still reaches the smaller level.
TEST(MipChain, OddEdgeTexelsAreNotDropped) {
    QImage image = filled(QSize(3, 1), Qt::black);
    image.setPixelColor(2, 0, Qt::white);
    const QImage level = MipChain::half(image, false);
    ASSERT_EQ(level.size(), QSize(1, 1));
    EXPECT_NEAR(level.pixelColor(0, 0).red(), 85, 1);
}

}  // namespace
}  // namespace kovrat

/*
 * Draws the match effects and the cup ceremony with the real offscreen renderer and judges them by
 * the pixels read back. The fixture gives the effect tests a 320x240 viewport, a current camera
 * and an effects node; they start an effect, move its time on with advance, render, and sample one
 * projected point or count bright pixels. The ceremony test stands apart: it configures a
 * CupCeremony from a map, then renders and samples the world that object holds.
 */
#include "core/base/monotonic_clock.h"
#include "core/catalog/remote_market.h"
#include "engine/render/offscreen_renderer.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/viewport3d.h"
#include "match/ceremony/cup_ceremony.h"
#include "match/fx/match_cosmetic_fx.h"
#include "match/stadium/stadium.h"

#include <gtest/gtest.h>

namespace kovrat {
namespace {

constexpr int W = 320;
constexpr int H = 240;

// The effects' own shaders drawn by the real renderer over a black world, read back pixel by pixel.
class CosmeticFxGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(OffscreenRenderer::instance().available()) << "GL tests need a display (xvfb-run -a)";
        viewport.make_tree_root();
        camera = viewport.add_new<Camera3D>(QStringLiteral("Camera"));
        camera->fov = 50.0f;
        camera->look_at_from_position(QVector3D(0, 2.5f, 3.0f), QVector3D(0, 0, 0));
        camera->make_current();
        fx = viewport.add_new<MatchCosmeticFX>(market);
    }
    QImage render() {
        EXPECT_TRUE(OffscreenRenderer::instance().render_now(viewport));
        return viewport.image().convertToFormat(QImage::Format_RGB32);
    }
    // A point that does not project gives an invalid colour, whose channels read as 0 and so look
    // dark. The particle test probes one point for both dark and lit, so the lit check also shows
    // that the point is in the picture.
    QColor at(const QImage &image, const QVector3D &point) {
        const std::optional<QPointF> p = camera->project(point, QSize(W, H));
        return p ? image.pixelColor(int(p->x()), int(p->y())) : QColor();
    }

    // Declared before the viewport so that it is destroyed after it: the effects node was built
    // with this market.
    RemoteMarket market;
    Viewport3D viewport{QStringLiteral("World"), QSize(W, H), true};
    Camera3D *camera = nullptr;
    MatchCosmeticFX *fx = nullptr;
};

TEST_F(CosmeticFxGlTest, ParticlesDrawInTheirTintAndFadeAway) {
    const QImage empty = render();
    EXPECT_LT(at(empty, QVector3D(0, 0.3f, 0)).greenF(), 0.1);
    fx->spawn(QVector3D(0, 0.3f, 0), QVector3D(), QColor(0x20, 0xff, 0x40), 1.0, QVector3D(4, 4, 4));
    fx->advance(0.0);
    const QColor lit = at(render(), QVector3D(0, 0.3f, 0));
    EXPECT_GT(lit.greenF(), 0.5) << lit.name().toStdString();
    EXPECT_GT(lit.greenF(), 1.5 * lit.redF());
    // The steps of 0 and 1.1 lie on either side of the 1.0 given to spawn, so the same pixel is
    // first tinted and then black again.
    fx->advance(1.1);
    EXPECT_LT(at(render(), QVector3D(0, 0.3f, 0)).greenF(), 0.1);
}

TEST_F(CosmeticFxGlTest, TheContactRingShowsOnlyWhileTheHitRuns) {
    fx->begin_hit(Vec2(0.2f, 0), Vec2(-1, 0), QStringLiteral("a"));
    fx->advance(0.08);
    const QImage during = render();
    int bright = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) bright += qGray(during.pixel(x, y)) > 60 ? 1 : 0;
    }
    EXPECT_GT(bright, 20);
    fx->advance(0.3);
    const QImage after = render();
    int left = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) left += qGray(after.pixel(x, y)) > 60 ? 1 : 0;
    }
    EXPECT_EQ(left, 0);
}

TEST(CupCeremonyGlTest, TheFlagAndStadiumRenderFromAbove) {
    const RemoteMarket market;
    ASSERT_TRUE(OffscreenRenderer::instance().available()) << "GL tests need a display (xvfb-run -a)";
    ManualClock clock(50000);
    CupCeremony ceremony(market);
    ceremony.resize(W, H);
    // The elapsed time follows from the two figures: 12000 - 7500 = 4500 ms into the ceremony.
    QVariantMap cup{{QStringLiteral("ceremony_ms"), 12000}, {QStringLiteral("ceremony_remaining_ms"), 7500}};
    ceremony.configure({{QStringLiteral("id"), QStringLiteral("r")}, {QStringLiteral("cup"), cup}, {QStringLiteral("size"), 1}});
    ASSERT_TRUE(OffscreenRenderer::instance().render_now(*ceremony.world));
    const QImage picture = ceremony.world->image().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(picture.size(), QSize(W, H));
    const std::optional<QPointF> centre = ceremony.camera->project(QVector3D(0, 0.65f, 0), QSize(W, H));
    ASSERT_TRUE(centre.has_value());
    const QColor flag = picture.pixelColor(int(centre->x()), int(centre->y()));
    // Shot 2 at 4.5 s looks at the unrolled flag: its dark blue cloth and gold art, not the green pitch.
    EXPECT_GT(flag.blueF() + flag.redF(), flag.greenF() * 0.8) << flag.name().toStdString();
    // Counts colour changes between neighbouring samples, not separate colours: 40 samples along
    // the middle row, the first compared with the top left pixel. A flat picture gives 0.
    int distinct = 0;
    QRgb last = picture.pixel(0, 0);
    for (int x = 0; x < W; x += 8) {
        distinct += picture.pixel(x, H / 2) != last ? 1 : 0;
        last = picture.pixel(x, H / 2);
    }
    EXPECT_GT(distinct, 5);  // a drawn scene, not a flat clear colour
}

}  // namespace
}  // namespace kovrat

#include "match/hud/hud_overlay.h"
#include "core/catalog/remote_market.h"
#include "match/hud/match_scoreboard.h"
#include "match/hud/stadium_hud_view.h"
#include "match/hud/touch_hud.h"
#include "match/stadium/stadium.h"

#include "core/sim/match_simulation.h"
#include "engine/render/offscreen_renderer.h"
#include "engine/scene/viewport3d.h"

#include <QDir>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace kovrat {
namespace {

constexpr int W = 1280;
constexpr int H = 720;

bool near(const QColor &a, const QColor &b, int tolerance = 12) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// The over operator of a colour with alpha on an opaque one.
QColor over(const QColor &top, const QColor &under) {
    const double a = top.alphaF();
    return QColor::fromRgbF(static_cast<float>(top.redF() * a + under.redF() * (1 - a)),
                            static_cast<float>(top.greenF() * a + under.greenF() * (1 - a)),
                            static_cast<float>(top.blueF() * a + under.blueF() * (1 - a)));
}

TEST(HudScreenshot, OverlayOverAStadiumFrame) {
    RemoteMarket market;
    ASSERT_TRUE(OffscreenRenderer::instance().available()) << "GL tests need a display (xvfb-run -a)";
    MatchSimulation sim;
    sim.add_player(QStringLiteral("local"), 0);
    sim.add_player(QStringLiteral("bot0"), 1);
    sim.score = {2, 1};
    Viewport3D viewport{QStringLiteral("World"), QSize(W, H), true};
    viewport.make_tree_root();
    auto built = std::make_unique<Stadium>(market);
    built->set_sim(&sim);
    built->set_local_actor(QStringLiteral("local"));
    built->set_followed(QStringLiteral("local"));
    Stadium *stadium = viewport.add_child(std::move(built));
    StadiumHudView view_of_stadium(stadium);

    QWidget view;
    view.resize(W, H);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    TouchHUD hud;
    hud.set_sim(&sim);
    hud.set_stadium(&view_of_stadium);
    hud.set_note(QStringLiteral("Çevrimdışı bot maçı"));
    hud.attach(&view);
    hud.press_shot();  // the shot button pressed

    sim.tick += 1;
    stadium->present(0.0);
    hud.process_frame(1.0 / 60.0, 1000);
    ASSERT_TRUE(OffscreenRenderer::instance().render_now(viewport));
    const QImage under = viewport.image().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(under.size(), QSize(W, H));
    QImage frame = under;
    {
        QPainter painter(&frame);
        hud.overlay->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    frame.save(QDir::temp().filePath(QStringLiteral("kovrat-hud-screenshot.png")));

    // The stadium shows through where the HUD draws nothing.
    for (const QPoint open : {QPoint(W / 2, H - 30), QPoint(W / 2 + 200, H / 2 + 60), QPoint(400, 250)}) {
        EXPECT_EQ(frame.pixel(open), under.pixel(open)) << open.x() << "," << open.y();
    }
    // The joystick base is dark blue-grey at 65 % over the stadium.
    const QPoint base = hud.stick_center().toPoint() + QPoint(0, 50);
    EXPECT_TRUE(near(frame.pixelColor(base), over(QColor::fromRgbF(0.05f, 0.12f, 0.18f, 0.65f), under.pixelColor(base))))
        << frame.pixelColor(base).name().toStdString();
    // The pressed shot button is green.
    const QPoint shot = hud.shot_center().toPoint() + QPoint(30, -40);
    EXPECT_TRUE(near(frame.pixelColor(shot), QColor(0x24, 0xc8, 0x78))) << frame.pixelColor(shot).name().toStdString();
    // The minimap's grass, between its mowing stripes (the first ninth).
    const QRectF map = hud.map_rect();
    EXPECT_TRUE(near(frame.pixelColor(QPointF(map.x() + map.width() / 18.0, map.y() + 5).toPoint()),
                     QColor(0x17, 0x3e, 0x36)));
    // The score plate sits at the top centre and reads the score and the stadium's name.
    EXPECT_EQ(hud.widgets().score_card->shown().red, QStringLiteral("KIRMIZI  2"));
    EXPECT_TRUE(hud.widgets().score_card->shown().caption.startsWith(QStringLiteral("KLASİK STADYUM"))) << hud.widgets().score_card->shown().caption.toStdString();
    EXPECT_LT(frame.pixelColor(W / 2 - 150, 22).lightness(), 60);
    // The crosshair dot is near white at the centre.
    EXPECT_GT(frame.pixelColor(W / 2, H / 2).lightness(), 200);
}

}  // namespace
}  // namespace kovrat

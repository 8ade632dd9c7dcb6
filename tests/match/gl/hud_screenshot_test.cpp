#include "match/hud/hud_overlay.h"
#include "match/hud/hud_stadium.h"
#include "match/hud/match_scoreboard.h"
#include "match/hud/touch_hud.h"

#include "core/sim/match_simulation.h"
#include "engine/render/offscreen_renderer.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/environment.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/primitive_meshes.h"
#include "engine/scene/standard_material.h"
#include "engine/scene/viewport3d.h"
#include "engine/scene/world_environment.h"

#include <QDir>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace kovrat {
namespace {

constexpr int W = 1280;
constexpr int H = 720;
const QColor GRASS(0x2e, 0x8b, 0x4a);

// A plain pitch seen from behind the red disc, standing in for the stadium's frame: a lit-free green plane
// under a dark sky, drawn by the engine's renderer.
class PitchFrame : public HudStadium {
public:
    explicit PitchFrame(const MatchSimulation *simulation) : sim(simulation) {
        camera = viewport.add_new<Camera3D>(QStringLiteral("Camera"));
        camera->make_current();
        camera->fov = 70;
        auto environment = Environment::create();
        environment->background_color = QColor(0x0a, 0x14, 0x22);
        environment->ambient_color = Qt::white;
        environment->ambient_energy = 0.0f;
        viewport.add_new<WorldEnvironment>(QStringLiteral("Atmosphere"), environment);
        auto material = StandardMaterial::create(GRASS);
        material->unshaded = true;
        viewport.add_new<MeshNode>(QStringLiteral("Pitch"), PrimitiveMeshes::plane(QVector2D(32, 20)), material);
        camera->look_at_from_position(QVector3D(-20, 4, 0), QVector3D(0, 0, 0));
    }

    QImage render() {
        EXPECT_TRUE(OffscreenRenderer::instance().render_now(viewport));
        return viewport.image().convertToFormat(QImage::Format_ARGB32);
    }

    double hit_presentation_tick() const override { return static_cast<double>(sim->tick); }
    QVariantMap scorer_names() const override { return {}; }
    QString cinematic_phase() const override { return {}; }
    Vec2 visual_position(const QString &actor) const override {
        const PlayerState *player = sim->players.find(actor);
        return player != nullptr ? player->position : Vec2();
    }
    Vec2 visual_ball() const override { return sim->ball; }
    bool overview() const override { return false; }
    std::optional<QPointF> project(Vec2 point, double height, QSizeF view) const override {
        return camera->project(QVector3D(point.x, static_cast<float>(height), point.y), view.toSize());
    }
    QString arena_label() const override { return QStringLiteral("Klasik Stadyum"); }
    void set_rear_visible(bool) override {}
    QImage rear_image() const override { return {}; }

    const MatchSimulation *sim;
    Viewport3D viewport{QStringLiteral("Frame"), QSize(W, H)};
    Camera3D *camera = nullptr;
};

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
    ASSERT_TRUE(OffscreenRenderer::instance().available()) << "GL tests need a display (xvfb-run -a)";
    MatchSimulation sim;
    sim.add_player(QStringLiteral("local"), 0);
    sim.add_player(QStringLiteral("bot0"), 1);
    sim.score = {2, 1};
    PitchFrame stadium(&sim);

    QWidget view;
    view.resize(W, H);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    TouchHUD hud;
    hud.sim = &sim;
    hud.stadium = &stadium;
    hud.note = QStringLiteral("Çevrimdışı bot maçı");
    hud.attach(&view);
    hud.down = true;  // the shot button pressed
    hud.process_frame(1.0 / 60.0, 1000);

    QImage frame = stadium.render();
    ASSERT_EQ(frame.size(), QSize(W, H));
    const QColor pitch = frame.pixelColor(W / 2, H - 40);
    ASSERT_TRUE(near(pitch, GRASS)) << pitch.name().toStdString();
    {
        QPainter painter(&frame);
        hud.overlay->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    frame.save(QDir::temp().filePath(QStringLiteral("kovrat-hud-screenshot.png")));

    // The pitch shows through where the HUD draws nothing.
    EXPECT_TRUE(near(frame.pixelColor(W / 2, H - 40), GRASS));
    // The joystick base is dark blue-grey at 65 % over the grass.
    const QPointF stick = hud.stick_center();
    const QColor base = over(QColor::fromRgbF(0.05f, 0.12f, 0.18f, 0.65f), GRASS);
    EXPECT_TRUE(near(frame.pixelColor(stick.toPoint() + QPoint(0, 50)), base))
        << frame.pixelColor(stick.toPoint() + QPoint(0, 50)).name().toStdString();
    // The pressed shot button is green.
    const QPointF shot = hud.shot_center();
    EXPECT_TRUE(near(frame.pixelColor(shot.toPoint() + QPoint(30, -40)), QColor(0x24, 0xc8, 0x78)))
        << frame.pixelColor(shot.toPoint() + QPoint(30, -40)).name().toStdString();
    // The minimap's grass, between its mowing stripes (the first ninth).
    const QRectF map = hud.map_rect();
    EXPECT_TRUE(near(frame.pixelColor(QPointF(map.x() + map.width() / 18.0, map.y() + 5).toPoint()),
                     QColor(0x17, 0x3e, 0x36)));
    // The score plate sits at the top centre and reads the score.
    EXPECT_EQ(hud.score_card->shown().red, QStringLiteral("KIRMIZI  2"));
    const QColor plate = frame.pixelColor(W / 2 - 150, 22);
    EXPECT_LT(plate.lightness(), 60) << plate.name().toStdString();
    // The crosshair dot is near white at the centre.
    EXPECT_GT(frame.pixelColor(W / 2, H / 2).lightness(), 200);
}

}  // namespace
}  // namespace kovrat

#include "default_stadium.h"

#include "core/base/log.h"
#include "core/sim/match_simulation.h"
#include "engine/render/offscreen_renderer.h"
#include "engine/render/renderer.h"
#include "engine/render/scene_view.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/primitive_meshes.h"
#include "engine/scene/viewport3d.h"
#include "kit/stadium/crowd_tifo.h"
#include "kit/stadium/disc_cosmetics.h"
#include "kit/stadium/football_geometry.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <gtest/gtest.h>

namespace kovrat {
namespace {

constexpr int W = 640;
constexpr int H = 360;
const QVector2D FIELD(32, 20);

float luma(const QColor &c) { return float(0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF()); }

// A stadium world in its own offscreen viewport, seen from a fixed overview camera.
struct StadiumPicture {
    std::unique_ptr<Viewport3D> viewport = std::make_unique<Viewport3D>(QStringLiteral("Stadium"), QSize(W, H));
    Camera3D *camera = viewport->add_new<Camera3D>();
    testing::DefaultStadium stadium;

    explicit StadiumPicture(const QString &theme) {
        camera->fov = 60;
        camera->look_at_from_position(QVector3D(0, 13, 17), QVector3D(0, 0, -1));
        camera->make_current();
        stadium.build(viewport.get(), FIELD, theme);
        MatchSimulation sim;
        stadium.decor->last_scores = sim.score;
        stadium.decor->update_match(sim, 0.0);
    }
    QPointF at(const QVector3D &world) const {
        return camera->project(world, viewport->size()).value_or(QPointF(-1, -1));
    }
    QColor pixel(const QImage &image, const QVector3D &world) const {
        const QPointF p = at(world);
        return image.pixelColor(std::clamp(int(p.x()), 0, W - 1), std::clamp(int(p.y()), 0, H - 1));
    }
    // The brightest pixel of a small window around a world point (thin lines cover a pixel or two).
    float brightest(const QImage &image, const QVector3D &world, int radius = 2) const {
        const QPointF p = at(world);
        float best = 0;
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx)
                best = std::max(best, luma(image.pixelColor(std::clamp(int(p.x()) + dx, 0, W - 1),
                                                            std::clamp(int(p.y()) + dy, 0, H - 1))));
        return best;
    }
};

std::vector<QString> capture_shader_errors(const std::function<void()> &draw) {
    std::vector<QString> errors;
    Log::set_sink([&](const QString &line) {
        if (line.contains(u"shader_error") || line.contains(u"shader_missing")) errors.push_back(line);
    });
    draw();
    Log::set_sink({});
    return errors;
}

int distance(const QColor &a, const QColor &b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// Renders a picture, failing on any shader error; saved beside the test when KOVRAT_SAVE_PICTURES is set.
QImage render(StadiumPicture &picture, const QString &name) {
    QImage image;
    const auto errors = capture_shader_errors([&] {
        EXPECT_TRUE(OffscreenRenderer::instance().render_now(*picture.viewport));
        image = picture.viewport->image();
    });
    EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
    if (qEnvironmentVariableIsSet("KOVRAT_SAVE_PICTURES")) image.save(name + QStringLiteral(".png"));
    return image;
}

// What must stand apart in any stadium: the turf, the lines on it, a goal post against the turf behind it,
// the dark stand steps, and the supporters against those steps.
void expect_stadium_parts(const StadiumPicture &picture, const QImage &image, const char *when) {
    const QColor turf = picture.pixel(image, {5, 0, 2.5f});
    EXPECT_GT(picture.brightest(image, {0, 0.009f, 5}), luma(turf) + 0.1f) << when << ": the halfway line";
    EXPECT_GT(picture.brightest(image, {3, 0.009f, 0}), luma(turf) + 0.1f) << when << ": the centre circle";
    const QColor post = picture.pixel(image, {16, 1.8f, 3.5f});
    EXPECT_GT(distance(post, picture.pixel(image, {14.5f, 0, 3.5f})), 60) << when << ": the +x goal post";
    // The far long stand: its concrete step and the supporters on its front tier.
    const QColor step = picture.pixel(image, {-6, 0.45f, -13.0f});
    EXPECT_LT(luma(step), luma(turf)) << when << ": dark stand steps";
    int standing_out = 0, seats = 0;
    for (int seat = 0; seat < int(picture.stadium.decor->crowd_count); ++seat) {
        const QVector3D p = picture.stadium.decor->crowd_positions[size_t(seat)];
        if (std::fabs(p.z() + 13.0f) > 0.01f) continue;
        ++seats;
        standing_out += distance(picture.pixel(image, p + QVector3D(0, 0.1f, 0)), step) > 60 ? 1 : 0;
    }
    EXPECT_GT(standing_out, seats / 2) << when << ": supporters against the steps";
}

TEST(StadiumRenderTest, DefaultStadiumShowsItsPartsByDay) {
    ASSERT_TRUE(OffscreenRenderer::instance().available()) << "GL tests need a display (xvfb-run -a)";
    StadiumPicture picture(QStringLiteral("classic"));
    const QImage image = render(picture, QStringLiteral("stadium-day"));
    ASSERT_FALSE(image.isNull());
    expect_stadium_parts(picture, image, "day");
    const QColor turf = picture.pixel(image, {5, 0, 2.5f});
    EXPECT_GT(turf.green(), turf.red()) << "grass";
    EXPECT_GT(turf.green(), turf.blue());
}

// The sky straight above the pitch, seen from its centre.
QColor sky_above(StadiumPicture &picture) {
    picture.camera->look_at_from_position(QVector3D(0, 2, 0), QVector3D(0, 50, -1));
    EXPECT_TRUE(OffscreenRenderer::instance().render_now(*picture.viewport));
    return picture.viewport->image().pixelColor(W / 2, H / 2);
}

TEST(StadiumRenderTest, NightStadiumShowsItsPartsUnderFloodlights) {
    ASSERT_TRUE(OffscreenRenderer::instance().available());
    StadiumPicture night(QStringLiteral("midnight"));
    const QImage image = render(night, QStringLiteral("stadium-night"));
    ASSERT_FALSE(image.isNull());
    expect_stadium_parts(night, image, "night");
    EXPECT_GT(luma(night.pixel(image, {5, 0, 2.5f})), 0.08f) << "the floodlights light the pitch";
    // A lit lamp head glows against the night sky.
    Node3D *mast = night.viewport->find(u"ArenaLighting/Floodlight-1-1");
    ASSERT_TRUE(mast);
    EXPECT_GT(night.brightest(image, mast->position(), 3), 0.6f) << "the far-left floodlight";
    StadiumPicture day(QStringLiteral("classic"));
    const QColor day_sky = sky_above(day);
    EXPECT_GT(day_sky.blue(), day_sky.red() + 40) << "a blue day sky";
    EXPECT_LT(luma(sky_above(night)), luma(day_sky) - 0.2f) << "a dark night sky";
}

// Every stadium shader compiles and draws on desktop GL 3.3 core and on GLES 3.0: the whole stadium at
// night (beams, halos, LED ribbons, nets), with a disc, a ball and a tifo banner beside it.
void render_everything(QSurfaceFormat format, bool expect_gles) {
    QOpenGLContext context;
    context.setFormat(format);
    if (!context.create() || context.isOpenGLES() != expect_gles) {
        GTEST_SKIP() << "no such context on this display";
    }
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    ASSERT_TRUE(context.makeCurrent(&surface));
    // A night arena has every stadium shader on show, the sky's night branch included.
    for (const char *theme : {"volcano"}) {
        StadiumPicture picture(QString::fromLatin1(theme));
        Node3D *world = picture.viewport.get();
        auto *disc = world->add_new<MeshNode>(QStringLiteral("Disc"), DiscCosmetics::body_mesh(),
                                              DiscCosmetics::body_material(QColor(0xf4, 0x5f, 0x65)));
        disc->add_child(DiscCosmetics::build(picture.stadium.market, QStringLiteral("turkey")));
        world->add_new<MeshNode>(QStringLiteral("Ball"), FootballGeometry::build(picture.stadium.market, 0.43f))
            ->set_position({1, 0.43f, 1});
        world
            ->add_new<MeshNode>(QStringLiteral("Tifo"), PrimitiveMeshes::quad({4, 2}),
                                CrowdTifo::paint(picture.stadium.market, QStringLiteral("crest"), 0))
            ->set_position({0, 2, 0});
        Renderer renderer;
        bool drawn = false;
        const auto errors = capture_shader_errors([&] { drawn = renderer.render_viewport(*picture.viewport); });
        EXPECT_TRUE(drawn) << theme;
        EXPECT_TRUE(errors.empty()) << theme << ": " << errors.front().toStdString();
        EXPECT_GT(renderer.stats().draw_calls, 20) << theme;
        renderer.release();
    }
    context.doneCurrent();
}

TEST(StadiumShaderTest, CompileAndDrawOnGlCore) { render_everything(SceneView::default_format(), false); }

TEST(StadiumShaderTest, CompileAndDrawOnGles3) {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGLES);
    format.setVersion(3, 0);
    format.setDepthBufferSize(24);
    render_everything(format, true);
}

}  // namespace
}  // namespace kovrat

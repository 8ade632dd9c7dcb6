/*
 * Checks the data that rendering is built from, without drawing anything: shader text, material
 * parameters, decoded textures, font metrics, label rasters and shadow matrices. Shader sources
 * are parsed into sections and then composed for a pass, a stage and a platform, and the tests
 * inspect the resulting text. Textures and labels are compared by pixels, by identity or by
 * revision, which shows when work was reused and when it was done again. Several lookups keep
 * state for the whole process, such as registered shaders and fonts already reported missing, so
 * those tests use names of their own. The renderer itself is tested only for refusing to draw when
 * there is no display.
 */
#include "core/base/log.h"
#include "engine/render/offscreen_renderer.h"
#include "engine/render/shader_source.h"
#include "engine/render/shadow_cascades.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/shader_material.h"
#include "engine/scene/text_label3d.h"
#include "engine/scene/texture.h"
#include "engine/scene/viewport3d.h"
#include "engine/text/font_library.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QFontMetricsF>
#include <QVector4D>
#include <gtest/gtest.h>

namespace kovrat {
namespace {

TEST(ShaderSources, SplitIntoCommonPartAndStages) {
    // Text ahead of the first marker becomes the common part, and each marker opens the section
    // that runs to the next one.
    const auto source = ShaderSource::parse(QStringLiteral(
        "uniform vec4 paint;\n@vertex\nvoid material_vertex(inout MaterialVertex v) { v.position.y += 1.0; }\n"
        "@fragment\nvoid material_fragment(inout MaterialSurface s) { s.albedo = paint.rgb; }\n"));
    ASSERT_TRUE(source.has_value());
    EXPECT_TRUE(source->common.contains(u"uniform vec4 paint;"));
    EXPECT_TRUE(source->vertex.contains(u"v.position.y"));
    EXPECT_TRUE(source->fragment.contains(u"s.albedo"));
    // A section that does not appear in the source is left empty and is not an error, unlike the
    // repeated and unknown markers below.
    EXPECT_TRUE(source->sky.isEmpty());
    EXPECT_FALSE(ShaderSource::parse(QStringLiteral("@fragment\n@fragment\n")).has_value()) << "repeated stage";
    EXPECT_FALSE(ShaderSource::parse(QStringLiteral("@geometry\n")).has_value()) << "unknown stage";
}

TEST(ShaderSources, ComposeForDesktopAndPhonesWithTheVersionFirst) {
    const auto source = ShaderSource::load(QStringLiteral("materials/engine/standard"));
    ASSERT_TRUE(source.has_value()) << "packaged as a resource";
    for (bool gles : {false, true}) {
        for (auto pass : {ShaderSource::Pass::SURFACE, ShaderSource::Pass::DEPTH}) {
            for (auto stage : {ShaderSource::Stage::VERTEX, ShaderSource::Stage::FRAGMENT}) {
                const QString text = source->compose(pass, stage, gles, ShaderSource::SUN_SHADOW);
                EXPECT_TRUE(text.startsWith(gles ? u"#version 300 es\n" : u"#version 330 core\n"));
                // GLSL requires the version directive to come before any other code, so composing
                // must put it first and must not let a second one in from an included part.
                EXPECT_EQ(text.count(u"#version"), 1);
                EXPECT_TRUE(text.contains(u"EngineFrame")) << "the frame block is always there";
            }
        }
    }
    const QString vertex = source->compose(ShaderSource::Pass::SURFACE, ShaderSource::Stage::VERTEX, false);
    // The standard material has no vertex hook of its own, so composing supplies an empty one; the
    // engine's call to it would otherwise have no definition to link to.
    EXPECT_TRUE(vertex.contains(u"void material_vertex(inout MaterialVertex v) {}")) << "default hook";
    const QString fragment = source->compose(ShaderSource::Pass::SURFACE, ShaderSource::Stage::FRAGMENT, false);
    EXPECT_TRUE(fragment.contains(u"triplanar"));
    EXPECT_TRUE(fragment.contains(u"engine_sun_visibility"));
    // A surface program compiles in the sun's shadow lookup and the local lights only when asked, in both stages
    // (the vertex stage passes the shadow coordinates); the depth pass never.
    struct Case {
        ShaderSource::Pass pass;
        int features;
        bool shadow, lights;
    };
    const Case cases[] = {
        {ShaderSource::Pass::SURFACE, 0, false, false},
        {ShaderSource::Pass::SURFACE, ShaderSource::SUN_SHADOW, true, false},
        {ShaderSource::Pass::SURFACE, ShaderSource::LOCAL_LIGHTS, false, true},
        {ShaderSource::Pass::SURFACE, ShaderSource::SUN_SHADOW | ShaderSource::LOCAL_LIGHTS, true, true},
        {ShaderSource::Pass::DEPTH, ShaderSource::SUN_SHADOW | ShaderSource::LOCAL_LIGHTS, false, false},
    };
    // In the last case both features are requested but the pass is DEPTH, so neither define may
    // appear; the four SURFACE cases must mirror the flags exactly.
    for (const Case &c : cases) {
        for (auto stage : {ShaderSource::Stage::VERTEX, ShaderSource::Stage::FRAGMENT}) {
            const QString text = source->compose(c.pass, stage, true, c.features);
            EXPECT_TRUE(text.startsWith(u"#version 300 es\n"));
            EXPECT_EQ(text.contains(u"#define ENGINE_SUN_SHADOW\n"), c.shadow) << c.features;
            EXPECT_EQ(text.contains(u"#define ENGINE_LOCAL_LIGHTS\n"), c.lights) << c.features;
        }
    }
    EXPECT_FALSE(ShaderSource::load(QStringLiteral("materials/no-such-shader")).has_value());
    // Registration makes the name loadable with no file behind it. It outlasts this test, so the
    // name must not clash with one that other tests expect to be absent.
    ShaderSource::register_source(QStringLiteral("materials/test-only"), QStringLiteral("@sky\nvec3 sky_color(vec3 r) { return r; }\n"));
    EXPECT_TRUE(ShaderSource::load(QStringLiteral("materials/test-only"))->sky.contains(u"return r;"));
}

TEST(ShaderMaterials, AreNamedAsTheGameNamesShaders) {
    struct Case {
        const char *given;
        const char *canonical;
    };
    // A bare name gains the materials folder, while a name with a path only loses its wrapping:
    // ":/assets/materials/disc-face.glsl" drops ":/assets/" and ".glsl". A path outside materials
    // keeps its place, so "assets/crowd_flag" becomes "crowd_flag".
    for (const Case &c : {Case{"goal-net", "materials/goal-net"}, Case{"assets/materials/goal-net", "materials/goal-net"},
                          Case{"assets/crowd_flag", "crowd_flag"}, Case{"assets/ui/cup-flag", "ui/cup-flag"},
                          Case{":/assets/materials/disc-face.glsl", "materials/disc-face"}}) {
        EXPECT_EQ(ShaderMaterial::canonical_name(QString::fromLatin1(c.given)), QString::fromLatin1(c.canonical));
    }
    EXPECT_EQ(ShaderMaterial(QStringLiteral("goal-net")).resource_path(), ":/assets/materials/goal-net.glsl");
}

TEST(ShaderMaterials, KeepTypedParameters) {
    auto net = ShaderMaterial::create(QStringLiteral("goal-net"));
    net->set_parameter(QStringLiteral("back_x"), -2.0);
    // Stored as an integer, so reading it back as a float yields no value instead of a converted
    // 3.0.
    net->set_parameter(QStringLiteral("finish"), 3);
    net->set_parameter(QStringLiteral("powered"), true);
    net->set_parameter(QStringLiteral("impact"), QVector2D(0.43f, 1.2f));
    net->set_parameter(QStringLiteral("celestial_direction"), QVector3D(0.9f, 0.35f, 0.2f));
    // The colour enumerator must end up as a colour parameter; the type check below would catch it
    // being taken for a plain integer.
    net->set_parameter(QStringLiteral("paint"), Qt::white);
    net->set_parameter(QStringLiteral("grain"), Texture::white());
    EXPECT_EQ(net->parameter_as<float>(QStringLiteral("back_x")), -2.0f);
    EXPECT_EQ(net->parameter_as<int>(QStringLiteral("finish")), 3);
    EXPECT_EQ(net->parameter_as<bool>(QStringLiteral("powered")), true);
    EXPECT_EQ(net->parameter(QStringLiteral("paint"))->type(), ShaderParameter::Type::COLOR);
    EXPECT_EQ(net->parameter(QStringLiteral("grain"))->type(), ShaderParameter::Type::TEXTURE);
    EXPECT_FALSE(net->parameter_as<float>(QStringLiteral("finish")).has_value()) << "types are kept";
    EXPECT_FALSE(net->parameter(QStringLiteral("missing")).has_value());
}

TEST(Textures, DecodeBytesWithinTheSizeLimit) {
    // Builds a solid-colour PNG in memory. PNG is lossless, so the pixel read back later can be
    // compared exactly.
    auto encode = [](QSize size) {
        QImage image(size, QImage::Format_RGBA8888);
        image.fill(QColor(10, 20, 30));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    };
    // 256 by 256 sits exactly on the limit and must pass. The 257 by 16 image below has far fewer
    // pixels yet is refused, so the limit applies to each side and not to the area.
    const auto face = Texture::from_encoded(encode(QSize(256, 256)));
    ASSERT_TRUE(face);
    EXPECT_EQ(face->size(), QSize(256, 256));
    EXPECT_EQ(face->image().pixelColor(5, 5), QColor(10, 20, 30));
    EXPECT_FALSE(Texture::from_encoded(encode(QSize(257, 16)))) << "refused before decoding";
    EXPECT_FALSE(Texture::from_encoded(QByteArray("not an image")));
    EXPECT_FALSE(Texture::load(QStringLiteral("assets/materials/none.png")));
    // Both calls must return the same shared object, not two equal white images.
    EXPECT_EQ(Texture::white(), Texture::white());
    EXPECT_EQ(Texture::white()->image().pixelColor(0, 0), QColor(Qt::white));
}

TEST(Textures, LoadSvgRasterisedAndWebpFiles) {
    QTemporaryDir dir;
    const QString svg = dir.filePath(QStringLiteral("snowflake.svg"));
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The rectangle fills only the left half of a 16 by 8 drawing, so x = 2 lands on red and x =
    // 12 on untouched background.
    file.write("<svg xmlns='http://www.w3.org/2000/svg' width='16' height='8'>"
               "<rect x='0' y='0' width='8' height='8' fill='#ff0000'/></svg>");
    // Closing flushes the buffered text to disk; the load below opens the file by path and could
    // otherwise see it incomplete.
    file.close();
    const auto natural = Texture::load(svg);
    ASSERT_TRUE(natural);
    EXPECT_EQ(natural->size(), QSize(16, 8));
    EXPECT_EQ(natural->image().pixelColor(2, 4), QColor(255, 0, 0));
    EXPECT_EQ(natural->image().pixelColor(12, 4).alpha(), 0) << "transparent where nothing is drawn";
    const auto large = Texture::load(svg, QSize(64, 32));
    ASSERT_TRUE(large);
    EXPECT_EQ(large->size(), QSize(64, 32));
    // The 64 by 32 version was loaded in between, so this also shows that the requested size is
    // part of what identifies a cached texture.
    EXPECT_EQ(Texture::load(svg), natural) << "loaded once";

    const QString webp = dir.filePath(QStringLiteral("sponsor.webp"));
    QImage image(8, 8, QImage::Format_RGBA8888);
    image.fill(QColor(0, 200, 0));
    ASSERT_TRUE(image.save(webp, "WEBP", 100));
    const auto slide = Texture::load(webp);
    ASSERT_TRUE(slide);
    // WebP may be written lossily, so the green channel is allowed to drift by up to 4 levels.
    EXPECT_NEAR(slide->image().pixelColor(4, 4).green(), 200, 4);
}

TEST(Text, DisplayFontCoversTurkish) {
    const QFont font = FontLibrary::font(QString::fromLatin1(FontLibrary::DISPLAY_FONT), 48);
    // A missing face falls back to the default family, so without this check the glyph tests below
    // could pass on the wrong font.
    EXPECT_NE(font.family(), FontLibrary::family({})) << "the packaged face, not the default";
    const QFontMetricsF metrics(font);
    for (char32_t c : U"ĞğÜüŞşİıÖöÇç·") {
        // A range-for over a string literal also visits its terminating zero, which is not a
        // character to look up.
        if (c) {
            EXPECT_TRUE(metrics.inFontUcs4(c)) << "U+" << std::hex << uint32_t(c);
        }
    }
    // Widths grow with the size, as the scoreboards' fitting rule expects.
    const QString scorer = QStringLiteral("GOL · Oyuncu İŞ");
    const float w37 = FontLibrary::text_width(QString::fromLatin1(FontLibrary::DISPLAY_FONT), 37, scorer);
    const float w74 = FontLibrary::text_width(QString::fromLatin1(FontLibrary::DISPLAY_FONT), 74, scorer);
    EXPECT_GT(w37, 100.0f);
    // Doubling the pixel size should double the width; the tolerance leaves room for hinting and
    // rounding of advances.
    EXPECT_NEAR(w74 / w37, 2.0f, 0.05f);
}

TEST(Text, MissingFontFallsBackToTheDefaultFaceAndSaysSoOnce) {
    QStringList lines;
    Log::set_sink([&lines](const QString &line) { lines.append(line); });
    const QString path = QStringLiteral("assets/fonts/NoSuchFace-Bold.ttf");
    EXPECT_EQ(FontLibrary::family(path), FontLibrary::family({}));
    // The second lookup has to give the same fallback without logging, so exactly one line is
    // expected for the two calls.
    EXPECT_EQ(FontLibrary::family(path), FontLibrary::family({}));
    // The sink holds a reference to the local list, so it is removed before that list goes out of
    // scope.
    Log::set_sink({});
    EXPECT_EQ(lines, QStringList{QStringLiteral("KOVRAT font_missing font=assets/fonts/NoSuchFace-Bold.ttf")});
}

TEST(Text, LabelsRasteriseOnlyWhenChanged) {
    TextLabel3D label(QStringLiteral("Nameplate"), QStringLiteral("Oyuncu"));
    label.set_font_size(64);
    label.pixel_size = 0.01f;
    const auto first = label.texture();
    ASSERT_TRUE(first);
    // Copied as a number because the label may replace or redraw its texture later; comparing
    // revisions then tells a reused raster from a new one.
    const uint64_t revision = first->revision();
    label.pixel_size = 0.02f;  // per-frame scaling costs no new raster
    EXPECT_EQ(label.texture()->revision(), revision);
    // The quad is the raster size in pixels times pixel_size, so rescaling a label changes its
    // geometry and leaves the texture alone.
    EXPECT_NEAR(label.quad_size().x(), first->size().width() * 0.02f, 1e-5f);
    const int plain_width = first->size().width();
    label.set_outline_size(16);
    label.set_outline_color(QColor(0x05, 0x10, 0x19));
    EXPECT_NE(label.texture()->revision(), revision);
    // An outline of 16 adds 16 pixels on the left and 16 on the right, hence 32 in total.
    EXPECT_EQ(label.texture()->size().width(), plain_width + 32) << "room for the outline on both sides";
    // The cedilla and the dotted capital differ from their plain letters.
    TextLabel3D s(QString(), QStringLiteral("S")), s_cedilla(QString(), QStringLiteral("Ş"));
    TextLabel3D i(QString(), QStringLiteral("I")), i_dot(QString(), QStringLiteral("İ"));
    // Comparing images catches a font that draws the same glyph for both letters, which a width
    // check could miss.
    EXPECT_NE(s.texture()->image(), s_cedilla.texture()->image());
    EXPECT_NE(i.texture()->image(), i_dot.texture()->image());
    label.set_text(QString());
    EXPECT_FALSE(label.texture()) << "nothing to draw";
    EXPECT_TRUE(label.bounds().is_empty());
}

TEST(HeadlessRendering, OffscreenRendererIsUnavailableWithoutADisplay) {
    // These tests run on the offscreen platform: nothing can be rendered, and nothing pretends it was.
    Viewport3D viewport(QStringLiteral("StadiumWarmup"), QSize(640, 360));
    EXPECT_FALSE(OffscreenRenderer::instance().available());
    EXPECT_FALSE(OffscreenRenderer::instance().render_now(viewport));
    // Asking for a frame is allowed without a display; the request must simply produce no image
    // and leave the drawn count at zero.
    viewport.render_once();
    EXPECT_EQ(OffscreenRenderer::instance().render_pending(), 0);
    EXPECT_TRUE(viewport.image().isNull());
    EXPECT_EQ(viewport.frames_drawn(), 0);
}

TEST(Shadows, CascadesCoverTheViewSlicesAndSnapToTexels) {
    Camera3D camera;
    camera.fov = 82;
    camera.look_at_from_position(QVector3D(0, 19, 8), QVector3D(0, 0, 0));
    // The call to normalized() binds before the minus, so this is a unit vector pointing down,
    // away from the sun's position.
    const QVector3D sun = -QVector3D(0.9f, 0.35f, 0.2f).normalized();
    const auto two = ShadowCascades::compute(camera, 16.0f / 9.0f, sun, 68.38f, 0.25f, true, 1024);
    ASSERT_EQ(two.size(), 2u);
    // The split is a fraction of the range beyond the near plane: 0.05 + 68.33 * 0.25 gives about
    // 17.13, where the first cascade ends.
    EXPECT_NEAR(two[0].end_depth, 0.05f + (68.38f - 0.05f) * 0.25f, 1e-3f);
    EXPECT_NEAR(two[1].end_depth, 68.38f, 1e-3f);
    EXPECT_LT(two[0].world_texel, two[1].world_texel) << "the near cascade is sharper";
    // The pitch centre, in view, falls inside the first cascade's box.
    const QVector4D clip = two[0].view_projection * QVector4D(0, 0, 0, 1);
    EXPECT_LE(std::abs(clip.x()), 1.0f);
    EXPECT_LE(std::abs(clip.y()), 1.0f);
    EXPECT_LE(std::abs(clip.z()), 1.0f);
    // Moving the camera by less than a texel across the light leaves the box where it was.
    const auto before = ShadowCascades::compute(camera, 1.0f, sun, 60, 0.25f, false, 1024);
    camera.set_position(camera.position() + QVector3D(0, 0, 0.0001f));
    const auto after = ShadowCascades::compute(camera, 1.0f, sun, 60, 0.25f, false, 1024);
    ASSERT_EQ(before.size(), 1u);
    const QVector4D a = before[0].view_projection * QVector4D(1, 0, 1, 1);
    const QVector4D b = after[0].view_projection * QVector4D(1, 0, 1, 1);
    EXPECT_NEAR(a.x(), b.x(), 1e-4f);
    EXPECT_NEAR(a.y(), b.y(), 1e-4f);
    // A distance of 0.01 ends before the near plane at 0.05, so there is no slice to cover and the
    // result is empty, not a degenerate matrix.
    EXPECT_TRUE(ShadowCascades::compute(camera, 1.0f, sun, 0.01f, 0.25f, true, 1024).empty()) << "no distance";
}

}  // namespace
}  // namespace kovrat

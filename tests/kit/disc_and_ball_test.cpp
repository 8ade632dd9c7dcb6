/*
 * Covers the looks of the two playing pieces, the disc and the ball. Skin ids go through the
 * market, where a product may bring its own texture or borrow the face and finish of its template,
 * and the results are read back from meshes and material parameters. The packaged SVG faces are
 * also loaded directly as images, to catch drawing faults that a texture size would not show.
 * Geometry tests count triangles and check vertices against the game's own dimensions.
 */
#include "kit/stadium/disc_cosmetics.h"
#include "kit/stadium/football_geometry.h"

#include "core/sim/game_config.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/shader_material.h"
#include "engine/scene/texture.h"
#include "stadium_test_support.h"

#include <QHash>
#include <QImage>
#include <QStringList>

#include <gtest/gtest.h>

#include <tuple>

namespace kovrat {
namespace {

TEST(DiscCosmeticsTest, EveryBuiltInFaceIsPackagedAndPlainHasNone) {
    RemoteMarket market;
    EXPECT_EQ(DiscCosmetics::TEXTURES.size(), 19);
    for (const QString &id : DiscCosmetics::TEXTURES) {
        auto face = DiscCosmetics::texture(market, id);
        ASSERT_TRUE(face) << id.toStdString();
        EXPECT_EQ(face->size(), QSize(256, 256)) << id.toStdString();
    }
    auto plain = DiscCosmetics::build(market, QStringLiteral("plain"));
    EXPECT_EQ(plain->name(), u"DiskSkin");
    EXPECT_FALSE(plain->mesh()) << "an empty node callers can still replace by name";
    auto face = DiscCosmetics::build(market, QStringLiteral("japan"));
    ASSERT_TRUE(face->mesh());
    // The face sits 0.006 above 0.085, which is half of the shell's 0.17 height, and its radius is
    // 76 percent of the disc's 0.65.
    EXPECT_FLOAT_EQ(face->position().y(), 0.091f);
    EXPECT_FALSE(face->casts_shadow());
    EXPECT_NEAR(face->mesh()->aabb().size.x(), 2 * 0.65f * 0.76f, 1e-4f);
}

// Qt's SVG reader keeps to SVG Tiny: a face using more (a pattern, a gradient it cannot read) is drawn
// without it, with only a warning. Every face reads cleanly, and the two with a gradient and a checker keep them.
TEST(DiscCosmeticsTest, EveryBuiltInFaceReadsWithoutAnSvgWarning) {
    // Static, because a message handler must be a plain function pointer: the lambda cannot
    // capture, but it can reach static storage. It is cleared first since it outlives a single run
    // of the test.
    static QStringList warnings;
    warnings.clear();
    // While installed, this handler receives every Qt message and drops those outside the SVG
    // category. The category pointer may be null, hence the guard. The previous handler goes back
    // as soon as the images are loaded.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &text) {
        if (QLatin1String(context.category ? context.category : "") == QLatin1String("qt.svg")) warnings.append(text);
    });
    QHash<QString, QImage> faces;
    for (const QString &id : DiscCosmetics::TEXTURES) {
        faces.insert(id, QImage(QStringLiteral(":/assets/skins/%1.svg").arg(id)).convertToFormat(QImage::Format_RGB32));
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
    // A face that fails to load gives a null image of size 0 by 0, so this also catches missing
    // files.
    for (auto it = faces.cbegin(); it != faces.cend(); ++it) EXPECT_EQ(it->size(), QSize(256, 256)) << it.key().toStdString();
    // Nova: the light core fades through orange to the dark violet edge, between the star's arms.
    const QImage &nova = faces.value(QStringLiteral("nova"));
    EXPECT_GT(nova.pixelColor(96, 96).red(), 200) << nova.pixelColor(96, 96).name().toStdString();
    EXPECT_EQ(nova.pixelColor(2, 2).name(), u"#3a0d4f");
    // Carbon: a checker of 8-pixel squares in two greys.
    const QImage &carbon = faces.value(QStringLiteral("carbon"));
    // A point's square is its coordinates divided by 8: (4, 4) is square 0, 0 and (12, 12) is 1,
    // 1, both with an even sum and the same grey. (12, 4) is square 1, 0 and takes the other.
    for (const auto &[x, y, colour] : {std::tuple{4, 4, "#2d3236"}, std::tuple{12, 4, "#1c1f22"}, std::tuple{12, 12, "#2d3236"}}) {
        EXPECT_EQ(carbon.pixelColor(x, y).name().toStdString(), colour) << x << "," << y;
    }
}

TEST(DiscCosmeticsTest, MarketSkinUsesItsOwnTextureElseItsTemplatesFaceWithItsTint) {
    testing::MarketProducts market;
    market.add(QStringLiteral("disk"), QStringLiteral("nova_red"),
               {{QStringLiteral("template"), QStringLiteral("nova")},
                {QStringLiteral("colors"), QVariantList{QStringLiteral("ff0000")}}});
    market.add(QStringLiteral("disk"), QStringLiteral("nova_own"),
               {{QStringLiteral("template"), QStringLiteral("nova")}});
    QImage own(8, 8, QImage::Format_RGBA8888);
    own.fill(Qt::green);
    // The key is the product kind and the id, joined by a colon. A texture found under it wins
    // over the template's face.
    market.textures.insert(QStringLiteral("disk:nova_own"), own);
    EXPECT_EQ(DiscCosmetics::texture(market, QStringLiteral("nova_own"))->size(), QSize(8, 8));
    // These are equal by pointer: a tinted product reuses the template's loaded face, and the
    // colour lives in the material alone.
    EXPECT_EQ(DiscCosmetics::texture(market, QStringLiteral("nova_red")),
              DiscCosmetics::texture(market, QStringLiteral("nova")));
    auto node = DiscCosmetics::build(market, QStringLiteral("nova_red"));
    auto material = std::dynamic_pointer_cast<ShaderMaterial>(node->material_override());
    ASSERT_TRUE(material);
    EXPECT_EQ(material->shader(), u"materials/disc-face");
    EXPECT_EQ(material->parameter_as<QColor>(QStringLiteral("tint")), QColor(255, 0, 0));
    auto plain_nova = DiscCosmetics::build(market, QStringLiteral("nova"));
    EXPECT_EQ(std::dynamic_pointer_cast<ShaderMaterial>(plain_nova->material_override())
                  ->parameter_as<QColor>(QStringLiteral("tint")),
              QColor(Qt::white));
}

TEST(DiscCosmeticsTest, ShellIsSharedBevelledAndShaded) {
    auto shell = DiscCosmetics::body_mesh();
    EXPECT_EQ(shell, DiscCosmetics::body_mesh());
    const Aabb box = shell->aabb();
    EXPECT_NEAR(box.size.x(), 2 * 0.65f, 1e-3f);
    EXPECT_NEAR(box.size.y(), 0.17f, 1e-5f);
    // Each of the 64 segments has three side bands of two triangles plus one triangle for each
    // cap, 512 in all.
    EXPECT_EQ(shell->triangle_count(), 64 * (3 * 2 + 2));
    float brightest = 0;
    for (const Vertex &v : shell->surface(0).vertices) brightest = std::max(brightest, v.color.x());
    // Vertex colours must be kept as unclamped floats; a channel limited to 1 would lose this
    // shade.
    EXPECT_FLOAT_EQ(brightest, 1.04f) << "the top cap's shade exceeds 1";
    EXPECT_EQ(
        DiscCosmetics::body_material(QColor(0xf4, 0x5f, 0x65))->parameter_as<QColor>(QStringLiteral("team_color")),
        QColor(0xf4, 0x5f, 0x65));
}

TEST(FootballGeometryTest, PanelsOnASphereWithCentreWeights) {
    RemoteMarket market;
    const float radius = float(GameConfig::BALL_RADIUS);
    auto ball = FootballGeometry::build(market, radius);
    ASSERT_EQ(ball->surface_count(), 2);
    // Surface 0 holds the 12 pentagons and surface 1 the 20 hexagons, with one wedge per edge and
    // 16 triangles per wedge: 12 * 5 * 16 = 960 and 20 * 6 * 16 = 1920.
    EXPECT_EQ(ball->surface(0).triangle_count(), 960);
    EXPECT_EQ(ball->surface(1).triangle_count(), 1920);
    int centres = 0;
    for (const MeshSurface &surface : ball->surfaces()) {
        for (const Vertex &v : surface.vertices) {
            // Both pieces of the check keep the ball round: points lie on the sphere although the
            // panels are split into flat triangles, and normals point straight out from the
            // centre.
            ASSERT_NEAR(v.position.length(), radius, 1e-5f);
            ASSERT_LT((v.normal - v.position / radius).length(), 1e-5f);
            ASSERT_GE(v.uv.x(), 0.0f);
            ASSERT_LE(v.uv.x(), 1.0f);
            centres += v.uv.x() == 1.0f ? 1 : 0;
        }
    }
    // The weight is 1 only at the 32 panel centres, each the corner of one triangle per wedge.
    EXPECT_EQ(centres, 12 * 5 + 20 * 6);
}

TEST(FootballGeometryTest, FinishFollowsTheBallTemplate) {
    testing::MarketProducts market;
    market.add(QStringLiteral("ball"), QStringLiteral("gilded"),
               {{QStringLiteral("template"), QStringLiteral("gold")}});
    struct Case {
        const char *skin;
        float roughness, metallic;
    };
    // Roughness and metallic vary independently, and the four skins cover all four combinations.
    // The product gilded gets its pair through the gold template.
    for (const Case &c : {Case{"gilded", 0.33f, 0.38f}, Case{"graphite", 0.58f, 0.38f}, Case{"pearl", 0.33f, 0.0f},
                          Case{"classic", 0.58f, 0.0f}}) {
        auto ball = FootballGeometry::build(market, 1.0f, QString::fromLatin1(c.skin), true, 0.67f);
        // Pentagons and hexagons must carry the same finish, so both surfaces are compared with
        // the same numbers.
        for (int s = 0; s < 2; ++s) {
            auto m = std::dynamic_pointer_cast<ShaderMaterial>(ball->surface(s).material);
            ASSERT_TRUE(m);
            EXPECT_EQ(m->parameter_as<float>(QStringLiteral("panel_roughness")), c.roughness) << c.skin;
            EXPECT_EQ(m->parameter_as<float>(QStringLiteral("panel_metallic")), c.metallic) << c.skin;
            EXPECT_EQ(m->parameter_as<float>(QStringLiteral("floodlight_gain")), 0.67f);
        }
    }
}

}  // namespace
}  // namespace kovrat

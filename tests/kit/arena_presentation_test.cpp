/*
 * Pins down how an arena's theme, gameplay and pitch size turn into surface finish, accent colour,
 * panel count and the trim around the pitch. The early tests call the static rules directly. The
 * later ones build nodes and read the same results back from material parameters, so a rule and
 * the node that uses it cannot drift apart unnoticed. The surround also reports its trim boxes to
 * a decor object, whose list must agree with the scene tree.
 */
#include "kit/stadium/arena_presentation.h"

#include "engine/scene/mesh_node.h"
#include "engine/scene/shader_material.h"
#include "engine/scene/standard_material.h"
#include "kit/stadium/stadium_color.h"
#include "kit/stadium/stadium_decor.h"
#include "stadium_test_support.h"

#include <gtest/gtest.h>

namespace kovrat {
namespace {

TEST(ArenaPresentationTest, FinishAndAccentByGameplayAndTemplate) {
    testing::MarketProducts market;
    market.add(QStringLiteral("arena"), QStringLiteral("green_hall"),
               {{QStringLiteral("template"), QStringLiteral("jade")}});
    struct Case {
        const char *theme, *gameplay;
        int finish;
        const char *accent;
    };
    // Gameplay can override the theme's finish: volcano with futsal gives 1, and classic with ice
    // gives 2, the value frost has by itself. Turbo leaves desert at 3. An unknown theme falls
    // back to finish 0 and a default accent. The accent call takes no gameplay, so it follows the
    // theme alone.
    const Case cases[] = {
        {"volcano", "futsal", 1, "e19b72"},   {"classic", "ice", 2, "d4bd88"},
        {"midnight", "classic", 0, "7ecddd"}, {"frost", "classic", 2, "9cdeea"},
        {"desert", "turbo", 3, "e0b978"},     {"green_hall", "classic", 4, "8fc5a5"},
        {"royalnight", "power", 6, "cbb27d"}, {"nowhere", "classic", 0, "adcddd"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ArenaPresentation::finish(market, QString::fromLatin1(c.theme), QString::fromLatin1(c.gameplay)),
                  c.finish)
            << c.theme << " " << c.gameplay;
        EXPECT_TRUE(testing::same_color(ArenaPresentation::accent(market, QString::fromLatin1(c.theme)),
                                        StadiumColor::hex(QString::fromLatin1(c.accent)), 0))
            << c.theme;
    }
}

TEST(ArenaPresentationTest, PanelCountFollowsThePitchLength) {
    // The counts fit length / 2.8 rounded to the nearest whole number, with a floor of 4: 24 / 2.8
    // = 8.57 gives 9, while 7 / 2.8 = 2.5 would give at most 3 and is raised to 4.
    for (auto [length, count] : {std::pair{32.0f, 11}, {24.0f, 9}, {48.0f, 17}, {7.0f, 4}, {9.8f, 4}}) {
        EXPECT_EQ(ArenaPresentation::panel_count(QVector2D(length, 20)), count) << length;
    }
}

TEST(ArenaPresentationTest, PitchSurfaceIsThePitchUnderTheLines) {
    RemoteMarket market;
    // All six channel values differ, so swapped colours or channels show up in the color_b
    // comparison.
    const QList<QColor> colors = {QColor(1, 2, 3), QColor(4, 5, 6)};
    auto node = ArenaPresentation::floor_node(market, QVector2D(32, 20), colors, QStringLiteral("desert"),
                                              QStringLiteral("classic"));
    EXPECT_EQ(node->name(), u"PitchSurface");
    EXPECT_FALSE(node->casts_shadow());
    EXPECT_FLOAT_EQ(node->position().y(), 0.003f);
    const Aabb box = node->mesh()->aabb();
    EXPECT_FLOAT_EQ(box.size.x(), 32.0f);
    // The second component of the pitch size is its extent along z, not y.
    EXPECT_FLOAT_EQ(box.size.z(), 20.0f);
    auto m = std::dynamic_pointer_cast<ShaderMaterial>(node->material_override());
    EXPECT_EQ(m->shader(), u"materials/pitch-finish");
    EXPECT_EQ(m->parameter_as<QColor>(QStringLiteral("color_b")), QColor(4, 5, 6));
    EXPECT_EQ(m->parameter_as<QVector2D>(QStringLiteral("field_size")), QVector2D(32, 20));
    EXPECT_EQ(m->parameter_as<int>(QStringLiteral("finish")), 3);
    for (const char *texture : {"turf", "fiber_normal"}) {
        auto t = m->parameter_as<std::shared_ptr<Texture>>(QString::fromLatin1(texture));
        // The first test says the parameter was set, the second that the texture pointer in it is
        // not null.
        EXPECT_TRUE(t && *t) << texture << " is packaged";
    }
}

TEST(ArenaPresentationTest, SurroundRecordsItsTrimBoxesUnderArenaFinish) {
    RemoteMarket market;
    Node3D stadium;
    StadiumDecor decor(market);
    ArenaPresentation::surround(market, &stadium, QVector2D(32, 20), QStringLiteral("classic"), &decor);
    Node3D *finish = stadium.find(u"ArenaFinish");
    ASSERT_TRUE(finish);
    ASSERT_EQ(decor.static_boxes.size(), 32u);
    std::vector<float> upright_x;
    for (MeshNode *box : decor.static_boxes) {
        EXPECT_EQ(box->parent(), finish);
        EXPECT_FALSE(box->casts_shadow());
        auto material = std::dynamic_pointer_cast<StandardMaterial>(box->material_override());
        ASSERT_TRUE(material);
        EXPECT_TRUE(material->unshaded);
        // Picks the uprights of one long side by their exact size. The list is not sorted before
        // the comparison, so the boxes must also be recorded in rising x. Eight of them stand 3.5
        // apart and centred, from -12.25 to 12.25.
        if (box->mesh()->shape().size == QVector3D(0.08f, 0.36f, 0.42f) && box->position().z() < 0) {
            upright_x.push_back(box->position().x());
        }
    }
    const std::vector<float> expected = {-12.25f, -8.75f, -5.25f, -1.75f, 1.75f, 5.25f, 8.75f, 12.25f};
    ASSERT_EQ(upright_x.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(upright_x[i], expected[i], 1e-5f);
    // Both paddings and both LED ribbons face the pitch.
    int paddings = 0, ribbons = 0;
    for (int i = 0; i < finish->child_count(); ++i) {
        Node3D *child = finish->child(i);
        if (child->name() != u"PitchsidePadding" && child->name() != u"StandLedRibbon") continue;
        (child->name() == u"PitchsidePadding" ? paddings : ribbons)++;
        const QVector3D facing = child->basis().column(2);
        // Column 2 is the node's local +z. A negative product means it points back toward the
        // centre: a node at negative z has to face +z.
        EXPECT_LT(QVector3D::dotProduct(facing, child->position()), 0.0f) << child->name().toStdString();
    }
    EXPECT_EQ(paddings, 2);
    EXPECT_EQ(ribbons, 2);
    auto panels =
        std::dynamic_pointer_cast<ShaderMaterial>(finish->find_as<MeshNode>(u"PitchsidePadding")->material_override());
    // Matches panel_count for a length of 32, stored as a float for the shader.
    EXPECT_EQ(panels->parameter_as<float>(QStringLiteral("panel_count")), 11.0f);
}

}  // namespace
}  // namespace kovrat

/*
 * Builds the arena lighting into a bare scene tree and pins down what day, night and frost change.
 * A theme name goes through the market to decide day or night, the build hangs one group under the
 * root, and the scene tests read lights, masts and materials back from that group by name or by
 * child position. The tests share just the list of mast names. Each built scene gets its own root,
 * because its nodes are looked up by name.
 */
#include "kit/stadium/arena_lighting.h"

#include "engine/scene/directional_light.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/shader_material.h"
#include "engine/scene/spot_light.h"
#include "engine/scene/world_environment.h"
#include "stadium_test_support.h"

#include <gtest/gtest.h>

namespace kovrat {
namespace {

// The order matters: the day test pairs entry i with child 2 + i of the lighting group, so masts
// built in another order fail there.
const QStringList MASTS = {QStringLiteral("Floodlight-1-1"), QStringLiteral("Floodlight-11"),
                           QStringLiteral("Floodlight1-1"), QStringLiteral("Floodlight11")};

TEST(ArenaLightingTest, NightArenasByTemplate) {
    testing::MarketProducts market;
    // A market arena takes day or night from its template: lava_bowl is night because volcano is,
    // and green_hall is day through jade. An id with no entry, such as unlisted, counts as day.
    market.add(QStringLiteral("arena"), QStringLiteral("lava_bowl"),
               {{QStringLiteral("template"), QStringLiteral("volcano")}});
    market.add(QStringLiteral("arena"), QStringLiteral("green_hall"),
               {{QStringLiteral("template"), QStringLiteral("jade")}});
    for (const char *night : {"midnight", "royalnight", "volcano", "lava_bowl"}) {
        EXPECT_TRUE(ArenaLighting::is_night(market, QString::fromLatin1(night))) << night;
    }
    for (const char *day : {"classic", "desert", "frost", "jade", "green_hall", "unlisted"}) {
        EXPECT_FALSE(ArenaLighting::is_night(market, QString::fromLatin1(day))) << day;
    }
}

TEST(ArenaLightingTest, DayArenaHasAShadowedSunAndDarkMasts) {
    RemoteMarket market;
    Node3D root;
    ArenaLighting::build(market, &root, QVector2D(32, 20), QStringLiteral("classic"));
    Node3D *group = root.find(u"ArenaLighting");
    ASSERT_TRUE(group);
    EXPECT_EQ(group->meta(QStringLiteral("night")), QVariant(false));
    auto *atmosphere = root.find_as<WorldEnvironment>(u"ArenaLighting/Atmosphere");
    ASSERT_TRUE(atmosphere);
    // parameter_as gives an optional, so a parameter that was never set would not equal false. The
    // sky must have been told explicitly that it is day.
    EXPECT_EQ(atmosphere->environment()->sky->parameter_as<bool>(QStringLiteral("night")), false);
    EXPECT_NEAR(atmosphere->environment()->ambient_energy, 0.61f, 1e-6f);
    auto *sun = group->find_as<DirectionalLight>(u"Sun");
    ASSERT_TRUE(sun);
    EXPECT_EQ(group->find(u"Moon"), nullptr);
    EXPECT_TRUE(sun->shadow_enabled);
    EXPECT_NEAR(sun->energy, 0.84f, 1e-6f);
    EXPECT_NEAR(sun->shadow_max_distance, 68.38f, 0.01f);
    // The light travels from the sky point down toward the ground.
    EXPECT_TRUE(sun->direction().y() < 0);
    EXPECT_NEAR(QVector3D::dotProduct(sun->direction(), QVector3D(0.9f, 0.35f, 0.2f).normalized()), -1.0f, 1e-4f);
    for (int i = 0; i < 4; ++i) {
        // Child 1 is the sun or moon, and the masts follow it. By day the spots still exist but
        // are hidden at zero energy, while halo and beam are left out entirely, so a lookup of
        // those two gives null.
        Node3D *mast = group->child(2 + i);
        EXPECT_EQ(mast->name(), MASTS[i]);
        auto *spot = mast->find_as<SpotLight>(u"PitchLight");
        ASSERT_TRUE(spot);
        EXPECT_FALSE(spot->is_visible());
        EXPECT_EQ(spot->energy, 0.0f);
        // 59.74 is 22 more than the pitch diagonal, which is the square root of 32 * 32 + 20 * 20,
        // about 37.74.
        EXPECT_NEAR(spot->range, 59.74f, 0.01f);
        EXPECT_EQ(mast->find(u"LampHalo"), nullptr);
        EXPECT_EQ(mast->find(u"FloodBeam"), nullptr);
    }
}

TEST(ArenaLightingTest, NightArenaGlowsWithBeamsAimedAtThePitch) {
    RemoteMarket market;
    Node3D root;
    const QVector2D field(32, 20);
    ArenaLighting::build(market, &root, field, QStringLiteral("midnight"));
    Node3D *group = root.find(u"ArenaLighting");
    auto *moon = group->find_as<DirectionalLight>(u"Moon");
    ASSERT_TRUE(moon);
    EXPECT_FALSE(moon->shadow_enabled);
    EXPECT_NEAR(moon->energy, 0.12f, 1e-6f);
    std::shared_ptr<Material> halo_material;
    for (const QString &name : MASTS) {
        Node3D *mast = group->find(name);
        auto *spot = mast->find_as<SpotLight>(u"PitchLight");
        EXPECT_TRUE(spot->is_visible());
        EXPECT_FLOAT_EQ(spot->energy, 3.6f);
        EXPECT_FLOAT_EQ(spot->cone_angle, 58.0f);
        auto *halo = mast->find_as<MeshNode>(u"LampHalo");
        auto *beam = mast->find_as<MeshNode>(u"FloodBeam");
        ASSERT_TRUE(halo && beam);
        if (halo_material) {
            EXPECT_EQ(halo->material_override(), halo_material) << "one halo material for all";
        }
        halo_material = halo->material_override();
        EXPECT_FALSE(beam->casts_shadow());
        // The beam's far end along -z reaches the aim point on the pitch.
        auto beam_material = std::dynamic_pointer_cast<ShaderMaterial>(beam->material_override());
        const float reach = *beam_material->parameter_as<float>(QStringLiteral("beam_length"));
        const QVector3D far_end = beam->global_transform().xform(QVector3D(0, 0, -reach));
        // The aim point lies in the mast's own quarter of the pitch, at 0.14 of each side length
        // from the centre: 0.14 * 32 = 4.48 and 0.14 * 20 = 2.8.
        const QVector3D aim(mast->position().x() > 0 ? 4.48f : -4.48f, 0, mast->position().z() > 0 ? 2.8f : -2.8f);
        EXPECT_LT((far_end - aim).length(), 1e-3f) << name.toStdString();
        EXPECT_FLOAT_EQ(*beam_material->parameter_as<float>(QStringLiteral("end_width")), 4.2f);
        EXPECT_NEAR(beam->custom_aabb().size.z(), reach + 0.3f, 1e-4f);
        // The spot shines along -z at the same point.
        const QVector3D along = -spot->global_transform().basis.column(2).normalized();
        EXPECT_NEAR(QVector3D::dotProduct(along, (aim - mast->position()).normalized()), 1.0f, 1e-4f);
    }
}

TEST(ArenaLightingTest, FrostAndPitchSizeChangeTheSun) {
    RemoteMarket market;
    struct Case {
        QVector2D field;
        bool frosted;
        const char *theme;
        float energy, specular, distance;
    };
    // Frost cuts the sun's energy from 0.84 to 0.56 but leaves the moon at 0.12. Shadow distance
    // follows the pitch, not the theme: 60 for the small one, 68.38 for 32 by 20 and 90 for the
    // large one.
    const Case cases[] = {
        {{32, 20}, true, "frost", 0.56f, 0.14f, 68.38f},
        {{24, 16}, false, "classic", 0.84f, 0.5f, 60.0f},
        {{48, 30}, false, "classic", 0.84f, 0.5f, 90.0f},
        {{32, 20}, true, "midnight", 0.12f, 0.14f, 68.38f},
    };
    for (const Case &c : cases) {
        Node3D root;
        ArenaLighting::build(market, &root, c.field, QString::fromLatin1(c.theme), c.frosted);
        // Taken by position, because the light is named Sun or Moon depending on the theme.
        auto *light = dynamic_cast<DirectionalLight *>(root.find(u"ArenaLighting")->child(1));
        ASSERT_TRUE(light);
        EXPECT_NEAR(light->energy, c.energy, 1e-6f) << c.theme;
        EXPECT_NEAR(light->specular, c.specular, 1e-6f) << c.theme;
        EXPECT_NEAR(light->shadow_max_distance, c.distance, 0.01f) << c.theme;
    }
    // With the second flag set, the first alone picks the sky point: false gives the steeper one,
    // true the low one that the classic day sun also uses.
    EXPECT_EQ(ArenaLighting::celestial_direction(false, true), QVector3D(0.4f, 0.78f, 0.2f).normalized());
    EXPECT_EQ(ArenaLighting::celestial_direction(true, true), QVector3D(0.9f, 0.35f, 0.2f).normalized());
}

}  // namespace
}  // namespace kovrat

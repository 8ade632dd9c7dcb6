/*
 * Seats spectators by hand and follows them into the instanced squads that draw their props. A
 * seat's index decides its role, its position decides team and facing, and the squads are stored
 * in role order, so squads[r] holds role r. One test reads the instance transforms and custom
 * values after the build, the other the shader parameters that each animation call sets.
 */
#include "kit/stadium/crowd_support.h"

#include "engine/scene/instanced_mesh.h"
#include "engine/scene/instanced_mesh_node.h"
#include "engine/scene/shader_material.h"
#include "kit/stadium/stadium_decor.h"

#include <gtest/gtest.h>

namespace kovrat {
namespace {

TEST(CrowdSupportTest, RolesBySeatIndex) {
    struct Case {
        int seat, role;
    };
    // Seat 299 fits both the banner series 5, 26, 47 (5 + 14 * 21) and the drum series 9, 38, 67
    // (9 + 10 * 29). The banner has to win. A result of -1 means the seat holds no prop.
    for (const Case &c : {Case{5, CrowdSupport::BANNER}, Case{9, CrowdSupport::DRUM}, Case{1, CrowdSupport::HANDS},
                          Case{299, CrowdSupport::BANNER}, Case{0, -1}, Case{4, -1}}) {
        EXPECT_EQ(CrowdSupport::role(c.seat), c.role) << c.seat;
    }
}

TEST(CrowdSupportTest, PropsFaceThePitchAndCarryTeamInTheirCustomValue) {
    Node3D root;
    const QVector2D field(32, 20);
    // Seat 3 carries a flag; seats 5 (end stand, red side), 9 (long stand, blue side) and 72 (blue) hold props.
    std::vector<QVector3D> seats(80, QVector3D(0, 1.45f, -13));
    // The pitch ends at x = 16 and z = 10, so x = -20 is an end stand and z = 13 a long one. Seats
    // 3 and 72 get positions of their own because they are later recognised by position.
    seats[5] = QVector3D(-20, 1.45f, 1);
    seats[9] = QVector3D(3, 1.45f, 13);
    seats[72] = QVector3D(20, 1.45f, 0);
    seats[3] = QVector3D(-20, 1.45f, 2);
    auto *support = root.add_new<CrowdSupport>();
    support->build(field, seats, {3});
    ASSERT_EQ(support->squads.size(), 4u);
    const InstancedMesh &banners = *support->squads[0]->instances();
    const InstancedMesh &drums = *support->squads[1]->instances();
    const InstancedMesh &hands = *support->squads[3]->instances();
    // Banners on 5, 26, 47, 68; chanting from seat 1 on, never seat 3.
    EXPECT_EQ(banners.instance_count(), 4);
    EXPECT_EQ(drums.instance_count(), 3);  // 9, 38, 67
    // The remainder stays within 0 to 62, so adding 64 for blue keeps the value between 0.5 and
    // 126 / 128. Seat 1 gives 65 / 128.
    EXPECT_EQ(hands.instance_custom(0).w(), float(1 % 63 + 64) / 128.0f) << "seat 1 stands at x = 0: blue";
    const QVector3D end_facing = banners.instance_transform(0).basis.column(2);
    EXPECT_NEAR(end_facing.x(), 1.0f, 1e-5f) << "the red end stand looks along +x";
    EXPECT_GT(banners.instance_transform(0).origin.x(), -20.0f) << "held forward";
    const Transform3D drum = drums.instance_transform(0);
    EXPECT_LT(drum.origin.z(), 13.0f) << "long stand at +z holds the drum toward -z";
    EXPECT_NEAR(drum.origin.y(), 1.45f + 0.24f, 1e-5f);
    for (int i = 0; i < hands.instance_count(); ++i) {
        EXPECT_NE(hands.instance_transform(i).origin, seats[3]) << "the flag seat holds no prop";
    }
    // Seat 72 is blue: its fourth component is (72 mod 63 + 64) / 128. Find it among the hands.
    bool found = false;
    for (int i = 0; i < hands.instance_count(); ++i) {
        // An exact match works because hands sit at the seat position itself, while banners and
        // drums are shifted.
        if (hands.instance_transform(i).origin == seats[72]) {
            EXPECT_FLOAT_EQ(hands.instance_custom(i).w(), 73.0f / 128.0f);
            found = true;
        }
    }
    EXPECT_TRUE(found);
    for (InstancedMeshNode *squad : support->squads) {
        EXPECT_FALSE(squad->casts_shadow());
        // The size is the pitch plus 20 along x and z, shared by all squads whatever seats they
        // hold.
        EXPECT_EQ(squad->custom_aabb().size, QVector3D(52, 8, 40));
    }
}

TEST(CrowdSupportTest, AnimateFeedsEverySquad) {
    Node3D root;
    auto *support = root.add_new<CrowdSupport>();
    support->build(QVector2D(32, 20), std::vector<QVector3D>(40, QVector3D(-20, 1, 0)), {});
    support->animate(3.5, 1, 0.25, false);
    for (int role = 0; role < 4; ++role) {
        auto m = std::dynamic_pointer_cast<ShaderMaterial>(support->squads[size_t(role)]->material_override());
        EXPECT_EQ(m->parameter_as<int>(QStringLiteral("role")), role);
        EXPECT_EQ(m->parameter_as<float>(QStringLiteral("crowd_clock")), 3.5f);
        EXPECT_EQ(m->parameter_as<int>(QStringLiteral("cheering_team")), 1);
        EXPECT_EQ(m->parameter_as<float>(QStringLiteral("cheer_time")), 0.25f);
        // The last argument of animate was false, which leaves motion at 1.
        EXPECT_EQ(m->parameter_as<float>(QStringLiteral("motion")), 1.0f);
    }
}

}  // namespace
}  // namespace kovrat

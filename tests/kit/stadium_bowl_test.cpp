/*
 * Checks the outer bowl of the stadium: the curve its rings follow, the three nodes it is drawn
 * with, and the placing of its supporters. Ring points are computed from an angle, the pitch size,
 * an offset and a height, and the supporter test uses the same function to predict a seat. Vertex
 * and supporter data are read back from the built scene.
 */
#include "kit/stadium/stadium_bowl.h"

#include "engine/scene/instanced_mesh.h"
#include "engine/scene/instanced_mesh_node.h"
#include "engine/scene/mesh_node.h"
#include "kit/stadium/stadium_color.h"
#include "kit/stadium/stadium_decor.h"
#include "stadium_test_support.h"

#include <gtest/gtest.h>
#include <numbers>

namespace kovrat {
namespace {

TEST(StadiumBowlTest, PlanCrossesTheAxesOffsetBeyondThePitch) {
    const QVector2D field(32, 20);
    // Offsets count from the pitch edge: 32 / 2 + 7.6 = 23.6 along x, 20 / 2 + 7.6 = 17.6 along z.
    EXPECT_NEAR(StadiumBowl::ring_point(0, field, 7.6f, 0).x(), 23.6f, 1e-4f);
    EXPECT_NEAR(StadiumBowl::ring_point(std::numbers::pi / 2, field, 7.6f, 0).z(), 17.6f, 1e-4f);
    EXPECT_NEAR(StadiumBowl::ring_point(std::numbers::pi, field, 64.0f, 0).x(), -80.0f, 1e-4f);
    // A plain ellipse would reach 0.707 of each half size at this angle and a rectangle 1, so
    // 0.818 pins a curve between the two.
    const QVector3D diagonal = StadiumBowl::ring_point(std::numbers::pi / 4, field, 0, 0);
    EXPECT_NEAR(diagonal.x() / 16.0f, 0.818f, 1e-3f);
    EXPECT_NEAR(diagonal.z() / 10.0f, 0.818f, 1e-3f);
}

TEST(StadiumBowlTest, ThreeSubmissionsWithoutShadowAnd1440Supporters) {
    RemoteMarket market;
    for (const QVector2D field : {QVector2D(32, 20), QVector2D(48, 30)}) {
        Node3D root;
        StadiumBowl::build(market, &root, field, QStringLiteral("classic"));
        Node3D *bowl = root.find(u"StadiumBowl");
        ASSERT_TRUE(bowl);
        EXPECT_EQ(bowl->child_count(), 3);
        auto *stands = bowl->find_as<MeshNode>(u"ContinuousUpperStands");
        auto *crowd = bowl->find_as<InstancedMeshNode>(u"UpperSupporters");
        auto *crown = bowl->find_as<MeshNode>(u"OuterCrown");
        ASSERT_TRUE(stands && crowd && crown);
        // The list type is spelled out because the three pointers differ in type and only share
        // this base.
        for (VisualNode *node : std::initializer_list<VisualNode *>{stands, crowd, crown})
            EXPECT_FALSE(node->casts_shadow());
        // The expected counts are the same for both pitches: a larger field stretches the bowl but
        // adds no geometry.
        EXPECT_EQ(stands->mesh()->triangle_count(), 3200 * 2);
        EXPECT_EQ(crown->mesh()->triangle_count(), 128 * 8);
        EXPECT_EQ(crowd->instances()->instance_count(), 1440);
        EXPECT_NEAR(stands->mesh()->aabb().end().x(), field.x() / 2 + 64.0f, 1e-3f);
    }
}

TEST(StadiumBowlTest, SupportersSitMidTreadAndTakeTheirSideAsTeam) {
    RemoteMarket market;
    Node3D root;
    const QVector2D field(32, 20);
    StadiumBowl::build(market, &root, field, QStringLiteral("classic"));
    const InstancedMesh &crowd = *root.find_as<InstancedMeshNode>(u"StadiumBowl/UpperSupporters")->instances();
    // Seat 0 lies a fraction of one of 160 steps round the ring, about 0.006 rad, so its x is
    // positive and it belongs to team 1.
    const double angle0 = 0.045 * 3.5 * 2 * std::numbers::pi / 160;
    EXPECT_LT((crowd.instance_transform(0).origin - StadiumBowl::ring_point(angle0, field, 8.4f, 3.0f)).length(),
              1e-4f);
    const QColor team1 = StadiumColor::darkened(StadiumDecor::supporter_color(1, 0), 0.24);
    EXPECT_TRUE(testing::same_color(
        QColor::fromRgbF(crowd.instance_color(0).x(), crowd.instance_color(0).y(), crowd.instance_color(0).z()),
        team1));
    for (int i = 0; i < crowd.instance_count(); ++i) {
        const Transform3D t = crowd.instance_transform(i);
        // The side is decided by the sign of x alone, and x = 0 counts as team 1. Colour and pose
        // then depend on the instance index, so reordering the seats changes both.
        const int team = t.origin.x() < 0 ? 0 : 1;
        const QVector4D c = crowd.instance_color(i);
        const QColor expected = StadiumColor::darkened(StadiumDecor::supporter_color(team, i), 0.24);
        ASSERT_TRUE(testing::same_color(QColor::fromRgbF(c.x(), c.y(), c.z()), expected)) << i;
        ASSERT_TRUE(t.basis.is_equal_approx(StadiumDecor::supporter_pose(i))) << i;
    }
}

}  // namespace
}  // namespace kovrat

#include "kit/stadium/arena_geometry.h"
#include "kit/stadium/crowd_support.h"
#include "kit/stadium/disc_cosmetics.h"
#include "kit/stadium/football_geometry.h"
#include "kit/stadium/stadium_bowl.h"
#include "kit/stadium/stadium_decor.h"

#include "engine/scene/mesh_node.h"
#include "stadium_test_support.h"

#include <gtest/gtest.h>

namespace kovrat {
namespace {

// One property over every mesh the stadium builders make: each triangle runs clockwise seen from the side its
// normals point to, the renderer's front face, so no face is culled that should show.
TEST(StadiumWindingTest, EveryBuiltTriangleFacesAlongItsNormal) {
    RemoteMarket market;
    const QVector2D field(32, 20);
    Node3D bowl_root;
    StadiumBowl::build(market, &bowl_root, field, QStringLiteral("classic"));
    Node3D goal_root;
    struct Named {
        std::string name;
        std::shared_ptr<Mesh> mesh;
    };
    std::vector<Named> meshes = {
        {"goal net -x", ArenaGeometry::goal_net(7.0f, -1)},
        {"goal net +x", ArenaGeometry::goal_net(7.0f, 1)},
        {"net supports",
         ArenaGeometry::goal(&goal_root, field, 7.0f, 1)->parent()->find_as<MeshNode>(u"NetSupports")->mesh()},
        {"centre circle", ArenaGeometry::circle_marking(3.0f, ArenaGeometry::LINE_WIDTH)},
        {"bowl stands", bowl_root.find_as<MeshNode>(u"StadiumBowl/ContinuousUpperStands")->mesh()},
        {"bowl crown", bowl_root.find_as<MeshNode>(u"StadiumBowl/OuterCrown")->mesh()},
        {"supporter body", StadiumDecor::supporter_body()},
        {"flag cloth", StadiumDecor::flag_cloth()},
        {"mallets", CrowdSupport::hands(true)},
        {"raised hands", CrowdSupport::hands(false)},
        {"disc shell", DiscCosmetics::body_mesh()},
        {"football", FootballGeometry::build(market, 0.4f)},
    };
    for (int sx : {-1, 1}) {
        for (int sz : {-1, 1}) {
            meshes.push_back({"corner wall " + std::to_string(sx) + std::to_string(sz),
                              ArenaGeometry::rounded_corner(sx, sz, field)});
            meshes.push_back({"corner line " + std::to_string(sx) + std::to_string(sz),
                              ArenaGeometry::corner_marking(sx, sz, field)});
        }
    }
    for (const Named &m : meshes) {
        ASSERT_TRUE(m.mesh) << m.name;
        EXPECT_GT(m.mesh->triangle_count(), 0) << m.name;
        EXPECT_EQ(testing::misfacing_triangles(*m.mesh), 0) << m.name;
    }
}

// The outer faces of closed shapes point away from their centres; inward-facing walls point toward the pitch.
TEST(StadiumWindingTest, NormalsPointOutOfClosedShapesAndTowardThePitch) {
    RemoteMarket market;
    auto outward_share = [](const Mesh &mesh, const QVector3D &centre) {
        int out = 0, all = 0;
        for (const Vertex &v : mesh.surface(0).vertices) {
            out += QVector3D::dotProduct(v.normal, v.position - centre) > 0 ? 1 : 0;
            ++all;
        }
        return double(out) / all;
    };
    EXPECT_EQ(outward_share(*FootballGeometry::build(market, 1.0f), QVector3D()), 1.0);
    EXPECT_EQ(outward_share(*DiscCosmetics::body_mesh(), QVector3D()), 1.0);
    EXPECT_EQ(outward_share(*StadiumDecor::supporter_body(), QVector3D()), 1.0);
    // Riser faces of the bowl point toward the pitch: toward the origin in the ground plane.
    Node3D root;
    StadiumBowl::build(market, &root, QVector2D(32, 20), QStringLiteral("classic"));
    const Mesh &stands = *root.find_as<MeshNode>(u"StadiumBowl/ContinuousUpperStands")->mesh();
    int risers = 0;
    for (const Vertex &v : stands.surface(0).vertices) {
        // Risers are the faces shaded 132333.
        if (std::fabs(v.color.x() - 0x13 / 255.0f) > 1e-3f || std::fabs(v.color.z() - 0x33 / 255.0f) > 1e-3f) continue;
        ++risers;
        EXPECT_LT(QVector3D::dotProduct(v.normal, QVector3D(v.position.x(), 0, v.position.z())), 0.0f);
    }
    EXPECT_GT(risers, 0);
}

}  // namespace
}  // namespace kovrat

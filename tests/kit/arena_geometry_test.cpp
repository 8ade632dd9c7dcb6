/*
 * Builds the stadium's goals, line markings, walls, beams and materials and checks the resulting
 * meshes by measuring them. The tests compare triangle counts, vertex positions, bounds and
 * winding with numbers worked out from a 32 by 20 pitch centred on the origin, which puts the goal
 * lines at x = ±16 and the long edges at z = ±10. Mesh builders are called directly where only the
 * shape matters, while goals are built under a root node so that their names, placement and shared
 * materials can be checked too.
 */
#include "kit/stadium/arena_geometry.h"

#include "engine/scene/mesh_node.h"
#include "engine/scene/shader_material.h"
#include "engine/scene/standard_material.h"
#include "stadium_test_support.h"

#include <gtest/gtest.h>

namespace kovrat {
namespace {

const QVector2D FIELD(32, 20);

// Largest distance from the origin along one axis (0 is x, 1 is y, 2 is z) over all surfaces. The
// sign is lost, so a mesh on the wrong side gives the same result.
float max_abs(const Mesh &mesh, int axis) {
    float m = 0;
    for (const MeshSurface &s : mesh.surfaces())
        for (const Vertex &v : s.vertices) m = std::max(m, std::fabs(v.position[axis]));
    return m;
}

// Radii of a ring's vertices around a centre in the ground plane.
std::pair<float, float> radius_range(const Mesh &mesh, QVector2D centre) {
    // The start values lie outside any real radius: a surface without vertices returns {1e9, 0}
    // and fails the comparisons instead of passing by chance.
    float low = 1e9f, high = 0;
    for (const Vertex &v : mesh.surface(0).vertices) {
        const float r = (QVector2D(v.position.x(), v.position.z()) - centre).length();
        low = std::min(low, r);
        high = std::max(high, r);
    }
    return {low, high};
}

TEST(ArenaGeometryTest, GoalNetColumnsSlicesAndHalfWidthFollowTheMouth) {
    struct Case {
        float width;
        int columns;
        int back_slices_x;
        double half_width;
    };
    // The half width is half the mouth less 0.055: 7 / 2 - 0.055 = 3.445, and 2 / 2 - 0.055 =
    // 0.945. For the widest mouth the triangle count is (25 × 12 + 3) × 2 = 606.
    for (const Case &c : {Case{7.0f, 25, 25, 3.445}, Case{4.0f, 15, 15, 1.945}, Case{2.0f, 8, 8, 0.945}}) {
        const auto net = ArenaGeometry::goal_net(c.width, 1);
        // Back: slices.x × 12 cells, two triangles each; roof and two sides: one cell each.
        EXPECT_EQ(net->triangle_count(), (c.back_slices_x * 12 + 3) * 2) << c.width;
        float max_u = 0;
        for (const Vertex &v : net->surface(0).vertices) {
            // Picks the bottom edge of the back net, which for side 1 lies at x = 2 on the ground.
            // The largest u there equals the number of openings, so one unit of u spans one
            // opening; if no vertex matched, max_u would stay 0 and fail.
            if (std::fabs(v.position.x() - 2.0f) < 1e-4f && std::fabs(v.position.y()) < 1e-4f)
                max_u = std::max(max_u, v.uv.x());
        }
        EXPECT_FLOAT_EQ(max_u, float(c.columns)) << "net openings across the back, width " << c.width;
        Node3D root;
        MeshNode *node = ArenaGeometry::goal(&root, FIELD, c.width, -1);
        EXPECT_NEAR(node->meta(QStringLiteral("half_width")).toDouble(), c.half_width, 1e-5);
    }
}

TEST(ArenaGeometryTest, GoalsStandOnTheirGoalLinesWithNetBehind) {
    Node3D root;
    for (int side : {-1, 1}) {
        MeshNode *net = ArenaGeometry::goal(&root, FIELD, 7.0f, side);
        // `goal` returns the net's node; its parent is the group that holds the posts, crossbar
        // and supports and stands on the goal line.
        Node3D *group = net->parent();
        EXPECT_EQ(group->name(), side < 0 ? u"GoalRed" : u"GoalBlue");
        EXPECT_FLOAT_EQ(group->position().x(), float(side) * 16.0f);
        const Aabb box = net->world_bounds();
        // The bounds reach 0.5 beyond the net, so that margin is taken off on the far side: for
        // the red goal -18.5 + 0.5 = -18, which is the goal line at -16 plus a net 2 deep.
        const float far_x = side < 0 ? box.position.x() + 0.5f : box.end().x() - 0.5f;  // less the cull margin
        EXPECT_NEAR(far_x, float(side) * 18.0f, 1e-4f);
        EXPECT_FALSE(net->casts_shadow());
        auto material = std::dynamic_pointer_cast<ShaderMaterial>(net->material_override());
        ASSERT_TRUE(material);
        EXPECT_EQ(material->shader(), u"materials/goal-net");
        // The shader gets the back's position in the group's own space, ±2, not the ±18 of the
        // world.
        EXPECT_EQ(material->parameter_as<float>(QStringLiteral("back_x")), float(side) * 2.0f);
        EXPECT_EQ(material->cull(), Material::Cull::NONE) << "seen from the pitch through its back faces too";
        for (const char *name : {"GoalPostNorth", "GoalPostSouth", "Crossbar", "NetSupports"}) {
            EXPECT_NE(group->find(QString::fromLatin1(name)), nullptr) << name;
        }
        const auto *crossbar = group->find_as<MeshNode>(u"Crossbar");
        // One metal for posts, crossbar and supports.
        EXPECT_EQ(crossbar->material_override(), group->find_as<MeshNode>(u"GoalPostNorth")->material_override());
        EXPECT_NEAR(crossbar->world_bounds().size.z(), 7.0f, 1e-3f) << "the crossbar runs along z";
    }
}

TEST(ArenaGeometryTest, LineQuadsFaceUpWhicheverWayTheyRun) {
    for (bool reversed : {false, true}) {
        MeshBuilder st;
        const QVector2D a(0, 0), b(1, 0), c(1, 0.1f), d(0, 0.1f);
        // Both calls pass the same four corners, but b, a, d, c runs round them the opposite way
        // from a, b, c, d.
        if (reversed)
            ArenaGeometry::marking_quad(st, b, a, d, c);
        else
            ArenaGeometry::marking_quad(st, a, b, c, d);
        auto mesh = st.commit();
        EXPECT_EQ(testing::misfacing_triangles(*mesh), 0);
        for (const Vertex &v : mesh->surface(0).vertices) EXPECT_FLOAT_EQ(v.position.y(), ArenaGeometry::LINE_HEIGHT);
    }
    // The oriented quad flips its winding with its normal.
    for (float sign : {1.0f, -1.0f}) {
        MeshBuilder st;
        // The corners keep their order and only the normal changes, from +z to -z, so the winding
        // has to follow the normal.
        ArenaGeometry::quad(st, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, sign});
        EXPECT_EQ(testing::misfacing_triangles(*st.commit()), 0);
    }
}

TEST(ArenaGeometryTest, MarkingRadii) {
    const auto corner = ArenaGeometry::corner_marking(1, 1, FIELD);
    const auto [low, high] = radius_range(*corner, QVector2D(16 - 1.8f, 10 - 1.8f));
    EXPECT_NEAR(high, 1.7875f, 1e-4f);
    EXPECT_NEAR(low, 1.6825f, 1e-4f);
    const auto ring = ArenaGeometry::circle_marking(3.0f, ArenaGeometry::LINE_WIDTH);
    const auto [inner, outer] = radius_range(*ring, QVector2D());
    // The radius given is the middle of the line: half the width, 0.0525, goes to each side of it.
    EXPECT_NEAR(inner, 3.0f - 0.0525f, 1e-4f);
    EXPECT_NEAR(outer, 3.0f + 0.0525f, 1e-4f);
    EXPECT_EQ(ring->triangle_count(), 96 * 2);
}

TEST(ArenaGeometryTest, RoundedCornerFollowsThePlayingAreaCorner) {
    const auto wall = ArenaGeometry::rounded_corner(-1, 1, FIELD);
    // 24 × 3 quads of two triangles each, 144 in all.
    EXPECT_EQ(wall->triangle_count(), 24 * 3 * 2);
    // The inner face reaches the pitch edges; the outer one stands 0.4 beyond them.
    EXPECT_NEAR(max_abs(*wall, 0), 16.4f, 1e-4f);
    EXPECT_NEAR(max_abs(*wall, 2), 10.4f, 1e-4f);
    EXPECT_NEAR(max_abs(*wall, 1), 1.2f, 1e-5f);
    // `max_abs` cannot tell one corner from its mirror image, so the signs are checked here: side
    // -1 in x and 1 in z must stay in that quarter.
    for (const Vertex &v : wall->surface(0).vertices) {
        EXPECT_LE(v.position.x(), 0.0f);
        EXPECT_GE(v.position.z(), 0.0f);
    }
}

TEST(ArenaGeometryTest, VerticalBeamIsStillASquareTube) {
    // The vertical beam is the special case, because it runs parallel to the up axis and a cross
    // product with up would give no sideways direction; the horizontal one is the ordinary case.
    for (const QVector3D &end : {QVector3D(0, 2, 0), QVector3D(2, 0, 0)}) {
        MeshBuilder st;
        ArenaGeometry::beam(st, QVector3D(), end, 0.1f);
        auto mesh = st.commit();
        // Four sides of two triangles each, so the tube has no end caps.
        EXPECT_EQ(mesh->triangle_count(), 8);
        const Aabb box = mesh->aabb();
        const QVector3D across = box.size - end;
        // The cross-section is a square two radii wide on both axes across the beam.
        for (int axis = 0; axis < 3; ++axis) {
            // Skips the axis along the beam. On the other two `end` is 0, so `across` is the box's
            // own size there: 2 × 0.1 = 0.2.
            if (std::fabs(end[axis]) > 0) continue;
            EXPECT_NEAR(across[axis], 0.2f, 1e-4f) << axis;
        }
        EXPECT_EQ(testing::misfacing_triangles(*mesh), 0);
    }
}

TEST(ArenaGeometryTest, MaterialsCarryTheirSettings) {
    const QColor red(255, 0, 0);
    auto trim = ArenaGeometry::trim_material(red);
    EXPECT_TRUE(trim->unshaded);
    EXPECT_TRUE(trim->triplanar);
    EXPECT_EQ(trim->uv_scale, QVector3D(2, 2, 2));
    EXPECT_FALSE(ArenaGeometry::material(red)->unshaded);
    // A caller can therefore change one material without changing another that has the same
    // colour.
    EXPECT_NE(ArenaGeometry::material(red), ArenaGeometry::material(red)) << "a new material on every call";
    auto surface = ArenaGeometry::textured_material(red, ArenaGeometry::Finish::PAVING, true);
    EXPECT_EQ(surface->shader(), u"materials/stadium-surface");
    // The finish reaches the shader as a plain number, so reordering the enum would change which
    // value the shader receives.
    EXPECT_EQ(surface->parameter_as<int>(QStringLiteral("finish")), 3);
    EXPECT_EQ(surface->parameter_as<bool>(QStringLiteral("vertex_tint")), true);
    // Has to be an ASSERT, since the next line reads through the pointer.
    ASSERT_TRUE(ArenaGeometry::grain()) << "the grain texture is packaged";
    EXPECT_FALSE(ArenaGeometry::grain()->image().isNull());
}

}  // namespace
}  // namespace kovrat

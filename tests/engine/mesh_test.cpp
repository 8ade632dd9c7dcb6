/*
 * Checks mesh building from four sides: primitives against a table of expected counts and bounds,
 * surfaces assembled by MeshBuilder, polygons cut by ear clipping, and the per-instance buffer
 * with its dirty range. One rule runs through the geometry parts: front faces are clockwise, so
 * the right-hand cross product of a triangle's edges points away from the viewer. Areas and counts
 * are compared with values worked out by hand.
 */
#include "engine/scene/instanced_mesh.h"
#include "engine/scene/mesh_builder.h"
#include "engine/scene/polygon_triangulator.h"
#include "engine/scene/primitive_meshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace kovrat {
namespace {

// One row of the table: how to make a mesh and what it must come out as. make is a function, so
// the mesh is built inside the running test and not during static initialization.
struct PrimitiveCase {
    const char *name;
    std::function<std::shared_ptr<Mesh>()> make;
    int vertices;
    int indices;
    // Lowest corner, then size: a 2 x 4 x 6 box around the origin is (-1, -2, -3) with size (2, 4,
    // 6).
    Aabb bounds;
    PrimitiveShape::Kind kind;
};

// gtest finds this by its name and argument type and prints the case name in failures instead of
// raw bytes.
void PrintTo(const PrimitiveCase &c, std::ostream *os) { *os << c.name; }

class Primitives : public ::testing::TestWithParam<PrimitiveCase> {};

TEST_P(Primitives, HaveExpectedCountsAndBounds) {
    const PrimitiveCase &c = GetParam();
    const auto mesh = c.make();
    ASSERT_EQ(mesh->surface_count(), 1);
    EXPECT_EQ(mesh->vertex_count(), c.vertices);
    EXPECT_EQ(int(mesh->surface(0).indices.size()), c.indices);
    EXPECT_TRUE(mesh->aabb().is_equal_approx(c.bounds, 1e-4f))
        << mesh->aabb().position.x() << " " << mesh->aabb().position.y() << " " << mesh->aabb().position.z()
        << " size " << mesh->aabb().size.x() << " " << mesh->aabb().size.y() << " " << mesh->aabb().size.z();
    EXPECT_EQ(mesh->shape().kind, c.kind);
}

TEST_P(Primitives, HaveUnitNormalsAndClockwiseFrontFaces) {
    const auto mesh = GetParam().make();
    const MeshSurface &s = mesh->surface(0);
    for (const Vertex &v : s.vertices) {
        ASSERT_NEAR(v.normal.length(), 1.0f, 1e-4f);
    }
    int checked = 0;
    for (size_t i = 0; i < s.indices.size(); i += 3) {
        const Vertex &a = s.vertices[s.indices[i]];
        const Vertex &b = s.vertices[s.indices[i + 1]];
        const Vertex &c = s.vertices[s.indices[i + 2]];
        // The length is twice the triangle's area, so this one vector serves both the check for
        // degenerate triangles and the check of the winding. The three corner normals are summed
        // because they differ on curved shapes.
        const QVector3D face = QVector3D::crossProduct(b.position - a.position, c.position - a.position);
        ASSERT_GT(face.length(), 1e-9f) << "no degenerate triangles, triangle " << i / 3;
        // Clockwise seen from the front: the right-hand face normal points away from the viewer.
        ASSERT_LT(QVector3D::dotProduct(face, a.normal + b.normal + c.normal), 0.0f) << "triangle " << i / 3;
        ++checked;
    }
    EXPECT_EQ(checked, int(s.indices.size() / 3));
}

// Counts follow from the segments. A cylinder with 12 segments and no extra rings has 13 vertices
// per circle, as the seam is doubled: 2 * 13 for the side and 14 per cap make 54, and 12 * 6 + 2 *
// 12 * 3 = 144 indices. Two rings add 26 vertices and 144 indices. The plane with 3 and 1
// subdivisions has 5 * 3 = 15 vertices and 4 * 2 * 6 = 48 indices. The sphere has 17 * 9 = 153
// vertices; its pole rows have one triangle per segment, so 16 * 7 * 2 * 3 = 672 indices.
const PrimitiveCase PRIMITIVE_CASES[] = {
    {"box", [] { return PrimitiveMeshes::box(QVector3D(2, 4, 6)); }, 24, 36,
     Aabb(QVector3D(-1, -2, -3), QVector3D(2, 4, 6)), PrimitiveShape::Kind::BOX},
    {"plane", [] { return PrimitiveMeshes::plane(QVector2D(32, 20), 3, 1); }, 15, 48,
     Aabb(QVector3D(-16, 0, -10), QVector3D(32, 0, 20)), PrimitiveShape::Kind::PLANE},
    {"quad", [] { return PrimitiveMeshes::quad(QVector2D(4.4f, 2.3f)); }, 4, 6,
     Aabb(QVector3D(-2.2f, -1.15f, 0), QVector3D(4.4f, 2.3f, 0)), PrimitiveShape::Kind::QUAD},
    {"cylinder", [] { return PrimitiveMeshes::cylinder(0.32f, 0.32f, 0.2f, 12, 0); }, 54, 144,
     Aabb(QVector3D(-0.32f, -0.1f, -0.32f), QVector3D(0.64f, 0.2f, 0.64f)), PrimitiveShape::Kind::CYLINDER},
    {"tapered_cylinder", [] { return PrimitiveMeshes::cylinder(0.09f, 0.18f, 10, 12, 2); }, 80, 288,
     Aabb(QVector3D(-0.18f, -5, -0.18f), QVector3D(0.36f, 10, 0.36f)), PrimitiveShape::Kind::CYLINDER},
    {"torus", [] { return PrimitiveMeshes::torus(0.75f, 0.86f, 24, 8); }, 225, 1152,
     Aabb(QVector3D(-0.86f, -0.055f, -0.86f), QVector3D(1.72f, 0.11f, 1.72f)), PrimitiveShape::Kind::TORUS},
    {"sphere", [] { return PrimitiveMeshes::sphere(0.44f, 0.88f, 16, 8); }, 153, 672,
     Aabb(QVector3D(-0.44f, -0.44f, -0.44f), QVector3D(0.88f, 0.88f, 0.88f)), PrimitiveShape::Kind::SPHERE},
    {"ellipsoid", [] { return PrimitiveMeshes::sphere(1.0f, 0.5f, 16, 8); }, 153, 672,
     Aabb(QVector3D(-1, -0.25f, -1), QVector3D(2, 0.5f, 2)), PrimitiveShape::Kind::SPHERE},
    {"prism", [] { return PrimitiveMeshes::prism(QVector3D(0.11f, 0.09f, 0.16f)); }, 18, 24,
     Aabb(QVector3D(-0.055f, -0.045f, -0.08f), QVector3D(0.11f, 0.09f, 0.16f)), PrimitiveShape::Kind::PRISM},
    {"fan", [] { return PrimitiveMeshes::fan_decal(0.494f, 48); }, 144, 144,
     Aabb(QVector3D(-0.494f, 0, -0.494f), QVector3D(0.988f, 0, 0.988f)), PrimitiveShape::Kind::FAN},
    {"ring", [] { return PrimitiveMeshes::flat_ring(0.9f, 1.0f, 64); }, 130, 384,
     Aabb(QVector3D(-1, 0, -1), QVector3D(2, 0, 2)), PrimitiveShape::Kind::RING},
};

// The case name becomes part of the test name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Meshes, Primitives, ::testing::ValuesIn(PRIMITIVE_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PrimitiveShapes, StayInspectableForBatching) {
    const auto box = PrimitiveMeshes::box(QVector3D(0.4f, 1.2f, 3.0f));
    EXPECT_TRUE(box->is_box());
    // shape() gives back the parameters the mesh was made with, so they need not be recovered from
    // vertices.
    EXPECT_EQ(box->shape().size, QVector3D(0.4f, 1.2f, 3.0f));
    const auto cylinder = PrimitiveMeshes::cylinder(0.25f, 0.25f, 0.28f, 20, 0);
    EXPECT_FALSE(cylinder->is_box());
    EXPECT_EQ(cylinder->shape().radial_segments, 20);
    EXPECT_FLOAT_EQ(cylinder->shape().height, 0.28f);
}

TEST(PrimitiveShapes, ConvexShapesFaceOutward) {
    for (const auto &mesh : {PrimitiveMeshes::box(), PrimitiveMeshes::sphere(), PrimitiveMeshes::cylinder()}) {
        for (const Vertex &v : mesh->surface(0).vertices) {
            // For a convex shape around the origin, outward normals never point back towards it. A
            // torus would fail here, as its inner side faces the axis. The small negative limit
            // allows for rounding.
            ASSERT_GE(QVector3D::dotProduct(v.normal, v.position), -1e-6f);
        }
    }
}

TEST(PrimitiveShapes, FanDecalMapsTheFaceImage) {
    const auto fan = PrimitiveMeshes::fan_decal(1.0f, 48);
    for (const Vertex &v : fan->surface(0).vertices) {
        // With radius 1, x from -1 to 1 maps to u from 0 to 1 and the centre lands on 0.5; z maps
        // to v the same way.
        EXPECT_NEAR(v.uv.x(), v.position.x() * 0.5f + 0.5f, 1e-5f);
        EXPECT_NEAR(v.uv.y(), v.position.z() * 0.5f + 0.5f, 1e-5f);
        EXPECT_EQ(v.tangent, QVector4D(1, 0, 0, -1));
    }
}

TEST(MeshBuilderTest, BuildsSurfacesWithAttributesAndMaterials) {
    MeshBuilder builder;
    // Set once, ahead of the vertices they apply to.
    builder.set_normal(QVector3D(0, 0, 1));
    builder.set_uv(QVector2D(0.5f, 0));
    builder.set_uv2(QVector2D(1, 1));
    builder.set_color(QVector4D(1.04f, 1.04f, 1.04f, 1));
    builder.add_vertex(QVector3D(0, 0, 0));
    builder.add_vertex(QVector3D(1, 0, 0));
    builder.add_vertex(QVector3D(0, 1, 0));
    auto mesh = Mesh::create();
    builder.commit(*mesh);
    builder.add_vertex(QVector3D(0, 0, 5));
    builder.add_vertex(QVector3D(1, 0, 5));
    builder.add_vertex(QVector3D(0, 1, 5));
    // The edges (1, 0, 0) and (0, 1, 0) have the cross product +z, which is counter-clockwise seen
    // from +z, so the last two corners get swapped.
    builder.add_triangle_facing(0, 1, 2);
    builder.commit(*mesh);
    ASSERT_EQ(mesh->surface_count(), 2);
    EXPECT_EQ(mesh->surface(0).triangle_count(), 1) << "vertex triples without indices";
    EXPECT_FLOAT_EQ(mesh->surface(0).vertices[0].color.x(), 1.04f) << "shades above 1 are kept";
    EXPECT_EQ(mesh->surface(1).indices, (std::vector<uint32_t>{0, 2, 1})) << "turned to face +z clockwise";
    // The bounds span both surfaces: one lies at z = 0, the other at z = 5.
    EXPECT_TRUE(mesh->aabb().is_equal_approx(Aabb(QVector3D(0, 0, 0), QVector3D(1, 1, 5))));
    EXPECT_EQ(mesh->triangle_count(), 2);
}

// Twice the area of triangle list `tris` over `pts`, and every triangle clockwise.
float clockwise_area2(const std::vector<QVector2D> &pts, const std::vector<int> &tris) {
    float total = 0;
    for (size_t i = 0; i < tris.size(); i += 3) {
        const QVector2D a = pts[size_t(tris[i])], b = pts[size_t(tris[i + 1])], c = pts[size_t(tris[i + 2])];
        // Negative for clockwise corners. (0, 0), (0, 1), (1, 0) gives 0 * 0 - 1 * 1 = -1, which
        // adds 1 to the total, twice the area of 0.5.
        const float cross = (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
        EXPECT_LT(cross, 0.0f) << "triangle " << i / 3 << " is not clockwise";
        total -= cross;
    }
    return total;
}

TEST(EarClipping, CutsAConcaveStarIntoClockwiseTriangles) {
    // The badge star: 2n corners alternating between 0.51 and 0.23 from the centre.
    for (int points : {4, 5, 8}) {
        std::vector<QVector2D> star;
        for (int i = 0; i < 2 * points; ++i) {
            // Starts at the top and turns clockwise; with 5 points each step is 36 degrees. Even
            // corners are the tips.
            const float angle = float(M_PI) / 2 - float(i) * float(M_PI) / float(points);
            const float r = i % 2 == 0 ? 0.51f : 0.23f;
            star.emplace_back(std::cos(angle) * r, std::sin(angle) * r);
        }
        const auto tris = PolygonTriangulator::triangulate(star);
        // A polygon with n corners is cut into n - 2 triangles: 5 points give 10 corners, 8
        // triangles and 24 indices.
        ASSERT_EQ(tris.size(), size_t(3 * (2 * points - 2)));
        // Since all triangles turn the same way, no negative area can hide an overlap, so the sum
        // must match the outline.
        EXPECT_NEAR(clockwise_area2(star, tris), std::fabs(PolygonTriangulator::signed_area2(star)), 1e-5f);
    }
}

TEST(EarClipping, HandlesEitherOrderAndTheShieldOutline) {
    std::vector<QVector2D> shield = {{-0.82f, 0.65f}, {-0.56f, 0.89f}, {0, 0.82f},      {0.56f, 0.89f},
                                     {0.82f, 0.65f},  {0.71f, -0.32f}, {0.42f, -0.67f}, {0, -0.99f},
                                     {-0.42f, -0.67f}, {-0.71f, -0.32f}};
    // The sign of signed_area2 depends on the corner order, hence fabs.
    const float area2 = std::fabs(PolygonTriangulator::signed_area2(shield));
    const auto forward = PolygonTriangulator::triangulate(shield);
    ASSERT_EQ(forward.size(), 24u);
    EXPECT_NEAR(clockwise_area2(shield, forward), area2, 1e-5f);
    // The outline was listed clockwise and now runs counter-clockwise; the triangles must come out
    // clockwise both times.
    std::reverse(shield.begin(), shield.end());
    const auto backward = PolygonTriangulator::triangulate(shield);
    ASSERT_EQ(backward.size(), 24u);
    EXPECT_NEAR(clockwise_area2(shield, backward), area2, 1e-5f);
}

TEST(EarClipping, RefusesWhatCannotBeCut) {
    EXPECT_TRUE(PolygonTriangulator::triangulate({{0, 0}, {1, 0}}).empty());
    EXPECT_TRUE(PolygonTriangulator::triangulate({{0, 0}, {1, 0}, {2, 0}}).empty()) << "no area";
    // An L shape with a collinear corner still yields a full cover.
    const std::vector<QVector2D> l_shape = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    const auto tris = PolygonTriangulator::triangulate(l_shape);
    // The L is a 2 x 1 bar plus a 1 x 1 block, area 3, so twice the area is 6. The corner (1, 0)
    // lies on a straight edge, and the helper also fails on a triangle without area there.
    EXPECT_NEAR(clockwise_area2(l_shape, tris), 6.0f, 1e-5f);
}

TEST(Instancing, TracksInstancesVisibleCountAndDirtyRanges) {
    auto instances = InstancedMesh::create(PrimitiveMeshes::box(), 160, true, true);
    EXPECT_EQ(instances->drawn_count(), 160);
    instances->set_visible_count(0);
    EXPECT_EQ(instances->drawn_count(), 0);
    // More than the 160 instances that exist, so the drawn count is held to 160.
    instances->set_visible_count(500);
    EXPECT_EQ(instances->drawn_count(), 160);
    EXPECT_EQ(instances->instance_color(5), QVector4D(1, 1, 1, 1)) << "white by default";

    // Starts a clean dirty range, so only the three edits below count.
    instances->mark_uploaded();
    const uint64_t base = instances->dirty_base();
    const Transform3D pose(Basis::from_euler_yxz(QVector3D(0.1f, 0.2f, 0.3f)).scaled_local(QVector3D(1, 2, 1)),
                           QVector3D(1, 2, 3));
    instances->set_instance_transform(40, pose);
    instances->set_instance_custom(12, QVector4D(0.87f, 0.24f, 0.35f, 3.0f / 64));
    instances->set_instance_color(70, QColor(0xdf, 0x3e, 0x58));
    EXPECT_EQ(instances->dirty_base(), base);
    // One half-open range covers all edits: slots 12, 40 and 70 give 12 to 71, untouched slots
    // between them included.
    EXPECT_EQ(instances->dirty_begin(), 12);
    EXPECT_EQ(instances->dirty_end(), 71);
    EXPECT_TRUE(instances->instance_transform(40).is_equal_approx(pose));
    EXPECT_EQ(instances->instance_custom(12), QVector4D(0.87f, 0.24f, 0.35f, 3.0f / 64));
    EXPECT_NEAR(instances->instance_color(70).x(), 0xdf / 255.0f, 1e-6f);
    // The packed row-major layout the renderer uploads.
    const float *slot = instances->data() + 40 * InstancedMesh::FLOATS_PER_INSTANCE;
    // Each row has four floats with the translation last, so the position (1, 2, 3) sits at 3, 7
    // and 11.
    EXPECT_FLOAT_EQ(slot[3], 1);
    EXPECT_FLOAT_EQ(slot[7], 2);
    EXPECT_FLOAT_EQ(slot[11], 3);
    const uint64_t layout = instances->layout_revision();
    instances->set_instance_count(8);
    EXPECT_NE(instances->layout_revision(), layout) << "a new count needs a new buffer";
    // The edits above left dirty_base alone; changing the count puts it at 0.
    EXPECT_EQ(instances->dirty_base(), 0u);
}

}  // namespace
}  // namespace kovrat

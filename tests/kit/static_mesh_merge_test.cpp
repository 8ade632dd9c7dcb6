/*
 * Checks the merge that bakes static opaque parts below a root into a few combined meshes, one for
 * each kind of surface. The first test builds small trees from a table and compares which nodes
 * are flagged as drawn by the merge with the nodes expected. The second follows vertices through a
 * moved and scaled group and an instanced node into the merged mesh. Sources are flagged rather
 * than hidden or removed, so their names, paths, visibility and materials still answer as before.
 */
#include "engine/scene/instanced_mesh.h"
#include "engine/scene/instanced_mesh_node.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/primitive_meshes.h"
#include "engine/scene/shader_material.h"
#include "engine/scene/standard_material.h"
#include "kit/stadium/arena_geometry.h"
#include "kit/stadium/static_mesh_merge.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace kovrat {
namespace {

// Merged meshes are added as direct children of the root, so there is no need to search deeper.
std::vector<MeshNode *> merged_meshes(const Node3D &root) {
    std::vector<MeshNode *> found;
    for (int i = 0; i < root.child_count(); ++i) {
        if (root.child(i)->name().startsWith(u"StaticMerge")) found.push_back(dynamic_cast<MeshNode *>(root.child(i)));
    }
    return found;
}

std::shared_ptr<ShaderMaterial> marking(const QColor &paint) { return ArenaGeometry::marking_material(paint); }

// Which parts a merge takes: each case adds parts to a fresh root and names the parts taken and the number of
// merged meshes.
TEST(StaticMeshMergeTest, TakesOnlyStaticOpaquePartsAndGroupsThemByKindOfSurface) {
    struct Case {
        const char *what;
        // Fills the root and may add nodes to the second argument, the list of nodes the merge has
        // to leave alone.
        std::function<void(Node3D &, std::vector<const Node3D *> &)> build;
        // Names of the nodes expected to be flagged. They have to be unique within a case, since a
        // set would hide a duplicate and the source count is compared with its size.
        std::set<QString> taken;
        int meshes;
    };
    const auto box = [] { return PrimitiveMeshes::box(QVector3D(1, 1, 1)); };
    const auto concrete = [](const QColor &c) { return ArenaGeometry::textured_material(c, ArenaGeometry::Finish::CONCRETE); };
    const Case cases[] = {
        {"two tints of one finish share a mesh, another finish gets its own",
         [&](Node3D &root, auto &) {
             // Red and blue can share a mesh because the tint moves into the vertex colour. The
             // finish stays a parameter of the material, so METAL needs a second mesh.
             root.add_new<MeshNode>(QStringLiteral("A"), box(), concrete(Qt::red));
             root.add_new<MeshNode>(QStringLiteral("B"), box(), concrete(Qt::blue));
             root.add_new<MeshNode>(QStringLiteral("C"), box(),
                                    ArenaGeometry::textured_material(Qt::blue, ArenaGeometry::Finish::METAL));
         },
         {"A", "B", "C"}, 2},
        {"hidden, kept and see-through parts and tinted surfaces stay as they are",
         [&](Node3D &root, auto &kept) {
             root.add_new<MeshNode>(QStringLiteral("Hidden"), box(), concrete(Qt::red))->hide();
             Node3D *moving = root.add_new<Node3D>(QStringLiteral("Moving"));
             moving->add_new<MeshNode>(QStringLiteral("Inside"), box(), concrete(Qt::red));
             // Only the parent is listed, yet Inside must stay out as well: keeping a node keeps
             // everything below it.
             kept.push_back(moving);
             // The half-transparent colour comes with alpha blending, which takes the part out of
             // the opaque set.
             auto glass = StandardMaterial::create(QColor(255, 255, 255, 128));
             glass->set_blend(Material::Blend::ALPHA);
             root.add_new<MeshNode>(QStringLiteral("Glass"), box(), glass);
             root.add_new<MeshNode>(QStringLiteral("Tinted"), box(),
                                    ArenaGeometry::textured_material(Qt::red, ArenaGeometry::Finish::BOWL, true));
             root.add_new<MeshNode>(QStringLiteral("Net"), box(), ShaderMaterial::create(QStringLiteral("goal-net")));
             // Despite its name this node is not in the kept list. It is the one plain part of the
             // case and shows that the merge still runs beside the excluded ones.
             root.add_new<MeshNode>(QStringLiteral("Kept"), box(), concrete(Qt::green));
         },
         {"Kept"}, 1},
        {"equal markings share a mesh, another paint gets its own, a shadow caster and a non-caster part",
         [&](Node3D &root, auto &) {
             // The two white lines make one mesh and the red line another. Lit and Unlit have the
             // same colour but differ in shadow casting, which is set per node, so they cannot
             // share: 1 + 1 + 1 + 1 = 4 meshes.
             root.add_new<MeshNode>(QStringLiteral("Line1"), box(), marking(Qt::white));
             root.add_new<MeshNode>(QStringLiteral("Line2"), box(), marking(Qt::white));
             root.add_new<MeshNode>(QStringLiteral("Line3"), box(), marking(Qt::red));
             root.add_new<MeshNode>(QStringLiteral("Lit"), box(), StandardMaterial::create(Qt::red));
             root.add_new<MeshNode>(QStringLiteral("Unlit"), box(), StandardMaterial::create(Qt::red))
                 ->set_casts_shadow(false);
         },
         {"Line1", "Line2", "Line3", "Lit", "Unlit"}, 4},
    };
    for (const Case &c : cases) {
        Node3D root(QStringLiteral("Root"));
        std::vector<const Node3D *> kept;
        c.build(root, kept);
        const auto stats = StaticMeshMerge::merge(&root, kept);
        std::set<QString> taken;
        for (int i = 0; i < root.child_count(); ++i) {
            // The lambda receives itself as an argument because it cannot refer to its own name
            // while being defined. The walk also passes over the new StaticMerge nodes, so the
            // comparison below fails if one of those were flagged as a source.
            auto walk = [&](auto &&self, Node3D *node) -> void {
                if (auto *visual = dynamic_cast<VisualNode *>(node); visual && visual->drawn_by_merge()) {
                    taken.insert(node->name());
                }
                for (int k = 0; k < node->child_count(); ++k) self(self, node->child(k));
            };
            walk(walk, root.child(i));
        }
        EXPECT_EQ(taken, c.taken) << c.what;
        // Here each part is one source, so the count equals the number of names; the hidden, kept
        // and see-through parts are not included.
        EXPECT_EQ(stats.value(QStringLiteral("sources")), qint64(c.taken.size())) << c.what;
        EXPECT_EQ(int(merged_meshes(root).size()), c.meshes) << c.what;
        EXPECT_EQ(stats.value(QStringLiteral("meshes")), c.meshes) << c.what;
    }
}

// The merged mesh holds the parts where they stood, in the root's frame, with their tints in the vertex colour
// and their own names, meshes and materials left in place; instanced boxes come instance by instance.
TEST(StaticMeshMergeTest, MergedMeshKeepsPlacementAndTints) {
    Node3D root(QStringLiteral("Root"));
    Node3D *group = root.add_new<Node3D>(QStringLiteral("Group"));
    // A child of this group is first doubled in x and then moved by 10, so a merge that used only
    // the part's own transform would put it in the wrong place.
    group->set_position(QVector3D(10, 0, 0));
    group->set_scale(QVector3D(2, 1, 1));
    const auto paint = ArenaGeometry::textured_material(QColor(0x1b, 0x35, 0x4b), ArenaGeometry::Finish::CONCRETE);
    auto *part = group->add_new<MeshNode>(QStringLiteral("Part"), PrimitiveMeshes::box(QVector3D(1, 1, 1)), paint);
    part->set_position(QVector3D(0, 3, 0));
    // Each instance has to be baked as a separate box. The node has the same finish as Part, so
    // both end up in one mesh.
    auto rows = InstancedMesh::create(PrimitiveMeshes::box(QVector3D(1, 1, 1)), 2);
    rows->set_instance_transform(0, Transform3D::translated(QVector3D(0, 0, 5)));
    rows->set_instance_transform(1, Transform3D::translated(QVector3D(0, 0, -5)));
    root.add_new<InstancedMeshNode>(QStringLiteral("StaticBoxes0"), rows,
                                    ArenaGeometry::textured_material(Qt::red, ArenaGeometry::Finish::CONCRETE));
    StaticMeshMerge::merge(&root, {});
    const std::vector<MeshNode *> merged = merged_meshes(root);
    ASSERT_EQ(merged.size(), 1u);
    const MeshSurface &surface = merged[0]->mesh()->surface(0);
    // A box has 12 triangles, and there are three of them: the part and two instances.
    EXPECT_EQ(surface.triangle_count(), 3 * 12);
    // The part: x doubled by its group and moved by 10; the two instances at z = ±5.
    const Aabb bounds = merged[0]->mesh()->aabb();
    // The part spans x 9 to 11 and y 2.5 to 3.5, and the instances span x and y -0.5 to 0.5 and z
    // -5.5 to 5.5. Together they run from (-0.5, -0.5, -5.5) to (11, 3.5, 5.5), a size of (11.5,
    // 4, 11).
    EXPECT_TRUE(bounds.is_equal_approx(Aabb(QVector3D(-0.5f, -0.5f, -5.5f), QVector3D(11.5f, 4.0f, 11.0f))));
    // Going back to 8-bit colours removes float rounding, and the set reduces all vertices to the
    // distinct tints.
    std::set<QRgb> colours;
    for (const Vertex &v : surface.vertices) {
        colours.insert(QColor::fromRgbF(v.color.x(), v.color.y(), v.color.z()).rgb());
    }
    EXPECT_EQ(colours, (std::set<QRgb>{QColor(0x1b, 0x35, 0x4b).rgb(), QColor(Qt::red).rgb()}));
    auto *material = dynamic_cast<ShaderMaterial *>(merged[0]->mesh()->surface(0).material.get());
    ASSERT_NE(material, nullptr);
    // The merged material has to read its colour from the vertices, or both tints would be lost.
    EXPECT_EQ(material->parameter_as<bool>(QStringLiteral("vertex_tint")), true);
    EXPECT_EQ(material->parameter_as<int>(QStringLiteral("finish")), int(ArenaGeometry::Finish::CONCRETE));
    // Unlike the boxes replaced by StaticBoxBatch, a merged part still reports itself visible and
    // keeps its path.
    EXPECT_TRUE(part->is_visible());
    EXPECT_EQ(part->surface_material(0), paint);
    EXPECT_EQ(root.find(u"Group/Part"), part);
}

}  // namespace
}  // namespace kovrat

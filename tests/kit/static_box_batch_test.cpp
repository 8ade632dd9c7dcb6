/*
 * Checks how recorded decor boxes are collapsed into instanced batches: a trim pass works on the
 * boxes of ArenaFinish and ArenaIdentity, and a general pass groups boxes by parent, material and
 * grid cell. The boxes come from StadiumDecor::add_box, which also records them in static_boxes,
 * the list handed to the passes. A merged box stays in the tree but is hidden, and the general
 * pass skips hidden boxes, so a trim pass run first keeps its boxes out of the later one.
 */
#include "kit/stadium/static_box_batch.h"

#include "core/catalog/remote_market.h"
#include "engine/scene/instanced_mesh.h"
#include "engine/scene/instanced_mesh_node.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/primitive_meshes.h"
#include "engine/scene/standard_material.h"
#include "kit/stadium/arena_geometry.h"
#include "kit/stadium/stadium_decor.h"

#include <gtest/gtest.h>
#include <numbers>

namespace kovrat {
namespace {

// A small stadium of recorded boxes: the decor's own, the two trim groups and a scoreboard-like group.
struct BatchFixture : ::testing::Test {
    RemoteMarket market;
    Node3D stadium;
    // Members are initialised in declaration order, so market and stadium have to stay above the
    // nodes that are built from them.
    StadiumDecor *decor = stadium.add_new<StadiumDecor>(market);
    Node3D *finish = stadium.add_new<Node3D>(QStringLiteral("ArenaFinish"));
    Node3D *identity = stadium.add_new<Node3D>(QStringLiteral("ArenaIdentity"));
    Node3D *board = stadium.add_new<Node3D>(QStringLiteral("CornerScoreboard11"));
    const QColor grey = QColor(0x40, 0x40, 0x40);

    // Looks at direct children only, because a pass puts its batch right under the parent that the
    // merged boxes share.
    int children_named(Node3D *parent, const QString &prefix) {
        int n = 0;
        for (int i = 0; i < parent->child_count(); ++i) n += parent->child(i)->name().startsWith(prefix) ? 1 : 0;
        return n;
    }
};

// One box sits under ArenaFinish and two of different colours under ArenaIdentity. That gives 3
// sources in 2 batches, so 3 - 2 = 1 submission is saved. Even the lone box is replaced by a batch
// here, unlike in the general pass.
TEST_F(BatchFixture, TrimPassMergesPerGroupWithInstanceColours) {
    MeshNode *single = decor->add_box(finish, {0, 1, 0}, {1, 1, 1}, QColor(255, 0, 0));
    MeshNode *a = decor->add_box(identity, {40, 1, 0}, {2, 1, 1}, QColor(0, 255, 0));
    MeshNode *b = decor->add_box(identity, {-40, 1, 0}, {1, 3, 1}, QColor(0, 0, 255));
    MeshNode *framed = decor->add_box(board, {0, 0, 0}, {1, 1, 1}, grey);
    // A lit box under ArenaFinish is not a trim.
    auto *lit = finish->add_new<MeshNode>(QString(), PrimitiveMeshes::box(), ArenaGeometry::material(grey));
    std::vector<MeshNode *> sources = decor->static_boxes;
    sources.push_back(lit);

    const StaticBatchStats stats = StaticBoxBatch::build_colored_trim(sources);
    EXPECT_EQ(stats.value(QStringLiteral("sources")), 3);
    EXPECT_EQ(stats.value(QStringLiteral("batches")), 2);
    EXPECT_EQ(stats.value(QStringLiteral("saved_submissions")), 1);
    EXPECT_FALSE(single->is_visible());
    EXPECT_TRUE(framed->is_visible());
    EXPECT_TRUE(lit->is_visible());
    auto *batch = identity->find_as<InstancedMeshNode>(u"ColorTrimBatch");
    ASSERT_TRUE(batch);
    EXPECT_FALSE(batch->casts_shadow());
    EXPECT_EQ(batch->instances()->instance_count(), 2);
    // A merged box carries metadata that leads to its replacement: the instance index, 1 for b
    // because it was added second, and a batch path that resolves from the box itself.
    EXPECT_EQ(b->meta(QStringLiteral("color_trim_instance")).toInt(), 1);
    EXPECT_EQ(a->find(a->meta(QStringLiteral("color_trim_batch")).toString()), batch);
    EXPECT_EQ(batch->instances()->instance_color(1), QVector4D(0, 0, 1, 1));
    auto material = std::dynamic_pointer_cast<StandardMaterial>(batch->material_override());
    EXPECT_TRUE(material->unshaded && material->albedo_from_vertex_color);
    // The unit box is stretched to the box's size.
    EXPECT_TRUE(batch->instances()->instance_transform(0).is_equal_approx(
        Transform3D(Basis::from_scale({2, 1, 1}), {40, 1, 0})));
}

TEST_F(BatchFixture, GeneralPassGroupsByParentMaterialAndCell) {
    struct Case {
        float x1, x2;
        bool merged;
    };
    // The cell edges lie at 0 and 12. The first two pairs are close together but straddle an edge,
    // while the last is 11 apart and shares a cell. The pair at -0.5 and 0.5 would wrongly merge
    // if the cell index were truncated toward zero instead of rounded down.
    for (const Case &c : {Case{11.9f, 12.1f, false}, Case{-0.5f, 0.5f, false}, Case{0.5f, 11.5f, true}}) {
        // A fresh root and decor for each case keep static_boxes down to the pair under test.
        Node3D root;
        StadiumDecor d(market);
        MeshNode *first = d.add_box(&root, {c.x1, 0, 0}, {1, 1, 1}, grey);
        d.add_box(&root, {c.x2, 0, 0}, {1, 1, 1}, grey);
        const StaticBatchStats stats = StaticBoxBatch::build(d.static_boxes);
        EXPECT_EQ(stats.value(QStringLiteral("batched")), c.merged ? 2 : 0) << c.x1 << " " << c.x2;
        EXPECT_EQ(first->is_visible(), !c.merged);
    }
}

TEST_F(BatchFixture, GeneralPassSkipsHiddenSingleAndParentBoxes) {
    std::vector<MeshNode *> boxes;
    // The x positions run from 0 to 4.5, so one cell holds all ten boxes, and only their state can
    // keep one out of the batch.
    for (int i = 0; i < 10; ++i) boxes.push_back(decor->add_box(board, {float(i) * 0.5f, 0, 0}, {0.4f, 1, 1}, grey));
    for (int i = 0; i < 3; ++i) boxes[size_t(i)]->hide();
    // A box that carries a child of its own keeps showing it.
    boxes[3]->add_new<Node3D>(QStringLiteral("Label"));
    // Its parent and cell match the others but its colour does not, so it forms a group of one and
    // stays as it is.
    MeshNode *alone = decor->add_box(board, {0, 0, 0}, {1, 1, 1}, QColor(1, 2, 3));
    std::vector<MeshNode *> sources = boxes;
    sources.push_back(alone);
    const StaticBatchStats stats = StaticBoxBatch::build(sources);
    // Every box passed in counts as a source, 10 + 1 = 11. Three hidden boxes, the one with a
    // child and the lone colour drop out, which leaves 6 batched in 1 batch and 6 - 1 = 5 saved.
    EXPECT_EQ(stats.value(QStringLiteral("sources")), 11);
    EXPECT_EQ(stats.value(QStringLiteral("batched")), 6);
    EXPECT_EQ(stats.value(QStringLiteral("batches")), 1);
    EXPECT_EQ(stats.value(QStringLiteral("saved_submissions")), 5);
    EXPECT_TRUE(boxes[3]->is_visible());
    EXPECT_TRUE(alone->is_visible());
    auto *batch = board->find_as<InstancedMeshNode>(u"StaticBoxes0");
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->material_override(), boxes[4]->material_override());
    EXPECT_FALSE(batch->casts_shadow()) << "decor boxes cast no shadow";
}

TEST_F(BatchFixture, TrimThenGeneralMergesNothingTwiceAndKeepsRotation) {
    MeshNode *turned = decor->add_box(board, {1, 1, 1}, {2, 0.5f, 0.25f}, grey);
    turned->rotate_y(float(std::numbers::pi / 3));
    decor->add_box(board, {2, 1, 1}, {1, 1, 1}, grey);
    decor->add_box(finish, {0, 0, 0}, {1, 1, 1}, grey);
    decor->add_box(finish, {1, 0, 0}, {1, 1, 1}, grey);
    // Both passes get the same list. The two ArenaFinish boxes are hidden by the first, so the
    // second finds only the scoreboard's pair.
    const StaticBatchStats trims = StaticBoxBatch::build_colored_trim(decor->static_boxes);
    const StaticBatchStats rest = StaticBoxBatch::build(decor->static_boxes);
    EXPECT_EQ(trims.value(QStringLiteral("sources")), 2);
    EXPECT_EQ(rest.value(QStringLiteral("batched")), 2) << "only the scoreboard's pair";
    EXPECT_EQ(children_named(finish, QStringLiteral("StaticBoxes")), 0);
    auto *batch = board->find_as<InstancedMeshNode>(u"StaticBoxes0");
    ASSERT_TRUE(batch);
    // Every corner of the instanced unit box lands on the corner of the rotated box.
    const Transform3D instance = batch->instances()->instance_transform(0);
    // The unit box corner (0.5, 0.5, 0.5) scaled by the size (2, 0.5, 0.25) is (1, 0.25, 0.125),
    // the matching corner of the full-size box. Both transforms are relative to board, so they can
    // be compared directly.
    const QVector3D corner(0.5f, 0.5f, 0.5f);
    EXPECT_LT((instance.xform(corner) - turned->transform().xform(QVector3D(1, 0.25f, 0.125f))).length(), 1e-5f);
}

}  // namespace
}  // namespace kovrat

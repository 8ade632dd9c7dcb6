/*
 * Replaces groups of box nodes with instanced meshes of one shared unit box and hides the nodes it
 * replaced. Both entry points filter their input, split it with group_by and add one batch node
 * per merged group under that group's parent. Hiding also links the two passes: a box taken by
 * build_colored_trim is no longer visible, so a later build over the same list skips it, while the
 * reverse order would let build claim trim boxes first. Each merged box keeps metadata with the
 * path of its batch and its instance index.
 */
#include "kit/stadium/static_box_batch.h"

#include "engine/scene/instanced_mesh.h"
#include "engine/scene/instanced_mesh_node.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/primitive_meshes.h"
#include "engine/scene/standard_material.h"
#include "kit/stadium/arena_geometry.h"

#include <cmath>

namespace kovrat {
namespace {

// The parent is part of both grouping keys, so it holds for every box in the group. A box's
// position in the list becomes its instance index.
struct Group {
    Node3D *parent = nullptr;
    std::vector<MeshNode *> boxes;
};

// A box that may be merged: shown, a box primitive, and with nothing under it that hiding it would hide.
bool mergeable(const MeshNode *node) {
    return node && node->is_visible() && node->mesh() && node->mesh()->is_box() && node->child_count() == 0;
}

// The box node's placement in its parent with the unit box stretched to its size in its own frame.
Transform3D unit_box_transform(const MeshNode *box) {
    // The size is applied in the box's own frame, before its rotation: a box of size (4, 1, 2)
    // stretches the unit box by 4 along its own x, however the node is turned.
    const Transform3D &t = box->transform();
    return Transform3D(t.basis.scaled_local(box->mesh()->shape().size), t.origin);
}

// Compares objects by address, so equal but separate materials give different keys. A null pointer
// gives "0", which puts boxes without a material together.
QString identity(const void *object) { return QString::number(quintptr(object), 16); }

// Groups in the order first met, nodes in input order.
template <typename KeyOf>
std::vector<Group> group_by(const std::vector<MeshNode *> &nodes, KeyOf key_of) {
    std::vector<Group> groups;
    QHash<QString, size_t> index;
    for (MeshNode *node : nodes) {
        const QString key = key_of(node);
        auto found = index.constFind(key);
        if (found == index.constEnd()) {
            // The map stores positions, not pointers, because push_back may move the groups. The
            // size is read before the push and so is the new group's position: keys A, B, A give A
            // the first and third nodes and B the second.
            found = index.insert(key, groups.size());
            groups.push_back({node->parent(), {}});
        }
        groups[*found].boxes.push_back(node);
    }
    return groups;
}

std::shared_ptr<StandardMaterial> standard_of(const MeshNode *node) {
    return std::dynamic_pointer_cast<StandardMaterial>(node->surface_material(0));
}

}  // namespace

StaticBatchStats StaticBoxBatch::build_colored_trim(const std::vector<MeshNode *> &sources) {
    std::vector<MeshNode *> kept;
    for (MeshNode *node : sources) {
        if (!mergeable(node) || !node->parent()) continue;
        const QString &parent = node->parent()->name();
        if (parent != u"ArenaIdentity" && parent != u"ArenaFinish") continue;
        const auto material = standard_of(node);
        if (material && material->unshaded) kept.push_back(node);
    }
    // Boxes of different colours share a batch here, since the parent alone is the key; albedo is
    // the one material value carried over per box.
    const std::vector<Group> groups = group_by(kept, [](MeshNode *node) { return identity(node->parent()); });
    const auto unit_box = PrimitiveMeshes::box();
    qint64 merged = 0;
    for (const Group &group : groups) {
        auto instances = InstancedMesh::create(unit_box, int(group.boxes.size()), true, false);
        auto material = ArenaGeometry::trim_material(Qt::white);
        material->albedo_from_vertex_color = true;
        auto *batch = group.parent->add_new<InstancedMeshNode>(QStringLiteral("ColorTrimBatch"), instances, material);
        batch->set_casts_shadow(false);
        const QString path = QStringLiteral("../") + batch->name();
        for (size_t i = 0; i < group.boxes.size(); ++i) {
            MeshNode *box = group.boxes[i];
            instances->set_instance_transform(int(i), unit_box_transform(box));
            // The filter above kept only boxes with a standard material, so this cast cannot give
            // null.
            instances->set_instance_color(int(i), standard_of(box)->albedo_color);
            box->set_meta(QStringLiteral("color_trim_batch"), path);
            box->set_meta(QStringLiteral("color_trim_instance"), qint64(i));
            box->hide();
            ++merged;
        }
    }
    const qint64 batches = qint64(groups.size());
    // Here a group of one is batched too and saves nothing: 40 boxes in 2 groups save 38
    // submissions.
    return {{QStringLiteral("sources"), merged},
            {QStringLiteral("batches"), batches},
            {QStringLiteral("saved_submissions"), merged - batches}};
}

StaticBatchStats StaticBoxBatch::build(const std::vector<MeshNode *> &sources) {
    std::vector<MeshNode *> kept;
    for (MeshNode *node : sources) {
        if (mergeable(node) && node->parent()) kept.push_back(node);
    }
    const std::vector<Group> groups = group_by(kept, [](MeshNode *node) {
        const QVector3D p = node->position();
        // floor keeps the cells equally wide across zero: x = -3 falls in cell -1 and x = 3 in
        // cell 0, while plain truncation would put both in cell 0.
        return identity(node->parent()) + u'/' + identity(node->surface_material(0).get()) + u'/' +
               QString::number(int(std::floor(p.x() / CELL_SIZE))) + u'/' +
               QString::number(int(std::floor(p.y() / CELL_SIZE))) + u'/' +
               QString::number(int(std::floor(p.z() / CELL_SIZE)));
    });
    const auto unit_box = PrimitiveMeshes::box();
    qint64 batched = 0;
    qint64 batches = 0;
    for (const Group &group : groups) {
        // A single box would cost one submission either way, so it stays visible and unmarked.
        if (group.boxes.size() < 2) continue;
        MeshNode *first = group.boxes.front();
        auto instances = InstancedMesh::create(unit_box, int(group.boxes.size()), false, false);
        auto *batch = group.parent->add_new<InstancedMeshNode>(QStringLiteral("StaticBoxes%1").arg(batches), instances,
                                                               first->surface_material(0));
        batch->set_casts_shadow(first->casts_shadow());
        const QString path = QStringLiteral("../") + batch->name();
        for (size_t i = 0; i < group.boxes.size(); ++i) {
            MeshNode *box = group.boxes[i];
            instances->set_instance_transform(int(i), unit_box_transform(box));
            box->set_meta(QStringLiteral("static_batch"), path);
            box->set_meta(QStringLiteral("static_instance"), qint64(i));
            box->hide();
            ++batched;
        }
        ++batches;
    }
    return {{QStringLiteral("sources"), qint64(sources.size())},
            {QStringLiteral("batched"), batched},
            {QStringLiteral("batches"), batches},
            {QStringLiteral("saved_submissions"), batched - batches}};
}

}  // namespace kovrat

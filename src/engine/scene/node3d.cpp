/*
 * Owns a tree of nodes and carries entering, leaving, processing and transforms through it.
 * Parents hold their children through unique pointers and children point back with a plain one, so
 * moving a node goes through remove_child and _attach to keep both links in step. Nodes enter the
 * live tree when make_tree_root runs on their root or when they are attached below a node already
 * inside. World transforms are composed from the parent chain on each request, not stored.
 */
#include "engine/scene/node3d.h"

#include <QStringList>

namespace kovrat {

Node3D::Node3D(QString name) : node_name(std::move(name)) {}

Node3D::~Node3D() = default;

int Node3D::index_in_parent() const {
    if (!parent_node) {
        return -1;
    }
    for (size_t i = 0; i < parent_node->child_nodes.size(); ++i) {
        if (parent_node->child_nodes[i].get() == this) {
            return int(i);
        }
    }
    return -1;
}

void Node3D::_attach(std::unique_ptr<Node3D> child) {
    Node3D *raw = child.get();
    // The back link is set before entering so that ready can already look up through the
    // ancestors.
    raw->parent_node = this;
    child_nodes.push_back(std::move(child));
    if (inside_tree) {
        raw->_propagate_enter();
    }
}

void Node3D::_propagate_enter() {
    inside_tree = true;
    // Index loop: a child's ready step may add further children to this node.
    for (size_t i = 0; i < child_nodes.size(); ++i) {
        child_nodes[i]->_propagate_enter();
    }
    // Children come first, so a node's ready step finds theirs done. A child added during the loop
    // was already entered by _attach and is reached again by the loop; the flag limits ready to
    // one call per node, even after removal and a later return.
    if (!was_ready) {
        was_ready = true;
        ready();
    }
}

void Node3D::_propagate_exit() {
    inside_tree = false;
    for (auto &child : child_nodes) {
        child->_propagate_exit();
    }
}

std::unique_ptr<Node3D> Node3D::remove_child(Node3D *child) {
    for (auto it = child_nodes.begin(); it != child_nodes.end(); ++it) {
        if (it->get() == child) {
            // Ownership leaves the slot before it is erased, since erasing a filled slot would
            // delete the node.
            std::unique_ptr<Node3D> owned = std::move(*it);
            child_nodes.erase(it);
            owned->parent_node = nullptr;
            if (owned->inside_tree) {
                owned->_propagate_exit();
            }
            return owned;
        }
    }
    return nullptr;
}

// For a node that is not a direct child, remove_child returns null and nothing is freed.
void Node3D::free_child(Node3D *child) { remove_child(child).reset(); }

void Node3D::free_children() {
    while (!child_nodes.empty()) {
        free_child(child_nodes.back().get());
    }
}

void Node3D::reparent(Node3D *new_parent, bool keep_global_transform) {
    // A new parent below this node would make the node own itself through a loop.
    if (!new_parent || new_parent == parent_node || is_ancestor_of(new_parent) || new_parent == this) {
        return;
    }
    // Must be read while the old parent chain is still attached.
    const Transform3D world = global_transform();
    std::unique_ptr<Node3D> self;
    if (parent_node) {
        self = parent_node->remove_child(this);
    } else {
        return;  // a root owns itself through someone else; it cannot be handed over
    }
    new_parent->_attach(std::move(self));
    if (keep_global_transform) {
        set_global_transform(world);
    }
}

// Empty steps are skipped, so "a//b" equals "a/b" and an empty path returns this node. Among
// siblings of the same name the first wins, and ".." at the root gives null.
Node3D *Node3D::find(QStringView path) const {
    const Node3D *node = this;
    for (QStringView step : path.split(u'/', Qt::SkipEmptyParts)) {
        if (step == u".") {
            continue;
        }
        if (step == u"..") {
            node = node->parent_node;
        } else {
            const Node3D *next = nullptr;
            for (const auto &child : node->child_nodes) {
                if (child->node_name == step) {
                    next = child.get();
                    break;
                }
            }
            node = next;
        }
        if (!node) {
            return nullptr;
        }
    }
    return const_cast<Node3D *>(node);
}

// Searches depth first: a child's whole subtree comes before its next sibling.
Node3D *Node3D::find_descendant(QStringView name) const {
    for (const auto &child : child_nodes) {
        if (child->node_name == name) {
            return child.get();
        }
        if (Node3D *found = child->find_descendant(name)) {
            return found;
        }
    }
    return nullptr;
}

QString Node3D::path_from(const Node3D *ancestor) const {
    QStringList steps;
    const Node3D *node = this;
    while (node && node != ancestor) {
        steps.prepend(node->node_name);
        node = node->parent_node;
    }
    // A null ancestor yields the full path including the root's name. An empty string can mean
    // this node is the ancestor itself or does not lie below it.
    return node == ancestor ? steps.join(u'/') : QString();
}

bool Node3D::is_ancestor_of(const Node3D *node) const {
    for (const Node3D *p = node ? node->parent_node : nullptr; p; p = p->parent_node) {
        if (p == this) {
            return true;
        }
    }
    return false;
}

bool Node3D::is_visible_in_tree() const {
    for (const Node3D *node = this; node; node = node->parent_node) {
        if (!node->visible) {
            return false;
        }
    }
    return true;
}

// The processing flag counts for this node alone, while a cleared subtree flag on it or an
// ancestor stops everything below.
bool Node3D::can_process() const {
    if (!processing) {
        return false;
    }
    for (const Node3D *node = this; node; node = node->parent_node) {
        if (!node->subtree_processing) {
            return false;
        }
    }
    return true;
}

void Node3D::propagate_process(double delta_seconds) {
    if (!subtree_processing) {
        return;
    }
    if (processing) {
        process(delta_seconds);
    }
    // Index loop: processing may add children; removing nodes during processing is not allowed.
    for (size_t i = 0; i < child_nodes.size(); ++i) {
        child_nodes[i]->propagate_process(delta_seconds);
    }
}

void Node3D::make_tree_root() {
    if (!inside_tree) {
        _propagate_enter();
    }
}

void Node3D::set_scale(const QVector3D &scale) {
    // Orthonormalizing removes the old scale first, so setting 2 and then 3 gives 3, not 6.
    local_transform.basis = local_transform.basis.orthonormalized().scaled_local(scale);
}

void Node3D::set_rotation(const QVector3D &euler_yxz) {
    local_transform.basis = Basis::from_euler_yxz(euler_yxz).scaled_local(scale());
}

void Node3D::rotate(const QVector3D &axis, float angle) {
    local_transform.basis = local_transform.basis.rotated(axis, angle);
}

void Node3D::rotate_object_local(const QVector3D &axis, float angle) {
    // Multiplying on the right makes the axis count in the node's own frame.
    local_transform.basis = local_transform.basis * Basis::from_axis_angle(axis, angle);
}

Transform3D Node3D::global_transform() const {
    Transform3D world = local_transform;
    for (const Node3D *p = parent_node; p; p = p->parent_node) {
        world = p->local_transform * world;
    }
    return world;
}

void Node3D::set_global_transform(const Transform3D &transform) {
    // Cancels the parent's transform: below an unrotated, unscaled parent at x = 5, a world x of 7
    // is stored as 2.
    local_transform = parent_node ? parent_node->global_transform().inverse() * transform : transform;
}

void Node3D::set_global_position(const QVector3D &position) {
    Transform3D world = global_transform();
    world.origin = position;
    set_global_transform(world);
}

void Node3D::look_at(const QVector3D &target, const QVector3D &up, bool use_model_front) {
    const Transform3D world = global_transform();
    // Within a millionth of a unit there is no usable direction, so the rotation is left alone.
    if ((target - world.origin).lengthSquared() < 1e-12f) {
        return;
    }
    set_global_transform(world.looking_at(target, up, use_model_front));
}

void Node3D::look_at_from_position(const QVector3D &position, const QVector3D &target, const QVector3D &up,
                                   bool use_model_front) {
    // The move comes first because look_at aims from the current position.
    set_global_position(position);
    look_at(target, up, use_model_front);
}

}  // namespace kovrat

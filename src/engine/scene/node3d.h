#pragma once

#include "engine/scene/transform3d.h"

#include <QHash>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <memory>
#include <vector>

namespace kovrat {

// A named node of a 3D scene tree: plain data, no GL. Every node owns its children. A node has a local
// transform relative to its parent, its own visibility (a hidden node hides its whole subtree), string-keyed
// metadata and a per-frame processing switch. Subclasses add what is drawn (meshes, lights, cameras, text).
//
// A tree becomes "live" when its root is marked with `make_tree_root`; nodes added to a live tree get one call
// of `ready` (children before their parent), the moment where builders such as a stadium create their content.
class Node3D {
public:
    explicit Node3D(QString name = {});
    virtual ~Node3D();
    Node3D(const Node3D &) = delete;
    Node3D &operator=(const Node3D &) = delete;

    // Name and tree.
    const QString &name() const { return node_name; }
    void set_name(const QString &name) { node_name = name; }
    Node3D *parent() const { return parent_node; }
    int child_count() const { return int(child_nodes.size()); }
    Node3D *child(int index) const { return child_nodes[size_t(index)].get(); }
    int index_in_parent() const;

    // Adds `child` as the last child and returns it; a child that has a parent is never passed here.
    template <typename T>
    T *add_child(std::unique_ptr<T> child) {
        T *raw = child.get();
        _attach(std::unique_ptr<Node3D>(std::move(child)));
        return raw;
    }
    // Creates a node of type T in place and adds it.
    template <typename T, typename... Args>
    T *add_new(Args &&...args) {
        return add_child(std::make_unique<T>(std::forward<Args>(args)...));
    }
    // Detaches a direct child and hands it back; empty when `child` is not a child of this node.
    std::unique_ptr<Node3D> remove_child(Node3D *child);
    // Detaches and deletes a direct child. Never call it on a node while its own subtree is being walked.
    void free_child(Node3D *child);
    void free_children();
    // Moves this node under `new_parent` (last child); keeps its world placement unless told otherwise.
    void reparent(Node3D *new_parent, bool keep_global_transform = true);

    // The node at a relative path such as "ArenaLighting/Atmosphere" ("" is this node, ".." the parent);
    // nullptr when any step is missing. Names need not be unique: the first child of a name wins.
    Node3D *find(QStringView path) const;
    template <typename T>
    T *find_as(QStringView path) const {
        return dynamic_cast<T *>(find(path));
    }
    // The first node of the subtree (depth first, this node excluded) with that name.
    Node3D *find_descendant(QStringView name) const;
    // The path from `ancestor` down to this node ("A/B"); empty when `ancestor` is not an ancestor.
    QString path_from(const Node3D *ancestor) const;
    bool is_ancestor_of(const Node3D *node) const;

    // Metadata.
    void set_meta(const QString &key, const QVariant &value) { metadata.insert(key, value); }
    QVariant meta(const QString &key, const QVariant &fallback = {}) const { return metadata.value(key, fallback); }
    bool has_meta(const QString &key) const { return metadata.contains(key); }
    void remove_meta(const QString &key) { metadata.remove(key); }

    // Visibility: a node is drawn only when it and all its ancestors are visible.
    bool is_visible() const { return visible; }
    void set_visible(bool value) { visible = value; }
    void show() { visible = true; }
    void hide() { visible = false; }
    bool is_visible_in_tree() const;

    // Per-frame processing. `set_processing` switches this node's own `process` calls; switching a subtree's
    // processing off stops every node inside it as well.
    void set_processing(bool enabled) { processing = enabled; }
    bool is_processing() const { return processing; }
    void set_subtree_processing(bool enabled) { subtree_processing = enabled; }
    bool is_subtree_processing() const { return subtree_processing; }
    bool can_process() const;
    // Calls `process` on every node of the subtree that can process, parents before children.
    void propagate_process(double delta_seconds);

    // Live tree.
    void make_tree_root();
    bool is_inside_tree() const { return inside_tree; }
    bool is_ready() const { return was_ready; }

    // Local transform.
    const Transform3D &transform() const { return local_transform; }
    void set_transform(const Transform3D &transform) { local_transform = transform; }
    QVector3D position() const { return local_transform.origin; }
    void set_position(const QVector3D &position) { local_transform.origin = position; }
    const Basis &basis() const { return local_transform.basis; }
    void set_basis(const Basis &basis) { local_transform.basis = basis; }
    QVector3D scale() const { return local_transform.basis.scale(); }
    // Replaces the scale, keeping the rotation.
    void set_scale(const QVector3D &scale);
    // Euler angles (YXZ: heading, then pitch, then roll), radians; setting keeps the scale.
    QVector3D rotation() const { return local_transform.basis.euler_yxz(); }
    void set_rotation(const QVector3D &euler_yxz);
    // Rotates about an axis of the parent's frame.
    void rotate(const QVector3D &axis, float angle);
    // Rotates about an axis of the node's own frame.
    void rotate_object_local(const QVector3D &axis, float angle);
    void rotate_x(float angle) { rotate(QVector3D(1, 0, 0), angle); }
    void rotate_y(float angle) { rotate(QVector3D(0, 1, 0), angle); }
    void rotate_z(float angle) { rotate(QVector3D(0, 0, 1), angle); }
    void translate(const QVector3D &offset) { local_transform.origin += offset; }

    // World transform: the product of all ancestors' transforms with this one.
    Transform3D global_transform() const;
    void set_global_transform(const Transform3D &transform);
    QVector3D global_position() const { return global_transform().origin; }
    void set_global_position(const QVector3D &position);
    QVector3D to_global(const QVector3D &local_point) const { return global_transform().xform(local_point); }
    QVector3D to_local(const QVector3D &global_point) const {
        return global_transform().inverse().xform(global_point);
    }
    // Turns the node so that its -z axis (or +z when `use_model_front`) points at a world point, +y as close to
    // `up` as possible; the scale is kept. Nothing happens when the target is the node's own position.
    void look_at(const QVector3D &target, const QVector3D &up = QVector3D(0, 1, 0), bool use_model_front = false);
    void look_at_from_position(const QVector3D &position, const QVector3D &target,
                               const QVector3D &up = QVector3D(0, 1, 0), bool use_model_front = false);

protected:
    // Called once, when the node first enters a live tree (after its children's own calls).
    virtual void ready() {}
    // Called every frame while the node can process.
    virtual void process(double delta_seconds) { (void)delta_seconds; }

private:
    void _attach(std::unique_ptr<Node3D> child);
    void _propagate_enter();
    void _propagate_exit();

    QString node_name;
    Node3D *parent_node = nullptr;
    std::vector<std::unique_ptr<Node3D>> child_nodes;
    QHash<QString, QVariant> metadata;
    Transform3D local_transform;
    bool visible = true;
    bool processing = false;
    bool subtree_processing = true;
    bool inside_tree = false;
    bool was_ready = false;
};

}  // namespace kovrat

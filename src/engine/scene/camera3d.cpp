/*
 * Tracks which camera of a world is current and maps world points to the screen. Making a camera
 * current climbs to the top of its world and clears the others below it; the lookup walks the tree
 * by the same rule, with nested viewports as borders. The matrices are rebuilt on each call, and
 * both point tests check the depth first.
 */
#include "engine/scene/camera3d.h"

#include "engine/scene/viewport3d.h"

#include <QVector4D>

namespace kovrat {

namespace {

void clear_cameras(Node3D *node, const Camera3D *keep) {
    for (int i = 0; i < node->child_count(); ++i) {
        Node3D *child = node->child(i);
        if (dynamic_cast<Viewport3D *>(child)) {
            continue;  // another world
        }
        if (auto *camera = dynamic_cast<Camera3D *>(child); camera && camera != keep) {
            camera->clear_current();
        }
        clear_cameras(child, keep);
    }
}

Camera3D *search_current(const Node3D *node) {
    for (int i = 0; i < node->child_count(); ++i) {
        Node3D *child = node->child(i);
        if (dynamic_cast<Viewport3D *>(child)) {
            continue;
        }
        if (auto *camera = dynamic_cast<Camera3D *>(child); camera && camera->is_current()) {
            return camera;
        }
        if (Camera3D *found = search_current(child)) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace

void Camera3D::make_current() {
    Node3D *world = this;
    while (world->parent() && !dynamic_cast<Viewport3D *>(world)) {
        world = world->parent();
    }
    // Both walks test children and not the start node, so a viewport reached by the climb is
    // searched while viewports nested below it are skipped.
    clear_cameras(world, this);
    current = true;
}

Camera3D *Camera3D::find_current(const Node3D *world) {
    if (!world) {
        return nullptr;
    }
    return search_current(world);
}

QMatrix4x4 Camera3D::projection(float aspect) const {
    QMatrix4x4 m;
    m.perspective(fov, aspect > 0 ? aspect : 1.0f, near_plane, far_plane);
    return m;
}

QMatrix4x4 Camera3D::view() const {
    Transform3D world = global_transform();
    // Scale from this node or its ancestors is dropped; otherwise depths would not be in world
    // units and the near and far tests would shift.
    world.basis = world.basis.orthonormalized();
    return world.inverse().to_matrix();
}

float Camera3D::depth(const QVector3D &world_point) const { return -view().map(world_point).z(); }

std::optional<QPointF> Camera3D::project(const QVector3D &world_point, const QSize &size) const {
    // Clip w equals this depth, so the test also keeps the division below away from zero. In an
    // 800 by 600 viewport, x = 0.5 and y = 0.5 after the division land at pixel (600, 150). Points
    // past the edges still get coordinates, outside the viewport.
    if (depth(world_point) <= 0) {
        return std::nullopt;
    }
    const float aspect = size.height() > 0 ? float(size.width()) / float(size.height()) : 1.0f;
    const QVector4D clip = projection(aspect) * view() * QVector4D(world_point, 1.0f);
    const float x = clip.x() / clip.w(), y = clip.y() / clip.w();
    return QPointF((x * 0.5 + 0.5) * size.width(), (0.5 - y * 0.5) * size.height());
}

bool Camera3D::is_position_in_view(const QVector3D &world_point, const QSize &size) const {
    const float d = depth(world_point);
    if (d < near_plane || d > far_plane) {
        return false;
    }
    const float aspect = size.height() > 0 ? float(size.width()) / float(size.height()) : 1.0f;
    const QVector4D clip = projection(aspect) * view() * QVector4D(world_point, 1.0f);
    // Comparing with w tests for the range -1 to 1 without dividing.
    return std::abs(clip.x()) <= clip.w() && std::abs(clip.y()) <= clip.w();
}

}  // namespace kovrat

#pragma once

#include "engine/scene/node3d.h"

#include <QMatrix4x4>
#include <QPointF>
#include <QSize>
#include <optional>

namespace kovrat {

// A perspective camera looking along its -z axis. `fov` is the vertical field of view in degrees. One camera
// per world (or per offscreen viewport) is current: the one that world is drawn from.
class Camera3D : public Node3D {
public:
    using Node3D::Node3D;

    float fov = 75.0f;
    float near_plane = 0.05f;
    float far_plane = 400.0f;

    bool is_current() const { return current; }
    // Makes this the current camera of its world: every other camera of the same world (the nearest
    // enclosing viewport, or the whole tree) stops being current.
    void make_current();
    void clear_current() { current = false; }
    // The current camera of a world, not looking into offscreen viewports below it; nullptr when none.
    static Camera3D *find_current(const Node3D *world);

    QMatrix4x4 projection(float aspect) const;
    QMatrix4x4 view() const;
    // Camera-space depth of a world point: its distance in front of the camera (negative behind it).
    float depth(const QVector3D &world_point) const;
    // Where a world point lands in a viewport of `size` pixels (y down); nothing for points behind the camera.
    std::optional<QPointF> project(const QVector3D &world_point, const QSize &size) const;
    // Whether a world point lies inside the view volume for a viewport of `size`.
    bool is_position_in_view(const QVector3D &world_point, const QSize &size) const;

private:
    bool current = false;
};

}  // namespace kovrat

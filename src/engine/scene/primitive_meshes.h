#pragma once

#include "engine/scene/mesh.h"

#include <QVector2D>
#include <QVector3D>
#include <memory>

namespace kovrat {

// Ready-made shapes, centred on the origin unless said otherwise, each remembering its parameters
// (`Mesh::shape`). All faces are wound clockwise seen from outside, with unit normals and UVs.
class PrimitiveMeshes {
public:
    static std::shared_ptr<Mesh> box(const QVector3D &size = QVector3D(1, 1, 1));
    // A flat rectangle facing +y, `size` along x and z, cut into (subdivide_x + 1) x (subdivide_z + 1) cells.
    static std::shared_ptr<Mesh> plane(const QVector2D &size = QVector2D(2, 2), int subdivide_x = 0,
                                       int subdivide_z = 0);
    // A flat rectangle facing +z, `size` along x and y.
    static std::shared_ptr<Mesh> quad(const QVector2D &size = QVector2D(1, 1));
    // A cylinder or cone frustum along y, `rings` intermediate rings between the ends.
    static std::shared_ptr<Mesh> cylinder(float top_radius = 0.5f, float bottom_radius = 0.5f, float height = 2.0f,
                                          int radial_segments = 64, int rings = 4, bool cap_top = true,
                                          bool cap_bottom = true);
    // A ring torus lying in the xz plane between `inner_radius` and `outer_radius`: `rings` segments around y,
    // `ring_segments` around the tube.
    static std::shared_ptr<Mesh> torus(float inner_radius = 0.5f, float outer_radius = 1.0f, int rings = 64,
                                       int ring_segments = 32);
    // A sphere (an ellipsoid when `height` differs from twice the radius).
    static std::shared_ptr<Mesh> sphere(float radius = 0.5f, float height = 1.0f, int radial_segments = 16,
                                        int rings = 8);
    // A triangular prism: the triangle (-x/2, -y/2), (x/2, -y/2), (0, y/2) extruded along z.
    static std::shared_ptr<Mesh> prism(const QVector3D &size = QVector3D(1, 1, 1));
    // A flat disc decal facing +y made as a fan of `segments` triangles; vertex i lies at angle 2*pi*i/segments
    // (direction (cos, 0, sin)) with UV (cos, sin) * 0.5 + 0.5 and tangent (1, 0, 0, -1).
    static std::shared_ptr<Mesh> fan_decal(float radius, int segments);
    // A flat ring facing +y between the two radii; U runs around, V from the outer (0) to the inner edge (1).
    static std::shared_ptr<Mesh> flat_ring(float inner_radius, float outer_radius, int segments = 64);
};

}  // namespace kovrat

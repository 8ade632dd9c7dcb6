/*
 * Builds indexed meshes for simple shapes from a few size parameters. Each shape sets the normal,
 * tangent and UV on a local MeshBuilder before adding the vertices that use them, joins those
 * vertices by index, and ends in finish, which commits the mesh and attaches its parameters. Rows
 * that run round an axis repeat their first vertex at the end, so that U reaches 1 at the seam
 * instead of falling back to 0. Segment counts that are too low are raised, and the shape records
 * the raised number.
 */
#include "engine/scene/primitive_meshes.h"

#include "engine/scene/mesh_builder.h"

#include <algorithm>
#include <cmath>

namespace kovrat {

namespace {

constexpr float TAU = float(2.0 * M_PI);

// Adds the quad a-b-c-d (corners in order around it) as two triangles facing its vertex normals.
void add_quad(MeshBuilder &b, uint32_t a, uint32_t c1, uint32_t c2, uint32_t d) {
    // Both triangles share the diagonal a-c2, so the corners must follow the outline; a crossed
    // order would make the triangles overlap. Either direction round the outline is used by the
    // callers, as the vertex normals decide the facing. The vertices must therefore exist, with
    // their normals, before this call.
    b.add_triangle_facing(a, c1, c2);
    b.add_triangle_facing(a, c2, d);
}

// The last step of each shape: nothing can be added to the mesh through the builder's calls here
// after the commit, and the parameters go on the finished mesh.
std::shared_ptr<Mesh> finish(MeshBuilder &builder, const PrimitiveShape &shape) {
    auto mesh = builder.commit();
    mesh->set_shape(shape);
    return mesh;
}

}  // namespace

// Uses 24 vertices, four per face, because the three faces that meet at a corner need different
// normals, tangents and UVs there.
std::shared_ptr<Mesh> PrimitiveMeshes::box(const QVector3D &size) {
    MeshBuilder b;
    const QVector3D h = size * 0.5f;
    // Each face: outward normal, and the two in-face axes (u right, v down as seen from outside).
    struct Face {
        QVector3D n, u, v;
    };
    const Face faces[6] = {
        {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},   {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, -1, 0}},
    };
    for (const Face &f : faces) {
        b.set_normal(f.n);
        b.set_tangent(QVector4D(f.u, 1));
        uint32_t corner[4];
        const float us[4] = {-1, 1, 1, -1};
        const float vs[4] = {-1, -1, 1, 1};
        for (int i = 0; i < 4; ++i) {
            b.set_uv(QVector2D(us[i] * 0.5f + 0.5f, vs[i] * 0.5f + 0.5f));
            // The sum is a corner of the cube from -1 to 1, and the component-wise product with h
            // stretches it. For size (2, 4, 6) the first corner of the +x face is (1, 1, 1), which
            // becomes (1, 2, 3).
            const QVector3D p = f.n + f.u * us[i] + f.v * vs[i];
            corner[i] = b.add_vertex(p * h);
        }
        add_quad(b, corner[0], corner[1], corner[2], corner[3]);
    }
    PrimitiveShape shape;
    shape.kind = PrimitiveShape::Kind::BOX;
    shape.size = size;
    return finish(b, shape);
}

std::shared_ptr<Mesh> PrimitiveMeshes::plane(const QVector2D &size, int subdivide_x, int subdivide_z) {
    MeshBuilder b;
    // A negative subdivision counts as 0, so there is at least one cell each way and the divisions
    // by nx and nz below are defined.
    const int nx = std::max(0, subdivide_x) + 1;
    const int nz = std::max(0, subdivide_z) + 1;
    b.set_normal(QVector3D(0, 1, 0));
    b.set_tangent(QVector4D(1, 0, 0, 1));
    for (int iz = 0; iz <= nz; ++iz) {
        for (int ix = 0; ix <= nx; ++ix) {
            const float u = float(ix) / float(nx);
            const float v = float(iz) / float(nz);
            b.set_uv(QVector2D(u, v));
            b.add_vertex(QVector3D((u - 0.5f) * size.x(), 0, (v - 0.5f) * size.y()));
        }
    }
    for (int iz = 0; iz < nz; ++iz) {
        for (int ix = 0; ix < nx; ++ix) {
            // Rows hold nx + 1 vertices, one more than the cells. With subdivide_x = 1, nx is 2
            // and the row length 3, so the second cell of the first row has a = 1 and joins
            // vertices 1, 2, 5 and 4.
            const uint32_t a = uint32_t(iz * (nx + 1) + ix);
            add_quad(b, a, a + 1, a + 1 + uint32_t(nx + 1), a + uint32_t(nx + 1));
        }
    }
    PrimitiveShape shape;
    shape.kind = PrimitiveShape::Kind::PLANE;
    shape.size = QVector3D(size.x(), 0, size.y());
    // Stored after the clamp: a request for -3 is recorded as 0.
    shape.subdivide_x = nx - 1;
    shape.subdivide_z = nz - 1;
    return finish(b, shape);
}

std::shared_ptr<Mesh> PrimitiveMeshes::quad(const QVector2D &size) {
    MeshBuilder b;
    b.set_normal(QVector3D(0, 0, 1));
    b.set_tangent(QVector4D(1, 0, 0, 1));
    const float hx = size.x() * 0.5f, hy = size.y() * 0.5f;
    // V runs downward, so the top edge has V 0 and the bottom edge V 1.
    b.set_uv(QVector2D(0, 0));
    const uint32_t a = b.add_vertex(QVector3D(-hx, hy, 0));
    b.set_uv(QVector2D(1, 0));
    const uint32_t c1 = b.add_vertex(QVector3D(hx, hy, 0));
    b.set_uv(QVector2D(1, 1));
    const uint32_t c2 = b.add_vertex(QVector3D(hx, -hy, 0));
    b.set_uv(QVector2D(0, 1));
    const uint32_t d = b.add_vertex(QVector3D(-hx, -hy, 0));
    add_quad(b, a, c1, c2, d);
    PrimitiveShape shape;
    shape.kind = PrimitiveShape::Kind::QUAD;
    shape.size = QVector3D(size.x(), size.y(), 0);
    return finish(b, shape);
}

std::shared_ptr<Mesh> PrimitiveMeshes::cylinder(float top_radius, float bottom_radius, float height,
                                                int radial_segments, int rings, bool cap_top, bool cap_bottom) {
    MeshBuilder b;
    // Three segments are the fewest that enclose any volume.
    const int segments = std::max(3, radial_segments);
    const int bands = std::max(0, rings) + 1;
    const float half = height * 0.5f;
    // The side's normal leans up when the cylinder narrows toward the top.
    const float slope = height > 0 ? (bottom_radius - top_radius) / height : 0.0f;
    for (int j = 0; j <= bands; ++j) {
        const float t = float(j) / float(bands);  // 0 at the top
        const float r = top_radius + (bottom_radius - top_radius) * t;
        const float y = half - height * t;
        for (int i = 0; i <= segments; ++i) {
            const float a = TAU * float(i) / float(segments);
            const float c = std::cos(a), s = std::sin(a);
            // The slope is the rise of the normal per unit outward. With top radius 0, bottom
            // radius 1 and height 2 it is 0.5: the side runs along (-1, 2) in radius and y, and
            // (1, 0.5) is perpendicular to that. A cylinder that widens toward the top gets a
            // negative slope, so its normals lean down.
            b.set_normal(QVector3D(c, slope, s).normalized());
            b.set_tangent(QVector4D(-s, 0, c, 1));
            b.set_uv(QVector2D(float(i) / float(segments), t));
            b.add_vertex(QVector3D(c * r, y, s * r));
        }
    }
    const uint32_t row = uint32_t(segments + 1);
    for (int j = 0; j < bands; ++j) {
        for (int i = 0; i < segments; ++i) {
            const uint32_t a = uint32_t(j) * row + uint32_t(i);
            add_quad(b, a, a + 1, a + 1 + row, a + row);
        }
    }
    // Caps have their own rim vertices, since those of the side carry sideways normals and sharing
    // them would round off the hard edge. The UVs map the disc onto a circle of radius 0.5 about
    // the middle of the texture.
    auto cap = [&](float y, float r, float ny) {
        b.set_normal(QVector3D(0, ny, 0));
        b.set_tangent(QVector4D(1, 0, 0, 1));
        b.set_uv(QVector2D(0.5f, 0.5f));
        const uint32_t centre = b.add_vertex(QVector3D(0, y, 0));
        // Read after the centre is added, so that it is the index of the first rim vertex.
        const uint32_t first = uint32_t(b.vertex_count());
        for (int i = 0; i <= segments; ++i) {
            const float a = TAU * float(i) / float(segments);
            const float c = std::cos(a), s = std::sin(a);
            b.set_uv(QVector2D(c * 0.5f + 0.5f, s * 0.5f + 0.5f));
            b.add_vertex(QVector3D(c * r, y, s * r));
        }
        for (int i = 0; i < segments; ++i) {
            b.add_triangle_facing(centre, first + uint32_t(i), first + uint32_t(i) + 1);
        }
    };
    // An end of radius 0 is a point, and a cap there would consist of triangles without area.
    if (cap_top && top_radius > 0) {
        cap(half, top_radius, 1);
    }
    if (cap_bottom && bottom_radius > 0) {
        cap(-half, bottom_radius, -1);
    }
    PrimitiveShape shape;
    shape.kind = PrimitiveShape::Kind::CYLINDER;
    shape.top_radius = top_radius;
    shape.bottom_radius = bottom_radius;
    shape.height = height;
    shape.radial_segments = segments;
    shape.rings = bands - 1;
    shape.cap_top = cap_top;
    shape.cap_bottom = cap_bottom;
    return finish(b, shape);
}

std::shared_ptr<Mesh> PrimitiveMeshes::torus(float inner_radius, float outer_radius, int rings, int ring_segments) {
    MeshBuilder b;
    const int around = std::max(3, rings);
    const int tube = std::max(3, ring_segments);
    // The tube's centre line lies midway between the radii: 0.5 and 1 give a centre of 0.75 and a
    // tube radius of 0.25.
    const float centre = (inner_radius + outer_radius) * 0.5f;
    const float radius = (outer_radius - inner_radius) * 0.5f;
    for (int i = 0; i <= around; ++i) {
        const float a = TAU * float(i) / float(around);
        const QVector3D dir(std::cos(a), 0, std::sin(a));
        for (int j = 0; j <= tube; ++j) {
            const float t = TAU * float(j) / float(tube);
            // Already of unit length, because dir is a horizontal unit vector at right angles to
            // y. At t = 0 it points outward and the vertex lands on the outer radius; at t = pi it
            // points inward and lands on the inner one.
            const QVector3D n = dir * std::cos(t) + QVector3D(0, std::sin(t), 0);
            b.set_normal(n);
            b.set_tangent(QVector4D(-dir.z(), 0, dir.x(), 1));
            b.set_uv(QVector2D(float(i) / float(around), float(j) / float(tube)));
            b.add_vertex(dir * centre + n * radius);
        }
    }
    const uint32_t row = uint32_t(tube + 1);
    for (int i = 0; i < around; ++i) {
        for (int j = 0; j < tube; ++j) {
            const uint32_t a = uint32_t(i) * row + uint32_t(j);
            add_quad(b, a, a + row, a + row + 1, a + 1);
        }
    }
    PrimitiveShape shape;
    shape.kind = PrimitiveShape::Kind::TORUS;
    shape.inner_radius = inner_radius;
    shape.outer_radius = outer_radius;
    // The count around y, passed in as `rings`, is stored in radial_segments, and the tube count
    // in rings.
    shape.radial_segments = around;
    shape.rings = tube;
    return finish(b, shape);
}

std::shared_ptr<Mesh> PrimitiveMeshes::sphere(float radius, float height, int radial_segments, int rings) {
    MeshBuilder b;
    const int segments = std::max(3, radial_segments);
    // Two bands are the least that work, one fan for each pole.
    const int bands = std::max(2, rings);
    const float half = height * 0.5f;
    for (int j = 0; j <= bands; ++j) {
        const float theta = float(M_PI) * float(j) / float(bands);  // 0 at the top pole
        const float st = std::sin(theta), ct = std::cos(theta);
        for (int i = 0; i <= segments; ++i) {
            const float phi = TAU * float(i) / float(segments);
            const float c = std::cos(phi), s = std::sin(phi);
            // Ellipsoid normal: the gradient of (x/r)^2 + (y/h)^2 + (z/r)^2.
            const QVector3D n = half > 0 && radius > 0 ? QVector3D(st * c / radius, ct / half, st * s / radius)
                                                       : QVector3D(st * c, ct, st * s);
            // The gradient is not of unit length, so it has to be normalised. A zero radius or
            // height takes the plain sphere direction instead, which avoids a division by zero.
            b.set_normal(n.normalized());
            b.set_tangent(QVector4D(-s, 0, c, 1));
            b.set_uv(QVector2D(float(i) / float(segments), float(j) / float(bands)));
            b.add_vertex(QVector3D(st * c * radius, ct * half, st * s * radius));
        }
    }
    const uint32_t row = uint32_t(segments + 1);
    for (int j = 0; j < bands; ++j) {
        for (int i = 0; i < segments; ++i) {
            const uint32_t a = uint32_t(j) * row + uint32_t(i);
            // The bands at the poles are fans: their quads would have two corners at the pole.
            if (j > 0) {
                // In the top band a and a + 1 are the same point, so this triangle would have no
                // area; in the bottom band the same holds for the other one. That leaves segments
                // * (2 * bands - 2) triangles, 224 for 16 segments and 8 bands.
                b.add_triangle_facing(a, a + 1, a + 1 + row);
            }
            if (j < bands - 1) {
                b.add_triangle_facing(a, a + 1 + row, a + row);
            }
        }
    }
    PrimitiveShape shape;
    shape.kind = PrimitiveShape::Kind::SPHERE;
    shape.radius = radius;
    shape.height = height;
    shape.radial_segments = segments;
    shape.rings = bands;
    return finish(b, shape);
}

std::shared_ptr<Mesh> PrimitiveMeshes::prism(const QVector3D &size) {
    MeshBuilder b;
    const QVector3D h = size * 0.5f;
    const QVector3D left(-h.x(), -h.y(), 0), right(h.x(), -h.y(), 0), apex(0, h.y(), 0);
    // Front and back triangles.
    for (float side : {1.0f, -1.0f}) {
        const QVector3D dz(0, 0, side * h.z());
        b.set_normal(QVector3D(0, 0, side));
        b.set_tangent(QVector4D(side, 0, 0, 1));
        b.set_uv(QVector2D(0, 1));
        const uint32_t a = b.add_vertex(left + dz);
        b.set_uv(QVector2D(1, 1));
        const uint32_t c = b.add_vertex(right + dz);
        b.set_uv(QVector2D(0.5f, 0));
        const uint32_t d = b.add_vertex(apex + dz);
        b.add_triangle_facing(a, c, d);
    }
    // Three sides, flat shaded.
    const QVector3D edges[3][2] = {{left, right}, {right, apex}, {apex, left}};
    for (const auto &e : edges) {
        const QVector3D along = e[1] - e[0];
        // With positive sizes the edges run counter-clockwise and this already points outward: the
        // bottom edge gives -y. A negative x or y size alone reverses the order, and the centroid
        // test then turns the normal round.
        QVector3D n = QVector3D::crossProduct(along, QVector3D(0, 0, 1)).normalized();
        // Outward: away from the triangle's centroid.
        const QVector3D centroid = (left + right + apex) / 3.0f;
        if (QVector3D::dotProduct(n, (e[0] + e[1]) * 0.5f - centroid) < 0) {
            n = -n;
        }
        b.set_normal(n);
        b.set_tangent(QVector4D(along.normalized(), 1));
        const QVector3D front(0, 0, h.z()), back(0, 0, -h.z());
        b.set_uv(QVector2D(0, 0));
        const uint32_t a = b.add_vertex(e[0] + front);
        b.set_uv(QVector2D(1, 0));
        const uint32_t c1 = b.add_vertex(e[1] + front);
        b.set_uv(QVector2D(1, 1));
        const uint32_t c2 = b.add_vertex(e[1] + back);
        b.set_uv(QVector2D(0, 1));
        const uint32_t d = b.add_vertex(e[0] + back);
        add_quad(b, a, c1, c2, d);
    }
    PrimitiveShape shape;
    shape.kind = PrimitiveShape::Kind::PRISM;
    shape.size = size;
    return finish(b, shape);
}

// Triangles share no vertices: each adds its own centre and two rim points, 3 * n in all.
std::shared_ptr<Mesh> PrimitiveMeshes::fan_decal(float radius, int segments) {
    MeshBuilder b;
    const int n = std::max(3, segments);
    b.set_normal(QVector3D(0, 1, 0));
    // cross(normal, tangent) is -z here, and w = -1 turns it to +z, the direction in which V
    // grows.
    b.set_tangent(QVector4D(1, 0, 0, -1));
    for (int i = 0; i < n; ++i) {
        const float a0 = TAU * float(i) / float(n);
        const float a1 = TAU * float(i + 1) / float(n);
        b.set_uv(QVector2D(0.5f, 0.5f));
        const uint32_t c = b.add_vertex(QVector3D(0, 0, 0));
        b.set_uv(QVector2D(std::cos(a0) * 0.5f + 0.5f, std::sin(a0) * 0.5f + 0.5f));
        const uint32_t p = b.add_vertex(QVector3D(std::cos(a0) * radius, 0, std::sin(a0) * radius));
        b.set_uv(QVector2D(std::cos(a1) * 0.5f + 0.5f, std::sin(a1) * 0.5f + 0.5f));
        const uint32_t q = b.add_vertex(QVector3D(std::cos(a1) * radius, 0, std::sin(a1) * radius));
        b.add_triangle_facing(c, p, q);
    }
    PrimitiveShape shape;
    shape.kind = PrimitiveShape::Kind::FAN;
    shape.radius = radius;
    shape.radial_segments = n;
    return finish(b, shape);
}

std::shared_ptr<Mesh> PrimitiveMeshes::flat_ring(float inner_radius, float outer_radius, int segments) {
    MeshBuilder b;
    const int n = std::max(3, segments);
    b.set_normal(QVector3D(0, 1, 0));
    for (int i = 0; i <= n; ++i) {
        const float a = TAU * float(i) / float(n);
        const QVector3D dir(std::cos(a), 0, std::sin(a));
        b.set_tangent(QVector4D(-dir.z(), 0, dir.x(), 1));
        b.set_uv(QVector2D(float(i) / float(n), 0));
        // Vertices go in pairs, outer at index 2i and inner at 2i + 1. Segment 1 therefore joins
        // 2, 4, 5 and 3.
        b.add_vertex(dir * outer_radius);
        b.set_uv(QVector2D(float(i) / float(n), 1));
        b.add_vertex(dir * inner_radius);
    }
    for (int i = 0; i < n; ++i) {
        const uint32_t a = uint32_t(i * 2);
        add_quad(b, a, a + 2, a + 3, a + 1);
    }
    PrimitiveShape shape;
    shape.kind = PrimitiveShape::Kind::RING;
    shape.inner_radius = inner_radius;
    shape.outer_radius = outer_radius;
    shape.radial_segments = n;
    return finish(b, shape);
}

}  // namespace kovrat

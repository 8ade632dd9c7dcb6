#pragma once

#include "engine/scene/aabb.h"
#include "engine/scene/material.h"

#include <QVector2D>
#include <QVector3D>
#include <QVector4D>
#include <cstdint>
#include <memory>
#include <vector>

namespace kovrat {

// One vertex of a triangle list. Colours are sRGB-encoded floats and may exceed 1.0 (bright shades); the
// tangent's w is the bitangent sign.
struct Vertex {
    QVector3D position;
    QVector3D normal = QVector3D(0, 1, 0);
    QVector2D uv;
    QVector2D uv2;
    QVector4D color = QVector4D(1, 1, 1, 1);
    QVector4D tangent = QVector4D(1, 0, 0, 1);
};
static_assert(sizeof(Vertex) == 18 * sizeof(float), "vertices are uploaded as they are");

// One surface: triangles (three indices each, or three consecutive vertices when there are no indices) with
// its own material. Front faces run clockwise.
struct MeshSurface {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    std::shared_ptr<Material> material;

    int triangle_count() const { return int((indices.empty() ? vertices.size() : indices.size()) / 3); }
};

// What a primitive mesh was made from, so that code which merges geometry can ask "is this a box, what size".
struct PrimitiveShape {
    enum class Kind { NONE, BOX, PLANE, QUAD, CYLINDER, TORUS, SPHERE, PRISM, FAN, RING };
    Kind kind = Kind::NONE;
    QVector3D size;             // box and prism: full size; plane: (x, 0, z); quad: (x, y, 0)
    float top_radius = 0;       // cylinder
    float bottom_radius = 0;    // cylinder
    float radius = 0;           // sphere, fan
    float height = 0;           // cylinder, sphere
    float inner_radius = 0;     // torus, ring
    float outer_radius = 0;     // torus, ring
    int radial_segments = 0;    // cylinder, sphere, torus (around), fan, ring
    int rings = 0;              // cylinder (intermediate rings), sphere, torus (around the tube)
    int subdivide_x = 0;        // plane
    int subdivide_z = 0;        // plane
    bool cap_top = true;        // cylinder
    bool cap_bottom = true;     // cylinder

    bool operator==(const PrimitiveShape &other) const = default;
};

// A mesh: one or more surfaces. Shared between nodes through std::shared_ptr and uploaded once per renderer;
// any change raises `revision` so the renderer uploads it again.
class Mesh {
public:
    Mesh();
    static std::shared_ptr<Mesh> create() { return std::make_shared<Mesh>(); }

    void add_surface(MeshSurface surface);
    int surface_count() const { return int(mesh_surfaces.size()); }
    const MeshSurface &surface(int index) const { return mesh_surfaces[size_t(index)]; }
    const std::vector<MeshSurface> &surfaces() const { return mesh_surfaces; }
    void set_surface_material(int index, std::shared_ptr<Material> material);
    void clear();

    const PrimitiveShape &shape() const { return primitive; }
    void set_shape(const PrimitiveShape &shape) { primitive = shape; }
    bool is_box() const { return primitive.kind == PrimitiveShape::Kind::BOX; }

    // Bounds of all vertices.
    Aabb aabb() const { return bounds; }
    int triangle_count() const;
    int vertex_count() const;

    uint64_t id() const { return mesh_id; }
    uint64_t revision() const { return data_revision; }

private:
    std::vector<MeshSurface> mesh_surfaces;
    PrimitiveShape primitive;
    Aabb bounds;
    uint64_t mesh_id;
    uint64_t data_revision = 1;
};

}  // namespace kovrat

#pragma once

#include "engine/scene/mesh.h"

#include <memory>

namespace kovrat {

// Builds one triangle-list surface vertex by vertex: set the attributes of the next vertex, then add its
// position. Triangles are given as indices, or taken as consecutive vertex triples when no index is added.
class MeshBuilder {
public:
    void set_normal(const QVector3D &normal) { next.normal = normal; }
    void set_uv(const QVector2D &uv) { next.uv = uv; }
    void set_uv2(const QVector2D &uv2) { next.uv2 = uv2; }
    void set_color(const QVector4D &color) { next.color = color; }
    void set_tangent(const QVector4D &tangent) { next.tangent = tangent; }
    // Adds a vertex with the current attributes; returns its index.
    uint32_t add_vertex(const QVector3D &position);
    uint32_t add_vertex(const Vertex &vertex);
    void add_index(uint32_t index) { surface.indices.push_back(index); }
    void add_triangle(uint32_t a, uint32_t b, uint32_t c);
    // Adds the triangle wound clockwise as seen from the side its vertex normals point to.
    void add_triangle_facing(uint32_t a, uint32_t b, uint32_t c);

    int vertex_count() const { return int(surface.vertices.size()); }
    bool is_empty() const { return surface.vertices.empty(); }

    // Appends the surface to `mesh` with its material and starts a new empty one.
    void commit(Mesh &mesh, std::shared_ptr<Material> material = nullptr);
    // A new mesh holding the surface.
    std::shared_ptr<Mesh> commit(std::shared_ptr<Material> material = nullptr);

private:
    MeshSurface surface;
    Vertex next;
};

}  // namespace kovrat

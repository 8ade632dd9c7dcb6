/*
 * Collects vertices and indices into one pending surface and hands it to a mesh on commit, after
 * which vertex numbering starts again from 0.
 */
#include "engine/scene/mesh_builder.h"

namespace kovrat {

uint32_t MeshBuilder::add_vertex(const QVector3D &position) {
    // Working on a copy keeps the pending attributes for the vertices that follow.
    Vertex v = next;
    v.position = position;
    return add_vertex(v);
}

uint32_t MeshBuilder::add_vertex(const Vertex &vertex) {
    surface.vertices.push_back(vertex);
    return uint32_t(surface.vertices.size() - 1);
}

void MeshBuilder::add_triangle(uint32_t a, uint32_t b, uint32_t c) {
    surface.indices.push_back(a);
    surface.indices.push_back(b);
    surface.indices.push_back(c);
}

// All three indices must already exist. With corners (0,0,0), (1,0,0), (0,1,0) and normals along
// +z, the cross product is +z too, so the triangle is stored as a, c, b.
void MeshBuilder::add_triangle_facing(uint32_t a, uint32_t b, uint32_t c) {
    const Vertex &va = surface.vertices[a];
    const Vertex &vb = surface.vertices[b];
    const Vertex &vc = surface.vertices[c];
    const QVector3D face = QVector3D::crossProduct(vb.position - va.position, vc.position - va.position);
    const QVector3D normal = va.normal + vb.normal + vc.normal;
    // Counter-clockwise (seen from the normal's side) gives a face normal along the vertex normals.
    if (QVector3D::dotProduct(face, normal) > 0) {
        add_triangle(a, c, b);
    } else {
        add_triangle(a, b, c);
    }
}

void MeshBuilder::commit(Mesh &mesh, std::shared_ptr<Material> material) {
    surface.material = std::move(material);
    mesh.add_surface(std::move(surface));
    // A moved-from surface has no guaranteed content, so a fresh one replaces it; the next
    // vertex's attributes survive.
    surface = MeshSurface();
}

std::shared_ptr<Mesh> MeshBuilder::commit(std::shared_ptr<Material> material) {
    auto mesh = Mesh::create();
    commit(*mesh, std::move(material));
    return mesh;
}

}  // namespace kovrat

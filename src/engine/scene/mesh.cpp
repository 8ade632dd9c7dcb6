/*
 * Stores surfaces and keeps their combined bounds and a revision number in step as surfaces are
 * added or cleared.
 */
#include "engine/scene/mesh.h"

#include <atomic>

namespace kovrat {

namespace {
std::atomic<uint64_t> next_mesh_id{1};
}

Mesh::Mesh() : mesh_id(next_mesh_id++) {}

void Mesh::add_surface(MeshSurface surface) {
    // The vertices must be read before the surface is moved away below.
    for (const Vertex &v : surface.vertices) {
        bounds = bounds.merged(v.position);
    }
    mesh_surfaces.push_back(std::move(surface));
    ++data_revision;
}

void Mesh::set_surface_material(int index, std::shared_ptr<Material> material) {
    if (index >= 0 && index < surface_count()) {
        mesh_surfaces[size_t(index)].material = std::move(material);
    }
}

// The id stays and the revision rises instead of restarting, so an earlier upload is not mistaken
// for the new content.
void Mesh::clear() {
    mesh_surfaces.clear();
    bounds = Aabb();
    primitive = PrimitiveShape();
    ++data_revision;
}

int Mesh::triangle_count() const {
    int count = 0;
    for (const auto &s : mesh_surfaces) {
        count += s.triangle_count();
    }
    return count;
}

int Mesh::vertex_count() const {
    int count = 0;
    for (const auto &s : mesh_surfaces) {
        count += int(s.vertices.size());
    }
    return count;
}

}  // namespace kovrat

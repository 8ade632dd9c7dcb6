/*
 * Picks the material for a surface of the node's mesh, with the override taking priority.
 */
#include "engine/scene/mesh_node.h"

namespace kovrat {

MeshNode::MeshNode(QString name, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material_override)
    : VisualNode(std::move(name)), node_mesh(std::move(mesh)), override_material(std::move(material_override)) {}

std::shared_ptr<Material> MeshNode::surface_material(int surface) const {
    if (override_material) {
        return override_material;
    }
    // Null means no mesh, an index out of range or a surface without a material.
    if (node_mesh && surface >= 0 && surface < node_mesh->surface_count()) {
        return node_mesh->surface(surface).material;
    }
    return nullptr;
}

}  // namespace kovrat

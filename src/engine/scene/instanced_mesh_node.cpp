/*
 * Resolves the material for each surface of a node's instanced mesh; both the instances and the
 * override are held through shared pointers and may be null.
 */
#include "engine/scene/instanced_mesh_node.h"

namespace kovrat {

InstancedMeshNode::InstancedMeshNode(QString name, std::shared_ptr<InstancedMesh> instances,
                                     std::shared_ptr<Material> material_override)
    : VisualNode(std::move(name)), instanced(std::move(instances)), override_material(std::move(material_override)) {}

std::shared_ptr<Material> InstancedMeshNode::surface_material(int surface) const {
    if (override_material) {
        return override_material;
    }
    // Missing instances, a missing mesh and an out-of-range surface all end in null.
    if (instanced && instanced->mesh() && surface >= 0 && surface < instanced->mesh()->surface_count()) {
        return instanced->mesh()->surface(surface).material;
    }
    return nullptr;
}

}  // namespace kovrat

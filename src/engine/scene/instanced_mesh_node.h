/*
 * Ties a shared set of instances to a place in the scene tree, with an optional material override
 * for all its surfaces.
 */
#pragma once

#include "engine/scene/instanced_mesh.h"
#include "engine/scene/material.h"
#include "engine/scene/visual_node.h"

#include <memory>

namespace kovrat {

// A node that draws an instanced mesh, all visible instances in one submission per surface.
class InstancedMeshNode : public VisualNode {
public:
    explicit InstancedMeshNode(QString name = {}, std::shared_ptr<InstancedMesh> instances = nullptr,
                               std::shared_ptr<Material> material_override = nullptr);

    const std::shared_ptr<InstancedMesh> &instances() const { return instanced; }
    // The set is shared, not copied, so edits made through another holder show up here too.
    void set_instances(std::shared_ptr<InstancedMesh> instances) { instanced = std::move(instances); }
    const std::shared_ptr<Material> &material_override() const { return override_material; }
    void set_material_override(std::shared_ptr<Material> material) { override_material = std::move(material); }
    std::shared_ptr<Material> surface_material(int surface) const;

    // The set's own box is passed on unchanged, already in this node's space; without a set it is
    // a default box.
    Aabb content_bounds() const override { return instanced ? instanced->aabb() : Aabb(); }

private:
    std::shared_ptr<InstancedMesh> instanced;
    std::shared_ptr<Material> override_material;
};

}  // namespace kovrat

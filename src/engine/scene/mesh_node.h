#pragma once

#include "engine/scene/material.h"
#include "engine/scene/mesh.h"
#include "engine/scene/visual_node.h"

#include <memory>

namespace kovrat {

// A node that draws a mesh. A material override, when set, replaces the material of every surface.
class MeshNode : public VisualNode {
public:
    explicit MeshNode(QString name = {}, std::shared_ptr<Mesh> mesh = nullptr,
                      std::shared_ptr<Material> material_override = nullptr);

    const std::shared_ptr<Mesh> &mesh() const { return node_mesh; }
    void set_mesh(std::shared_ptr<Mesh> mesh) { node_mesh = std::move(mesh); }
    const std::shared_ptr<Material> &material_override() const { return override_material; }
    void set_material_override(std::shared_ptr<Material> material) { override_material = std::move(material); }
    // The material a surface is drawn with: the override, else the surface's own.
    std::shared_ptr<Material> surface_material(int surface) const;

    Aabb content_bounds() const override { return node_mesh ? node_mesh->aabb() : Aabb(); }

private:
    std::shared_ptr<Mesh> node_mesh;
    std::shared_ptr<Material> override_material;
};

}  // namespace kovrat

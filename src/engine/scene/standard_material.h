#pragma once

#include "engine/scene/material.h"
#include "engine/scene/texture.h"

#include <QColor>
#include <QVector3D>
#include <memory>

namespace kovrat {

// The engine's own lit surface: albedo colour (sRGB) times an optional texture, either mapped by the mesh's UV
// (times `uv_scale`) or projected from world space on the three axes (triplanar, `uv_scale` per axis);
// roughness and metallic; emission colour times energy; an unshaded mode that ignores lights; albedo times the
// vertex and instance colour on request; alpha blending through the base class.
class StandardMaterial : public Material {
public:
    static std::shared_ptr<StandardMaterial> create(const QColor &albedo = Qt::white) {
        auto material = std::make_shared<StandardMaterial>();
        material->albedo_color = albedo;
        return material;
    }

    QColor albedo_color = Qt::white;
    std::shared_ptr<Texture> albedo_texture;
    bool triplanar = false;
    QVector3D uv_scale = QVector3D(1, 1, 1);
    float roughness = 1.0f;
    float metallic = 0.0f;
    float specular = 0.5f;
    QColor emission = Qt::black;
    float emission_energy = 1.0f;
    bool unshaded = false;
    // Multiply the albedo by the vertex colour and the instance colour.
    bool albedo_from_vertex_color = false;
};

}  // namespace kovrat

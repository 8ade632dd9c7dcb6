#pragma once

#include "engine/scene/light3d.h"

namespace kovrat {

// The sun or moon: parallel light shining along the node's -z axis. Shadows use two parallel-split cascades
// out to `shadow_max_distance` from the camera (the first split ending at `shadow_split` of that distance), or
// one orthogonal map over the whole distance. `shadow_opacity` is how much a shadow takes away of this light
// (1 = all of it); `shadow_blur` widens the percentage-closer filter, in shadow-map texels.
class DirectionalLight : public Light3D {
public:
    enum class ShadowMode { PARALLEL_2_SPLITS, ORTHOGONAL };

    using Light3D::Light3D;

    ShadowMode shadow_mode = ShadowMode::PARALLEL_2_SPLITS;
    float shadow_max_distance = 100.0f;
    float shadow_split = 0.25f;
    float shadow_opacity = 1.0f;
    float shadow_blur = 1.0f;

    // The direction the light travels, in world space.
    QVector3D direction() const { return -global_transform().basis.column(2).normalized(); }
};

}  // namespace kovrat

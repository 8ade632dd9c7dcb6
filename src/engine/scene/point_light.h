#pragma once

#include "engine/scene/light3d.h"

namespace kovrat {

// Light in all directions from the node's position, fading with the distance d as d ^ -`distance_attenuation`
// and smoothly reaching zero at `range`. It shares the four local light slots with the spot lights.
class PointLight : public Light3D {
public:
    using Light3D::Light3D;

    float range = 5.0f;
    float distance_attenuation = 1.0f;
};

}  // namespace kovrat

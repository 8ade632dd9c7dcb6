#pragma once

#include "engine/scene/light3d.h"

namespace kovrat {

// A cone of light along the node's -z axis. `cone_angle` is the angle between the axis and the cone's edge,
// in degrees. Light fades with the distance d as d ^ -`distance_attenuation`, smoothly reaching zero at
// `range`, and toward the cone's edge as 1 - rim ^ `angular_attenuation`, rim going from 0 on the axis to 1 at
// the edge. At most four spot and point lights light one frame; more are ignored in tree order.
class SpotLight : public Light3D {
public:
    using Light3D::Light3D;

    float range = 5.0f;
    float cone_angle = 45.0f;
    float angular_attenuation = 1.0f;
    float distance_attenuation = 1.0f;
};

}  // namespace kovrat

#pragma once

#include "core/sim/vec2.h"

namespace kovrat {

// A 3D vector of the goal cinematic (camera positions and Euler rotations), in 64-bit reals: presentation
// only, never fed back into the match model.
struct CinematicVector {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    friend bool operator==(const CinematicVector &a, const CinematicVector &b) {
        return a.x == b.x && a.y == b.y && a.z == b.z;
    }
};

// The scorer disc's choreographed pose at one moment of a celebration: where it stands on the pitch (x along
// the length, y across, metres), its Euler rotation in radians (x tilt, y turn about the vertical, z roll) and
// its height above the pitch (0.2 at rest).
struct CelebrationPose {
    Vec2 at;
    CinematicVector rotation;
    double height = 0.2;

    friend bool operator==(const CelebrationPose &a, const CelebrationPose &b) {
        return a.at == b.at && a.rotation == b.rotation && a.height == b.height;
    }
};

}  // namespace kovrat

#pragma once

namespace kovrat {

// 3D vector of the camera mounts: x across, height, distance along the pitch's width axis.
struct CameraMount {
    double x = 0.0;
    double height = 0.0;
    double distance = 0.0;
};

}  // namespace kovrat

#pragma once

#include <QMatrix4x4>
#include <QVector3D>
#include <vector>

namespace kovrat {

class Camera3D;

// Where the directional light's shadow maps lie: one or two orthographic boxes along the light, each around
// a slice of the camera's view (near to the first split, then out to the maximum distance). Boxes are sized
// by the slice's bounding sphere and moved in whole texels, so shadows do not shimmer when the camera turns or
// moves. Plain math, no GL.
class ShadowCascades {
public:
    struct Cascade {
        QMatrix4x4 view_projection;  // world to the cascade's clip space
        float end_depth = 0;         // camera-space depth where the cascade ends
        float world_texel = 0;       // world size of one texel
    };

    // Extra reach toward the light, so casters outside the view (a stand behind the camera) still shadow.
    static constexpr float CASTER_REACH = 60.0f;

    static std::vector<Cascade> compute(const Camera3D &camera, float aspect, const QVector3D &light_direction,
                                        float max_distance, float split, bool two_splits, int resolution);
    // The same into `cascades` (cleared first), which keeps its capacity from frame to frame.
    static void compute(std::vector<Cascade> &cascades, const Camera3D &camera, float aspect,
                        const QVector3D &light_direction, float max_distance, float split, bool two_splits,
                        int resolution);
};

}  // namespace kovrat

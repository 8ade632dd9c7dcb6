/*
 * Fits orthographic light boxes around slices of the camera's view. For each slice it finds the
 * eight corners in world space, encloses them in a sphere, snaps the sphere's centre to the shadow
 * map's texel grid and builds the light's matrices from it. Nothing is kept between calls, so
 * steady shadows depend on the rounding and snapping alone.
 */
#include "engine/render/shadow_cascades.h"

#include "engine/scene/camera3d.h"

#include <algorithm>
#include <cmath>

namespace kovrat {

std::vector<ShadowCascades::Cascade> ShadowCascades::compute(const Camera3D &camera, float aspect,
                                                             const QVector3D &light_direction, float max_distance,
                                                             float split, bool two_splits, int resolution) {
    std::vector<Cascade> cascades;
    compute(cascades, camera, aspect, light_direction, max_distance, split, two_splits, resolution);
    return cascades;
}

void ShadowCascades::compute(std::vector<Cascade> &cascades, const Camera3D &camera, float aspect,
                             const QVector3D &light_direction, float max_distance, float split, bool two_splits,
                             int resolution) {
    // Clearing comes before the checks, so input that allows no cascade gives an empty list and
    // not the last frame's boxes.
    cascades.clear();
    const float near_depth = camera.near_plane;
    const float far_depth = std::min(max_distance, camera.far_plane);
    if (far_depth <= near_depth || resolution <= 0 || light_direction.isNull()) {
        return;
    }
    Transform3D eye = camera.global_transform();
    // Slice depths are world distances, so scale in the camera's transform must not stretch the
    // corners.
    eye.basis = eye.basis.orthonormalized();
    const QVector3D forward = -eye.basis.column(2), right = eye.basis.column(0), up = eye.basis.column(1);
    // The field of view is the full vertical angle in degrees, hence 360 for the half angle: 90
    // degrees gives a tangent of 1, so a half height of 10 at depth 10.
    const float tan_half = std::tan(camera.fov * float(M_PI) / 360.0f);
    const QVector3D dir = light_direction.normalized();
    // The light's frame: it looks along `dir`.
    const Basis light = Basis::looking_at(dir, std::fabs(dir.y()) > 0.99f ? QVector3D(0, 0, 1) : QVector3D(0, 1, 0));
    const QVector3D light_right = light.column(0), light_up = light.column(1);

    std::pair<float, float> ranges[2] = {{near_depth, far_depth}, {far_depth, far_depth}};
    if (two_splits) {
        // With near 1, far 101 and split 0.2 the slices meet at 21; the clamp keeps both from
        // being empty.
        const float middle = near_depth + (far_depth - near_depth) * std::clamp(split, 0.01f, 0.99f);
        ranges[0] = {near_depth, middle};
        ranges[1] = {middle, far_depth};
    }
    for (int r = 0; r < (two_splits ? 2 : 1); ++r) {
        const auto [from, to] = ranges[r];
        QVector3D corners[8];
        int k = 0;
        for (float d : {from, to}) {
            const float h = d * tan_half, w = h * aspect;
            for (float sx : {-1.0f, 1.0f}) {
                for (float sy : {-1.0f, 1.0f}) {
                    corners[k++] = eye.origin + forward * d + right * (sx * w) + up * (sy * h);
                }
            }
        }
        QVector3D centre;
        for (const QVector3D &c : corners) {
            centre += c;
        }
        centre /= 8.0f;
        float radius = 0;
        for (const QVector3D &c : corners) {
            radius = std::max(radius, (c - centre).length());
        }
        // Rounding up to sixteenths, 10.01 to 10.0625 for example, hides small float differences
        // as the camera turns, which would otherwise change the texel size and with it the grid.
        radius = std::ceil(radius * 16.0f) / 16.0f;
        const float texel = 2.0f * radius / float(resolution);
        // Snap the centre across the light to whole texels.
        const float cx = std::floor(QVector3D::dotProduct(centre, light_right) / texel) * texel;
        const float cy = std::floor(QVector3D::dotProduct(centre, light_up) / texel) * texel;
        // The depth along the light stays unsnapped, as it does not shift the map's texels
        // sideways.
        const float cz = QVector3D::dotProduct(centre, dir);
        const QVector3D snapped = light_right * cx + light_up * cy + dir * cz;
        // For radius 10 the eye sits 70 back from the centre and the far plane at 80 touches the
        // sphere's far side.
        const QVector3D light_eye = snapped - dir * (radius + CASTER_REACH);
        QMatrix4x4 view;
        view.lookAt(light_eye, snapped, light_up);
        QMatrix4x4 projection;
        projection.ortho(-radius, radius, -radius, radius, 0.0f, 2.0f * radius + CASTER_REACH);
        cascades.push_back(Cascade{projection * view, to, texel});
    }
}

}  // namespace kovrat

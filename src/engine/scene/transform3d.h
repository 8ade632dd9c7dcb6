#pragma once

#include "engine/scene/basis.h"

#include <QMatrix4x4>
#include <QVector3D>

namespace kovrat {

// An affine transform: a basis (rotation and scale) followed by a translation to `origin`.
class Transform3D {
public:
    Transform3D() = default;
    Transform3D(const Basis &basis, const QVector3D &origin) : basis(basis), origin(origin) {}

    static Transform3D translated(const QVector3D &origin) { return Transform3D(Basis(), origin); }

    QVector3D xform(const QVector3D &point) const { return basis.xform(point) + origin; }
    Transform3D operator*(const Transform3D &other) const;
    bool operator==(const Transform3D &other) const = default;
    Transform3D inverse() const;
    // The same transform with its -z axis (or +z) turned toward `target`, origin kept.
    Transform3D looking_at(const QVector3D &target, const QVector3D &up = QVector3D(0, 1, 0),
                           bool use_model_front = false) const;
    QMatrix4x4 to_matrix() const;
    bool is_equal_approx(const Transform3D &other, float epsilon = 1e-5f) const;

    Basis basis;
    QVector3D origin;
};

}  // namespace kovrat

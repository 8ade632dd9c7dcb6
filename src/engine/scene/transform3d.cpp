/*
 * Composes, inverts and aims affine transforms, treating the basis and the origin separately and
 * building a 4x4 matrix only on request.
 */
#include "engine/scene/transform3d.h"

#include <cmath>

namespace kovrat {

Transform3D Transform3D::operator*(const Transform3D &other) const {
    // The right-hand transform acts first: its origin is a point in this transform's space, so it
    // goes through the full xform.
    return Transform3D(basis * other.basis, xform(other.origin));
}

Transform3D Transform3D::inverse() const {
    const Basis inv = basis.inverse();
    // Solving q = B p + o for p gives B⁻¹ q - B⁻¹ o, hence the negated, transformed origin.
    return Transform3D(inv, -inv.xform(origin));
}

Transform3D Transform3D::looking_at(const QVector3D &target, const QVector3D &up, bool use_model_front) const {
    const Basis rotation = Basis::looking_at(target - origin, up, use_model_front);
    // The new rotation is built from directions alone, so the old scale is applied again.
    return Transform3D(rotation.scaled_local(basis.scale()), origin);
}

QMatrix4x4 Transform3D::to_matrix() const {
    const QVector3D x = basis.column(0), y = basis.column(1), z = basis.column(2);
    // The constructor takes values row by row, which puts the basis vectors in columns.
    return QMatrix4x4(x.x(), y.x(), z.x(), origin.x(),  //
                      x.y(), y.y(), z.y(), origin.y(),  //
                      x.z(), y.z(), z.z(), origin.z(),  //
                      0, 0, 0, 1);
}

bool Transform3D::is_equal_approx(const Transform3D &other, float epsilon) const {
    return basis.is_equal_approx(other.basis, epsilon) && std::fabs(origin.x() - other.origin.x()) <= epsilon &&
           std::fabs(origin.y() - other.origin.y()) <= epsilon && std::fabs(origin.z() - other.origin.z()) <= epsilon;
}

}  // namespace kovrat

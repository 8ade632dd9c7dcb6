/*
 * Builds, combines and takes apart 3x3 matrices of rotation and scale, stored as columns. In a
 * product the right operand acts first, and the Euler, parent-scale and rotation helpers all rely
 * on that order. Where no answer exists, for a zero direction or a nearly singular inverse, the
 * result is the identity.
 */
#include "engine/scene/basis.h"

#include <cmath>

namespace kovrat {

Basis::Basis(const QVector3D &x_axis, const QVector3D &y_axis, const QVector3D &z_axis)
    : cols{x_axis, y_axis, z_axis} {}

Basis Basis::from_axis_angle(const QVector3D &axis, float angle) {
    const QVector3D a = axis.normalized();
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    const float x = a.x(), y = a.y(), z = a.z();
    // Rodrigues' rotation matrix, written column by column.
    return Basis(QVector3D(t * x * x + c, t * x * y + s * z, t * x * z - s * y),
                 QVector3D(t * x * y - s * z, t * y * y + c, t * y * z + s * x),
                 QVector3D(t * x * z + s * y, t * y * z - s * x, t * z * z + c));
}

Basis Basis::from_euler_yxz(const QVector3D &angles) {
    // Read from the right, a vector is rolled about z, then pitched about x, then turned about y.
    return from_axis_angle(QVector3D(0, 1, 0), angles.y()) * from_axis_angle(QVector3D(1, 0, 0), angles.x()) *
           from_axis_angle(QVector3D(0, 0, 1), angles.z());
}

Basis Basis::from_scale(const QVector3D &scale) {
    return Basis(QVector3D(scale.x(), 0, 0), QVector3D(0, scale.y(), 0), QVector3D(0, 0, scale.z()));
}

Basis Basis::looking_at(const QVector3D &direction, const QVector3D &up, bool use_model_front) {
    QVector3D z = direction.normalized();
    if (z.isNull()) {
        return {};
    }
    if (!use_model_front) {
        // The z column points backward by default, so looking along -z with +y up gives the
        // identity.
        z = -z;
    }
    QVector3D x = QVector3D::crossProduct(up, z);
    if (x.lengthSquared() < 1e-10f) {
        // Looking straight along `up`: any perpendicular right axis will do.
        x = QVector3D::crossProduct(std::fabs(z.x()) < 0.9f ? QVector3D(1, 0, 0) : QVector3D(0, 0, 1), z);
        // This second product turns the axis back toward the helper: for z = (0, 1, 0) the first
        // gives (0, 0, 1) and this one (1, 0, 0).
        x = QVector3D::crossProduct(z, x);
    }
    x.normalize();
    const QVector3D y = QVector3D::crossProduct(z, x).normalized();
    return Basis(x, y, z);
}

Basis Basis::operator*(const Basis &other) const {
    // Each column is the image of an axis, so passing the other basis's columns through this one
    // gives the product.
    return Basis(xform(other.cols[0]), xform(other.cols[1]), xform(other.cols[2]));
}

Basis Basis::transposed() const {
    return Basis(QVector3D(cols[0].x(), cols[1].x(), cols[2].x()), QVector3D(cols[0].y(), cols[1].y(), cols[2].y()),
                 QVector3D(cols[0].z(), cols[1].z(), cols[2].z()));
}

float Basis::determinant() const { return QVector3D::dotProduct(cols[0], QVector3D::crossProduct(cols[1], cols[2])); }

Basis Basis::inverse() const {
    const float det = determinant();
    // The determinant goes with the cube of a uniform scale: 1e-6 gives 1e-18 and is still
    // inverted, 1e-7 gives 1e-21 and returns the identity.
    if (std::fabs(det) < 1e-20f) {
        return {};
    }
    // Rows of the inverse are the cross products of the columns, divided by the determinant.
    const QVector3D r0 = QVector3D::crossProduct(cols[1], cols[2]) / det;
    const QVector3D r1 = QVector3D::crossProduct(cols[2], cols[0]) / det;
    const QVector3D r2 = QVector3D::crossProduct(cols[0], cols[1]) / det;
    // The rows were passed as columns, so the transpose puts them in place.
    return Basis(r0, r1, r2).transposed();
}

// Lengths carry no sign, so a mirrored axis reports a positive scale.
QVector3D Basis::scale() const { return QVector3D(cols[0].length(), cols[1].length(), cols[2].length()); }

Basis Basis::orthonormalized() const {
    const QVector3D x = cols[0].normalized();
    // Gram-Schmidt: x keeps its direction, y loses its part along x, and z its parts along both.
    // As z is not rebuilt from a cross product, a mirrored basis stays mirrored.
    QVector3D y = cols[1] - x * QVector3D::dotProduct(x, cols[1]);
    y.normalize();
    QVector3D z = cols[2] - x * QVector3D::dotProduct(x, cols[2]) - y * QVector3D::dotProduct(y, cols[2]);
    z.normalize();
    return Basis(x, y, z);
}

Basis Basis::scaled_local(const QVector3D &s) const { return Basis(cols[0] * s.x(), cols[1] * s.y(), cols[2] * s.z()); }

Basis Basis::scaled(const QVector3D &s) const { return from_scale(s) * *this; }

Basis Basis::rotated(const QVector3D &axis, float angle) const { return from_axis_angle(axis, angle) * *this; }

QVector3D Basis::euler_yxz() const {
    // For R = Ry * Rx * Rz the element (1, 2) is -sin(x).
    const Basis r = orthonormalized();
    const float m12 = r.at(1, 2);
    // The limit lies about 0.26 degrees from straight up or down. Beyond it the cosine of the
    // pitch, a factor in all four atan2 arguments below, is too near zero to give reliable angles.
    if (m12 < 0.99999f && m12 > -0.99999f) {
        return QVector3D(std::asin(-m12), std::atan2(r.at(0, 2), r.at(2, 2)), std::atan2(r.at(1, 0), r.at(1, 1)));
    }
    // Gimbal lock: pitch of ±90 degrees; put the whole remaining turn into the heading.
    const float x = m12 < 0 ? float(M_PI / 2) : float(-M_PI / 2);
    // With roll set to zero the x column is (cos y, 0, -sin y), which gives the heading directly.
    return QVector3D(x, std::atan2(-r.at(2, 0), r.at(0, 0)), 0.0f);
}

bool Basis::is_equal_approx(const Basis &other, float epsilon) const {
    // The tolerance is absolute for each entry, so it is relatively stricter for bases with a
    // large scale.
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
            if (std::fabs(cols[c][r] - other.cols[c][r]) > epsilon) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace kovrat

#pragma once

#include <QVector3D>

namespace kovrat {

// A 3x3 linear part of a transform: a rotation combined with a (possibly non-uniform) scale. Columns are the
// images of the local x, y and z axes. Rotations are right-handed, angles in radians.
class Basis {
public:
    Basis() = default;
    Basis(const QVector3D &x_axis, const QVector3D &y_axis, const QVector3D &z_axis);

    static Basis identity() { return {}; }
    static Basis from_axis_angle(const QVector3D &axis, float angle);
    // Euler angles applied in the order Y (heading), then X (pitch), then Z (roll): R = Ry * Rx * Rz.
    static Basis from_euler_yxz(const QVector3D &angles);
    static Basis from_scale(const QVector3D &scale);
    // A rotation whose -z axis (or +z when `use_model_front`) points along `direction`, with +y as close to
    // `up` as possible. Falls back to another up vector when `direction` is parallel to `up`.
    static Basis looking_at(const QVector3D &direction, const QVector3D &up = QVector3D(0, 1, 0),
                            bool use_model_front = false);

    QVector3D column(int i) const { return cols[i]; }
    void set_column(int i, const QVector3D &v) { cols[i] = v; }
    float at(int row, int col) const { return cols[col][row]; }

    QVector3D xform(const QVector3D &v) const { return cols[0] * v.x() + cols[1] * v.y() + cols[2] * v.z(); }
    Basis operator*(const Basis &other) const;
    bool operator==(const Basis &other) const = default;

    Basis transposed() const;
    Basis inverse() const;
    float determinant() const;
    // Length of each column: the scale of each local axis.
    QVector3D scale() const;
    // The same basis without its scale (columns normalised).
    Basis orthonormalized() const;
    // Scaled along the local axes (columns multiplied): the scale is applied before the rotation.
    Basis scaled_local(const QVector3D &scale) const;
    // Scaled along the parent's axes (rows multiplied): the scale is applied after the rotation.
    Basis scaled(const QVector3D &scale) const;
    // Rotated about a parent-space axis: R * this.
    Basis rotated(const QVector3D &axis, float angle) const;
    // Euler angles (YXZ order) of the rotation part.
    QVector3D euler_yxz() const;
    bool is_equal_approx(const Basis &other, float epsilon = 1e-5f) const;

private:
    QVector3D cols[3] = {QVector3D(1, 0, 0), QVector3D(0, 1, 0), QVector3D(0, 0, 1)};
};

}  // namespace kovrat

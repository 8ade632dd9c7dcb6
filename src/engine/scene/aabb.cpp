/*
 * Merges, grows, transforms and compares axis-aligned boxes held as a minimum corner and a size.
 * The valid flag alone decides emptiness, so a box of zero size still counts as a box. Growing or
 * transforming an empty box leaves it empty.
 */
#include "engine/scene/aabb.h"

#include <algorithm>
#include <cmath>

namespace kovrat {

namespace {
QVector3D min3(const QVector3D &a, const QVector3D &b) {
    return QVector3D(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::min(a.z(), b.z()));
}
QVector3D max3(const QVector3D &a, const QVector3D &b) {
    return QVector3D(std::max(a.x(), b.x()), std::max(a.y(), b.y()), std::max(a.z(), b.z()));
}
}  // namespace

Aabb Aabb::merged(const Aabb &other) const {
    if (!other.valid) {
        return *this;
    }
    if (!valid) {
        return other;
    }
    const QVector3D lo = min3(position, other.position);
    return Aabb(lo, max3(end(), other.end()) - lo);
}

Aabb Aabb::merged(const QVector3D &point) const {
    if (!valid) {
        // The first point makes a valid box of zero size, so a box can be built up point by point
        // from the default one.
        return Aabb(point, QVector3D());
    }
    const QVector3D lo = min3(position, point);
    return Aabb(lo, max3(end(), point) - lo);
}

Aabb Aabb::grown(float margin) const {
    if (!valid) {
        return *this;
    }
    const QVector3D m(margin, margin, margin);
    // The margin applies on both sides: a side of 2 grown by 1 becomes 4.
    return Aabb(position - m, size + m * 2.0f);
}

Aabb Aabb::transformed(const Transform3D &transform) const {
    if (!valid) {
        return *this;
    }
    // Arvo's method: each output extent is the sum of the absolute basis entries times the input extents.
    const QVector3D c = transform.xform(center());
    const QVector3D h = size * 0.5f;
    QVector3D extent;
    for (int row = 0; row < 3; ++row) {
        float e = 0;
        for (int col = 0; col < 3; ++col) {
            // A unit cube turned 45 degrees about z gets an x extent of 0.707 * 0.5 + 0.707 * 0.5
            // = 0.707, so its box is 1.414 wide.
            e += std::fabs(transform.basis.at(row, col)) * h[col];
        }
        extent[row] = e;
    }
    return Aabb(c - extent, extent * 2.0f);
}

bool Aabb::contains(const QVector3D &p, float epsilon) const {
    if (!valid) {
        return false;
    }
    const QVector3D e = end();
    for (int i = 0; i < 3; ++i) {
        if (p[i] < position[i] - epsilon || p[i] > e[i] + epsilon) {
            return false;
        }
    }
    return true;
}

// Position and size are compared separately, so the end corners may differ by up to twice epsilon.
bool Aabb::is_equal_approx(const Aabb &other, float epsilon) const {
    if (valid != other.valid) {
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(position[i] - other.position[i]) > epsilon || std::fabs(size[i] - other.size[i]) > epsilon) {
            return false;
        }
    }
    return true;
}

}  // namespace kovrat

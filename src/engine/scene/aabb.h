#pragma once

#include "engine/scene/transform3d.h"

#include <QVector3D>

namespace kovrat {

// An axis-aligned box given by its minimum corner and its size. An empty box (the default) has no extent and
// is ignored by `merged`.
class Aabb {
public:
    Aabb() = default;
    Aabb(const QVector3D &position, const QVector3D &size) : position(position), size(size), valid(true) {}

    bool is_empty() const { return !valid; }
    QVector3D end() const { return position + size; }
    QVector3D center() const { return position + size * 0.5f; }
    Aabb merged(const Aabb &other) const;
    Aabb merged(const QVector3D &point) const;
    Aabb grown(float margin) const;
    // The box around this box after the transform (all eight corners transformed).
    Aabb transformed(const Transform3D &transform) const;
    bool contains(const QVector3D &point, float epsilon = 1e-5f) const;
    bool is_equal_approx(const Aabb &other, float epsilon = 1e-5f) const;

    QVector3D position;
    QVector3D size;
    bool valid = false;
};

}  // namespace kovrat

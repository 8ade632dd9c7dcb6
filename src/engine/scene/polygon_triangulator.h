#pragma once

#include <QVector2D>
#include <vector>

namespace kovrat {

// Ear-clipping triangulation of a simple polygon (convex or concave, corners in either order, no holes).
class PolygonTriangulator {
public:
    // Index triples into `outline` (n - 2 triangles for n corners, fewer when corners are collinear), each clockwise with x to the right and y up
    // (so a polygon laid in the xy plane faces +z). Empty for fewer than three corners or a polygon that
    // cannot be cut (self-intersecting or of no area).
    static std::vector<int> triangulate(const std::vector<QVector2D> &outline);
    // Twice the signed area: positive for counter-clockwise corners.
    static float signed_area2(const std::vector<QVector2D> &outline);
};

}  // namespace kovrat

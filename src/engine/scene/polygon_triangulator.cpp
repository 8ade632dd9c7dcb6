/*
 * Cuts a simple polygon into triangles by clipping ears. triangulate uses the sign of signed_area2
 * to lay out a counter-clockwise ring of corner indices, then removes one corner at a time,
 * emitting the triangle that an ear forms with its two neighbours. The ring shrinks while the
 * outline stays untouched, so the emitted indices refer to the caller's own corners.
 */
#include "engine/scene/polygon_triangulator.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace kovrat {

namespace {

// Twice the signed area of o-a-b, positive for a left turn: (0,0), (1,0), (0,1) gives 1.
float cross(const QVector2D &o, const QVector2D &a, const QVector2D &b) {
    return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
}

// Inside or on the edge of the counter-clockwise triangle a-b-c.
bool in_triangle(const QVector2D &p, const QVector2D &a, const QVector2D &b, const QVector2D &c) {
    return cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0;
}

}  // namespace

float PolygonTriangulator::signed_area2(const std::vector<QVector2D> &outline) {
    float area = 0;
    for (size_t i = 0, n = outline.size(); i < n; ++i) {
        const QVector2D &a = outline[i];
        // The modulo closes the outline by joining the last corner to the first.
        const QVector2D &b = outline[(i + 1) % n];
        area += a.x() * b.y() - b.x() * a.y();
    }
    return area;
}

std::vector<int> PolygonTriangulator::triangulate(const std::vector<QVector2D> &outline) {
    std::vector<int> result;
    const int n = int(outline.size());
    const float area = signed_area2(outline);
    if (n < 3 || std::fabs(area) < 1e-12f) {
        return result;
    }
    // Work on a counter-clockwise ring of corner indices.
    std::vector<int> ring(static_cast<size_t>(n), 0);
    std::iota(ring.begin(), ring.end(), 0);
    if (area < 0) {
        std::reverse(ring.begin(), ring.end());
    }
    // Grows with the area, as cross does, so the convexity and collinearity tests work alike for
    // small and large polygons.
    const float epsilon = std::fabs(area) * 1e-7f;
    int guard = 0;
    size_t i = 0;
    while (ring.size() > 3) {
        const size_t m = ring.size();
        const int ia = ring[(i + m - 1) % m], ib = ring[i % m], ic = ring[(i + 1) % m];
        const QVector2D &a = outline[size_t(ia)], &b = outline[size_t(ib)], &c = outline[size_t(ic)];
        bool ear = cross(a, b, c) > epsilon;  // convex corner
        for (size_t k = 0; ear && k < m; ++k) {
            const int ip = ring[k];
            if (ip == ia || ip == ib || ip == ic) {
                continue;
            }
            const QVector2D &p = outline[size_t(ip)];
            // A repeated corner position is not an obstacle.
            if (p == a || p == b || p == c) {
                continue;
            }
            ear = !in_triangle(p, a, b, c);
        }
        if (ear) {
            result.insert(result.end(), {ia, ic, ib});  // clockwise
            ring.erase(ring.begin() + long(i % m));
            guard = 0;
            // i now names the corner after the removed one, or wraps to 0 when the last in the
            // ring was removed.
            i = i % ring.size();
            continue;
        }
        i = (i + 1) % m;
        // The count restarts at each cut, so passing m means that every remaining corner has
        // failed since then.
        if (++guard > int(m)) {
            // No ear left: drop a collinear corner if there is one, otherwise give up.
            bool dropped = false;
            for (size_t k = 0; k < m; ++k) {
                const QVector2D &p0 = outline[size_t(ring[(k + m - 1) % m])];
                const QVector2D &p1 = outline[size_t(ring[k])];
                const QVector2D &p2 = outline[size_t(ring[(k + 1) % m])];
                if (std::fabs(cross(p0, p1, p2)) <= epsilon) {
                    ring.erase(ring.begin() + long(k));
                    dropped = true;
                    break;
                }
            }
            if (!dropped) {
                // Triangles already cut are dropped too, so the caller never gets a partial
                // result.
                return {};
            }
            guard = 0;
            i = 0;
        }
    }
    const QVector2D &a = outline[size_t(ring[0])], &b = outline[size_t(ring[1])], &c = outline[size_t(ring[2])];
    if (std::fabs(cross(a, b, c)) > epsilon) {
        result.insert(result.end(), {ring[0], ring[2], ring[1]});
    }
    return result;
}

}  // namespace kovrat

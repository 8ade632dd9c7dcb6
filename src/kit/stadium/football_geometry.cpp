/*
 * Makes the ball mesh by cutting the corners off an icosahedron. panels turns each corner into a
 * pentagon and each face into a hexagon; build then splits every polygon into a fan around its
 * centre, and triangle subdivides each fan piece while pushing its points onto the sphere. Both
 * surfaces follow the same path and differ in polygons and palette entry.
 */
#include "kit/stadium/football_geometry.h"

#include "core/catalog/cosmetic_catalog.h"
#include "core/sim/game_config.h"
#include "core/catalog/remote_market.h"
#include "engine/scene/mesh.h"
#include "engine/scene/mesh_builder.h"
#include "engine/scene/shader_material.h"

#include <cmath>

namespace kovrat {
namespace {

using Polygon = std::vector<QVector3D>;

// The sign choices give 2 * 2 * 3 = 12 corners in which nearest neighbours are exactly 2 apart,
// apart from rounding. edge_apart relies on that length, so scaling these points would break it.
std::vector<QVector3D> icosahedron() {
    const float phi = float((1.0 + std::sqrt(5.0)) / 2.0);
    std::vector<QVector3D> v;
    for (float a : {-1.0f, 1.0f}) {
        for (float b : {-phi, phi}) {
            v.emplace_back(a, b, 0);
            v.emplace_back(0, a, b);
            v.emplace_back(b, 0, a);
        }
    }
    return v;
}

// The next larger distance between corners is 2 * phi, about 3.24, so the small tolerance absorbs
// rounding without taking in a wrong pair.
bool edge_apart(const QVector3D &p, const QVector3D &q) { return std::fabs((p - q).length() - 2.0f) < 2.0f * 1e-4f; }

// Each vertex's neighbours, sorted by the angle of the edge around the vertex's own direction.
std::vector<std::vector<int>> sorted_neighbours(const std::vector<QVector3D> &v) {
    std::vector<std::vector<int>> out(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        const QVector3D n = v[i].normalized();
        // right and up span the plane across n. The cross product with the y axis would vanish for
        // a corner lying on that axis, but none of these twelve does.
        const QVector3D right = QVector3D::crossProduct(n, QVector3D(0, 1, 0)).normalized();
        const QVector3D up = QVector3D::crossProduct(n, right);
        std::vector<std::pair<float, int>> around;
        for (size_t j = 0; j < v.size(); ++j) {
            if (j == i || !edge_apart(v[i], v[j])) continue;
            const QVector3D d = v[j] - v[i];
            around.emplace_back(std::atan2(QVector3D::dotProduct(d, up), QVector3D::dotProduct(d, right)), int(j));
        }
        // Without the sort, the five cut points would be joined in index order and could form a
        // crossing star instead of a pentagon outline.
        std::sort(around.begin(), around.end());
        for (const auto &entry : around) out[i].push_back(entry.second);
    }
    return out;
}

// Cutting at one third from each end leaves the middle third of every edge, so pentagon and
// hexagon sides are all 2/3 long.
QVector3D third(const QVector3D &near, const QVector3D &far) { return (2.0f * near + far) / 3.0f; }

void panels(const std::vector<QVector3D> &v, std::vector<Polygon> &pentagons, std::vector<Polygon> &hexagons) {
    const auto neighbours = sorted_neighbours(v);
    for (size_t i = 0; i < v.size(); ++i) {
        Polygon pentagon;
        for (int j : neighbours[i]) pentagon.push_back(third(v[i], v[size_t(j)]));
        pentagons.push_back(pentagon);
        for (int j : neighbours[i]) {
            for (int k : neighbours[i]) {
                // Requiring i < j < k finds each triangular face once instead of six times, which
                // gives 20 hexagons.
                if (!(int(i) < j && j < k) || !edge_apart(v[size_t(j)], v[size_t(k)])) continue;
                const QVector3D &a = v[i], &b = v[size_t(j)], &c = v[size_t(k)];
                // The points walk round the face from a to b to c and back. They come from the
                // same third calls as the pentagons, so the seams between panels match exactly.
                hexagons.push_back({third(a, b), third(b, a), third(b, c), third(c, b), third(c, a), third(a, c)});
            }
        }
    }
}

std::shared_ptr<ShaderMaterial> panel_material(const QColor &color, const QString &base, float gain) {
    auto m = ShaderMaterial::create(QString::fromLatin1(FootballGeometry::SHADER));
    m->set_parameter(QStringLiteral("floodlight_gain"), gain);
    m->set_parameter(QStringLiteral("panel_color"), color);
    const bool glossy = base == u"gold" || base == u"pearl" || base == u"sapphire";
    const bool metallic = base == u"gold" || base == u"graphite";
    m->set_parameter(QStringLiteral("panel_roughness"), glossy ? 0.33f : 0.58f);
    m->set_parameter(QStringLiteral("panel_metallic"), metallic ? 0.38f : 0.0f);
    return m;
}

}  // namespace

void FootballGeometry::triangle(QVector3D a, QVector3D b, QVector3D c, float radius, int depth, QVector3D weights,
                                std::vector<QVector3D> &positions, std::vector<QVector3D> &normals,
                                std::vector<QVector2D> &uvs) {
    // Inputs must be unit vectors, since each corner serves directly as its normal and only the
    // position is scaled by radius. Every level makes four triangles of one, so depth 2 emits 16
    // triangles, or 48 unshared vertices.
    if (depth <= 0) {
        const QVector3D corners[3] = {a, b, c};
        for (int i = 0; i < 3; ++i) {
            positions.push_back(corners[i] * radius);
            normals.push_back(corners[i]);
            uvs.emplace_back(weights[i], 0.0f);
        }
        return;
    }
    const QVector3D ab = (a + b).normalized();
    const QVector3D bc = (b + c).normalized();
    const QVector3D ca = (c + a).normalized();
    const float wa = weights.x(), wb = weights.y(), wc = weights.z();
    // Weights are averaged like the corners: (1, 0, 0) gives wab = 0.5, wbc = 0 and wca = 0.5. An
    // edge with weight 0 at both ends therefore stays 0 at every depth, which keeps the panel
    // outline at 0.
    const float wab = (wa + wb) / 2, wbc = (wb + wc) / 2, wca = (wc + wa) / 2;
    triangle(a, ab, ca, radius, depth - 1, {wa, wab, wca}, positions, normals, uvs);
    triangle(ab, b, bc, radius, depth - 1, {wab, wb, wbc}, positions, normals, uvs);
    triangle(ca, bc, c, radius, depth - 1, {wca, wbc, wc}, positions, normals, uvs);
    triangle(ab, bc, ca, radius, depth - 1, {wab, wbc, wca}, positions, normals, uvs);
}

std::shared_ptr<Mesh> FootballGeometry::build(const RemoteMarket &market, float radius, const QString &skin, bool shared,
                                              float floodlight_gain) {
    std::vector<Polygon> pentagons, hexagons;
    panels(icosahedron(), pentagons, hexagons);
    const QList<QColor> palette = CosmeticCatalog(market).palette(skin, shared);
    const QString base = market.template_of(QStringLiteral("ball"), skin);
    auto mesh = Mesh::create();
    int surface = 0;
    for (std::vector<Polygon> *set : {&pentagons, &hexagons}) {
        std::vector<QVector3D> positions, normals;
        std::vector<QVector2D> uvs;
        for (Polygon &polygon : *set) {
            QVector3D centre;
            for (const QVector3D &p : polygon) centre += p;
            centre /= float(polygon.size());
            const QVector3D turn = QVector3D::crossProduct(polygon[1] - polygon[0], polygon[2] - polygon[0]);
            // Neither the neighbour sort nor the face search fixes a winding, so every polygon is
            // brought to the one whose cross product points inward. The fan and the subdivision
            // then preserve that order.
            if (QVector3D::dotProduct(turn, centre) > 0) std::reverse(polygon.begin(), polygon.end());
            for (size_t i = 0; i < polygon.size(); ++i) {
                triangle(centre.normalized(), polygon[i].normalized(), polygon[(i + 1) % polygon.size()].normalized(),
                         radius, int(GameConfig::BALL_MESH_SUBDIVISIONS), QVector3D(1, 0, 0), positions, normals, uvs);
            }
        }
        MeshBuilder st;
        for (size_t i = 0; i < positions.size(); ++i) {
            st.set_normal(normals[i]);
            st.set_uv(uvs[i]);
            st.add_vertex(positions[i]);
        }
        // A palette with too few colours falls back to white for the surface it lacks.
        st.commit(*mesh, panel_material(palette.value(surface, Qt::white), base, floodlight_gain));
        ++surface;
    }
    return mesh;
}

}  // namespace kovrat

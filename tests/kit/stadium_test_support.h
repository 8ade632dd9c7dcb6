#pragma once

#include "core/sim/match_simulation.h"
#include "core/catalog/remote_market.h"
#include "engine/scene/mesh.h"

#include <QColor>
#include <QVariantMap>
#include <gtest/gtest.h>

namespace kovrat::testing {

// A market of the test's own, its products added as the signed catalogue would list them.
class MarketProducts : public RemoteMarket {
public:
    // `fields` as a catalogue entry names them ("template", "colors", "speed", ...); the ones left out are those
    // of a plain product.
    void add(const QString &category, const QString &id, const QVariantMap &fields) {
        MarketProduct product;
        product.id = category + u':' + id;
        product.name = fields.value(QStringLiteral("name"), id).toString();
        product.template_id = fields.value(QStringLiteral("template"), id).toString();
        product.colors = fields.value(QStringLiteral("colors")).toStringList();
        product.texture = fields.value(QStringLiteral("texture")).toString();
        product.speed = fields.value(QStringLiteral("speed"), 1.0).toDouble();
        product.scale = fields.value(QStringLiteral("scale"), 1.0).toDouble();
        products.insert(product.id, product);
    }
};

inline void add_player(MatchSimulation &sim, const QString &id, qint64 team) {
    PlayerState state;
    state.team = team;
    sim.players.insert(id, state);
}

inline bool same_color(const QColor &a, const QColor &b, int tolerance = 1) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Triangles of a surface whose corners do not run clockwise seen from the side their normals point to (the
// renderer's front face); degenerate triangles are not counted.
inline int misfacing_triangles(const MeshSurface &surface) {
    int wrong = 0;
    const int count = surface.triangle_count();
    for (int t = 0; t < count; ++t) {
        const Vertex *v[3];
        for (int k = 0; k < 3; ++k) {
            const size_t index = surface.indices.empty() ? size_t(3 * t + k) : surface.indices[size_t(3 * t + k)];
            v[k] = &surface.vertices[index];
        }
        const QVector3D turn =
            QVector3D::crossProduct(v[1]->position - v[0]->position, v[2]->position - v[0]->position);
        const QVector3D normal = v[0]->normal + v[1]->normal + v[2]->normal;
        if (turn.length() < 1e-9f) continue;
        if (QVector3D::dotProduct(turn, normal) >= 0) ++wrong;
    }
    return wrong;
}

inline int misfacing_triangles(const Mesh &mesh) {
    int wrong = 0;
    for (const MeshSurface &surface : mesh.surfaces()) wrong += misfacing_triangles(surface);
    return wrong;
}

}  // namespace kovrat::testing

/*
 * Builds a badge out of flat polygon meshes and small boxes placed as child nodes. configure turns
 * the id into a rank, and the rank sets the star's shape and the number of pins, while the accent
 * colour is shaded differently for the layers. layer turns an outline into a mesh node and takes
 * its surface from material.
 */
#include "kit/ui/showroom_badge.h"

#include "core/catalog/cosmetic_catalog.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/polygon_triangulator.h"
#include "engine/scene/primitive_meshes.h"
#include "engine/scene/standard_material.h"
#include "kit/ui/color_shade.h"

#include <cmath>
#include <numbers>

namespace kovrat {

const std::vector<QVector2D> ShowroomBadge::SHIELD{
    {-0.82f, 0.65f}, {-0.56f, 0.89f}, {0.0f, 0.82f},   {0.56f, 0.89f},   {0.82f, 0.65f},
    {0.71f, -0.32f}, {0.42f, -0.67f}, {0.0f, -0.99f}, {-0.42f, -0.67f}, {-0.71f, -0.32f}};

ShowroomBadge::ShowroomBadge(QString name) : Node3D(std::move(name)) {}

int ShowroomBadge::rank_of(const QString &id) {
    // indexOf gives -1 for an unknown id, which is raised to rank 0.
    return std::max(0, static_cast<int>(CosmeticCatalog::BADGES.indexOf(id)));
}

// Corners alternate between radius 0.51 and 0.23, starting at the top and going clockwise. Rank 0
// gives 4 points, so 8 corners 45 degrees apart; ranks above 4 stay at 8 points.
std::vector<QVector2D> ShowroomBadge::star(int rank) {
    const int points = 4 + std::clamp(rank, 0, 4);
    std::vector<QVector2D> corners;
    for (int i = 0; i < 2 * points; ++i) {
        const double angle = (90.0 - i * 180.0 / points) * std::numbers::pi / 180.0;
        const double distance = i % 2 == 0 ? 0.51 : 0.23;
        corners.emplace_back(float(std::cos(angle) * distance), float(std::sin(angle) * distance));
    }
    return corners;
}

std::shared_ptr<StandardMaterial> ShowroomBadge::material(const QColor &color, float metal) {
    auto out = StandardMaterial::create(color);
    out->metallic = 0.7f * metal;
    out->emission = color;
    out->emission_energy = 0.15f;
    out->roughness = 0.31f;
    // Without culling, the flat layers can also be seen from behind.
    out->set_cull(Material::Cull::NONE);
    return out;
}

// Vertices are added in the order of `points`, because the triangulator's indices refer to that
// order. `size` scales the positions but not the texture coordinates.
std::unique_ptr<MeshNode> ShowroomBadge::layer(const std::vector<QVector2D> &points, float size, float depth,
                                               const QColor &color, float metal) const {
    MeshSurface surface;
    for (const QVector2D &point : points) {
        Vertex vertex;
        vertex.position = QVector3D(point.x() * size, point.y() * size, depth);
        vertex.normal = QVector3D(0, 0, 1);
        vertex.uv = QVector2D(point.x() * 0.5f + 0.5f, 0.5f - point.y() * 0.5f);
        surface.vertices.push_back(vertex);
    }
    // The triangulator hands back triangles that face +z (clockwise with y up), concave outlines included.
    for (const int index : PolygonTriangulator::triangulate(points)) {
        surface.indices.push_back(static_cast<uint32_t>(index));
    }
    surface.material = material(color, metal);
    auto mesh = Mesh::create();
    mesh->add_surface(std::move(surface));
    return std::make_unique<MeshNode>(QStringLiteral("BadgeLayer"), mesh);
}

void ShowroomBadge::configure(const QString &id, const QColor &accent) {
    // Removes the previous layers and pins, so repeated calls replace the badge instead of piling
    // up nodes.
    free_children();
    const int rank = rank_of(id);
    add_child(layer(SHIELD, 1.0f, 0.02f, accent, 0.73f));
    // Each smaller shield lies further forward than the one before, leaving the larger one visible
    // as a rim.
    add_child(layer(SHIELD, 0.87f, 0.12f, ColorShade::darkened(accent, 0.77), 0.28f));
    add_child(layer(SHIELD, 0.76f, 0.17f, ColorShade::darkened(accent, 0.5), 0.51f));
    add_child(layer(star(rank), 1.0f, 0.23f, ColorShade::lightened(accent, 0.42), 0.8f));
    const auto pin_mesh = PrimitiveMeshes::box(QVector3D(PIN_EDGE, PIN_EDGE, PIN_EDGE));
    const auto pin_material = material(ColorShade::lightened(accent, 0.55), 0.66f);
    // Pins are centred on x = 0 and 0.15 apart: rank 2 puts three at -0.15, 0 and 0.15. They share
    // one mesh and one material, and the 45 degree turn makes the boxes look like diamonds.
    for (int i = 0; i <= rank; ++i) {
        auto *pin = add_child(std::make_unique<MeshNode>(QStringLiteral("BadgePin"), pin_mesh));
        pin->set_material_override(pin_material);
        pin->set_basis(Basis::from_axis_angle(QVector3D(0, 0, 1), float(std::numbers::pi / 4.0)));
        pin->set_position(QVector3D(float((i - rank / 2.0) * 0.15), -0.58f, 0.23f));
    }
}

}  // namespace kovrat

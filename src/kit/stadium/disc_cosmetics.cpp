/*
 * Supplies the two parts of a disc: body_mesh and body_material for the shell, build for the skin
 * decal above it. The shell geometry is made once and shared by all discs, so it holds only grey
 * shades, and the team colour comes from a new material per call. build asks texture for the face,
 * which prefers the market's own image and then a packaged file.
 */
#include "kit/stadium/disc_cosmetics.h"

#include "core/sim/game_config.h"
#include "core/catalog/remote_market.h"
#include "engine/scene/mesh_builder.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/primitive_meshes.h"
#include "engine/scene/shader_material.h"
#include "engine/scene/texture.h"
#include "kit/stadium/arena_geometry.h"

#include <cmath>
#include <numbers>

namespace kovrat {
namespace {

constexpr int SHELL_SEGMENTS = 64;

// One ring band of the shell between two (radius, height) profile points, flat-shaded per segment.
struct Band {
    // shade becomes a grey vertex colour, and tilt is the vertical amount added to the segment's
    // outward direction before the normal is normalised: negative leans down, 0 is a vertical
    // wall, positive leans up.
    float from_radius, from_height, to_radius, to_height, shade, tilt;
};

QVector3D around(double angle) { return QVector3D(float(std::cos(angle)), 0, float(std::sin(angle))); }

}  // namespace

const QStringList DiscCosmetics::TEXTURES = {
    QStringLiteral("turkey"),    QStringLiteral("germany"), QStringLiteral("brazil"),   QStringLiteral("japan"),
    QStringLiteral("argentina"), QStringLiteral("france"),  QStringLiteral("italy"),    QStringLiteral("aurora"),
    QStringLiteral("nova"),      QStringLiteral("carbon"),  QStringLiteral("royal"),    QStringLiteral("solar"),
    QStringLiteral("circuit"),   QStringLiteral("glacier"), QStringLiteral("obsidian"), QStringLiteral("phoenix"),
    QStringLiteral("orbit"),     QStringLiteral("lotus"),   QStringLiteral("storm")};

std::shared_ptr<Texture> DiscCosmetics::texture(const RemoteMarket &market, const QString &skin) {
    const QImage own = market.disk_texture(skin);
    if (!own.isNull()) {
        static QHash<QString, std::pair<qint64, std::shared_ptr<Texture>>> uploaded;
        auto &cached = uploaded[skin];
        // The entry is renewed when it is new or when the image's cacheKey has changed, so a
        // replaced market image is uploaded again under the same skin id while repeated calls
        // reuse one Texture. Discs still holding the old texture keep it alive through their
        // shared pointer.
        if (!cached.second || cached.first != own.cacheKey()) cached = {own.cacheKey(), std::make_shared<Texture>(own)};
        return cached.second;
    }
    const QString base = market.template_of(QStringLiteral("disk"), skin);
    // Only listed templates reach the file load; others, including an unknown one, yield null,
    // which build treats as no face.
    if (!TEXTURES.contains(base)) return nullptr;
    return Texture::load(QStringLiteral("assets/skins/%1.svg").arg(base), QSize(FACE_PIXELS, FACE_PIXELS));
}

std::unique_ptr<MeshNode> DiscCosmetics::build(const RemoteMarket &market, const QString &skin) {
    auto node = std::make_unique<MeshNode>(QStringLiteral("DiskSkin"));
    node->set_position(QVector3D(0, DECAL_HEIGHT, 0));
    node->set_casts_shadow(false);
    const std::shared_ptr<Texture> face = texture(market, skin);
    // Callers get a named, positioned node in either case; without a face it simply has no mesh or
    // material.
    if (!face) return node;
    const QList<QColor> colors = market.colors(QStringLiteral("disk"), skin);
    auto material = ShaderMaterial::create(QStringLiteral("assets/materials/disc-face"));
    material->set_parameter(QStringLiteral("face"), face);
    material->set_parameter(QStringLiteral("tint"), colors.isEmpty() ? QColor(Qt::white) : colors.first());
    material->set_blend(Material::Blend::ALPHA);
    // The decal covers 0.76 of the player radius, inside the flat cap that ends at 0.92, and its
    // height of 0.091 keeps it 0.006 above the cap at 0.085, so the two surfaces do not coincide.
    node->set_mesh(PrimitiveMeshes::fan_decal(float(GameConfig::PLAYER_RADIUS * RADIUS_RATIO), 48));
    node->set_material_override(material);
    return node;
}

std::shared_ptr<Mesh> DiscCosmetics::body_mesh() {
    static const std::shared_ptr<Mesh> mesh = [] {
        const float r = float(GameConfig::PLAYER_RADIUS);
        // The profile runs from bottom to top, and each band starts at the radius and height where
        // the one before it ended. Changing one end alone would open a gap in the shell, and the
        // caps below repeat the outer values 0.92 and 0.085.
        const Band bands[3] = {{0.92f * r, -0.085f, r, -0.055f, 0.5f, -0.7f},
                               {r, -0.055f, r, 0.045f, 0.66f, 0.0f},
                               {r, 0.045f, 0.92f * r, 0.085f, 0.93f, 0.7f}};
        MeshBuilder st;
        for (int i = 0; i < SHELL_SEGMENTS; ++i) {
            const double a = 2.0 * std::numbers::pi * i / SHELL_SEGMENTS;
            // Angle b comes from the same formula as the next segment's a, so neighbouring
            // segments meet at identical points.
            const double b = 2.0 * std::numbers::pi * (i + 1) / SHELL_SEGMENTS;
            const QVector3D da = around(a);
            const QVector3D db = around(b);
            // One direction halfway between the two edges serves the whole segment, which gives
            // the facets their flat look.
            const QVector3D outward = (da + db).normalized();
            for (const Band &band : bands) {
                st.set_color(QVector4D(band.shade, band.shade, band.shade, 1));
                const QVector3D lift(0, band.from_height, 0);
                const QVector3D top(0, band.to_height, 0);
                ArenaGeometry::quad(st, da * band.from_radius + lift, db * band.from_radius + lift,
                                    db * band.to_radius + top, da * band.to_radius + top,
                                    (outward + QVector3D(0, band.tilt, 0)).normalized());
            }
            const float cap = 0.92f * r;
            st.set_color(QVector4D(1.04f, 1.04f, 1.04f, 1));
            st.set_normal(QVector3D(0, 1, 0));
            const uint32_t c_top = st.add_vertex(QVector3D(0, 0.085f, 0));
            // The two add_vertex calls may run in either order, because each returns the index of
            // its own vertex and both use the colour and normal set above.
            st.add_triangle_facing(c_top, st.add_vertex(da * cap + QVector3D(0, 0.085f, 0)),
                                   st.add_vertex(db * cap + QVector3D(0, 0.085f, 0)));
            st.set_color(QVector4D(0.45f, 0.45f, 0.45f, 1));
            st.set_normal(QVector3D(0, -1, 0));
            const uint32_t c_bottom = st.add_vertex(QVector3D(0, -0.085f, 0));
            st.add_triangle_facing(c_bottom, st.add_vertex(db * cap - QVector3D(0, 0.085f, 0)),
                                   st.add_vertex(da * cap - QVector3D(0, 0.085f, 0)));
        }
        return st.commit();
    }();
    return mesh;
}

std::shared_ptr<ShaderMaterial> DiscCosmetics::body_material(const QColor &team_color) {
    auto material = ShaderMaterial::create(QStringLiteral("assets/materials/disc-shell"));
    material->set_parameter(QStringLiteral("team_color"), team_color);
    return material;
}

}  // namespace kovrat

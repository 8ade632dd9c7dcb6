/*
 * Lights a stadium in one pass: build settles night or day from the market's template, hangs one
 * group under the parent and fills it with sky, sun or moon, and a mast outside each pitch corner.
 * The night flag, joined by the frosted flag for the sky and the directional light, picks the
 * colours, energies and directions in the helpers. Each mast is an unrotated node at lamp height,
 * so offsets and aims inside it are plain differences from that point. A second build on the same
 * parent adds a second group.
 */
#include "kit/stadium/arena_lighting.h"

#include "core/catalog/remote_market.h"
#include "engine/scene/directional_light.h"
#include "engine/scene/environment.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/primitive_meshes.h"
#include "engine/scene/shader_material.h"
#include "engine/scene/spot_light.h"
#include "engine/scene/world_environment.h"
#include "kit/stadium/arena_geometry.h"
#include "kit/stadium/stadium_color.h"

#include <numbers>

namespace kovrat {
namespace {

constexpr float MAST_HEIGHT = 10.0f;
constexpr float MAST_OFFSET = 3.5f;

// One instance serves the four masts of a build, so a change to a mesh or material here shows on
// each of them. The halo material starts out null: build must fill it before the first add_mast,
// because add_night_glow passes it on.
struct SharedPieces {
    std::shared_ptr<Mesh> halo_quad = PrimitiveMeshes::quad(QVector2D(4.4f, 2.3f));
    std::shared_ptr<ShaderMaterial> halo_material;
    std::shared_ptr<Mesh> beam_quad = PrimitiveMeshes::quad();
    std::shared_ptr<Mesh> pole = PrimitiveMeshes::cylinder(0.09f, 0.18f, MAST_HEIGHT, 10, 0);
    std::shared_ptr<Mesh> head = PrimitiveMeshes::box(QVector3D(2.6f, 0.75f, 0.2f));
    std::shared_ptr<Mesh> panel = PrimitiveMeshes::quad(QVector2D(2.43f, 0.58f));
    std::shared_ptr<Material> pole_metal =
        ArenaGeometry::textured_material(StadiumColor::hex(u"364452"), ArenaGeometry::Finish::METAL);
    std::shared_ptr<Material> head_metal =
        ArenaGeometry::textured_material(StadiumColor::hex(u"1a2430"), ArenaGeometry::Finish::METAL);
};

void add_environment(Node3D *group, bool night, bool frosted) {
    auto environment = Environment::create();
    environment->background = Environment::Background::SKY;
    environment->sky = ShaderMaterial::create(QStringLiteral("assets/materials/arena-sky"));
    environment->sky->set_parameter(QStringLiteral("night"), night);
    // The sky takes the same direction as the directional light, so the drawn sky and the shadows
    // agree on where the sun stands.
    environment->sky->set_parameter(QStringLiteral("celestial_direction"),
                                    ArenaLighting::celestial_direction(night, frosted));
    environment->ambient_color = StadiumColor::hex(night ? u"a1aec4" : u"d4e0e1");
    environment->ambient_energy = night ? 0.41f : 0.61f;
    group->add_new<WorldEnvironment>(QStringLiteral("Atmosphere"), environment);
}

void add_celestial_light(Node3D *group, QVector2D field, bool night, bool frosted) {
    auto *light = group->add_new<DirectionalLight>(night ? QStringLiteral("Moon") : QStringLiteral("Sun"));
    // The light travels from the sky point toward the ground: its -z axis is the opposite of the direction.
    light->set_basis(Basis::looking_at(-ArenaLighting::celestial_direction(night, frosted)));
    light->color = StadiumColor::hex(night ? u"7897cf" : u"fff4e6");
    // Night is tested first: a frosted arena at night gets 0.12, not 0.56. The specular value
    // below depends on frosted alone and so applies at night too.
    light->energy = night ? 0.12f : (frosted ? 0.56f : 0.84f);
    if (frosted) light->specular = 0.14f;
    light->shadow_enabled = !night;
    light->shadow_mode = DirectionalLight::ShadowMode::PARALLEL_2_SPLITS;
    light->shadow_max_distance = ArenaLighting::shadow_distance(field);
    light->shadow_opacity = 0.46f;
    light->shadow_blur = 2.1f;
}

void add_night_glow(Node3D *mast, const SharedPieces &shared, const Basis &head_basis, const QVector3D &aim) {
    // The lamp looks along its local -z, so the negated third basis column is its facing direction
    // in mast space.
    const QVector3D forward = -head_basis.column(2).normalized();
    auto *halo = mast->add_new<MeshNode>(QStringLiteral("LampHalo"), shared.halo_quad, shared.halo_material);
    halo->set_casts_shadow(false);
    halo->set_position(forward * 0.28f);

    auto *beam = mast->add_new<MeshNode>(QStringLiteral("FloodBeam"), shared.beam_quad);
    beam->set_casts_shadow(false);
    beam->set_basis(head_basis);
    beam->set_position(forward * 0.17f);
    // Both points are in mast space, so this is the distance from lamp to aim point. It reads the
    // beam's position and must therefore follow set_position.
    const float reach = (aim - beam->position()).length();
    auto material = ShaderMaterial::create(QString::fromLatin1(ArenaLighting::FLOOD_BEAM));
    material->set_parameter(QStringLiteral("beam_length"), reach);
    material->set_parameter(QStringLiteral("end_width"), ArenaLighting::BEAM_END_WIDTH);
    material->set_blend(Material::Blend::ADDITIVE);
    material->set_cull(Material::Cull::NONE);
    beam->set_material_override(material);
    // The box is in the beam's local space, where -z runs toward the aim point: the full reach
    // ahead, 0.3 behind and 4.2 to either side. The 4.2 repeats BEAM_END_WIDTH as a literal, so
    // check it when that constant changes.
    beam->set_custom_aabb(Aabb(QVector3D(-4.2f, -4.2f, -reach), QVector3D(8.4f, 8.4f, reach + 0.3f)));
}

void add_mast(Node3D *group, const SharedPieces &shared, QVector2D field, int sx, int sz, bool night) {
    auto *mast = group->add_new<Node3D>(QStringLiteral("Floodlight%1%2").arg(sx).arg(sz));
    // On a 40 by 24 pitch the mast with sx = sz = 1 stands at (23.5, 10, 15.5). Its aim point is
    // (5.6, 0, 3.36), which makes the aim vector (-17.9, -10, -12.14).
    const QVector3D at(float(sx) * (field.x() / 2 + MAST_OFFSET), MAST_HEIGHT,
                       float(sz) * (field.y() / 2 + MAST_OFFSET));
    mast->set_position(at);
    // The -5 is half of MAST_HEIGHT and brings the pole's foot down to the ground, so the two must
    // change together.
    mast->add_new<MeshNode>(QString(), shared.pole, shared.pole_metal)->set_position(QVector3D(0, -5, 0));

    // Directions relative to the mast group, which is not rotated.
    const QVector3D aim = QVector3D(float(sx) * field.x() * 0.14f, 0, float(sz) * field.y() * 0.14f) - at;
    // By day the head ignores the pitch size and faces diagonally inward, about 19 degrees below
    // the horizontal.
    const QVector3D day_target(-10.0f * float(sx), -5.0f, -10.0f * float(sz));
    auto *head = mast->add_new<MeshNode>(QString(), shared.head, shared.head_metal);
    head->set_basis(Basis::looking_at(night ? aim : day_target));

    auto panel_material = ShaderMaterial::create(QStringLiteral("assets/materials/flood-panel"));
    panel_material->set_parameter(QStringLiteral("powered"), night);
    auto *panel = head->add_new<MeshNode>(QString(), shared.panel, panel_material);
    // The head is 0.2 deep, so its front face lies at z = -0.1; the extra 0.01 keeps the panel
    // from flickering against it. The half turn makes the panel face outward along -z.
    panel->set_position(QVector3D(0, 0, -0.11f));
    panel->rotate_y(float(std::numbers::pi));
    panel->set_casts_shadow(false);

    // Needs the head's basis to be set already, since halo and beam are placed along it.
    if (night) add_night_glow(mast, shared, head->basis(), aim);

    auto *spot = mast->add_new<SpotLight>(QStringLiteral("PitchLight"));
    spot->set_basis(Basis::looking_at(aim));
    spot->range = field.length() + 22.0f;
    spot->cone_angle = ArenaLighting::NIGHT_SPOT_ANGLE;
    spot->angular_attenuation = 0.6f;
    spot->distance_attenuation = 0.25f;
    spot->color = StadiumColor::hex(u"f1f5ff");
    spot->shadow_enabled = false;
    // The spotlight exists by day as well, but hidden and with zero energy.
    spot->energy = night ? ArenaLighting::NIGHT_SPOT_ENERGY : 0.0f;
    spot->set_visible(night);
}

}  // namespace

// Compares the template behind the theme, not the theme's own name, so a theme built on one of
// these three counts as night too.
bool ArenaLighting::is_night(const RemoteMarket &market, const QString &theme) {
    const QString base = market.template_of(QStringLiteral("arena"), theme);
    return base == u"midnight" || base == u"royalnight" || base == u"volcano";
}

// Frosted matters only by day, when it lifts the sun from about 21 to about 60 degrees above the
// horizon. The result has unit length.
QVector3D ArenaLighting::celestial_direction(bool night, bool frosted) {
    return (frosted && !night ? QVector3D(0.4f, 0.78f, 0.2f) : QVector3D(0.9f, 0.35f, 0.2f)).normalized();
}

// A 40 by 24 pitch has a diagonal of 46.6 and gets about 82.6. Diagonals below 32.5 stay at 60 and
// those above 51.25 at 90.
float ArenaLighting::shadow_distance(QVector2D field) { return std::clamp(field.length() * 1.6f + 8.0f, 60.0f, 90.0f); }

void ArenaLighting::build(const RemoteMarket &market, Node3D *parent, QVector2D field, const QString &theme,
                          bool frosted) {
    const bool night = is_night(market, theme);
    auto *group = parent->add_new<Node3D>(QStringLiteral("ArenaLighting"));
    group->set_meta(QStringLiteral("night"), night);
    add_environment(group, night, frosted);
    add_celestial_light(group, field, night, frosted);

    SharedPieces shared;
    shared.halo_material = ShaderMaterial::create(QString::fromLatin1(FLOOD_HALO));
    shared.halo_material->set_blend(Material::Blend::ADDITIVE);
    shared.halo_material->set_cull(Material::Cull::NONE);
    for (int sx : {-1, 1}) {
        for (int sz : {-1, 1}) {
            add_mast(group, shared, field, sx, sz, night);
        }
    }
}

}  // namespace kovrat

/*
 * Gives part of the crowd banners, drums with mallets, or raised hands, drawn as four instanced
 * squads. The build step sorts seats by role, skips those that already hold a flag, and has
 * _add_squad place one instance per chosen seat with its colour and a packed team value. After
 * that the instances stay where they are: animate only updates shader parameters on the squads
 * collected during build. Before build there are no squads and animate does nothing; each further
 * build adds four more.
 */
#include "kit/stadium/crowd_support.h"

#include "engine/scene/instanced_mesh.h"
#include "engine/scene/instanced_mesh_node.h"
#include "engine/scene/mesh_builder.h"
#include "engine/scene/primitive_meshes.h"
#include "engine/scene/shader_material.h"
#include "engine/scene/texture.h"
#include "kit/stadium/arena_geometry.h"
#include "kit/stadium/stadium_color.h"
#include "kit/stadium/stadium_decor.h"

#include <algorithm>
#include <cmath>

namespace kovrat {
namespace {

float sign_of(float v) { return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f); }

// Where a prop of `role` stands at a seat: turned toward the pitch, lifted and held forward.
Transform3D prop_pose(int role, const QVector3D &at, QVector2D field) {
    // Dividing by the half sizes tells which pitch edge the seat lies further beyond. On a 40 by
    // 24 pitch a seat at x = 15, z = 14 gives 0.75 against 1.17 and belongs to a long stand,
    // though its x is larger.
    const bool end_stand = std::fabs(at.x()) / (field.x() / 2) > std::fabs(at.z()) / (field.y() / 2);
    const QVector3D inward = end_stand ? QVector3D(-sign_of(at.x()), 0, 0) : QVector3D(0, 0, -sign_of(at.z()));
    const Basis heading = Basis::looking_at(inward, QVector3D(0, 1, 0), true);
    QVector3D offset;
    Basis basis = heading;
    if (role == CrowdSupport::BANNER) {
        offset = QVector3D(0, 0.29f, 0.26f);
    } else if (role == CrowdSupport::DRUM || role == CrowdSupport::MALLETS) {
        offset = QVector3D(0, 0.24f, 0.41f);
        // Drum and mallets share this pose, a tilt of about 48 degrees, so the two meshes stay
        // aligned. The offset below is turned by the heading alone, which keeps the tilt from
        // shifting the drum.
        basis = heading * Basis::from_axis_angle(QVector3D(1, 0, 0), 0.84f);
    }
    return Transform3D(basis, at + heading.xform(offset));
}

}  // namespace

CrowdSupport::CrowdSupport(QString name) : Node3D(std::move(name)) {}

// The order of the tests settles overlaps: seat 299 meets both the banner and the drum rule and
// gets a banner, and seat 9 is a drummer although 9 % 7 = 2. MALLETS is never returned, since
// mallets go to the drum seats.
int CrowdSupport::role(int seat) {
    if (seat % 21 == 5) return BANNER;
    if (seat % 29 == 9) return DRUM;
    if (seat % 7 == 1 || seat % 7 == 2) return HANDS;
    return -1;
}

// Both sides go into one builder, so a single instance draws a mirrored pair. Mallet coordinates
// are relative to the drum's centre, those of the bare hands to the seat.
std::shared_ptr<Mesh> CrowdSupport::hands(bool mallets) {
    MeshBuilder st;
    for (float side : {-1.0f, 1.0f}) {
        if (mallets) {
            const QVector3D tip(0.1f * side, 0.11f, 0.035f);
            const QVector3D grip(0.18f * side, 0.32f, -0.49f);
            ArenaGeometry::beam(st, grip, tip, 0.014f);
            ArenaGeometry::beam(st, tip - QVector3D(0, 0, 0.02f), tip + QVector3D(0, 0, 0.041f), 0.041f);
            ArenaGeometry::beam(st, grip, grip + QVector3D(0, 0, 0.1f), 0.047f);
        } else {
            const QVector3D cuff(0.33f * side, 0.09f, 0.02f);
            const QVector3D raised(0.48f * side, 0.33f, 0.11f);
            ArenaGeometry::beam(st, cuff, raised, 0.045f);
            ArenaGeometry::beam(st, raised, raised + QVector3D(0, 0.09f, 0), 0.058f);
        }
    }
    return st.commit();
}

void CrowdSupport::build(QVector2D field, const std::vector<QVector3D> &seats,
                         const std::vector<qint64> &flag_indices) {
    std::vector<int> banners, drums, chanting;
    for (int i = 0; i < int(seats.size()); ++i) {
        // The binary search requires flag_indices in ascending order; unsorted input could give a
        // flag holder a second prop.
        if (std::binary_search(flag_indices.begin(), flag_indices.end(), qint64(i))) continue;
        switch (role(i)) {
        case BANNER: banners.push_back(i); break;
        case DRUM: drums.push_back(i); break;
        case HANDS: chanting.push_back(i); break;
        default: break;
        }
    }
    _add_squad(QStringLiteral("SupportBanners"), StadiumDecor::flag_cloth(), BANNER, field, seats, banners);
    _add_squad(QStringLiteral("SupportDrums"), PrimitiveMeshes::cylinder(0.25f, 0.25f, 0.28f, 20, 0), DRUM, field,
               seats, drums);
    _add_squad(QStringLiteral("SupportMallets"), hands(true), MALLETS, field, seats, drums);
    _add_squad(QStringLiteral("ChantingHands"), hands(false), HANDS, field, seats, chanting);
}

void CrowdSupport::_add_squad(const QString &name, std::shared_ptr<Mesh> mesh, int squad_role, QVector2D field,
                              const std::vector<QVector3D> &seats, const std::vector<int> &chosen) {
    auto instances = InstancedMesh::create(std::move(mesh), int(chosen.size()), false, true);
    for (size_t j = 0; j < chosen.size(); ++j) {
        const int seat = chosen[j];
        const QVector3D &at = seats[size_t(seat)];
        // The half of the stadium decides the team: negative x is team 0, and x = 0 counts as team
        // 1.
        const int team = at.x() < 0 ? 0 : 1;
        instances->set_instance_transform(int(j), prop_pose(squad_role, at, field));
        // The last component packs a seat-dependent value and the team into one number. Seat 100
        // gives 37 / 128 = 0.289 for team 0 and 101 / 128 = 0.789 for team 1, so values from 0.5
        // up mean team 1.
        instances->set_instance_custom(int(j), StadiumColor::with_w(StadiumDecor::supporter_color(team, seat),
                                                                    float((seat % 63) + 64 * team) / 128.0f));
    }
    auto material = ShaderMaterial::create(QString::fromLatin1(SHADER));
    material->set_parameter(QStringLiteral("grain"), ArenaGeometry::grain());
    material->set_parameter(QStringLiteral("banner_atlas"), Texture::load(QString::fromLatin1(BANNER_ATLAS)));
    material->set_parameter(QStringLiteral("role"), squad_role);
    // Cloth has no thickness and must show from behind as well.
    if (squad_role == BANNER) material->set_cull(Material::Cull::NONE);
    auto *node = add_new<InstancedMeshNode>(name, instances, material);
    node->set_casts_shadow(false);
    // One fixed box for the whole squad, 10 beyond the pitch on each side and 8 high. Larger
    // stands need a larger box, or the squad may be culled while still in view.
    node->set_custom_aabb(
        Aabb(QVector3D(-field.x() / 2 - 10, 0, -field.y() / 2 - 10), QVector3D(field.x() + 20, 8, field.y() + 20)));
    squads.push_back(node);
}

void CrowdSupport::animate(double clock, int team, double celebration, bool reduced) {
    for (InstancedMeshNode *squad : squads) {
        // The unchecked cast relies on _add_squad giving each squad a ShaderMaterial; a node with
        // another material must not enter this list.
        auto material = std::static_pointer_cast<ShaderMaterial>(squad->material_override());
        material->set_parameter(QStringLiteral("crowd_clock"), float(clock));
        material->set_parameter(QStringLiteral("cheering_team"), team);
        material->set_parameter(QStringLiteral("cheer_time"), float(celebration));
        // Reduced motion lowers the value to 0.38 instead of setting it to zero.
        material->set_parameter(QStringLiteral("motion"), reduced ? 0.38f : 1.0f);
    }
}

}  // namespace kovrat

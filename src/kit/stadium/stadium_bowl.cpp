/*
 * Builds the static geometry of the upper bowl under one parent node. All of it follows the same
 * rounded plan: ring_point turns an angle and an offset into a point, and band spans one angular
 * segment between two offsets. Tiers, wall and ground are stacked out of such bands into a single
 * coloured mesh, supporters are instances set on the same plan, and the crown rail is a mesh of
 * its own. The offsets and heights are separate literals that have to meet, so a change to one
 * tier dimension must be carried through the wall, the supporters and the rail.
 */
#include "kit/stadium/stadium_bowl.h"

#include "core/sim/game_config.h"
#include "engine/scene/instanced_mesh.h"
#include "engine/scene/instanced_mesh_node.h"
#include "engine/scene/mesh_builder.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/primitive_meshes.h"
#include "engine/scene/shader_material.h"
#include "kit/stadium/arena_geometry.h"
#include "kit/stadium/arena_presentation.h"
#include "kit/stadium/stadium_color.h"
#include "kit/stadium/stadium_decor.h"

#include <cmath>
#include <numbers>

namespace kovrat {
namespace {

constexpr double TURN = 2.0 * std::numbers::pi;
const QVector3D UP(0, 1, 0);

// Angle of the k-th segment edge. k = SEGMENTS is valid and gives a full turn, so the last segment
// closes the ring on the first edge, up to rounding.
double segment_angle(int k) { return k * TURN / StadiumBowl::SEGMENTS; }

QVector4D shade(const QColor &c) { return QVector4D(float(c.redF()), float(c.greenF()), float(c.blueF()), 1.0f); }

// A quad between two offsets (and heights) of one segment's plan.
void band(MeshBuilder &st, QVector2D field, int k, float from_offset, float from_y, float to_offset, float to_y,
          const QVector3D &normal) {
    // Neighbouring segments ask for their common edge with k + 1 and k, so their corners coincide
    // and the ring has no gaps.
    const double a = segment_angle(k);
    const double b = segment_angle(k + 1);
    ArenaGeometry::quad(st, StadiumBowl::ring_point(a, field, from_offset, from_y),
                        StadiumBowl::ring_point(b, field, from_offset, from_y),
                        StadiumBowl::ring_point(b, field, to_offset, to_y),
                        StadiumBowl::ring_point(a, field, to_offset, to_y), normal);
}

void add_tiers(MeshBuilder &st, QVector2D field) {
    const QColor even = StadiumColor::hex(u"263c51");
    const QColor odd = StadiumColor::hex(u"1c3043");
    const QColor riser = StadiumColor::hex(u"132333");
    for (int t = 0; t < StadiumBowl::TIERS; ++t) {
        // A tread is 1.6 deep and starts where the previous one ends, and its riser climbs 0.65 to
        // the next tread. Tier 0 spans offsets 7.6 to 9.2 at height 2.7; tier 9 ends at 23.6 with
        // its riser topping out at 9.2, the edge where add_shell's rim begins.
        const float inner = 7.6f + 1.6f * float(t);
        const float outer = inner + 1.6f;
        const float y = 2.7f + 0.65f * float(t);
        for (int k = 0; k < StadiumBowl::SEGMENTS; ++k) {
            st.set_color(shade(t % 2 == 0 ? even : odd));
            band(st, field, k, inner, y, outer, y, UP);
            // Both points are taken at height 0 to keep the normal horizontal. Their sum points
            // from the pitch centre to the middle of the segment, and the minus turns it inward.
            const QVector3D toward_pitch = -(StadiumBowl::ring_point(segment_angle(k), field, inner, 0) +
                                             StadiumBowl::ring_point(segment_angle(k + 1), field, inner, 0))
                                                .normalized();
            st.set_color(shade(riser));
            band(st, field, k, outer, y, outer, y + 0.65f, toward_pitch);
        }
    }
}

void add_shell(MeshBuilder &st, QVector2D field, const QColor &accent) {
    const QColor band_color = StadiumColor::darkened(accent, 0.32);
    for (int k = 0; k < StadiumBowl::SEGMENTS; ++k) {
        const QVector3D outward = (StadiumBowl::ring_point(segment_angle(k), field, 23.6f, 0) +
                                   StadiumBowl::ring_point(segment_angle(k + 1), field, 23.6f, 0))
                                      .normalized();
        // The wall shade alternates every four segments, which gives 16 pairs around the ring.
        st.set_color(shade(StadiumColor::hex(k % 8 < 4 ? u"3b5462" : u"344955")));
        band(st, field, k, 24.4f, -0.4f, 24.0f, 8.75f, outward);
        st.set_color(shade(band_color));
        band(st, field, k, 24.0f, 8.75f, 24.0f, 9.02f, outward);
        st.set_color(shade(StadiumColor::hex(u"536977")));
        // Slopes from the top of the last riser down to the top of the accent band, closing the
        // gap between stands and wall.
        band(st, field, k, 23.6f, 9.2f, 24.0f, 9.02f, UP);
        st.set_color(shade(StadiumColor::hex(u"526566")));
        // The ground starts 0.01 above the foot of the wall, so the two overlap instead of leaving
        // a slit.
        band(st, field, k, 24.4f, -0.39f, 30.0f, -0.42f, UP);
        st.set_color(shade(StadiumColor::hex(u"3d5353")));
        band(st, field, k, 30.0f, -0.42f, 64.0f, -0.52f, UP);
    }
}

void add_supporters(Node3D *bowl, QVector2D field) {
    const int count = StadiumBowl::SUPPORTER_RINGS * StadiumBowl::SUPPORTERS_PER_RING;
    // No bottom cap: every supporter sits on its tread, and a cap nobody sees would cost 12 of its triangles.
    auto body = PrimitiveMeshes::cylinder(0.32f, 0.32f, 0.2f, 12, int(GameConfig::CROWD_HEIGHT_RINGS), true, false);
    auto instances = InstancedMesh::create(body, count, true, false);
    for (int t = 0; t < StadiumBowl::SUPPORTER_RINGS; ++t) {
        for (int s = 0; s < StadiumBowl::SUPPORTERS_PER_RING; ++s) {
            const int index = StadiumBowl::SUPPORTERS_PER_RING * t + s;
            // Pulls each run of eight supporters toward its middle: neighbours inside a run are
            // 0.955 of a place apart, while the gap between runs is 1.315. Odd rings are also
            // shifted by half a place.
            const double g = double(s % 8) - 3.5;
            const double angle = (s + 0.5 * (t % 2) - 0.045 * g) * TURN / StadiumBowl::SUPPORTERS_PER_RING;
            // Offset 8.4 is the middle of tier 0's tread, and the steps of 1.6 and 0.65 repeat
            // those of add_tiers. With one ring fewer than tiers, the top tread stays empty.
            const QVector3D at = StadiumBowl::ring_point(angle, field, 8.4f + 1.6f * float(t), 3.0f + 0.65f * float(t));
            instances->set_instance_transform(index, Transform3D(StadiumDecor::supporter_pose(index), at));
            instances->set_instance_color(
                index, StadiumColor::darkened(StadiumDecor::supporter_color(at.x() < 0 ? 0 : 1, index), 0.24));
        }
    }
    auto *node = bowl->add_new<InstancedMeshNode>(QStringLiteral("UpperSupporters"), instances,
                                                  StadiumDecor::supporter_material());
    node->set_casts_shadow(false);
}

}  // namespace

QVector3D StadiumBowl::ring_point(double angle, QVector2D field, float offset, float y) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // Raising cosine and sine to 0.58 pushes the ellipse out toward a rectangle: at 45 degrees the
    // factor is about 0.82 instead of 0.71. The sign is taken off and put back because std::pow of
    // a negative base with a fractional exponent is not a number.
    auto curve = [](double v) { return (v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0)) * std::pow(std::fabs(v), 0.58); };
    return QVector3D(float(curve(c) * (field.x() / 2 + offset)), y, float(curve(s) * (field.y() / 2 + offset)));
}

void StadiumBowl::build(const RemoteMarket &market, Node3D *parent, QVector2D field, const QString &theme) {
    const QColor accent = ArenaPresentation::accent(market, theme);
    auto *bowl = parent->add_new<Node3D>(QStringLiteral("StadiumBowl"));

    MeshBuilder stands;
    add_tiers(stands, field);
    add_shell(stands, field, accent);
    auto *mesh =
        bowl->add_new<MeshNode>(QStringLiteral("ContinuousUpperStands"), stands.commit(),
                                ArenaGeometry::textured_material(Qt::white, ArenaGeometry::Finish::BOWL, true));
    mesh->set_casts_shadow(false);

    add_supporters(bowl, field);

    MeshBuilder rail;
    for (int k = 0; k < SEGMENTS; ++k) {
        ArenaGeometry::beam(rail, ring_point(segment_angle(k), field, 23.6f, 9.3f),
                            ring_point(segment_angle(k + 1), field, 23.6f, 9.3f), 0.075f);
    }
    auto *crown = bowl->add_new<MeshNode>(QStringLiteral("OuterCrown"), rail.commit(),
                                          ArenaGeometry::textured_material(accent, ArenaGeometry::Finish::METAL));
    crown->set_casts_shadow(false);
}

}  // namespace kovrat

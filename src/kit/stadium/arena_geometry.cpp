/*
 * Builds the arena's meshes and materials: rounded corner walls, painted lines and complete goals.
 * The shape functions compute points on the ground plane or in goal space and pass them to
 * marking_quad, quad or net_panel, which add vertices and triangles to a MeshBuilder that is
 * committed once per mesh. These three helpers share one winding rule: triangles run clockwise
 * seen from the side their normal points to. goal() ties the parts together, placing posts, net
 * and supports under one group node.
 */
#include "kit/stadium/arena_geometry.h"

#include "core/sim/game_config.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/primitive_meshes.h"
#include "engine/scene/shader_material.h"
#include "engine/scene/standard_material.h"
#include "engine/scene/texture.h"
#include "kit/stadium/stadium_color.h"

#include <cmath>
#include <numbers>

namespace kovrat {
namespace {

// Posts, crossbar, net and supports share these two heights. The net's roof falls from 2.1 at the
// crossbar to 1.65 at the back, a drop of 0.45.
constexpr float CROSSBAR_HEIGHT = 2.1f;
constexpr float NET_BACK_HEIGHT = 1.65f;
// Tied to the divisor 48 in corner_direction: 24 steps of pi / 48 make exactly a quarter turn.
// Changing one alone leaves the corner short or makes it overshoot.
constexpr int CORNER_STEPS = 24;
// 96 steps per full circle are 3.75 degrees each, the same facet angle as 24 steps per corner.
constexpr int RING_STEPS = 96;
const QColor POST_METAL = StadiumColor::hex(u"a9c0c2");

std::shared_ptr<StandardMaterial> textured_standard(const QColor &color, const char *texture) {
    auto m = StandardMaterial::create(color);
    m->roughness = 0.85f;
    m->set_cull(Material::Cull::BACK);
    m->albedo_texture = Texture::load(QString::fromLatin1(texture));
    // Triplanar mapping takes its coordinates from world space, so this material suits meshes
    // built with quad(), which sets no UV.
    m->triplanar = true;
    m->uv_scale = QVector3D(2, 2, 2);
    return m;
}

// Ground points are 2D: their y is the world's z.
QVector3D ground(QVector2D p, float y) { return QVector3D(p.x(), y, p.y()); }

// The centre of a rounded corner and the unit direction at step angle a.
QVector2D corner_centre(int sx, int sz, QVector2D field) {
    // The centre lies one radius in from both edges. With a field 30 long and a radius of 5, it is
    // at x = 10 or -10, by the sign of sx.
    const float r = float(GameConfig::CORNER_RADIUS);
    return QVector2D(float(sx) * (field.x() / 2 - r), float(sz) * (field.y() / 2 - r));
}

QVector2D corner_direction(int sx, int sz, int step) {
    // Step 0 points along x and step 24 along z. The signs mirror the arc into its corner, which
    // also reverses its turning sense when sx and sz differ; the quad helpers correct the winding
    // for that.
    const double a = step * std::numbers::pi / 48.0;
    return QVector2D(float(sx * std::cos(a)), float(sz * std::sin(a)));
}

}  // namespace

std::shared_ptr<Texture> ArenaGeometry::grain() {
    // Loaded on the first call and then held, so the materials share one texture. A null result
    // from a failed load is held as well.
    static const std::shared_ptr<Texture> texture = Texture::load(QString::fromLatin1(STADIUM_GRAIN));
    return texture;
}

std::shared_ptr<ShaderMaterial> ArenaGeometry::marking_material(const QColor &color) {
    auto m = ShaderMaterial::create(QStringLiteral("assets/materials/pitch-marking"));
    // Passed as a QColor, the paint reaches the shader in linear space; a QVector4D would arrive
    // unconverted.
    m->set_parameter(QStringLiteral("paint"), color);
    return m;
}

std::shared_ptr<StandardMaterial> ArenaGeometry::material(const QColor &color) {
    return textured_standard(color, LINE_PAINT);
}

std::shared_ptr<StandardMaterial> ArenaGeometry::trim_material(const QColor &color) {
    auto m = textured_standard(color, BRUSHED_TRIM);
    // Ignores lights, so trim keeps its brightness wherever it stands.
    m->unshaded = true;
    return m;
}

std::shared_ptr<ShaderMaterial> ArenaGeometry::textured_material(const QColor &color, Finish finish, bool vertex_tint) {
    auto m = ShaderMaterial::create(QStringLiteral("assets/materials/stadium-surface"));
    m->set_parameter(QStringLiteral("grain"), grain());
    m->set_parameter(QStringLiteral("tint"), color);
    // The cast stores the finish as an int parameter. The enumerator's number is what the shader
    // compares, so renumbering Finish means changing the shader too.
    m->set_parameter(QStringLiteral("finish"), int(finish));
    m->set_parameter(QStringLiteral("vertex_tint"), vertex_tint);
    return m;
}

// Corners go round the quad: along the outer edge, then back along the inner one.
void ArenaGeometry::marking_quad(MeshBuilder &st, QVector2D outer_a, QVector2D outer_b, QVector2D inner_b,
                                 QVector2D inner_a) {
    st.set_normal(QVector3D(0, 1, 0));
    const QVector2D corners[4] = {outer_a, outer_b, inner_b, inner_a};
    uint32_t first = 0;
    for (int i = 0; i < 4; ++i) {
        // v is 0 on the outer edge and 1 on the inner, telling the shader how far across the line
        // a pixel lies; u stays at 0.5.
        st.set_uv(QVector2D(0.5f, i < 2 ? 0.0f : 1.0f));
        const uint32_t index = st.add_vertex(ground(corners[i], LINE_HEIGHT));
        // The triangles below address first + 1 to first + 3, so the four vertices must be added
        // in a row.
        if (i == 0) first = index;
    }
    const QVector2D e1 = outer_b - outer_a;
    const QVector2D e2 = inner_b - outer_a;
    // The sign of this 2D cross product shows which way the corners turn. For (0,0), (1,0), (1,1)
    // it is 1 and the given order is kept; with (1,-1) as third corner it is -1 and the order is
    // reversed. Without this, mirrored corners would face down.
    if (e1.x() * e2.y() - e1.y() * e2.x() < 0) {
        st.add_triangle(first, first + 3, first + 2);
        st.add_triangle(first, first + 2, first + 1);
    } else {
        st.add_triangle(first, first + 1, first + 2);
        st.add_triangle(first, first + 2, first + 3);
    }
}

// The corners must go round the edge, in either direction, and n is the side to be seen. Vertices
// are not shared with neighbouring quads, which gives flat facets.
void ArenaGeometry::quad(MeshBuilder &st, QVector3D a, QVector3D b, QVector3D c, QVector3D d, QVector3D n) {
    st.set_normal(n);
    const uint32_t ia = st.add_vertex(a);
    const uint32_t ib = st.add_vertex(b);
    const uint32_t ic = st.add_vertex(c);
    const uint32_t id = st.add_vertex(d);
    // Example: a = (0,0,0), b = (1,0,0), c = (1,1,0) and n = (0,0,1) give a product of 1, so the
    // order becomes a, d, c and a, c, b, clockwise seen from +z.
    if (QVector3D::dotProduct(QVector3D::crossProduct(b - a, c - a), n) > 0) {
        st.add_triangle(ia, id, ic);
        st.add_triangle(ia, ic, ib);
    } else {
        st.add_triangle(ia, ib, ic);
        st.add_triangle(ia, ic, id);
    }
}

// A square bar without end caps. `radius` is half the side, so 0.025 makes a bar 0.05 thick. The
// end points must differ, or the bar collapses to nothing.
void ArenaGeometry::beam(MeshBuilder &st, QVector3D a, QVector3D b, float radius) {
    const QVector3D axis = (b - a).normalized();
    // A nearly vertical axis is almost parallel to y, and their cross product would vanish; the x
    // axis then takes over.
    const QVector3D helper = std::fabs(axis.y()) < 0.95f ? QVector3D(0, 1, 0) : QVector3D(1, 0, 0);
    const QVector3D right = QVector3D::crossProduct(axis, helper).normalized() * radius;
    const QVector3D up = QVector3D::crossProduct(axis, right).normalized() * radius;
    const QVector3D corner[4] = {right + up, -right + up, -right - up, right - up};
    for (int i = 0; i < 4; ++i) {
        const QVector3D &p = corner[i];
        const QVector3D &q = corner[(i + 1) % 4];
        // The sum of two neighbouring corner offsets points straight out of the face between them.
        quad(st, a + p, a + q, b + q, b + p, (p + q).normalized());
    }
}

// a and b are the bottom edge, with d above a and c above b. The panel must be flat, since one
// normal serves it all. `slices` sets the mesh subdivision, `cells` only how often the net pattern
// repeats.
void ArenaGeometry::net_panel(MeshBuilder &st, QVector3D a, QVector3D b, QVector3D c, QVector3D d, QVector2D cells,
                              QPoint slices) {
    const QVector3D normal = QVector3D::crossProduct(c - a, b - a).normalized();
    st.set_normal(normal);
    // Interpolates along the bottom and top edges, then between them, so a sloping side panel is
    // divided evenly as well.
    auto point = [&](float u, float v) {
        const QVector3D bottom = a + (b - a) * u;
        const QVector3D top = d + (c - d) * u;
        return bottom + (top - bottom) * v;
    };
    static constexpr int CORNER_U[4] = {0, 1, 1, 0};
    static constexpr int CORNER_V[4] = {0, 0, 1, 1};
    for (int sx = 0; sx < slices.x(); ++sx) {
        for (int sy = 0; sy < slices.y(); ++sy) {
            uint32_t index[4];
            for (int k = 0; k < 4; ++k) {
                const float u = float(sx + CORNER_U[k]) / float(slices.x());
                const float v = float(sy + CORNER_V[k]) / float(slices.y());
                // UV counts net cells, while UV2 runs from 0 to 1 over the panel, so the shader
                // can tell where on the panel it is whatever the cell count.
                st.set_uv(QVector2D(u * cells.x(), v * cells.y()));
                st.set_uv2(QVector2D(u, v));
                index[k] = st.add_vertex(point(u, v));
            }
            st.add_triangle(index[0], index[1], index[2]);
            st.add_triangle(index[0], index[2], index[3]);
        }
    }
}

std::shared_ptr<Mesh> ArenaGeometry::rounded_corner(int sx, int sz, QVector2D field) {
    constexpr float HEIGHT = 1.2f;
    constexpr float THICKNESS = 0.4f;
    const float r = float(GameConfig::CORNER_RADIUS);
    const QVector2D c = corner_centre(sx, sz, field);
    MeshBuilder st;
    for (int i = 0; i < CORNER_STEPS; ++i) {
        const QVector2D d0 = corner_direction(sx, sz, i);
        const QVector2D d1 = corner_direction(sx, sz, i + 1);
        // Facet normal halfway between the two step directions; the inner wall face uses its
        // opposite.
        const QVector3D outward = ground((d0 + d1).normalized(), 0);
        const QVector2D p = c + d0 * r;
        const QVector2D q = c + d1 * r;
        const QVector2D po = c + d0 * (r + THICKNESS);
        const QVector2D qo = c + d1 * (r + THICKNESS);
        // Each step adds the inner face, the outer face and the top. The underside and the two
        // ends of the arc stay open.
        quad(st, ground(p, 0), ground(q, 0), ground(q, HEIGHT), ground(p, HEIGHT), -outward);
        quad(st, ground(po, 0), ground(qo, 0), ground(qo, HEIGHT), ground(po, HEIGHT), outward);
        quad(st, ground(p, HEIGHT), ground(q, HEIGHT), ground(qo, HEIGHT), ground(po, HEIGHT), QVector3D(0, 1, 0));
    }
    return st.commit();
}

std::shared_ptr<Mesh> ArenaGeometry::corner_marking(int sx, int sz, QVector2D field) {
    // The line is centred LINE_INSET inside the wall. With a radius of 5, an inset of 0.2 and a
    // width of 0.1 it runs from 4.85 in to 4.75.
    const float outer = float(GameConfig::CORNER_RADIUS) - LINE_INSET + LINE_WIDTH * 0.5f;
    const QVector2D c = corner_centre(sx, sz, field);
    MeshBuilder st;
    for (int i = 0; i < CORNER_STEPS; ++i) {
        const QVector2D d0 = corner_direction(sx, sz, i);
        const QVector2D d1 = corner_direction(sx, sz, i + 1);
        const QVector2D p = c + d0 * outer;
        const QVector2D q = c + d1 * outer;
        marking_quad(st, p, q, q - d1 * LINE_WIDTH, p - d0 * LINE_WIDTH);
    }
    return st.commit();
}

std::shared_ptr<Mesh> ArenaGeometry::circle_marking(float radius, float width) {
    // `radius` is the middle of the line: radius 3 and width 0.2 paint from 2.9 to 3.1.
    const float outer = radius + width / 2;
    const float inner = radius - width / 2;
    MeshBuilder st;
    auto direction = [](int i) {
        const double t = 2.0 * std::numbers::pi * i / RING_STEPS;
        return QVector2D(float(std::sin(t)), float(std::cos(t)));
    };
    for (int i = 0; i < RING_STEPS; ++i) {
        const QVector2D a = direction(i);
        const QVector2D b = direction(i + 1);
        marking_quad(st, a * outer, b * outer, b * inner, a * inner);
    }
    return st.commit();
}

// Built in the goal's space, with x = 0 on the goal line and `back` behind it, negative for side
// -1.
std::shared_ptr<Mesh> ArenaGeometry::goal_net(float width, int side) {
    const float back = float(side * GameConfig::GOAL_DEPTH);
    const float h = width / 2 - NET_SIDE_INSET;
    // Rounding up keeps cells at most 0.28 wide: a width of 4 gives 14.3, so 15 columns. The back
    // panel has at least 8 slices across, even when a narrow goal has fewer columns.
    const float columns = std::ceil(width / 0.28f);
    const float top = CROSSBAR_HEIGHT;
    const float low = NET_BACK_HEIGHT;
    MeshBuilder st;
    net_panel(st, {back, 0, -h}, {back, 0, h}, {back, low, h}, {back, low, -h}, QVector2D(columns, 6),
              QPoint(std::max(8, int(columns)), 12));
    net_panel(st, {0, top, -h}, {0, top, h}, {back, low, h}, {back, low, -h}, QVector2D(columns, 8));
    // Both sides use the same corner order, so their normals point the same way along z, not both
    // outwards. The net material therefore has to draw both faces.
    for (float z : {-h, h}) {
        net_panel(st, {0, 0, z}, {back, 0, z}, {back, low, z}, {0, top, z}, QVector2D(8, 6));
    }
    return st.commit();
}

// `side` must be -1 or 1, as it scales both the goal's position and its depth. Returns the net's
// node, not the group.
MeshNode *ArenaGeometry::goal(Node3D *parent, QVector2D field, float width, int side) {
    const float back = float(side * GameConfig::GOAL_DEPTH);
    const float post_radius = float(GameConfig::GOAL_POST_RADIUS);
    auto *group = parent->add_new<Node3D>(side < 0 ? QStringLiteral("GoalRed") : QStringLiteral("GoalBlue"));
    // Puts the group's origin on the goal line at mid-width; the parts below are placed relative
    // to it.
    group->set_position(QVector3D(float(side) * field.x() / 2, 0, 0));
    // One material serves posts, crossbar and supports, so a change to it shows on them all.
    const auto metal = textured_material(POST_METAL, Finish::METAL);

    const auto post = PrimitiveMeshes::cylinder(post_radius, post_radius, CROSSBAR_HEIGHT, 20, 0);
    group->add_new<MeshNode>(QStringLiteral("GoalPostNorth"), post, metal)
        ->set_position(QVector3D(0, CROSSBAR_HEIGHT / 2, -width / 2));
    group->add_new<MeshNode>(QStringLiteral("GoalPostSouth"), post, metal)
        ->set_position(QVector3D(0, CROSSBAR_HEIGHT / 2, width / 2));
    auto *crossbar = group->add_new<MeshNode>(QStringLiteral("Crossbar"),
                                              PrimitiveMeshes::cylinder(post_radius, post_radius, width, 20, 0), metal);
    // A quarter turn about x lays the upright cylinder along z, from post to post.
    crossbar->rotate_x(float(std::numbers::pi / 2));
    crossbar->set_position(QVector3D(0, CROSSBAR_HEIGHT, 0));

    auto net_material = ShaderMaterial::create(QStringLiteral("assets/materials/goal-net"));
    net_material->set_parameter(QStringLiteral("grain"), grain());
    net_material->set_parameter(QStringLiteral("back_x"), back);
    // The net is seen from inside and outside the goal alike: from the pitch, the +x goal shows its panels'
    // back faces.
    net_material->set_cull(Material::Cull::NONE);
    net_material->set_blend(Material::Blend::ALPHA);
    auto *net = group->add_new<MeshNode>(QStringLiteral("WovenNet"), goal_net(width, side), net_material);
    net->set_casts_shadow(false);
    // Widens the culling box by 0.5 beyond the net's flat panels.
    net->set_extra_cull_margin(0.5f);
    // Must equal h in goal_net: a width of 4 with an inset of 0.1 gives 1.9.
    net->set_meta(QStringLiteral("half_width"), double(width) * 0.5 - double(NET_SIDE_INSET));

    // The five bars go into one mesh. They stand at the full half width, just outside the inset
    // net.
    MeshBuilder supports;
    for (float z : {-width / 2, width / 2}) {
        beam(supports, {back, 0, z}, {back, NET_BACK_HEIGHT, z}, 0.025f);
        beam(supports, {0, CROSSBAR_HEIGHT, z}, {back, NET_BACK_HEIGHT, z}, 0.025f);
    }
    beam(supports, {back, NET_BACK_HEIGHT, -width / 2}, {back, NET_BACK_HEIGHT, width / 2}, 0.025f);
    group->add_new<MeshNode>(QStringLiteral("NetSupports"), supports.commit(), metal);
    return net;
}

}  // namespace kovrat

/*
 * Builds the lower stands, their crowd with flags and the corner scoreboards, then drives them
 * frame by frame. The seat index ties it together: build lists the seat positions first, and team,
 * colour, pose, flag and phase of motion are all worked out from the index and that list.
 * update_match then advances the clocks, rewrites instance transforms, compares the score with the
 * last one seen to start or cancel the jump, and refreshes the boards. Flag colours and board
 * texts are rewritten only when a key composed from them changes.
 */
#include "kit/stadium/stadium_decor.h"

#include "core/catalog/color_hex.h"
#include "core/sim/match_simulation.h"
#include "core/sim/player_map.h"
#include "core/catalog/remote_market.h"
#include "engine/scene/instanced_mesh.h"
#include "engine/scene/instanced_mesh_node.h"
#include "engine/scene/mesh_builder.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/primitive_meshes.h"
#include "engine/scene/shader_material.h"
#include "engine/scene/standard_material.h"
#include "engine/scene/text_label3d.h"
#include "engine/text/font_library.h"
#include "kit/stadium/arena_geometry.h"
#include "kit/stadium/crowd_support.h"
#include "kit/stadium/crowd_tifo.h"
#include "kit/stadium/goal_notice.h"
#include "kit/stadium/stadium_color.h"
#include "kit/ui/app_style.h"
#include "kit/ui/ui_motion.h"

#include <cmath>
#include <numbers>

// Sections:
//   1. building blocks: flag cloth, supporter bodies, colours, poses and LED panels
//   2. stands, crowd and flags: building the stands and crowd layers, jumps after a goal, flag colours
//   3. corner scoreboards: building the boards and refreshing their headline and score

namespace kovrat {
namespace {

constexpr int TIERS = 3;
// Used to work out how many seats fit along a stand. stand_place spaces them with its own literal
// 0.8, so the two must change together.
constexpr float SEAT_PITCH = 0.8f;
// World units per font pixel on the boards. _refresh_boards uses it as well to turn a measured
// text width into board units.
constexpr float BOARD_PIXEL = 0.008f;
constexpr float BOARD_SCORER_WIDTH = 2.8f;
const QColor NEUTRAL_SHIRT = StadiumColor::hex(u"ecdec2");
const QColor POLE_COLOR = StadiumColor::hex(u"dfd3ae");
const QColor BOARD_WHITE = StadiumColor::hex(u"f7f7ff");

// A per-seat number from 0 up to but not including 1, repeating every 64 seats: seat 70 gives 6 /
// 64 = 0.09375. It travels as the fourth component of the instance custom value.
float seat_value(int seat) { return float(seat % 64) / 64.0f; }

QColor default_flag_color(int team) { return StadiumColor::hex(team == 0 ? u"df3e58" : u"448ee1"); }

}  // namespace

const std::array<QColor, 4> StadiumDecor::RED = {StadiumColor::hex(u"dc526a"), StadiumColor::hex(u"ad4058"),
                                                 StadiumColor::hex(u"ee7582"), StadiumColor::hex(u"832d47")};
const std::array<QColor, 4> StadiumDecor::BLUE = {StadiumColor::hex(u"53a9de"), StadiumColor::hex(u"3e78aa"),
                                                  StadiumColor::hex(u"7ac5ed"), StadiumColor::hex(u"31577e")};

StadiumDecor::StadiumDecor(const RemoteMarket &market, QString name) : Node3D(std::move(name)), _market(market) {}
StadiumDecor::~StadiumDecor() = default;

// --- Building blocks ---

MeshNode *StadiumDecor::add_box(Node3D *parent, const QVector3D &at, const QVector3D &dimensions, const QColor &color,
                                bool concrete) {
    // The key holds the colour with its alpha and the kind, but not the dimensions, so boxes of
    // different sizes can share a material.
    const QString key =
        ColorHex::format(color, true) + (concrete ? QStringLiteral("/concrete") : QStringLiteral("/trim"));
    // operator[] inserts an empty pointer for a new key, and the reference lets the branch below
    // fill that entry in place. It must not be used after another insertion into the hash, which
    // may move the entries.
    std::shared_ptr<Material> &material = static_materials[key];
    if (!material) {
        material =
            concrete
                ? std::shared_ptr<Material>(ArenaGeometry::textured_material(color, ArenaGeometry::Finish::CONCRETE))
                : std::shared_ptr<Material>(ArenaGeometry::trim_material(color));
    }
    auto *box = parent->add_new<MeshNode>(QString(), PrimitiveMeshes::box(dimensions), material);
    box->set_position(at);
    box->set_casts_shadow(false);
    // A plain pointer for lookup only; the box was created as a child of the parent node.
    static_boxes.push_back(box);
    return box;
}

std::shared_ptr<Mesh> StadiumDecor::flag_cloth() {
    // Built on the first call and then shared by all callers, so the returned mesh must not be
    // altered for one user.
    static const std::shared_ptr<Mesh> mesh = [] {
        constexpr int COLUMNS = 16;
        constexpr int ROWS = 8;
        MeshBuilder st;
        st.set_normal(QVector3D(0, 0, 1));
        for (int v = 0; v <= ROWS; ++v) {
            for (int u = 0; u <= COLUMNS; ++u) {
                const QVector2D uv(float(u) / COLUMNS, float(v) / ROWS);
                st.set_uv(uv);
                // The cloth hangs from x = 0, its edge at the pole, out to 1.1, and covers heights
                // 0.15 to 0.8.
                st.add_vertex(QVector3D(uv.x() * 1.1f, 0.15f + uv.y() * 0.65f, 0));
            }
        }
        // Index of a grid point, valid only because the loops above add vertices row by row with
        // 17 in each. For example, u = 3 and v = 2 gives 2 * 17 + 3 = 37.
        auto at = [](int u, int v) { return uint32_t(v * (COLUMNS + 1) + u); };
        for (int u = 0; u < COLUMNS; ++u) {
            for (int v = 0; v < ROWS; ++v) {
                // Wound so that the front face is the +z side the normal names.
                st.add_triangle_facing(at(u, v), at(u + 1, v), at(u + 1, v + 1));
                st.add_triangle_facing(at(u, v), at(u + 1, v + 1), at(u, v + 1));
            }
        }
        return st.commit();
    }();
    return mesh;
}

std::shared_ptr<ShaderMaterial> StadiumDecor::flag_paint() {
    auto m = ShaderMaterial::create(QString::fromLatin1(FLAG_SHADER));
    m->set_parameter(QStringLiteral("grain"), ArenaGeometry::grain());
    m->set_parameter(QStringLiteral("unfurl"), 1.0f);
    // A cloth is seen from both sides as it sways.
    m->set_cull(Material::Cull::NONE);
    return m;
}

double StadiumDecor::stand_place(int column, int columns, int tier) {
    // Draws each run of six seats together: neighbours in a run are 0.774 apart and runs are 0.93
    // apart. The row is centred on 0, and odd tiers are shifted by 0.12 so that heads do not line
    // up. Column 0 of 10 on tier 0 lands at -3.6 + 0.065 = -3.535.
    const double g = double(column % 6) - 2.5;
    return (double(column) - double(columns - 1) * 0.5) * 0.8 - 0.026 * g + 0.12 * double(tier % 2);
}

QColor StadiumDecor::supporter_color(int team, int seat) {
    // Seats in a run of six share a base tone, and m then varies the single seat. Seat 8 has group
    // 1 and m = 57, which 19 divides, so it goes 78 percent toward the neutral shirt. Seat 9 has m
    // = 64 and takes tone 1 moved 26 percent toward tone 0. The seat must not be negative, or the
    // remainders would index outside the palette.
    const int group = seat / 6;
    const int tone = (13 * group + group / 5) % 4;
    const auto &palette = team == 0 ? RED : BLUE;
    const QColor base = palette[size_t(tone)];
    const int m = 7 * seat + group;
    if (m % 19 < 2) return StadiumColor::blended(base, NEUTRAL_SHIRT, 0.78);
    return StadiumColor::blended(base, palette[size_t(m % 4)], 0.26);
}

std::shared_ptr<ShaderMaterial> StadiumDecor::supporter_material() {
    auto m = ShaderMaterial::create(QString::fromLatin1(SUPPORTER_SHADER));
    // The crowd clock and motion parameters are not set here; update_match supplies them for the
    // lower crowd.
    m->set_parameter(QStringLiteral("grain"), ArenaGeometry::grain());
    return m;
}

// The underside is left out: the body always sits on a seat or a step, where no camera sees it.
std::shared_ptr<Mesh> StadiumDecor::supporter_body() {
    static const std::shared_ptr<Mesh> mesh = [] {
        constexpr int SEGMENTS = 16;
        const QVector3D up(0, 1, 0);
        MeshBuilder st;
        for (int k = 0; k < SEGMENTS; ++k) {
            const double ta = 2.0 * std::numbers::pi * k / SEGMENTS;
            const double tb = 2.0 * std::numbers::pi * (k + 1) / SEGMENTS;
            const QVector3D a(float(std::cos(ta)), 0, float(std::sin(ta)));
            const QVector3D b(float(std::cos(tb)), 0, float(std::sin(tb)));
            // One normal for the whole segment, pointing at its middle, so the sides are shaded as
            // flat facets.
            const QVector3D n = (a + b).normalized();
            auto at = [](const QVector3D &d, float r, float y) { return d * r + QVector3D(0, y, 0); };
            ArenaGeometry::quad(st, at(a, 0.34f, -0.11f), at(b, 0.34f, -0.11f), at(b, 0.34f, 0.065f),
                                at(a, 0.34f, 0.065f), n);
            // The bevel goes in by 0.045 and up by 0.045, so the sum of the outward and upward
            // directions is its true 45 degree normal.
            ArenaGeometry::quad(st, at(a, 0.34f, 0.065f), at(b, 0.34f, 0.065f), at(b, 0.295f, 0.11f),
                                at(a, 0.295f, 0.11f), (n + up).normalized());
            st.set_normal(up);
            const uint32_t top = st.add_vertex(at(QVector3D(), 0, 0.11f));
            // The two add_vertex calls may run in either order, but each hands back its own index,
            // so the triangle comes out the same.
            st.add_triangle_facing(top, st.add_vertex(at(a, 0.295f, 0.11f)), st.add_vertex(at(b, 0.295f, 0.11f)));
        }
        return st.commit();
    }();
    return mesh;
}

Basis StadiumDecor::supporter_pose(int seat) {
    // Pose variation computed from the seat alone, so a supporter keeps the same pose on every
    // frame. Tilt stays within 0.13 and lean within 0.08 radians, width runs from 0.88 to 1.08 and
    // height from 0.8 to 1.157. Seat 3 gets tilt 0.13, lean 0.04, width 0.955 and height 0.953.
    // The moduli 11, 9 and 8 make the combination repeat after 792 seats.
    const float tilt = float(((7 * seat) % 11 - 5) * 0.026);
    const float lean = float(((11 * seat) % 9 - 4) * 0.02);
    const float width = float(0.88 + ((13 * seat) % 9) * 0.025);
    const float height = float(0.8 + ((17 * seat) % 8) * 0.051);
    const Basis turned =
        Basis::from_axis_angle(QVector3D(0, 0, -1), tilt) * Basis::from_axis_angle(QVector3D(1, 0, 0), lean);
    // The scale follows the body's own axes, so a tilted body is stretched along its length and
    // not sheared.
    return turned.scaled_local(QVector3D(width, height, width));
}

std::unique_ptr<MeshNode> StadiumDecor::led_panel(const QVector2D &dimensions, const QColor &accent, bool ribbon) {
    auto m = ShaderMaterial::create(QString::fromLatin1(LED_SHADER));
    m->set_parameter(QStringLiteral("accent"), accent);
    m->set_parameter(QStringLiteral("ribbon"), ribbon);
    // The node is returned without a parent; the caller owns it until it hands it to add_child.
    auto node = std::make_unique<MeshNode>(QString(), PrimitiveMeshes::quad(dimensions), m);
    node->set_casts_shadow(false);
    return node;
}

// --- Stands, crowd and flags ---

void StadiumDecor::build(QVector2D field) {
    // The order below matters: the stands read field_size and fill crowd_positions and
    // flag_indices, from which the crowd layers and the supporter groups are then built. The lists
    // are appended to and never cleared, so build is meant to run once per instance.
    field_size = field;
    opening_tifo = add_new<CrowdTifo>(_market);
    opening_tifo->build(field);
    _build_stands();
    _build_crowd_layers();
    supporter_groups = add_new<CrowdSupport>();
    supporter_groups->build(field, crowd_positions, flag_indices);
    _build_scoreboards();
}

void StadiumDecor::_build_stands() {
    const QVector2D field = field_size;
    const QColor step_color = StadiumColor::hex(u"1b354b");
    for (int s : {-1, 1}) {
        for (int t = 0; t < TIERS; ++t) {
            const float height = 1.45f + 0.6f * float(t);
            // The fraction is cut off, so a row never exceeds the available length. A pitch 40
            // deep gives 46 / 0.8 = 57.5, hence 57 seats.
            const int end_columns = int((field.y() + 6.0f) / SEAT_PITCH);
            for (int c = 0; c < end_columns; ++c) {
                // The order in which seats are appended defines the seat index: by side, then
                // tier, then the end stand before the long one. Changing it changes the colour and
                // pose of seats and which of them hold a flag.
                crowd_positions.emplace_back(float(s) * (field.x() / 2 + 4.0f + 1.3f * float(t)), height,
                                             float(stand_place(c, end_columns, t)));
            }
            const float long_z = float(s) * (field.y() / 2 + 3.0f + 1.3f * float(t));
            // The box top lies at 1.3 plus 0.6 per tier, 0.15 under the seat position, which
            // leaves room for the part of the body reaching below its origin.
            add_box(this, {0, 0.45f + 0.6f * float(t), long_z}, {field.x() + 8.0f, 1.7f, 1.2f}, step_color, true);
            const int long_columns = int((field.x() + 6.0f) / SEAT_PITCH);
            for (int c = 0; c < long_columns; ++c) {
                crowd_positions.emplace_back(float(stand_place(c, long_columns, t)), height, long_z);
            }
        }
    }
    crowd_count = qint64(crowd_positions.size());
    for (qint64 i = 0; i < crowd_count; ++i) {
        // Picks one seat in each block of twelve, at a place between 3 and 8 that moves from block
        // to block: seats 3, 20, 31 and 42 for the first four. A short last block may get none.
        // The list comes out in ascending order.
        if (i % 12 == 3 + (5 * (i / 12)) % 6) flag_indices.push_back(i);
    }
}

void StadiumDecor::_build_crowd_layers() {
    // The layer number (0 body, 1 pole, 2 cloth) indexes offsets, meshes, materials and
    // crowd_layers alike. Pole and cloth share the x offset 0.18, so crowd_pose turns both about
    // the same vertical line and the cloth stays on its pole. The offsets must be set before
    // crowd_pose is called below.
    crowd_offsets = {QVector3D(0, 0, 0), QVector3D(0.18f, 0.55f, 0), QVector3D(0.18f, 0.25f, 0)};
    const std::shared_ptr<Mesh> meshes[3] = {supporter_body(), PrimitiveMeshes::box(QVector3D(0.025f, 1.15f, 0.025f)),
                                             flag_cloth()};
    const std::shared_ptr<Material> materials[3] = {
        supporter_material(), ArenaGeometry::textured_material(Qt::white, ArenaGeometry::Finish::METAL, true),
        flag_paint()};
    for (int layer = 0; layer < 3; ++layer) {
        const int count = _layer_size(layer);
        auto instances = InstancedMesh::create(meshes[layer], count, true, true);
        for (int j = 0; j < count; ++j) {
            const int seat = _layer_seat(layer, j);
            const QColor color = layer == 0   ? supporter_color(crowd_team(seat), seat)
                                 : layer == 1 ? POLE_COLOR
                                              : default_flag_color(crowd_team(seat));
            instances->set_instance_transform(j, crowd_pose(layer, seat));
            instances->set_instance_color(j, color);
            instances->set_instance_custom(j, StadiumColor::with_w(color, seat_value(seat)));
        }
        auto *node = add_new<InstancedMeshNode>(QString(), instances, materials[layer]);
        node->set_casts_shadow(false);
        if (layer == 2) {
            // A fixed box, 9 beyond the pitch on each side and 8 high, that holds the cloth in any
            // sway or jump pose: the outermost seat is 6.6 out and the cloth adds at most 1.28.
            node->set_custom_aabb(Aabb(QVector3D(-field_size.x() / 2 - 9, 0, -field_size.y() / 2 - 9),
                                       QVector3D(field_size.x() + 18, 8, field_size.y() + 18)));
        }
        crowd_layers.push_back(node);
    }
}

// Layer 0 has one instance per seat; the pole and flag layers one per flag seat.
int StadiumDecor::_layer_size(int layer) const { return layer == 0 ? int(crowd_count) : int(flag_indices.size()); }

// Turns an instance number into a seat index. The poles and cloths are numbered along
// flag_indices, so their instance j must not be used as a seat directly.
int StadiumDecor::_layer_seat(int layer, int instance) const {
    return layer == 0 ? instance : int(flag_indices[size_t(instance)]);
}

// The side of the pitch decides the team, so a long stand is split at its middle; a seat at
// exactly x = 0 belongs to team 1.
int StadiumDecor::crowd_team(int seat) const { return crowd_positions[size_t(seat)].x() < 0 ? 0 : 1; }

Transform3D StadiumDecor::crowd_pose(int layer, int seat) const {
    const bool active = jumping && jump_time < JUMP_SECONDS && crowd_team(seat) == cheering_team;
    // The negative half of the sine is cut to 0, so supporters hop, land and wait before hopping
    // again, about every 0.57 seconds and at most 0.55 high. The seat % 7 term spreads the
    // take-offs. The lift applies to all three layers, so a flag rises with its holder.
    const double lift = active ? std::max(0.0, std::sin(11.0 * jump_time + 0.17 * (seat % 7))) * 0.55 : 0.0;
    const QVector3D origin =
        crowd_positions[size_t(seat)] + crowd_offsets[size_t(layer)] + QVector3D(0, float(lift), 0);
    // Bodies do not depend on wind_time and need a new pose only while jumping; poles and cloths
    // sway up to 0.18 radians either way, with the seat as phase.
    const Basis basis =
        layer == 0 ? supporter_pose(seat)
                   : Basis::from_axis_angle(QVector3D(0, 1, 0), float(0.18 * std::sin(1.6 * wind_time + seat)));
    return Transform3D(basis, origin);
}

int StadiumDecor::jump_team(const std::array<qint64, 2> &before, const std::array<qint64, 2> &after) {
    const bool red_rose = after[0] > before[0];
    const bool blue_rose = after[1] > before[1];
    // A change from 1:0 to 2:0 gives 0. If both sides rose, or one rose while the other fell, as a
    // restart can cause, no team is named.
    if (red_rose && after[1] == before[1]) return 0;
    if (blue_rose && after[0] == before[0]) return 1;
    return -1;
}

void StadiumDecor::update_match(const MatchSimulation &sim, double dt, const QVariantMap &names,
                                const QVariantMap &styles) {
    if (!opening_tifo) return;  // nothing built yet
    opening_tifo->update_match(sim, styles);
    _update_flag_colors(sim, styles);
    wind_time += dt;
    // The cast holds because _build_crowd_layers gives layer 0 the material from
    // supporter_material.
    const auto supporters = std::static_pointer_cast<ShaderMaterial>(crowd_layers[0]->material_override());
    supporters->set_parameter(QStringLiteral("crowd_clock"), float(wind_time));
    supporters->set_parameter(QStringLiteral("crowd_motion"), _reduced() ? 0.32f : 1.0f);
    // Poles and cloths sway on every update, so they are posed here even when nobody jumps.
    _pose_layers(1);
    _detect_goal(sim);
    if (jumping) {
        // Advances the clock before posing, and clears the flag only afterwards. On the last step
        // jump_time has reached JUMP_SECONDS, so crowd_pose returns no lift and this final pass
        // sets everyone down; clearing the flag first would leave them in mid-air.
        jump_time += dt;
        _pose_layers(0);
        if (jump_time >= JUMP_SECONDS) jumping = false;
    }
    // cheering_team keeps its value after a jump has ended, so -1 is passed explicitly once nobody
    // is jumping.
    supporter_groups->animate(wind_time, jumping ? int(cheering_team) : -1, jump_time, _reduced());
    _refresh_boards(sim, names);
}

bool StadiumDecor::_reduced() const { return reduced_motion || UiMotion::reduced; }

void StadiumDecor::_pose_layers(int first_layer) {
    for (int layer = first_layer; layer < int(crowd_layers.size()); ++layer) {
        InstancedMesh &instances = *crowd_layers[size_t(layer)]->instances();
        const int count = _layer_size(layer);
        for (int j = 0; j < count; ++j) instances.set_instance_transform(j, crowd_pose(layer, _layer_seat(layer, j)));
    }
}

void StadiumDecor::_detect_goal(const MatchSimulation &sim) {
    const int team = jump_team(last_scores, sim.score);
    // A further goal during a jump restarts the clock, for the same team or the other one.
    if (team >= 0) {
        cheering_team = team;
        jump_time = 0.0;
        jumping = true;
        board_goal = true;
    } else if (sim.score != last_scores) {
        // The score changed in a way that names no scoring side. Since jumping is now off,
        // update_match will not pose the bodies, so they are put back on their seats here.
        jumping = false;
        cheering_team = -1;
        board_goal = false;
        _pose_layers(0);
    }
    last_scores = sim.score;
}

void StadiumDecor::_update_flag_colors(const MatchSimulation &sim, const QVariantMap &styles) {
    // Starts from each team's default tint, then lets the first player in sorted order whose style
    // lists colours replace it. Going by sorted ids keeps the choice stable between frames.
    std::array<QColor, 2> colors = {CrowdTifo::tint(_market, QString(), 0), CrowdTifo::tint(_market, QString(), 1)};
    std::array<bool, 2> taken = {false, false};
    for (const QString &id : sim.players.sorted_ids()) {
        const qint64 team = sim.players.find(id)->team;
        if (team != 0 && team != 1) continue;
        if (taken[size_t(team)]) continue;
        const QString style = styles.value(id).toMap().value(QStringLiteral("tifo"), QStringLiteral("none")).toString();
        const QList<QColor> listed = _market.colors(QStringLiteral("tifo"), style);
        if (listed.isEmpty()) continue;
        colors[size_t(team)] = listed.first();
        taken[size_t(team)] = true;
    }
    const QString key = ColorHex::format(colors[0], true) + ColorHex::format(colors[1], true);
    // Unchanged colours cost no instance writes. flag_palette starts empty, so the first pair of
    // colours gets through.
    if (key == flag_palette || crowd_layers.size() < 3) return;
    flag_palette = key;
    InstancedMesh &flags = *crowd_layers[2]->instances();
    for (size_t j = 0; j < flag_indices.size(); ++j) {
        const int seat = int(flag_indices[j]);
        // Only the custom value is replaced, with the same seat_value as at build time; the
        // instance colour keeps the default set there.
        flags.set_instance_custom(int(j), StadiumColor::with_w(colors[size_t(crowd_team(seat))], seat_value(seat)));
    }
}

// --- Corner scoreboards ---

TextLabel3D *StadiumDecor::board_label(Node3D *parent, const QString &value, const QVector2D &at, int size,
                                       const QColor &tint) {
    auto *label = parent->add_new<TextLabel3D>(QString(), value);
    label->set_font_path(QString::fromLatin1(AppStyle::FONT));
    label->set_font_size(size);
    label->set_modulate(tint);
    label->set_outline_size(0);
    label->pixel_size = BOARD_PIXEL;
    label->shaded = false;
    // Text sits 0.02 in front of the LED panel, which is at 0.18, so the two do not fight for the
    // same depth.
    label->set_position(QVector3D(at.x(), at.y(), 0.2f));
    return label;
}

void StadiumDecor::_build_scoreboards() {
    const QColor leg = StadiumColor::hex(u"314f61");
    for (int x : {-1, 1}) {
        for (int z : {-1, 1}) {
            auto *board = add_new<Node3D>(QStringLiteral("CornerScoreboard%1%2").arg(x).arg(z));
            const QVector3D at(float(x) * (field_size.x() / 2 + 2.25f), 7.0f, float(z) * (field_size.y() / 2 + 2.25f));
            board->set_position(at);
            // The target has the board's own height, so the direction is level and the board
            // stands upright while facing the pitch centre.
            board->set_basis(Basis::looking_at(QVector3D(0, 7.0f, 0) - at, QVector3D(0, 1, 0), true));
            // Legs 7 long, centred 3.5 below a board at height 7, reach exactly down to the ground
            // at 0.
            for (float lx : {-1.58f, 1.58f}) add_box(board, {lx, -3.5f, -0.2f}, {0.13f, 7.0f, 0.19f}, leg);
            add_box(board, {0, 0, 0}, {4.8f, 2.5f, 0.25f}, StadiumColor::hex(u"243944"));
            for (float ly : {-1.21f, 1.21f}) add_box(board, {0, ly, 0.15f}, {4.8f, 0.065f, 0.12f}, AppStyle::GOLD);
            board->add_child(led_panel(QVector2D(4.58f, 2.28f), StadiumColor::hex(u"62c9cb")))
                ->set_position(QVector3D(0, 0, 0.18f));
            // Titles, scores, clocks and scorer lines are appended once per board, so index i
            // means the same board in all four lists. _refresh_boards relies on this.
            board_titles.push_back(board_label(board, QStringLiteral("KOVRAT"), {0, 0.82f}, 40, AppStyle::GOLD));
            boards.push_back(board_label(board, QStringLiteral("0 : 0"), {0, 0.07f}, 106, BOARD_WHITE));
            board_clocks.push_back(
                board_label(board, QStringLiteral("00:00"), {0, -0.82f}, 42, StadiumColor::hex(u"b1cde8")));
            board_label(board, QStringLiteral("KRM"), {-1.72f, 0.07f}, 49, StadiumColor::hex(u"ffd5dc"));
            board_label(board, QStringLiteral("MAV"), {1.72f, 0.07f}, 49, StadiumColor::hex(u"d7edff"));
            auto *scorer = board_label(board, QString(), {0.52f, -0.82f}, 37, AppStyle::GOLD);
            scorer->set_name(QStringLiteral("LastGoalScorer"));
            scorer->hide();
            scorer_boards.push_back(scorer);
        }
    }
}

QString StadiumDecor::board_headline(bool finished, bool goal_celebration) {
    if (finished) return QStringLiteral("MAÇ SONU");
    return goal_celebration ? QStringLiteral("GOOOL!") : QStringLiteral("KOVRAT");
}

QString StadiumDecor::board_state(const QString &headline, const std::array<qint64, 2> &score, qint64 seconds,
                                  bool gold, const QString &scorer) {
    // With 65 seconds left and a score of 2:1, the text ends in "KRM 2 : 1 MAV" and "01:05".
    // Anything new shown on a board must be added here, or _refresh_boards will not notice it
    // changing.
    QString state = QStringLiteral("%1\nKRM %2 : %3 MAV\n%4:%5")
                        .arg(headline)
                        .arg(score[0])
                        .arg(score[1])
                        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
                        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    // The score's colour is part of what is shown: without it a final goal's gold would outlive its
    // celebration, the rest of the text staying "MAÇ SONU".
    if (gold) state += QStringLiteral("\naltın");
    if (!scorer.isEmpty()) state += QStringLiteral("\nGOL · ") + scorer;
    return state;
}

void StadiumDecor::_refresh_boards(const MatchSimulation &sim, const QVariantMap &names) {
    // Runs after _detect_goal in the same update, so a goal only turns the board gold if the
    // simulation is celebrating at that moment.
    if (sim.celebration <= 0.0) board_goal = false;
    // Rounded up, so 0.2 seconds left still shows 00:01, and kept from going below zero once time
    // has run out.
    const qint64 seconds = std::max<qint64>(0, qint64(std::ceil(sim.duration - sim.elapsed_seconds())));
    const bool gold = board_goal;
    const QString headline = board_headline(sim.finished, gold);
    const QString scorer = GoalNotice::scorer_text(sim, names);
    const QString state = board_state(headline, sim.score, seconds, gold, scorer);
    if (state == display_state) return;
    display_state = state;
    const QString clock =
        QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    const QString scorer_line = QStringLiteral("GOL · ") + scorer;
    int scorer_size = 37;
    if (!scorer.isEmpty()) {
        const float width =
            FontLibrary::text_width(QString::fromLatin1(AppStyle::FONT), 37, scorer_line) * BOARD_PIXEL;
        // Shrinks the line to fit: a width of 4.0 at size 37 gives 37 * 2.8 / 4.0 = 25.9, so size
        // 25. The inner maximum keeps a zero width out of the division, and below size 12 the text
        // is left wider than the space.
        scorer_size = std::clamp(
            int(std::floor(37.0 * std::min(1.0, BOARD_SCORER_WIDTH / std::max(1.0, double(width))))), 12, 37);
    }
    for (size_t i = 0; i < boards.size(); ++i) {
        boards[i]->set_text(QStringLiteral("%1 : %2").arg(sim.score[0]).arg(sim.score[1]));
        // A two-digit score gets the smaller font to make room between the team names.
        boards[i]->set_font_size(sim.score[0] >= 10 || sim.score[1] >= 10 ? 84 : 106);
        boards[i]->set_modulate(gold ? AppStyle::GOLD : BOARD_WHITE);
        board_titles[i]->set_text(headline);
        board_clocks[i]->set_text(clock);
        QVector3D clock_at = board_clocks[i]->position();
        // The clock moves left to make room for the scorer line beside it, and returns to the
        // middle when there is no scorer.
        clock_at.setX(scorer.isEmpty() ? 0.0f : -1.55f);
        board_clocks[i]->set_position(clock_at);
        scorer_boards[i]->set_visible(!scorer.isEmpty());
        scorer_boards[i]->set_text(scorer.isEmpty() ? QString() : scorer_line);
        scorer_boards[i]->set_font_size(scorer_size);
    }
}

}  // namespace kovrat

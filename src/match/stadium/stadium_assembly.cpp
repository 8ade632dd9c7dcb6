// The stadium's build: everything made once, when the node enters the tree, in a fixed order.
#include "match/stadium/stadium.h"

#include "core/catalog/cosmetic_catalog.h"
#include "core/sim/event_rules.h"
#include "core/sim/game_config.h"
#include "core/sim/match_simulation.h"
#include "core/sim/split_rules.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/primitive_meshes.h"
#include "engine/scene/shader_material.h"
#include "engine/scene/standard_material.h"
#include "engine/scene/text_label3d.h"
#include "kit/stadium/arena_geometry.h"
#include "kit/stadium/arena_lighting.h"
#include "kit/stadium/arena_presentation.h"
#include "kit/stadium/football_geometry.h"
#include "kit/stadium/stadium_bowl.h"
#include "kit/stadium/stadium_color.h"
#include "kit/stadium/stadium_decor.h"
#include "kit/stadium/static_box_batch.h"
#include "kit/stadium/static_mesh_merge.h"
#include "kit/stadium/crowd_support.h"
#include "kit/stadium/crowd_tifo.h"
#include "engine/scene/instanced_mesh_node.h"
#include "kit/ui/ui_motion.h"
#include "match/stadium/split_visuals.h"
#include "match/stadium/sponsor_ribbon.h"
#include "core/catalog/match_palette.h"

#include <cmath>

namespace kovrat {

namespace {

// Taken from the arena geometry so that the straight lines laid here meet the corner and circle
// markings it makes.
constexpr float LINE_WIDTH = ArenaGeometry::LINE_WIDTH;
constexpr float LINE_INSET = ArenaGeometry::LINE_INSET;
constexpr float LINE_HEIGHT = ArenaGeometry::LINE_HEIGHT;
const QColor TERRACE_COLOR(0x1b, 0x35, 0x4b);
const QColor BUMPER_COLOR(0xb9, 0x70, 0xef);
const QColor SNIPER_RED(0xff, 0x6a, 0x70);
const QColor SNIPER_BLUE(0x6d, 0xc7, 0xff);
constexpr const char *CONTACT_SHADOW_SHADER = "ball-contact-shadow";

// Converts by number, so both enums must keep the same values for the same finishes.
ArenaGeometry::Finish kit_finish(Stadium::Finish finish) { return ArenaGeometry::Finish(int(finish)); }

MeshNode *flat_node(Node3D *parent, const QString &name, std::shared_ptr<Mesh> mesh,
                    std::shared_ptr<Material> paint) {
    auto *node = parent->add_new<MeshNode>(name, std::move(mesh), std::move(paint));
    node->set_casts_shadow(false);
    return node;
}

}  // namespace

Stadium::Stadium(const RemoteMarket &market)
    : Node3D(QStringLiteral("Stadium")), _market(market), _reduce_motion(UiMotion::reduced) {
    _local_interpolation.delay_ticks = 0;
    _local_interpolation.continue_motion = false;
}

Stadium::~Stadium() = default;

std::shared_ptr<StandardMaterial> Stadium::material(const QColor &color, bool unshaded) {
    auto result = StandardMaterial::create(color);
    result->roughness = 0.85f;
    result->unshaded = unshaded;
    return result;
}

// Makes a box centred on `at` and records it for the static batching. Materials are cached by
// colour and finish, for example "#1b354b0" for a concrete terrace, so equal boxes share one
// material and can be batched together. The key leaves out alpha: colours that differ only in
// alpha get the material made first.
MeshNode *Stadium::box(const QVector3D &at, const QVector3D &dimensions, const QColor &color, Finish finish) {
    const QString key = color.name(QColor::HexRgb) + QString::number(int(finish));
    // A new key inserts a null pointer, which the branch below fills through this reference.
    // Nothing else may be inserted into the hash while the reference is in use.
    std::shared_ptr<Material> &surface = _box_materials[key];
    if (!surface) {
        surface = ArenaGeometry::textured_material(color, kit_finish(finish));
    }
    auto *node = add_new<MeshNode>(QString(), PrimitiveMeshes::box(dimensions), surface);
    node->set_position(at);
    _static_boxes.push_back(node);
    return node;
}

// Lays a flat strip centred on `at`, whose y becomes the world's z. Without a paint of its own it
// uses the pitch paint, which _build_pitch creates, so that pass must run before such calls.
MeshNode *Stadium::pitch_line(const Vec2 &at, const QVector2D &extent, std::shared_ptr<Material> paint) {
    auto *line = flat_node(this, QString(), PrimitiveMeshes::plane(extent), paint ? paint : _pitch_paint);
    line->set_position(QVector3D(at.x, LINE_HEIGHT, at.y));
    return line;
}

// Without a simulation it returns before marking the stadium as built, so a later call can still
// build it. Once built, further calls change nothing. The frame presented with a time of 0 puts
// the scene into the match's current state before per-frame processing starts.
void Stadium::ready() {
    if (!_sim || _built) {
        return;
    }
    _built = true;
    _build();
    present(0.0);
    set_processing(true);
}

void Stadium::process(double delta_seconds) { present(delta_seconds); }

// The build order is part of the picture: later builders read what earlier ones made (the decor's recorded
// boxes, the batching that must come after every box), and node names carry child counts.
void Stadium::_build() {
    for (auto it = _actor_names.cbegin(); it != _actor_names.cend(); ++it) {
        // The order list is extended before the insert, because afterwards each name would count
        // as known. QVariantMap iterates by key, so these first names are ordered by actor id.
        if (!_scorer_names.contains(it.key())) {
            _scorer_order.append(it.key());
        }
        _scorer_names.insert(it.key(), it.value());
    }
    // Must come before the first use of the theme: the palette, lighting, floor, surround and bowl
    // all read the changed value.
    if (_sim->gameplay == QLatin1String("split") && _arena_theme == QLatin1String("classic")) {
        _arena_theme = QStringLiteral("midnight");
    }
    const Vec2 field = _sim->field;
    const QList<QColor> palette = CosmeticCatalog(_market).arena_palette(_arena_theme, _shared_visuals);
    // A palette with fewer than three colours falls back to this blue-grey for the walls.
    const QColor wall = palette.value(2, QColor(0x2f, 0x4a, 0x5e));
    const QVector2D size(field.x, field.y);
    ArenaLighting::build(_market, this, size, _arena_theme,
                         ArenaPresentation::finish(_market, _arena_theme, _sim->gameplay) == 2);
    // A slab reaching 8 units past the pitch on each side. Its top lies at -0.18 + 0.15 = -0.03,
    // just below ground level, so it does not coincide with surfaces at height 0.
    box(QVector3D(0, -0.18f, 0), QVector3D(field.x + 16, 0.3f, field.y + 16), StadiumColor::darkened(wall, 0.18),
        Finish::PAVING)
        ->set_name(QStringLiteral("StadiumConcourse"));
    _build_pitch(field, wall);
    _build_goal_ends(field, wall);
    if (_sim->gameplay == QLatin1String("split")) {
        _split_effects = add_new<SplitVisuals>();
        _split_effects->reduce_motion = _reduce_motion;
    }
    _build_corners(field, wall);
    _build_variant_props(field);
    _decor = add_new<StadiumDecor>(_market);
    _decor->reduced_motion = _reduce_motion;
    _decor->build(size);
    _build_arena_identity(field, wall);
    ArenaPresentation::surround(_market, this, size, _arena_theme, _decor);
    _sponsors = add_new<SponsorRibbon>();
    _sponsors->build(*_sim);
    StadiumBowl::build(_market, this, size, _arena_theme);
    // The decor starts with the present score as its last one, so a stadium built at 2:1 does not
    // begin with a difference between the two.
    _decor->last_scores = _sim->score;
    _decor->update_match(*_sim, 0.0, _scorer_names, _actor_styles);
    // The tower belongs before the batching and merging, while the ball and camera are added after
    // them: the merge works on the tree as it stands, and those nodes must remain separate to
    // move.
    _build_observation_tower();
    _batch_static_boxes();
    _merge_static_parts();
    _build_ball_and_camera();
    // Score and effect sequence are taken as they are now, so later comparisons start from the
    // moment of the build and not from zero.
    _celebration_score = _sim->score;
    _net_effect_sequence = _sim->effect_sequence;
    _celebration_fx = add_new<Node3D>(QStringLiteral("GoalCelebration"));
}

void Stadium::_build_pitch(Vec2 field, const QColor &wall) {
    const QList<QColor> colours = MatchPalette::gameplay_palette(
        CosmeticCatalog(_market).arena_palette(_arena_theme, _shared_visuals), _sim->gameplay);
    add_child(ArenaPresentation::floor_node(_market, QVector2D(field.x, field.y), colours, _arena_theme, _sim->gameplay));
    _pitch_paint = ArenaGeometry::marking_material(StadiumColor::hex(QString::fromLatin1(ArenaGeometry::LINE_COLOR)));
    for (const float z : {-field.y / 2.0f, field.y / 2.0f}) {
        // The sign points away from the pitch: the line moves inwards by the inset and the wall
        // outwards by half its thickness. With a pitch 20 deep, the wall at z = 10 is centred on
        // 10.2 and spans 10.0 to 10.4, its inner face exactly on the edge. Both stop a corner
        // radius short of each end, where the rounded corners take over.
        const float s = z < 0 ? -1.0f : 1.0f;
        pitch_line(Vec2(0, z - s * LINE_INSET),
                   QVector2D(float(field.x - 2 * GameConfig::CORNER_RADIUS), LINE_WIDTH));
        box(QVector3D(0, 0.6f, z + s * 0.2f), QVector3D(float(field.x - 2 * GameConfig::CORNER_RADIUS), 1.2f, 0.4f),
            wall, Finish::CONCRETE);
    }
    // Shortened by the inset at both ends, so the halfway line ends on the centres of the two
    // touchlines.
    pitch_line(Vec2(0, 0), QVector2D(LINE_WIDTH, field.y - 2 * LINE_INSET));
    flat_node(this, QStringLiteral("CenterCircleMarking"),
              ArenaGeometry::circle_marking(float(GameConfig::CENTER_RADIUS), LINE_WIDTH), _pitch_paint);
}

// Makes the four corners from the sign pairs, each a wall piece and its curved marking. They are
// not made through box(), so they are missing from the list of static boxes and can join a shared
// mesh only in the later merge.
void Stadium::_build_corners(Vec2 field, const QColor &wall) {
    const QVector2D size(field.x, field.y);
    for (const int sx : {-1, 1}) {
        for (const int sz : {-1, 1}) {
            add_new<MeshNode>(QStringLiteral("RoundedCorner%1%2").arg(sx).arg(sz), ArenaGeometry::rounded_corner(sx, sz, size),
                              ArenaGeometry::textured_material(wall, ArenaGeometry::Finish::CONCRETE));
            flat_node(this, QString(), ArenaGeometry::corner_marking(sx, sz, size), _pitch_paint);
        }
    }
}

void Stadium::_build_goal_ends(Vec2 field, const QColor &wall) {
    const QString &gameplay = _sim->gameplay;
    for (const int side : {-1, 1}) {
        // The sponsor ribbon uses the same condition to choose between one unbroken panel and
        // panels with gaps. Change both together, or screens would cross an open goal or leave
        // holes along a closed wall.
        const bool closed = gameplay == QLatin1String("dodgeball") || (gameplay == QLatin1String("penalty") && side < 0);
        if (closed) {
            box(QVector3D(side * (field.x / 2 + 0.2f), 0.6f, 0),
                QVector3D(0.4f, 1.2f, float(field.y - 2 * GameConfig::CORNER_RADIUS)), wall, Finish::CONCRETE);
        } else if (gameplay == QLatin1String("sniper") || gameplay == QLatin1String("arena")) {
            _build_sniper_end(field, side, wall);
        } else if (gameplay == QLatin1String("split")) {
            _build_penalty_box(field, side);
            const int end = side < 0 ? 0 : 1;
            // All three goal widths are built now and stored by kind, with index 0 for the
            // negative end and 1 for the positive one. Only kind 0 starts visible, so changing the
            // width later is a matter of visibility. The penalty box and terraces are outside
            // these nodes and are shared by all three.
            for (const qint64 kind : {qint64(0), qint64(SplitRules::SHRINK), qint64(SplitRules::ENLARGE)}) {
                auto *node = add_new<Node3D>(QStringLiteral("SplitEnd_%1_%2").arg(side).arg(kind));
                const double width = SplitRules::changed_width(_sim->goal_width, kind);
                _build_goal_end(node, field, width, side, wall);
                if (kind != 0) {
                    // A changed goal gets a coloured line across its mouth, as long as the changed
                    // width. The kind serves as index into the colours, so it must stay within
                    // that array.
                    auto *mouth = pitch_line(Vec2(float(side * field.x / 2 - side * 0.2), 0),
                                             QVector2D(1.2f * LINE_WIDTH, float(width)),
                                             ArenaGeometry::marking_material(SplitVisuals::COLORS[size_t(kind)]));
                    // pitch_line() adds to the stadium itself; moving the line under the end's
                    // node makes it appear and vanish with that goal.
                    mouth->reparent(node);
                }
                node->set_visible(kind == 0);
                _split_ends[size_t(end)].insert(kind, node);
            }
            _build_terraces(field, side);
        } else {
            _build_penalty_box(field, side);
            _build_goal_end(this, field, _sim->goal_width, side, wall);
            _build_terraces(field, side);
        }
    }
}

// Draws three sides of the box, the goal line being the fourth. The front line is one line width
// longer than the distance between the side lines, which fills the outer corners.
void Stadium::_build_penalty_box(Vec2 field, int side) {
    const float x = side * field.x / 2;
    const float depth = float(GameConfig::penalty_depth(field));
    const float h = float(GameConfig::penalty_half_width(field, _sim->goal_width));
    pitch_line(Vec2(x - side * depth, 0), QVector2D(LINE_WIDTH, 2 * h + LINE_WIDTH));
    for (const float z : {-h, h}) {
        // Each side line runs from the outer edge of the goal line's stripe to the far edge of the
        // front line. With depth 6, inset 0.1 and width 0.1, it is centred 3.05 from the pitch
        // edge and 6.0 long, so it spans 0.05 to 6.05.
        pitch_line(Vec2(x - side * (depth + LINE_INSET) / 2, z),
                   QVector2D(depth - LINE_INSET + LINE_WIDTH, LINE_WIDTH));
    }
}

void Stadium::_build_terraces(Vec2 field, int side) {
    const float x = side * field.x / 2;
    for (int step = 0; step < 3; ++step) {
        // The steps are centred 4, 5.3 and 6.6 behind the goal line, with tops at 1.3, 1.9 and
        // 2.5. Each is 1.2 deep at a spacing of 1.3, which leaves a gap of 0.1 between them.
        box(QVector3D(x + side * (4 + 1.3f * step), 0.45f + 0.6f * step, 0), QVector3D(1.2f, 1.7f, field.y + 8),
            TERRACE_COLOR, Finish::CONCRETE);
    }
}

// One goal: posts and crossbar, and the net, whose node stands at the centre of the goal line and carries the
// half width of its mouth for the net impact.
void Stadium::_build_goal_end(Node3D *parent, Vec2 field, double width, int side, const QColor &wall) {
    const float x = side * field.x / 2;
    // Each side of the goal gets one stretch of wall and line, from the post to where the corner
    // begins. For a goal 4 wide on a pitch 20 deep with corner radius 2, the stretches run from 2
    // to 8, centred on 5 and -5 with length 6. The half width must stay below `end`, or the
    // lengths turn negative.
    const float start = float(width / 2);
    const float end = float(field.y / 2 - GameConfig::CORNER_RADIUS);
    for (const int zside : {-1, 1}) {
        const float c = zside * (start + end) / 2;
        auto *line = pitch_line(Vec2(x - side * LINE_INSET, c), QVector2D(LINE_WIDTH, end - start));
        line->set_name(QStringLiteral("GoalLine%1%2").arg(side).arg(zside));
        auto *stretch = box(QVector3D(x + side * 0.2f, 0.6f, c), QVector3D(0.4f, 1.2f, end - start), wall,
                            Finish::CONCRETE);
        // Both helpers attach to the stadium, so the pieces of a switchable end are moved under
        // its node to be hidden with it. The wall piece stays in the list of static boxes whatever
        // its parent.
        if (parent != this) {
            line->reparent(parent);
            stretch->reparent(parent);
        }
    }
    _goal_nets.push_back(ArenaGeometry::goal(parent, QVector2D(field.x, field.y), float(width), side));
}

// Builds an end wall with several openings by walking from corner to corner and filling the space
// before each goal. With corners at -10 and 10 and goals 2 wide at -5 and 5, the walls cover -10
// to -6, -4 to 4 and 6 to 10. The centres must be in ascending order, since `previous` is taken as
// the end of the last opening.
void Stadium::_build_sniper_end(Vec2 field, int side, const QColor &wall) {
    const float x = side * field.x / 2;
    float previous = float(-field.y / 2 + GameConfig::CORNER_RADIUS);
    const QString prefix = _sim->gameplay == QLatin1String("arena") ? QStringLiteral("ArenaGoalPocket")
                                                                    : QStringLiteral("SniperGoal");
    auto stretch = [&](float from, float to) {
        // Goals that touch each other or a corner leave no wall between them, and such an empty or
        // negative stretch is skipped.
        if (to - from <= 0) {
            return;
        }
        box(QVector3D(x + side * 0.2f, 0.6f, (from + to) / 2), QVector3D(0.4f, 1.2f, to - from), wall,
            Finish::CONCRETE);
        pitch_line(Vec2(x - side * LINE_INSET, (from + to) / 2), QVector2D(LINE_WIDTH, to - from));
    };
    for (const double c : GameConfig::goal_centers(_sim->gameplay, field)) {
        const double w = GameConfig::goal_lane_width(_sim->gameplay, _sim->goal_width, c);
        stretch(previous, float(c - w / 2));
        // The centre in tenths keeps the pockets' names apart: a goal at -5 on the positive side
        // ends in "1_-50".
        auto *pocket = add_new<Node3D>(prefix + QStringLiteral("%1_%2").arg(side).arg(qRound(c * 10)));
        // The goal builder takes no centre, so the pocket's own position moves the finished goal
        // along the end line.
        pocket->set_position(QVector3D(0, 0, float(c)));
        _goal_nets.push_back(ArenaGeometry::goal(pocket, QVector2D(field.x, field.y), float(w), side));
        previous = float(c + w / 2);
    }
    stretch(previous, float(field.y / 2 - GameConfig::CORNER_RADIUS));
    _build_terraces(field, side);
}

void Stadium::_build_variant_props(Vec2 field) {
    const QString &gameplay = _sim->gameplay;
    if (gameplay == QLatin1String("sniper") || gameplay == QLatin1String("dodgeball")) {
        for (const int side : {-1, 1}) {
            auto *limit = pitch_line(Vec2(float(side * GameConfig::SNIPER_LINE), 0),
                                     QVector2D(0.12f, field.y - 2 * LINE_INSET),
                                     ArenaGeometry::marking_material(side > 0 ? SNIPER_RED : SNIPER_BLUE));
            limit->set_name(side > 0 ? QStringLiteral("SniperLimitRed") : QStringLiteral("SniperLimitBlue"));
        }
    }
    if (gameplay == QLatin1String("spacebounce")) {
        auto fabric = ArenaGeometry::textured_material(BUMPER_COLOR, ArenaGeometry::Finish::FABRIC);
        for (const Vec2 c : GameConfig::bumper_centers(field)) {
            auto *bumper = add_new<MeshNode>(QString(),
                                             PrimitiveMeshes::cylinder(float(GameConfig::BUMPER_RADIUS),
                                                                       float(GameConfig::BUMPER_RADIUS), 0.65f, 32, 1),
                                             fabric);
            // Named after it is added, so the number is the bumper's index among all the stadium's
            // children and depends on what was built before it, not on its place in the list of
            // centres.
            bumper->set_name(QStringLiteral("EventBumper%1").arg(child_count() - 1));
            // Half the height of 0.65, which stands the cylinder on the ground.
            bumper->set_position(QVector3D(c.x, 0.325f, c.y));
        }
    }
    if (gameplay == QLatin1String("arena")) {
        // Labels and shutters are appended in slot order, so an index into either list is the
        // player's slot. The label's text is not set here, and the shutter is hidden until its
        // goal is to be shown closed.
        for (qint64 slot = 0; slot < 4; ++slot) {
            const Vec2 g = EventRules::arena_goal_position(slot, field);
            const QColor colour = MatchPalette::arena_player_color(slot);
            auto *label = add_new<TextLabel3D>(QStringLiteral("ArenaGoalLabel%1").arg(slot));
            label->billboard = true;
            label->set_font_size(64);
            label->pixel_size = 0.007f;
            label->set_modulate(colour);
            label->set_position(QVector3D(g.x, 2.6f, g.y));
            _arena_labels.push_back(label);
            auto *shutter = add_new<MeshNode>(QStringLiteral("ArenaClosedGoal%1").arg(slot),
                                              PrimitiveMeshes::box(QVector3D(0.25f, 1.2f, 4.0f)),
                                              ArenaGeometry::textured_material(StadiumColor::darkened(colour, 0.5),
                                                                               ArenaGeometry::Finish::METAL));
            shutter->set_position(QVector3D(g.x, 0.6f, g.y));
            shutter->hide();
            _arena_shutters.push_back(shutter);
        }
    }
}

// Static batching: the decor's recorded boxes (the roof trims and the surround among them) join the stadium's,
// the coloured trims are merged first, then the remaining visible boxes by parent, material and cell. A box
// that carries children of its own (the press camera body with its lens) is left out here, by rule: hiding a
// merged source would hide its children with it.
void Stadium::_batch_static_boxes() {
    _static_boxes.insert(_static_boxes.end(), _decor->static_boxes.begin(), _decor->static_boxes.end());
    std::vector<MeshNode *> sources;
    sources.reserve(_static_boxes.size());
    for (MeshNode *node : _static_boxes) {
        if (node->child_count() == 0) {
            sources.push_back(node);
        }
    }
    // Both passes get the same sources. The trims must go first, because the general pass takes
    // the boxes still visible after it.
    _batch_stats = StaticBoxBatch::build_colored_trim(sources);
    const StaticBatchStats general = StaticBoxBatch::build(sources);
    for (auto it = general.cbegin(); it != general.cend(); ++it) {
        // Counts with the same name are added up, for example 3 and 5 batches to 8. A name known
        // only to the second pass starts from 0.
        _batch_stats[it.key()] += it.value();
    }
}

// The static parts drawn opaque become one mesh per kind of surface (the batches above among them). What changes
// after the build stays out: the split variant's goal ends and effects, the arena's labels and shutters, the
// nets, the sponsor panels, the crowd and the parts the render audit swaps or hides.
void Stadium::_merge_static_parts() {
    // Lists the nodes the merge must leave alone, since a part baked into a shared mesh could no
    // longer move, hide or change its material by itself. A new part that changes after the build
    // has to be added here. Lists that the current variant leaves empty add nothing.
    std::vector<const Node3D *> kept(_goal_nets.begin(), _goal_nets.end());
    for (const auto &ends : _split_ends) {
        for (const Node3D *end : ends) kept.push_back(end);
    }
    kept.insert(kept.end(), _arena_labels.begin(), _arena_labels.end());
    kept.insert(kept.end(), _arena_shutters.begin(), _arena_shutters.end());
    kept.insert(kept.end(), _decor->crowd_layers.begin(), _decor->crowd_layers.end());
    const Node3D *changing[] = {_split_effects, _sponsors, _decor->opening_tifo, _decor->supporter_groups,
                                find(u"StadiumBowl/UpperSupporters"), find(u"PitchSurface")};
    // Some of these do not exist in each match, such as the split effects outside that variant, so
    // null entries are dropped.
    for (const Node3D *node : changing) {
        if (node) kept.push_back(node);
    }
    _merge_stats = StaticMeshMerge::merge(this, kept);
}

void Stadium::_build_ball_and_camera() {
    const float radius = float(GameConfig::BALL_RADIUS);
    const bool night = ArenaLighting::is_night(_market, _arena_theme);
    // Dims the ball to 0.67 at night. The value is also stored on the node, where later code can
    // read it without working out the theme again.
    const double gain = night ? 0.67 : 1.0;
    _ball_mesh = add_new<MeshNode>(QStringLiteral("Ball"),
                                  FootballGeometry::build(_market, radius, _ball_skin, _shared_visuals, float(gain)));
    _ball_mesh->set_meta(QStringLiteral("gain"), gain);
    // Outside night arenas the shadow pointer stays null, so its users must test it. The quad is 3
    // radii wide, one and a half times the ball's diameter, and is not positioned here.
    if (night) {
        auto shadow = ShaderMaterial::create(QString::fromLatin1(CONTACT_SHADOW_SHADER));
        shadow->set_blend(Material::Blend::ALPHA);
        auto *quad = add_new<MeshNode>(QStringLiteral("BallContactShadow"),
                                       PrimitiveMeshes::plane(QVector2D(3 * radius, 3 * radius)), shadow);
        quad->set_casts_shadow(false);
        _ball_contact_shadow = quad;
    }
    _camera = add_new<Camera3D>(QStringLiteral("Camera"));
    _camera->fov = CAMERA_FOV;
    // A near plane this close keeps geometry right in front of the camera from being cut away.
    _camera->near_plane = 0.05f;
    _camera->make_current();
}

}  // namespace kovrat

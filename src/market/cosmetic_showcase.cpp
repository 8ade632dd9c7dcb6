// Sections:
//   1. constants and helpers
//   2. construction and the world
//   3. the pedestal and the stand
//   4. choosing a product
//   5. view, pause and framing
//   6. the update and its stagings
//   7. the still pose
#include "market/cosmetic_showcase.h"

#include "core/catalog/cosmetic_catalog.h"
#include "core/catalog/remote_market.h"
#include "core/sim/game_config.h"
#include "core/view/goal_cinematic.h"
#include "engine/loop/frame_loop.h"
#include "engine/render/offscreen_renderer.h"
#include "engine/render/viewport_widget.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/directional_light.h"
#include "engine/scene/environment.h"
#include "engine/scene/instanced_mesh.h"
#include "engine/scene/instanced_mesh_node.h"
#include "engine/scene/mesh_builder.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/point_light.h"
#include "engine/scene/primitive_meshes.h"
#include "engine/scene/shader_material.h"
#include "engine/scene/standard_material.h"
#include "engine/scene/viewport3d.h"
#include "engine/scene/world_environment.h"
#include "kit/stadium/arena_geometry.h"
#include "kit/stadium/crowd_tifo.h"
#include "kit/stadium/disc_cosmetics.h"
#include "kit/stadium/football_geometry.h"
#include "kit/stadium/stadium_decor.h"
#include "kit/ui/color_shade.h"
#include "kit/ui/showroom_badge.h"
#include "kit/ui/ui_motion.h"
#include "match/fx/match_cosmetic_fx.h"

#include <QGridLayout>
#include <QTimer>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace kovrat {

// ---------------------------------------------------------------------------------------------------------
// Constants and helpers

namespace {

// Builds one 3D scene up front, then shows, hides, recolours and moves its parts to present the
// chosen product. choose stores the kind and id, resets the clocks, sets visibility and colours,
// and ends in a still pose or a running animation. Both go through advance, which adds to the
// clock, places the subject for the current kind and aims the camera through frame_subject. Poses
// follow from the accumulated time, while burst_cycle and sample decide when particles are
// spawned. advance does nothing unless the widget is visible, so choose sets visibility before
// posing.
const QColor BACKGROUND(0x08, 0x0f, 0x1d);
const QColor TEAM_RED(0xc6, 0x51, 0x56);
const QColor PLAIN_ACCENT(0x6f, 0xa0, 0xd9);
const QColor BADGE_ACCENT(0xb9, 0x92, 0x59);
const QColor FLOOR_BASE(0x10, 0x29, 0x39);
const QColor BADGE_COLORS[] = {QColor(0x9a, 0xba, 0xd7), QColor(0x67, 0xe0, 0xc6), QColor(0xf5, 0xbe, 0x68),
                               QColor(0xa3, 0x8c, 0xff), QColor(0xfa, 0x8c, 0x75)};
const float BALL_RADIUS = float(GameConfig::BALL_RADIUS);
const float PLAYER_RADIUS = float(GameConfig::PLAYER_RADIUS);
// The impact cycle: the ball rests here until the disc reaches it.
const float IMPACT_BALL_X = -0.7f;
// One impact cycle in seconds: the disc closes in until 0.62, the ball rolls until 1.7 and then
// rests until 2.3, when both jump back to their starting places.
const double IMPACT_CYCLE = 2.3;
const double IMPACT_CONTACT = 0.62;
const double GOAL_CYCLE = 2.1;
const double CELEBRATION_LOOP = 3.5;

// Eases from 0 to 1 as x goes from a to b, flat at both ends and clamped outside them; a and b
// must differ. Halfway gives exactly 0.5, and a quarter of the way gives 0.0625 * 2.5, about 0.16.
double smooth(double a, double b, double x) {
    const double u = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return u * u * (3.0 - 2.0 * u);
}

// Linear blend per channel: t = 0 gives `from`, t = 1 gives `to`, and the result is opaque because
// alpha is not passed on. FLOOR_BASE (16, 41, 57) taken 0.28 of the way to PLAIN_ACCENT (111, 160,
// 217) gives about (43, 74, 102).
QColor mixed(const QColor &from, const QColor &to, double t) {
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t));
}

bool on_pedestal(const QString &kind) { return kind == u"disk" || kind == u"ball" || kind == u"badge"; }

// The supporters' banner: a 24 x 12 grid in the xy plane facing +z, centred, so that its unfolding (which
// scales x and y) opens it from the middle.
std::shared_ptr<Mesh> banner_grid(float width, float height, int columns, int rows) {
    MeshBuilder st;
    st.set_normal(QVector3D(0, 0, 1));
    for (int r = 0; r <= rows; ++r) {
        for (int c = 0; c <= columns; ++c) {
            const float u = float(c) / float(columns);
            const float v = float(r) / float(rows);
            st.set_uv(QVector2D(u, v));
            st.add_vertex(QVector3D((u - 0.5f) * width, (v - 0.5f) * height, 0.0f));
        }
    }
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // Vertices were added row by row with columns + 1 in each row, so the one above `a` is
            // columns + 1 further on. With 24 columns the first cell has a = 0, b = 1, d = 25 and
            // gives the triangles (0, 1, 26) and (0, 26, 25).
            const uint32_t a = uint32_t(r * (columns + 1) + c);
            const uint32_t b = a + 1;
            const uint32_t d = a + uint32_t(columns + 1);
            st.add_triangle_facing(a, b, d + 1);
            st.add_triangle_facing(a, d + 1, d);
        }
    }
    return st.commit();
}

// Scale is applied in the object's own axes, then the rotation, then the move to `at`. The angles
// are radians about x, y and z.
Transform3D placed(const QVector3D &at, const QVector3D &euler = {}, const QVector3D &scale = {1, 1, 1}) {
    return Transform3D(Basis::from_euler_yxz(euler).scaled_local(scale), at);
}

}  // namespace

// choose and resizeEvent both test membership here. A kind added to this list without a branch in
// _stage_effect or advance would show just the plain disc standing still.
const QStringList CosmeticShowcase::KINDS{"disk", "ball", "badge", "celebration", "trail", "impact", "goal", "tifo"};

// ---------------------------------------------------------------------------------------------------------
// Construction and the world

CosmeticShowcase::CosmeticShowcase(const RemoteMarket &remote, QWidget *parent, QSize view_size)
    : QWidget(parent), market(remote) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // The offscreen renderer draws the showcase's frames; it must exist to hear the showcase ask for one.
    OffscreenRenderer::instance();
    view = std::make_unique<Viewport3D>(QStringLiteral("ShowcaseView"), view_size, true);
    view->msaa = true;
    view->make_tree_root();
    _build_world();
    surface = new ViewportWidget(view.get(), this);
    surface->setObjectName(QStringLiteral("ShowcaseSurface"));
    surface->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *fill = new QGridLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(surface, 0, 0);
    // The application's frame loop drives the animation (and stops it while the program is paused); without
    // one, a timer of our own does.
    if (FrameLoop *loop = FrameLoop::instance()) {
        // The step is capped at a tenth of a second, so a stall does not make the animation leap.
        // The callback starts disabled because nothing has been chosen yet; set_animating turns it
        // on.
        frame_callback = loop->add_frame_callback(this, 0, [this](const FrameInfo &info) { advance(std::min(0.1, info.delta)); });
        loop->set_enabled(frame_callback, false);
    } else {
        // This timer exists only when no frame loop was found, so a null `frames` means the loop
        // drives the updates. The timer gives no step length; _tick measures it with frame_clock.
        frames = new QTimer(this);
        frames->setInterval(FRAME_MS);
        connect(frames, &QTimer::timeout, this, &CosmeticShowcase::_tick);
    }
}

// Defined here because the header only forward-declares Viewport3D, and the unique_ptr holding it
// needs the complete type to delete it.
CosmeticShowcase::~CosmeticShowcase() = default;

// Creates every node once, whatever product comes later; choose then switches visibility,
// materials and meshes. The last line leaves the viewport disabled, so nothing is drawn before a
// product is chosen.
void CosmeticShowcase::_build_world() {
    std::shared_ptr<Environment> environment = Environment::create();
    environment->background_color = BACKGROUND;
    environment->ambient_color = QColor(0xaa, 0xbf, 0xdc);
    environment->ambient_energy = 0.55f;
    view->add_new<WorldEnvironment>(QStringLiteral("Atmosphere"), environment);
    auto *key = view->add_new<DirectionalLight>(QStringLiteral("KeyLight"));
    key->set_rotation(QVector3D(qDegreesToRadians(-47.0f), qDegreesToRadians(-32.0f), 0.0f));
    key->color = QColor(0xff, 0xf0, 0xdc);
    key->energy = 1.4f;
    rim_light = view->add_new<PointLight>(QStringLiteral("RimLight"));
    rim_light->set_position(QVector3D(-2.5f, 2.8f, -1.6f));
    rim_light->range = 9.0f;
    rim_light->energy = 2.5f;

    // Kept as a member because choose changes its tint to suit each product.
    floor_material = ShaderMaterial::create(QStringLiteral("showroom-floor"));
    floor_material->set_parameter(QStringLiteral("tint"), FLOOR_BASE);
    auto *floor = view->add_new<MeshNode>(QStringLiteral("Floor"), PrimitiveMeshes::plane(QVector2D(110, 110)),
                                          floor_material);
    floor->set_casts_shadow(false);

    _build_plinth();
    _build_tribune();

    actor = view->add_new<MeshNode>(QStringLiteral("Actor"), DiscCosmetics::body_mesh(),
                                    DiscCosmetics::body_material(TEAM_RED));
    badge = view->add_new<ShowroomBadge>();
    // The badge's position is set here once; advance changes only its rotation.
    badge->set_position(QVector3D(0.0f, 1.4f, 0.0f));
    badge->hide();
    fx = view->add_new<MatchCosmeticFX>(market);
    ball = view->add_new<MeshNode>(QStringLiteral("Ball"));
    ball->hide();
    tifo_banner = view->add_new<MeshNode>(QStringLiteral("TifoBanner"), banner_grid(6.25f, 3.35f, 24, 12));
    // The negative turn about x tips the top edge away from the viewer, so the banner's face
    // points forwards and upwards. advance leaves this transform alone and animates the opening
    // through the material.
    tifo_banner->set_transform(placed(QVector3D(0.0f, 2.3f, -1.0f), QVector3D(qDegreesToRadians(-33.5f), 0, 0)));
    tifo_banner->set_casts_shadow(false);
    tifo_banner->hide();

    camera = view->add_new<Camera3D>(QStringLiteral("Camera"));
    camera->fov = 50.0f;
    camera->look_at_from_position(QVector3D(0.0f, 5.5f, 7.0f), QVector3D(0.0f, 0.0f, 0.0f));
    camera->make_current();
    view->set_update_mode(Viewport3D::Update::DISABLED);
}

// ---------------------------------------------------------------------------------------------------------
// The pedestal and the stand

void CosmeticShowcase::_build_plinth() {
    plinth = view->add_new<Node3D>(QStringLiteral("Plinth"));
    struct Layer {
        float radius, height, centre;
        QColor color;
    };
    // The layers are stacked by their centres: the first spans heights 0 to 0.2, the second 0.2 to
    // 0.24 and the third 0.225 to 0.355. The slight overlap leaves no gap, and 0.355 is the height
    // that the disc, ball and badge must clear in advance.
    const Layer layers[] = {{1.65f, 0.2f, 0.1f, QColor(0x12, 0x28, 0x3b)},
                            {1.59f, 0.04f, 0.22f, QColor(0xce, 0xab, 0x67)},
                            {1.52f, 0.13f, 0.29f, QColor(0x26, 0x3d, 0x50)}};
    int index = 0;
    for (const Layer &layer : layers) {
        auto *node = plinth->add_new<MeshNode>(
            QStringLiteral("PedestalLayer%1").arg(++index),
            PrimitiveMeshes::cylinder(layer.radius - 0.035f, layer.radius, layer.height, 64, 1),
            ShowroomBadge::material(layer.color, 0.4f));
        node->set_position(QVector3D(0.0f, layer.centre, 0.0f));
    }
}

// Adds one instanced node for `count` copies of a mesh. The tribune node must already exist, since
// the batch becomes its child and is hidden along with it. The caller fills in the transform of
// each copy; colours are set by the caller or later by _paint_tribune.
InstancedMeshNode *CosmeticShowcase::_tribune_batch(const QString &name, std::shared_ptr<Mesh> mesh,
                                                     std::shared_ptr<Material> material, int count) {
    auto instances = InstancedMesh::create(std::move(mesh), count, true, true);
    auto *node = tribune->add_new<InstancedMeshNode>(name, instances, std::move(material));
    node->set_casts_shadow(false);
    return node;
}

void CosmeticShowcase::_build_tribune() {
    tribune = view->add_new<Node3D>(QStringLiteral("Tribune"));
    tribune->hide();
    using Finish = ArenaGeometry::Finish;
    auto *wall = _tribune_batch(QStringLiteral("BackWall"), PrimitiveMeshes::box(QVector3D(9.25f, 2.7f, 0.17f)),
                                ArenaGeometry::textured_material(Qt::white, Finish::CONCRETE, true), 1);
    wall->instances()->set_instance_transform(0, placed(QVector3D(0.0f, 2.08f, -2.91f)));
    wall->instances()->set_instance_color(0, QColor(0x13, 0x23, 0x32));
    auto *fascias = _tribune_batch(QStringLiteral("Fascias"), PrimitiveMeshes::box(QVector3D(9.25f, 0.31f, 0.2f)),
                                   ArenaGeometry::textured_material(Qt::white, Finish::METAL, true), 2);
    const QVector3D fascia_at[2] = {{0.0f, 0.17f, 1.0f}, {0.0f, 3.47f, -2.78f}};
    for (int i = 0; i < 2; ++i) {
        fascias->instances()->set_instance_transform(i, placed(fascia_at[i]));
        fascias->instances()->set_instance_color(i, QColor(0x24, 0x3b, 0x49));
    }
    const int rows = 7;
    const int seats = 24;
    auto *terraces = _tribune_batch(QStringLiteral("Terraces"), PrimitiveMeshes::box(QVector3D(8.8f, 0.31f, 0.6f)),
                                    ArenaGeometry::textured_material(Qt::white, Finish::CONCRETE, true), rows);
    auto *rails = _tribune_batch(QStringLiteral("Rails"), PrimitiveMeshes::box(QVector3D(8.8f, 0.038f, 0.055f)),
                                 ArenaGeometry::trim_material(QColor(0x77, 0xc3, 0xcb)), rows);
    tribune_fans = _tribune_batch(QStringLiteral("TribuneFans"), StadiumDecor::supporter_body(),
                                  StadiumDecor::supporter_material(), rows * seats);
    for (int r = 0; r < rows; ++r) {
        // Each row is 0.38 higher and 0.57 further back than the one before: row 0 is centred at
        // height 0.23 and depth 0.67, row 6 at 2.51 and -2.75.
        const QVector3D terrace(0.0f, 0.23f + 0.38f * float(r), 0.67f - 0.57f * float(r));
        terraces->instances()->set_instance_transform(r, placed(terrace));
        terraces->instances()->set_instance_color(r, QColor(0x22, 0x37, 0x44));
        // The terrace box reaches 0.155 above and 0.3 in front of its centre, so this offset lays
        // the rail along its upper front edge.
        rails->instances()->set_instance_transform(r, placed(terrace + QVector3D(0.0f, 0.15f, 0.28f)));
        rails->instances()->set_instance_color(r, QColor(0x77, 0xc3, 0xcb));
        for (int c = 0; c < seats; ++c) {
            // Seats are numbered row by row, 0 to 167. The 11.5 below is half of the last column
            // number and centres the row, so it has to change together with `seats`; the outermost
            // fans stand at about 4.08 either side, within the terrace's half width of 4.4.
            const int s = seats * r + c;
            tribune_fans->instances()->set_instance_transform(
                s, placed(terrace + QVector3D((float(c) - 11.5f) * 0.355f, 0.24f, 0.0f),
                          QVector3D(0.1f, float(s % 7) * 0.28f, 0.06f), QVector3D(0.48f, 0.48f, 0.48f)));
        }
    }
    const int flags = 8;
    auto *poles = _tribune_batch(QStringLiteral("FlagPoles"), PrimitiveMeshes::cylinder(0.019f, 0.019f, 0.94f, 8, 1),
                                 ArenaGeometry::trim_material(QColor(0xe0, 0xc6, 0x8d)), flags);
    tribune_flags = _tribune_batch(QStringLiteral("TribuneFlags"), StadiumDecor::flag_cloth(),
                                   StadiumDecor::flag_paint(), flags);
    for (int i = 0; i < flags; ++i) {
        // Even flags go to the left and odd ones to the right, in pairs that climb one row at a
        // time from row 1 to row 4. Flag 5, for example, has k = 3 and stands on the right at
        // height 1.67.
        const float x = i % 2 == 0 ? -3.88f : 3.25f;
        const int k = 1 + i / 2;
        const QVector3D base(x, 0.53f + 0.38f * float(k), 0.68f - 0.57f * float(k));
        // The pole is 0.94 long and placed by its centre, so raising it 0.48 puts its foot just
        // above the base point.
        poles->instances()->set_instance_transform(i, placed(base + QVector3D(0.0f, 0.48f, 0.0f)));
        poles->instances()->set_instance_color(i, QColor(0xe0, 0xc6, 0x8d));
        tribune_flags->instances()->set_instance_transform(
            i, placed(base + QVector3D(0.0f, 0.2f, 0.0f), QVector3D(0.0f, -0.38f + 0.13f * float(i), 0.0f),
                      QVector3D(0.84f, 0.84f, 0.84f)));
    }
}

// Recolours the stand for the current product, so choose must have stored the id first. It changes
// materials, colours and custom data and leaves the placing from _build_tribune as it was.
void CosmeticShowcase::_paint_tribune() {
    tifo_banner->set_material_override(CrowdTifo::paint(market, product, 0));
    for (int i = 0; i < tribune_flags->instances()->instance_count(); ++i) {
        const QColor color = CrowdTifo::flag_color(market, product, 0, i);
        tribune_flags->instances()->set_instance_custom(
            i, QVector4D(color.redF(), color.greenF(), color.blueF(), color.alphaF()));
        tribune_flags->instances()->set_instance_color(i, color);
    }
    const QColor tint = CrowdTifo::tint(market, product, 0);
    for (int i = 0; i < tribune_fans->instances()->instance_count(); ++i) {
        // Seven and eleven share no factor, so eleven fans in a row get eleven different shades,
        // lightened by 0 to 0.32. Fan 1 gets 7 * 0.032 = 0.224 and fan 2 gets 3 * 0.032 = 0.096.
        const QColor color = ColorShade::lightened(tint, double((7 * i) % 11) * 0.032);
        tribune_fans->instances()->set_instance_color(i, color);
        // Unlike the flags, the fourth value here is not alpha: it is a fraction from 0 to 12/13
        // that differs between neighbouring fans.
        tribune_fans->instances()->set_instance_custom(
            i, QVector4D(color.redF(), color.greenF(), color.blueF(), float(i % 13) / 13.0f));
    }
}

// ---------------------------------------------------------------------------------------------------------
// Choosing a product

void CosmeticShowcase::choose(const QString &value, const QString &id, bool still) {
    // Stored before setVisible, because showing the widget can deliver show and resize events at
    // once, and resizeEvent reads the kind.
    kind = value;
    product = id;
    time = 0.0;
    sample = 0.0;
    // No cycle has number -1, so the first burst of the new product fires even when its cycle is
    // 0.
    burst_cycle = -1;
    const bool staged = KINDS.contains(kind);
    setVisible(staged);

    plinth->set_visible(on_pedestal(kind));
    tribune->set_visible(kind == u"tifo");
    badge->set_visible(kind == u"badge");
    actor->set_visible(kind != u"tifo" && kind != u"ball" && kind != u"badge");
    tifo_banner->set_visible(kind == u"tifo" && id != u"none");
    if (kind == u"tifo") _paint_tribune();
    if (kind == u"badge") {
        // An id missing from the list gives -1, which is raised to 0 and takes the first colour.
        // Ids from the fifth onwards share the last one; the 4 is the last index of BADGE_COLORS
        // and must follow its size.
        const qsizetype at = std::max<qsizetype>(0, CosmeticCatalog::BADGES.indexOf(id));
        badge->configure(id, BADGE_COLORS[std::min<qsizetype>(at, 4)]);
    }

    const CosmeticCatalog catalog(market);
    QColor accent = PLAIN_ACCENT;
    if (CosmeticCatalog::FLAIR_KINDS.contains(kind)) {
        accent = catalog.fx_color(id, kind);
    } else if (kind == u"ball") {
        const QList<QColor> palette = catalog.palette(id);
        // A ball with an empty palette keeps the plain accent. Otherwise its first colour is drawn
        // about halfway towards it, which softens a strong ball colour on the floor and rim light.
        if (!palette.isEmpty()) accent = mixed(palette.first(), PLAIN_ACCENT, 0.48);
    } else if (kind == u"badge") {
        accent = BADGE_ACCENT;
    }
    floor_material->set_parameter(QStringLiteral("tint"), mixed(FLOOR_BASE, accent, 0.28));
    rim_light->color = ColorShade::lightened(accent, 0.29);

    _rebuild_disc();

    // advance returns before reaching the particle system for pedestal products and banners, so
    // sparks or a hit wave left by an earlier effect have to be cleared here.
    fx->particles.clear();
    fx->hit_time = 0.0;
    if (fx->hit_wave) fx->hit_wave->hide();
    fx->advance(0.0);

    const bool with_ball = kind == u"ball" || kind == u"impact" || kind == u"goal";
    ball->set_visible(with_ball);
    if (with_ball) {
        // As a product the ball is built large, in its own design, to fill the pedestal. In the
        // effect stagings it is a prop, so it has the match radius and the classic design.
        ball->set_mesh(kind == u"ball" ? FootballGeometry::build(market, 0.92f, id)
                                       : FootballGeometry::build(market, BALL_RADIUS, QStringLiteral("classic")));
    }
    set_animating(staged && !still && !UiMotion::reduced);
    if (!staged) {
        view->set_update_mode(Viewport3D::Update::DISABLED);
        return;
    }
    // Each staged choice drops the viewer's earlier orbit and zoom. This must come before posing,
    // because frame_subject reads both.
    angle = 0.0;
    zoom = 1.0;
    if (still || UiMotion::reduced) {
        pose_still();
    } else {
        // A zero step places everything for time 0, so the first frame drawn does not show the
        // previous product's pose.
        advance(0.0);
        view->set_update_mode(Viewport3D::Update::ALWAYS);
    }
}

// Replaces the face carried by the disc. It is a child of the actor and so follows its movement
// and squash. The product id is a disc skin only for the disk kind; every other kind gets the
// fixed nova skin.
void CosmeticShowcase::_rebuild_disc() {
    // The old face is freed before the pointer is reused; otherwise faces would pile up on the
    // disc with each choice.
    if (face) actor->free_child(face);
    face = nullptr;
    actor->set_material_override(DiscCosmetics::body_material(TEAM_RED));
    const QString skin = kind == u"disk" ? product : QStringLiteral("nova");
    face = actor->add_child(DiscCosmetics::build(market, skin));
    face->set_meta(QStringLiteral("skin"), skin);
    // The impact staging can leave the disc and ball squashed, so both return to normal size here.
    actor->set_scale(QVector3D(1, 1, 1));
    ball->set_scale(QVector3D(1, 1, 1));
}

// ---------------------------------------------------------------------------------------------------------
// View, pause and framing

void CosmeticShowcase::set_view(double value, double magnify) {
    angle = value;
    zoom = magnify;
    // Uses the target left by the last advance, so changing the view moves the camera without
    // moving the animation on.
    frame_subject();
    if (!per_frame && isVisible()) view->render_once();
}

// The clock is not reset, so resuming continues from the paused pose. A showcase that is not
// visible stays disabled whichever value is passed.
void CosmeticShowcase::pause_preview(bool paused) {
    set_animating(isVisible() && !paused);
    if (!isVisible()) {
        view->set_update_mode(Viewport3D::Update::DISABLED);
    } else if (paused) {
        view->render_once();
    } else {
        view->set_update_mode(Viewport3D::Update::ALWAYS);
    }
}

// Places the camera on a circle around the target, with distance, height and starting angle chosen
// by kind. An angle of 0 looks from the front, along +z. For a trail the offset of -0.22 puts the
// camera about 1.11 to the left, 4.98 in front and 2.2 above the target.
void CosmeticShowcase::frame_subject() {
    double distance = 5.1;
    double height = 2.2;
    double offset = -0.22;
    if (kind == u"disk") {
        distance = 2.85;
        height = 3.8;
        offset = 0.0;
    } else if (kind == u"tifo") {
        distance = 8.1;
        height = 2.25;
        offset = -0.12;
    } else if (kind == u"ball" || kind == u"badge") {
        distance = 4.3;
        height = 0.8;
    } else if (kind == u"goal") {
        distance = 5.6;
    }
    const double a = angle + offset;
    const QVector3D from = target + QVector3D(float(distance * std::sin(a)), float(height), float(distance * std::cos(a)));
    // Zoom narrows the field of view rather than moving the camera: 1.0 gives 45 degrees, 1.4
    // about 32 and 0.8 about 56. The clamp applies only here, so magnification() still returns the
    // value that was passed in.
    camera->fov = float(45.0 / std::clamp(zoom, 0.8, 1.4));
    camera->look_at_from_position(from, target);
}

void CosmeticShowcase::set_animating(bool enabled) {
    per_frame = enabled;
    FrameLoop *loop = FrameLoop::instance();
    // frame_callback stays 0 when the constructor found no frame loop, and the timer is used
    // instead. The loop is looked up again and asked for the callback each time, so a loop that
    // has gone or dropped it is not called.
    if (frame_callback != 0 && loop != nullptr && loop->contains(frame_callback)) {
        loop->set_enabled(frame_callback, enabled);
    } else if (frames) {
        if (enabled) {
            // Restarting the clock keeps the time spent stopped out of the first step.
            frame_clock.restart();
            frames->start();
        } else {
            frames->stop();
        }
    }
}

void CosmeticShowcase::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The picture is stretched over the control: drawn at the control's own shape (no wider than
    // MAX_VIEW_WIDTH) it is not distorted.
    if (width() <= 0 || height() <= 0) return;
    QSize pixels = size();
    // Only the width is limited, and the height shrinks in proportion: a 1920 x 600 control is
    // drawn at 960 x 300.
    if (pixels.width() > MAX_VIEW_WIDTH) pixels = pixels.scaled(MAX_VIEW_WIDTH, pixels.height(), Qt::KeepAspectRatio);
    if (pixels == view->size()) return;
    view->set_size(pixels);
    // An animated view redraws by itself, but a still one needs a fresh frame at the new size.
    // isHidden is true only for a widget hidden explicitly, so a showcase laid out before its
    // window appears also gets its picture.
    if (!per_frame && !isHidden() && !kind.isEmpty() && KINDS.contains(kind)) view->render_once();
}

void CosmeticShowcase::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Time spent hidden should not count as part of the first step after showing.
    if (per_frame) frame_clock.restart();
}

void CosmeticShowcase::_tick() {
    // restart returns the milliseconds since the previous tick and begins the next measurement, so
    // no time is lost between ticks. The cap matches the one on the frame loop's callback.
    const double dt = std::min(0.1, double(frame_clock.restart()) / 1000.0);
    advance(dt);
}

// ---------------------------------------------------------------------------------------------------------
// The update and its stagings

void CosmeticShowcase::advance(double dt) {
    // Returning before the additions freezes the clock while hidden, so the animation continues
    // later from the same moment.
    if (!isVisible()) return;
    time += dt;
    sample += dt;
    if (kind == u"tifo") {
        // The cast gives null when the banner has no override or one of another type, and the two
        // parameters are then skipped.
        if (auto paint = std::dynamic_pointer_cast<ShaderMaterial>(tifo_banner->material_override())) {
            paint->set_parameter(QStringLiteral("match_time"), float(time));
            // The added 0.32 starts the banner about 70 % open instead of as a line, and it is
            // fully open after 0.18 seconds.
            paint->set_parameter(QStringLiteral("unfold"), float(smooth(0.0, 0.5, time + 0.32)));
        }
        target = QVector3D(0.0f, 1.53f, -0.8f);
        frame_subject();
        return;
    }
    if (on_pedestal(kind)) {
        target = kind == u"disk" ? QVector3D(0.0f, 0.58f, 0.0f) : QVector3D(0.0f, 1.18f, 0.0f);
        // All three subjects are placed whichever is chosen, as choose shows just one of them. The
        // product ball has radius 0.92, so its centre at 1.32 leaves its underside at 0.40, just
        // above the pedestal. The ball keeps turning, while the badge sways 0.2 radians either
        // side of 0.13.
        actor->set_transform(placed(QVector3D(0.0f, 0.51f, 0.0f), {}, QVector3D(1.65f, 1.65f, 1.65f)));
        ball->set_transform(placed(QVector3D(0.0f, 1.32f, 0.0f), QVector3D(-0.32f, float(0.72 + 0.35 * time), 0.24f)));
        badge->set_rotation(QVector3D(0.0f, float(0.13 + 0.2 * std::sin(0.8 * time)), 0.0f));
        frame_subject();
        return;
    }
    target = QVector3D(0.0f, 0.55f, 0.0f);
    // The default pose comes first so that a staging changes only what it needs. The particles are
    // advanced after the staging has spawned them, and the camera is aimed last because a
    // celebration moves the target.
    actor->set_transform(placed(QVector3D(0.0f, 0.15f, 0.0f)));
    _stage_effect(dt);
    fx->advance(dt);
    frame_subject();
}

void CosmeticShowcase::_stage_effect(double) {
    const double t = std::fmod(time, CELEBRATION_LOOP);
    if (kind == u"celebration") {
        const CelebrationPose pose =
            GoalCinematic::pose(Vec2(0, 0), t, Vec2(30, 20), 0, market.celebration_motion(product));
        // The pose's flat y becomes depth here and its height becomes y. The ground movement is
        // shrunk to 0.65 to keep the disc near the middle of the picture.
        const QVector3D at(0.65f * pose.at.x, float(pose.height), 0.65f * pose.at.y);
        actor->set_transform(placed(at, QVector3D(float(pose.rotation.x), float(pose.rotation.y), float(pose.rotation.z))));
        // The camera follows just 0.6 of the sideways movement, so the disc still visibly travels
        // across the picture.
        target = QVector3D(0.6f * at.x(), 0.7f, 0.0f);
    } else if (kind == u"trail") {
        const double c = time;
        // An ellipse 2.2 wide and 0.96 deep either side of the centre, covered in about 3.3
        // seconds. _emit_trail_pair derives its heading from this path, so the two must change
        // together.
        actor->set_position(QVector3D(float(2.2 * std::sin(1.9 * c)), 0.15f, float(0.96 * std::cos(1.9 * c))));
        // Pairs are limited by time, not frames: with 16 ms steps sample reaches 0.048 on the
        // third, so every third update emits one. A longer step still gives a single pair, because
        // sample goes back to 0 without keeping the remainder.
        if (sample >= 0.04 && product != u"none") {
            sample = 0.0;
            _emit_trail_pair();
        }
    } else if (kind == u"impact") {
        _stage_impact();
    } else if (kind == u"goal") {
        actor->set_position(QVector3D(-1.65f, 0.15f, 0.0f));
        ball->set_transform(placed(QVector3D(0.0f, BALL_RADIUS, 0.48f)));
        const int cycle = int(std::floor(time / GOAL_CYCLE));
        // The cycle number changes at 0, 2.1, 4.2 seconds and so on, and remembering the last one
        // gives one burst per cycle at whatever frame rate.
        if (cycle != burst_cycle) {
            burst_cycle = cycle;
            fx->burst(QVector3D(0.0f, 0.35f, 0.0f), product, 68, true);
        }
    }
}

// The disc slides in and slows down until it touches the ball, then the ball rolls off to the
// right. Positions are computed from the time within the cycle; the burst and the hit are events
// fired once per cycle.
void CosmeticShowcase::_stage_impact() {
    const int cycle = int(std::floor(time / IMPACT_CYCLE));
    const double p = std::fmod(time, IMPACT_CYCLE);
    // The disc's centre when the two edges just meet. The disc starts 1.3 to the left of it and is
    // halfway there at 0.31 seconds.
    const float touching = IMPACT_BALL_X - PLAYER_RADIUS - BALL_RADIUS;
    const float disc_x = touching - 1.3f * float(1.0 - smooth(0.0, IMPACT_CONTACT, p));
    const float u = float(smooth(IMPACT_CONTACT, 1.7, p));
    // Frames seldom land exactly on the contact time, so the first update at or after it fires the
    // hit, and burst_cycle stops later updates in the same cycle from repeating it. The hit begins
    // before hit_weight is read below, so the squash can show in the same update.
    if (p >= IMPACT_CONTACT && cycle != burst_cycle) {
        burst_cycle = cycle;
        fx->begin_hit(Vec2(IMPACT_BALL_X, 0.0f), Vec2(touching, 0.0f), QString());
        fx->burst(QVector3D(IMPACT_BALL_X, 0.24f, 0.0f), product, 12);
    }
    const float h = float(fx->hit_weight());
    actor->set_transform(placed(QVector3D(disc_x, 0.15f, 0.0f), {}, QVector3D(1.0f, 1.0f - 0.17f * h, 1.0f)));
    ball->set_transform(placed(QVector3D(IMPACT_BALL_X + 3.35f * u, BALL_RADIUS, 0.0f),
                               QVector3D(0.0f, 0.0f, -3.35f * u / BALL_RADIUS),
                               QVector3D(1.0f + 0.12f * h, 1.0f - 0.2f * h, 1.0f + 0.12f * h)));
}

void CosmeticShowcase::_emit_trail_pair() {
    const CosmeticCatalog catalog(market);
    const QColor color = catalog.fx_color(product, QStringLiteral("trail"));
    const QString shape_of = market.template_of(QStringLiteral("trail"), product);
    const MarketProduct *recipe = market.recipe(QStringLiteral("trail"), product);
    // A product without a recipe keeps the particles at scale 1.
    const float k = recipe ? float(recipe->scale) : 1.0f;
    QVector3D shape(0.55f, 0.6f, 2.25f);
    if (shape_of == u"frost") {
        shape = QVector3D(0.5f, 2.3f, 0.5f);
    } else if (shape_of == u"ember") {
        shape = QVector3D(0.55f, 2.0f, 2.25f);
    } else if (shape_of == u"petals") {
        shape = QVector3D(1.8f, 0.4f, 0.8f);
    }
    const double c = time;
    // The direction of travel, from the derivative of the ellipse in _stage_effect; the common
    // factor 1.9 disappears on normalizing. Sine and cosine are never both zero, so the vector
    // always has a length.
    const QVector3D heading = QVector3D(float(2.2 * std::cos(1.9 * c)), 0.0f, float(-0.96 * std::sin(1.9 * c))).normalized();
    const QVector3D up(0.0f, 1.0f, 0.0f);
    // Points to the disc's right: moving along +x with y up, it is +z. The right-hand particle,
    // where side is 1, gets the lighter colour.
    const QVector3D lateral = QVector3D::crossProduct(heading, up);
    const float lift = shape_of == u"ember" ? 0.6f : 0.27f;
    for (int side : {-1, 1}) {
        const float s = float(side);
        // Each particle starts behind the disc and to one side, then drifts backwards, outwards
        // and up, so the pair spreads into a widening wake.
        const QVector3D origin = actor->position() + 0.17f * s * lateral - 0.32f * heading;
        const QVector3D velocity = -0.68f * heading + 0.36f * s * lateral + up * lift;
        fx->spawn(origin, velocity, side > 0 ? ColorShade::lightened(color, 0.25) : color, 1.0, shape * k);
    }
}

// ---------------------------------------------------------------------------------------------------------
// The still pose

void CosmeticShowcase::pose_still() {
    time = 0.0;
    sample = 0.0;
    burst_cycle = -1;
    fx->particles.clear();
    fx->hit_time = 0.0;
    if (kind == u"celebration") {
        advance(market.template_of(QStringLiteral("celebration"), product) == u"somersault" ? 0.69 : 0.92);
    } else if (kind == u"trail") {
        // Many short steps are needed because one update emits at most one pair. Each 0.045 step
        // passes the 0.04 limit, so 22 steps lay down 22 pairs over 0.99 seconds, where a single
        // long step would give one.
        for (int i = 0; i < 22; ++i) advance(0.045);
    } else if (kind == u"impact") {
        // The first step lands on the contact time and fires the hit. The second takes the cycle
        // to 0.74, where the ball has rolled only about 0.11 and is still close to the disc.
        advance(0.62);
        advance(0.12);
    } else if (kind == u"goal") {
        // The first short step fires the burst of cycle 0; the second stays in the same cycle, so
        // the burst spreads without being fired again.
        advance(0.01);
        advance(0.44);
    } else if (kind == u"tifo") {
        advance(0.9);
    } else {
        advance(0.0);
    }
    fx->advance(0.0);
    view->render_once();
}

}  // namespace kovrat

/*
 * Builds a configured stadium inside a private world node, gives that world to a SceneView to
 * draw, and steps it from a frame loop callback. The world owns the stadium and, through it, the
 * drill markers; the stage keeps plain pointers to them. Calls about the camera, names and the
 * ball go to the stadium, with field points turned into scene coordinates on the way. At the end
 * the world is taken from the view before it is freed, and memory is given back at once or after
 * an owned view has gone.
 */
#include "shell/stadium_stage.h"

#include "core/base/heap_trim.h"
#include "core/base/log.h"
#include "core/base/monotonic_clock.h"
#include "core/catalog/color_hex.h"
#include "core/catalog/cosmetic_catalog.h"
#include "core/records/practice_record.h"
#include "core/sim/match_simulation.h"
#include "engine/loop/frame_loop.h"
#include "engine/render/offscreen_renderer.h"
#include "engine/render/scene_view.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/primitive_meshes.h"
#include "engine/scene/standard_material.h"
#include "engine/scene/viewport3d.h"
#include "match/stadium/stadium.h"

#include <QCoreApplication>
#include <QTimer>

namespace kovrat {

namespace {

constexpr int MARKER_SEGMENTS = 32;
constexpr float GATE_HEIGHT = 0.035f;
constexpr float GHOST_HEIGHT = 0.18f;
constexpr float GHOST_LIFT = 0.16f;

// A flat vertical cylinder drawn without lighting, see-through and casting no shadow.
std::unique_ptr<MeshNode> marker(const QString &name, double radius, float height, const char *rgba) {
    auto material = StandardMaterial::create(ColorHex::color(QString::fromLatin1(rgba)));
    material->unshaded = true;
    material->set_blend(Material::Blend::ALPHA);
    auto node = std::make_unique<MeshNode>(
        name, PrimitiveMeshes::cylinder(float(radius), float(radius), height, MARKER_SEGMENTS, 1), material);
    node->set_casts_shadow(false);
    return node;
}

}  // namespace

std::unique_ptr<Stadium> StadiumStage::make_stadium(const RemoteMarket &market, const MatchSetup &setup) {
    auto stadium = std::make_unique<Stadium>(market);
    stadium->set_sim(setup.sim);
    stadium->set_moments(setup.moments);
    stadium->set_ball_skin(setup.ball_skin);
    stadium->set_arena_theme(setup.arena_theme);
    stadium->set_shared_visuals(setup.online);
    stadium->set_interpolation(setup.interpolation);
    // The actor's name goes along only when there is a prediction; otherwise the stadium gets an
    // empty one.
    stadium->set_prediction(setup.prediction, setup.prediction ? setup.actor : QString());
    stadium->set_overview(setup.overview);
    stadium->set_overview_angle(setup.overview_angle);
    stadium->set_followed(setup.actor);
    stadium->set_local_actor(setup.actor);
    stadium->set_yaw(setup.yaw);
    for (auto it = setup.actor_names.cbegin(); it != setup.actor_names.cend(); ++it) {
        stadium->set_actor_name(it.key(), it.value());
    }
    stadium->set_actor_skin(setup.actor, setup.disk_skin);
    // A copy, so `setup` stays as it was. The insert replaces a "celebration" entry that the flair
    // may already hold: `celebration_style` wins.
    QVariantMap styles = setup.flair;
    styles.insert(QStringLiteral("celebration"), setup.celebration_style);
    stadium->set_actor_style(setup.actor, styles);
    return stadium;
}

// `scene_view` must not be null here, though it may go before the stage does. `sim` is kept as a
// plain pointer, so the simulation has to live for as long as positions are asked for.
StadiumStage::StadiumStage(const RemoteMarket &market, SceneView *scene_view, const MatchSetup &setup, View owned)
    : view(scene_view), ownership(owned), world(std::make_unique<Node3D>(QStringLiteral("World"))), sim(setup.sim) {
    // The first painted frame of this match, in milliseconds from the moment its stage was asked for: the
    // figure that tools read for the time to the first match frame. The stadium's build counts: it is part
    // of the wait.
    const qint64 asked_ms = MonotonicClock::msec();
    // The menus' offscreen pictures are kept as images while the match plays: their context and its copies
    // go back to the system before the match's own are made.
    OffscreenRenderer::set_aside();
    // The root comes first: the stadium is built when it enters a tree, so adding it to a world
    // that is already one builds it right here, inside the time counted from `asked_ms`.
    world->make_tree_root();
    built = world->add_child(make_stadium(market, setup));
    view->set_world(world.get());
    // The lambda has to disconnect a connection that exists only after connect() returns. Both
    // share this handle, which is filled in by the assignment and read when a frame arrives.
    auto first_frame = std::make_shared<QMetaObject::Connection>();
    *first_frame = connect(view, &SceneView::frame_drawn, this, [this, asked_ms, first_frame] {
        // The view can be showing another world by now. Its frames are passed over and the
        // connection stays until a frame of this world is drawn.
        if (view->world() != world.get()) {
            return;
        }
        QObject::disconnect(*first_frame);
        Log::event(QStringLiteral("match"), {{QStringLiteral("first_frame_ms"), MonotonicClock::msec() - asked_ms}});
    });
    // Without a frame loop the stage still shows its world but does not step it, and
    // `frame_callback` stays 0.
    if (FrameLoop *loop = FrameLoop::instance()) {
        frame_callback = loop->add_frame_callback(this, FRAME_PRIORITY, [this](const FrameInfo &info) {
            // The step comes before the repaint request, so the picture shows this frame's state.
            // update() only schedules a paint; the view is checked because it can be destroyed
            // while the callback lives on.
            world->propagate_process(info.delta);
            if (view) {
                view->update();
            }
        });
    }
}

StadiumStage::~StadiumStage() {
    // Only a view that still shows this world is emptied: a stage made later may have put its own
    // world in a shared view, and that one must stay.
    if (view && view->world() == world.get()) {
        view->set_world(nullptr);
    }
    // Cleared first because it points into the world that the next line frees.
    built = nullptr;
    world.reset();
    // The stadium's meshes and images, and under a software driver the view's buffers, textures, programs and
    // its context's state, go back to the system once the view has gone: the menus after a match then hold
    // what they held before it.
    if (view && ownership == View::OWNED) {
        // Deferred: the HUD over the view (its child) may be handling the tap that ended the match.
        QObject::connect(view, &QObject::destroyed, [] {
            // The stage has ended by the time this runs, so the lambda captures nothing of it, and
            // the later pass hangs on the application object instead.
            give_back_freed_memory();
            QTimer::singleShot(WINDOW_REDRAWN_MS, qApp, [] { give_back_freed_memory(); });
        });
        view->deleteLater();
    } else {
        // Also the way taken when an owned view was destroyed before the stage: there is nothing
        // left to wait for.
        give_back_freed_memory();
    }
}

Vec2 StadiumStage::command_move(Vec2 stick, double yaw) const { return built->command_move(stick, yaw); }
void StadiumStage::set_yaw(double yaw) { built->set_yaw(yaw); }
bool StadiumStage::overview() const { return built->overview(); }
void StadiumStage::set_overview(bool overview) { built->set_overview(overview); }
void StadiumStage::set_overview_angle(double degrees) { built->set_overview_angle(degrees); }
double StadiumStage::hit_presentation_tick() const { return built->hit_presentation_tick(); }

// Markers are made as needed and kept for reuse. After a call with three gates, one with two
// leaves the third marker in the list, but hidden, since index 2 is no longer below the size. A
// `visible_gate` outside the list, such as -1, hides them all.
void StadiumStage::set_drill_markers(const QList<Vec2> &gates, int visible_gate, std::optional<Vec2> ghost) {
    while (gate_markers.size() < gates.size()) {
        gate_markers.append(built->add_child(
            marker(QStringLiteral("PracticeGate%1").arg(gate_markers.size()), PracticeRecord::GATE_RADIUS, GATE_HEIGHT,
                   "ebbb5666")));
    }
    for (qsizetype i = 0; i < gate_markers.size(); ++i) {
        const bool shown = i < gates.size() && i == visible_gate;
        gate_markers[i]->set_visible(shown);
        if (i < gates.size()) {
            // The field lies flat in the scene: a field point's y becomes the scene's z, and the
            // scene's y is the height.
            gate_markers[i]->set_position(QVector3D(gates[i].x, GATE_HEIGHT, gates[i].y));
        }
    }
    // Made on the first call that brings a ghost; later calls without one only hide it.
    if (ghost && !ghost_marker) {
        ghost_marker = built->add_child(marker(QStringLiteral("PracticeGhost"), GameConfig::PLAYER_RADIUS, GHOST_HEIGHT, "9cddfa77"));
    }
    if (ghost_marker) {
        ghost_marker->set_visible(ghost.has_value());
        if (ghost) {
            ghost_marker->set_position(QVector3D(ghost->x, GHOST_LIFT, ghost->y));
        }
    }
}

void StadiumStage::set_roster_names(const QVariantMap &members) { built->set_roster_names(members); }

void StadiumStage::set_active(bool active) {
    // 0 means that no callback was registered, so there is nothing to switch.
    if (FrameLoop *loop = FrameLoop::instance(); loop && frame_callback != 0) {
        loop->set_enabled(frame_callback, active);
    }
}

QWidget *StadiumStage::widget() { return view; }

QVariantMap StadiumStage::scorer_names() const { return built->scorer_names(); }
QString StadiumStage::cinematic_phase() const { return built->cinematic_phase(); }

// The simulated position goes along with the request, or the zero point when there is no
// simulation or it does not know the actor.
Vec2 StadiumStage::visual_position(const QString &actor) const {
    const PlayerState *player = sim ? sim->players.find(actor) : nullptr;
    return built->visual_position(actor, player ? player->position : Vec2());
}

Vec2 StadiumStage::visual_ball() const { return built->visual_ball(); }

// Field point (2, 5) at height 1 becomes scene point (2, 1, 5). The size is rounded to whole
// pixels, and without a camera there is no result.
std::optional<QPointF> StadiumStage::project(Vec2 field_point, double height, QSizeF size) const {
    if (!built->camera()) {
        return std::nullopt;
    }
    return built->camera()->project(QVector3D(field_point.x, float(height), field_point.y), size.toSize());
}

QString StadiumStage::arena_label() const {
    const CosmeticCatalog catalog(built->market());
    const QStringList ids = catalog.style_ids(QStringLiteral("arena"));
    const QStringList labels = catalog.style_labels(QStringLiteral("arena"));
    // The two lists are read in parallel: the position of the theme's id picks its label. A theme
    // that the catalogue does not list is shown by its id.
    const qsizetype index = ids.indexOf(built->arena_theme());
    return index >= 0 ? labels.value(index) : built->arena_theme();
}

void StadiumStage::set_rear_visible(bool visible) { built->set_rear_visible(visible); }

// A null image while the stadium has no rear viewport, so callers have to check before drawing it.
QImage StadiumStage::rear_image() const { return built->rear_viewport() ? built->rear_viewport()->image() : QImage(); }

}  // namespace kovrat

#pragma once

#include "core/sim/game_config.h"
#include "core/sim/pose_map.h"
#include "core/view/goal_cinematic.h"
#include "core/view/snapshot_interpolation.h"
#include "core/sim/vec2.h"
#include "core/view/visual_frame.h"
#include "engine/scene/node3d.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QVector2D>
#include <QVector3D>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace kovrat {

class Camera3D;
class MatchCosmeticFX;
class MatchMoments;
class MatchSimulation;
class Material;
class Mesh;
class MeshNode;
class RemoteMarket;
class ShaderMaterial;
class SplitVisuals;
class SponsorRibbon;
class StadiumDecor;
class StandardMaterial;
class TextLabel3D;
class Viewport3D;
class VisualPrediction;

// The 3D scene of one running match: pitch, walls, goals, pitchside screens, the press stand, the discs, the ball
// and the cameras, built in code from the simulation's pitch and variant when the node enters the tree, then
// presented once per rendered frame from a render buffer (its own, fed by the simulation at delay 0, or an online
// authority's) and the prediction of the local disc. It only reads the match: nothing here writes to `sim`.
//
// The creator sets the configuration, then adds the node; the build reads it. The class is spread over
// files by concern: assembly, per-frame presentation, cameras, goal effects and the press stand.
class Stadium : public Node3D {
public:
    static constexpr double PRESS_FLASH_SECONDS = 0.22;
    static constexpr double DISC_HEIGHT = 0.12;  // the disc centre is drawn this high
    static constexpr float CAMERA_FOV = 82.0f;
    static constexpr float CELEBRATION_FOV = 64.0f;
    static constexpr float REAR_FOV = 70.0f;
    static constexpr double FPS_CAMERA_PITCH = 0.12;
    static constexpr qsizetype MAX_SCORER_NAMES = 64;
    // A goal event older than this many ticks when first seen starts no net impact.
    static constexpr qint64 NET_EVENT_TICKS = 24;
    static constexpr double NET_FLOOR_SPEED = 4.5;
    static constexpr double NET_RIPPLE_SECONDS = 0.6;
    // Team colours of the discs and nameplates; the other screens keep their own team colours on purpose.
    static inline const QColor RED_DISC = QColor(0xf4, 0x5f, 0x65);
    static inline const QColor BLUE_DISC = QColor(0x55, 0xb7, 0xfa);
    static inline const QColor RED_NAMEPLATE = QColor(0xff, 0xc1, 0xba);
    static inline const QColor BLUE_NAMEPLATE = QColor(0xb6, 0xe5, 0xff);

    // Surface finishes of the arena kit's textured boxes.
    enum class Finish { CONCRETE = 0, METAL = 1, FABRIC = 2, PAVING = 3, BOWL = 4 };

    // Reads the cosmetics and the market products from `market` (which must outlive it).
    explicit Stadium(const RemoteMarket &market);
    ~Stadium() override;

    const RemoteMarket &market() const { return _market; }

    // --- Configuration, set before the node enters the tree (the build reads it) ---
    MatchSimulation *sim() const { return _sim; }
    void set_sim(MatchSimulation *simulation) { _sim = simulation; }
    MatchMoments *moments() const { return _moments; }
    void set_moments(MatchMoments *moments) { _moments = moments; }
    const QString &ball_skin() const { return _ball_skin; }
    void set_ball_skin(const QString &skin) { _ball_skin = skin; }
    // The split variant shows its "classic" arena as "midnight": after the build this is the arena shown.
    const QString &arena_theme() const { return _arena_theme; }
    void set_arena_theme(const QString &theme) { _arena_theme = theme; }
    // True online: palettes ignore downloaded content palettes, so every player sees the same colours.
    bool shared_visuals() const { return _shared_visuals; }
    void set_shared_visuals(bool shared) { _shared_visuals = shared; }
    const QVariantMap &actor_names() const { return _actor_names; }  // actor id -> display name
    void set_actor_name(const QString &actor, const QString &name) { _actor_names.insert(actor, name); }
    const QVariantMap &actor_skins() const { return _actor_skins; }  // actor id -> disc skin id
    void set_actor_skin(const QString &actor, const QString &skin) { _actor_skins.insert(actor, skin); }
    const QVariantMap &actor_styles() const { return _actor_styles; }  // actor id -> {kind: style id}
    void set_actor_style(const QString &actor, const QVariantMap &styles) { _actor_styles.insert(actor, styles); }
    // The local player's goal celebration, as the controller hands it in; it stands for the local actor's own
    // "celebration" style when its flair names none.
    const QString &celebration_style() const { return _celebration_style; }
    void set_celebration_style(const QString &style) { _celebration_style = style; }
    // Online: the authority's render buffer and its prediction of `actor`'s disc (either may be null).
    SnapshotInterpolation *interpolation() const { return _interpolation; }
    void set_interpolation(SnapshotInterpolation *buffer) { _interpolation = buffer; }
    VisualPrediction *prediction() const { return _prediction; }
    const QString &predicted_actor() const { return _predicted_actor; }
    void set_prediction(VisualPrediction *prediction, const QString &actor) {
        _prediction = prediction;
        _predicted_actor = actor;
    }
    // The reduced-motion setting at the time the stadium is made (the global flag of the interface kit); it damps
    // the goal-net ripple, the crowd's motion and stills the split bubbles.
    bool reduce_motion() const { return _reduce_motion; }
    void set_reduce_motion(bool reduced) { _reduce_motion = reduced; }

    // --- View, changed at any time ---
    bool overview() const { return _overview; }
    void set_overview(bool overview) { _overview = overview; }
    double overview_angle() const { return _overview_angle; }  // degrees; negative: the standard mount
    void set_overview_angle(double degrees) { _overview_angle = degrees; }
    const QString &followed() const { return _followed; }  // the actor the player camera follows
    void set_followed(const QString &actor) { _followed = actor; }
    const QString &local_actor() const { return _local_actor; }
    void set_local_actor(const QString &actor) { _local_actor = actor; }
    double yaw() const { return _yaw; }  // the controller copies the HUD's yaw into it every fixed tick
    void set_yaw(double yaw) { _yaw = yaw; }

    // --- Products of the build ---
    Camera3D *camera() const { return _camera; }
    const std::vector<MeshNode *> &static_boxes() const { return _static_boxes; }
    StadiumDecor *decor() const { return _decor; }

    // --- Per-frame state ---
    const QHash<QString, MeshNode *> &discs() const { return _discs; }
    // The fraction of the current fixed step elapsed at this frame; read from the frame loop when it runs.
    double step_fraction() const;

    // --- Cameras and rear view ---

    // --- Goal cinematic, rings, net and power ring ---
    // The cosmetic particles and the kick's contact ring, made on the first presented frame.

    // --- Build products and presentation state, read by the parts that show or check the match ---
    MeshNode *ball_contact_shadow() const { return _ball_contact_shadow; }
    const std::vector<MeshNode *> &goal_nets() const { return _goal_nets; }
    const std::array<QHash<qint64, Node3D *>, 2> &split_ends() const { return _split_ends; }
    SplitVisuals *split_effects() const { return _split_effects; }
    SponsorRibbon *sponsors() const { return _sponsors; }
    const std::vector<TextLabel3D *> &arena_labels() const { return _arena_labels; }
    const std::vector<MeshNode *> &arena_shutters() const { return _arena_shutters; }
    Node3D *celebration_fx() const { return _celebration_fx; }
    const std::array<qint64, 2> &celebration_score() const { return _celebration_score; }
    qint64 net_effect_sequence() const { return _net_effect_sequence; }
    const QHash<QString, TextLabel3D *> &nameplates() const { return _nameplates; }
    const QHash<QString, QString> &applied_skins() const { return _applied_skins; }
    MeshNode *self_marker() const { return _self_marker; }
    Camera3D *rear_camera() const { return _rear_camera; }
    int celebration_team() const { return _celebration_team; }
    MeshNode *active_net() const { return _active_net; }
    double net_travel_time() const { return _net_travel_time; }
    MeshNode *power_ring() const { return _power_ring; }
    MatchCosmeticFX *cosmetic_fx() const { return _cosmetic_fx; }
    MeshNode *ball_mesh() const { return _ball_mesh; }
    const QHash<QString, qint64> &batch_stats() const { return _batch_stats; }
    // The merge of the static parts into one mesh per kind of surface: {sources, meshes}.
    const QHash<QString, qint64> &merge_stats() const { return _merge_stats; }
    const QVariantMap &scorer_names() const { return _scorer_names; }
    const SnapshotInterpolation &local_interpolation() const { return _local_interpolation; }
    const VisualFrame &visual_frame() const { return _visual_frame; }
    const QHash<QString, QVector3D> &smooth_positions() const { return _smooth_positions; }
    double contact_sync_weight() const { return _contact_sync_weight; }
    Vec2 visual_ball() const { return _visual_ball; }
    Viewport3D *rear_viewport() const { return _rear_viewport; }
    bool rear_visible() const { return _rear_visible; }
    const QString &cinematic_phase() const { return _cinematic_phase; }

    // --- Operations other parts call ---
    // The tick now on screen; kick sounds and effects fire when it reaches their tick.
    double hit_presentation_tick() const;
    Vec2 visual_position(const QString &actor, Vec2 fallback) const;
    QString actor_style(const QString &actor, const QString &kind) const;
    void set_roster_names(const QVariantMap &members);
    static QString clean_name(const QString &value);
    // The input command's move for the HUD's stick: unchanged in the player view; in the overview the stick's
    // screen direction turned into the yaw's frame, so the disc moves the way the stick points on screen.
    Vec2 command_move(Vec2 stick, double aim_yaw) const;
    QVector3D overview_mount() const;
    void set_rear_visible(bool enabled);
    // One frame with the frame time `dt`; the engine calls it through process, the build and the warm-up
    // directly with 0.
    void present(double dt);

    // --- Building blocks ---
    MeshNode *box(const QVector3D &at, const QVector3D &dimensions, const QColor &color, Finish finish);
    MeshNode *pitch_line(const Vec2 &at, const QVector2D &extent, std::shared_ptr<Material> paint = nullptr);
    static std::shared_ptr<StandardMaterial> material(const QColor &color, bool unshaded = false);

    // --- Pure rules of the presentation, used by the steps above ---
    // The film clock after a frame: it runs at the frame rate (at most 0.1 s a frame), never behind the
    // simulation's elapsed time and never past the film's length.
    static double next_cinematic_clock(double clock, double dt, double elapsed, double duration);
    // The team whose rings a change of score shows, -1 for none.
    static int decide_celebration_team(const std::array<qint64, 2> &before, const MatchSimulation &simulation,
                                       bool cinematic_running);
    // Seconds the ball takes from the goal line to the back of the net.
    static double goal_net_travel_time(double remaining, double ball_velocity_x);
    // The poses shifted so opponents running beside the predicted local disc keep the distance they have in
    // the buffered `frame`.
    PoseMap align_fps_opponents(const PoseMap &poses, const VisualFrame &frame) const;

protected:
    void ready() override;
    void process(double delta_seconds) override;

private:
    // Assembly passes.
    void _build();
    void _build_pitch(Vec2 field, const QColor &wall);
    void _build_goal_ends(Vec2 field, const QColor &wall);
    void _build_variant_props(Vec2 field);
    void _build_goal_end(Node3D *parent, Vec2 field, double width, int side, const QColor &wall);
    void _build_corners(Vec2 field, const QColor &wall);
    void _build_sniper_end(Vec2 field, int side, const QColor &wall);
    void _build_penalty_box(Vec2 field, int side);
    void _build_terraces(Vec2 field, int side);
    void _build_ball_and_camera();
    void _build_arena_identity(Vec2 field, const QColor &wall);
    void _build_observation_tower();
    MeshNode *_tower_box(const QVector3D &at, const QVector3D &dimensions, const QColor &color);
    MeshNode *_camera_lens(Node3D *parent, float front, float rear, float depth, float z, const QColor &color);
    void _batch_static_boxes();
    void _merge_static_parts();

    // Per-frame passes.
    bool _respawn_check();
    void _update_arena_labels();
    bool _sample_frame(bool respawn);
    PoseMap _render_poses() const;
    void _blend_local(PoseMap &poses, bool buffered);
    void _drop_departed();
    void _update_discs(const PoseMap &poses, double dt);
    MeshNode *_make_disc(const QString &id, qint64 team);
    void _apply_skin(MeshNode *disc, const QString &id);
    void _place_ball(double dt);
    void _update_local_marker();
    void _update_nameplates();
    bool _buffered() const;
    QColor _disc_color(const QString &id, qint64 team) const;

    // Cameras.
    void _place_cameras();

    // Goal effects.
    void _apply_goal_cinematic(double dt);
    std::optional<ReplayFrame> _replay_frame(qint64 goal_tick, double t);
    void _pose_film_discs(const std::optional<ReplayFrame> &frame, const QString &lead, const CelebrationPose &pose,
                          qint64 team, double t);
    void _aim_film_camera(const std::optional<ReplayFrame> &frame, const QVector3D &focus, double t);
    void _update_celebration(double dt);
    void _update_goal_net(double dt, bool respawned);
    void _start_goal_net_contact(Vec2 goal_at);
    void _update_power_indicator();
    void _update_split_ends();
    void _update_cosmetic_fx(double dt);

    const RemoteMarket &_market;
    MatchSimulation *_sim = nullptr;
    MatchMoments *_moments = nullptr;
    QString _ball_skin = QStringLiteral("classic");
    QString _arena_theme = QStringLiteral("classic");
    bool _shared_visuals = false;
    bool _overview = false;
    double _overview_angle = -1.0;
    QString _followed = QStringLiteral("local");
    QString _local_actor;
    double _yaw = -M_PI / 2.0;
    QVariantMap _actor_names;
    QVariantMap _actor_skins;
    QVariantMap _actor_styles;
    QString _celebration_style;
    SnapshotInterpolation *_interpolation = nullptr;
    VisualPrediction *_prediction = nullptr;
    QString _predicted_actor;
    bool _reduce_motion;
    Camera3D *_camera = nullptr;
    std::vector<MeshNode *> _static_boxes;
    StadiumDecor *_decor = nullptr;
    QHash<QString, MeshNode *> _discs;

    // Build products and per-frame state; the accessors above show the first of them.
    MeshNode *_ball_mesh = nullptr;
    QHash<QString, qint64> _batch_stats;  // the static batching's record (sources, batched, batches, ...)
    QHash<QString, qint64> _merge_stats;
    QVariantMap _scorer_names;
    SnapshotInterpolation _local_interpolation;
    VisualFrame _visual_frame;
    QHash<QString, QVector3D> _smooth_positions;
    double _contact_sync_weight = 0.0;
    Vec2 _visual_ball;
    Viewport3D *_rear_viewport = nullptr;
    bool _rear_visible = false;
    QString _cinematic_phase;
    MeshNode *_ball_contact_shadow = nullptr;
    std::vector<MeshNode *> _goal_nets;
    std::array<QHash<qint64, Node3D *>, 2> _split_ends;
    SplitVisuals *_split_effects = nullptr;
    SponsorRibbon *_sponsors = nullptr;
    std::vector<TextLabel3D *> _arena_labels;
    std::vector<MeshNode *> _arena_shutters;
    Node3D *_celebration_fx = nullptr;
    std::array<qint64, 2> _celebration_score{0, 0};
    qint64 _net_effect_sequence = 0;
    QHash<QString, TextLabel3D *> _nameplates;
    QHash<QString, QString> _applied_skins;
    MeshNode *_self_marker = nullptr;
    Camera3D *_rear_camera = nullptr;
    int _celebration_team = -1;
    MeshNode *_active_net = nullptr;
    double _net_travel_time = 0.0;
    MeshNode *_power_ring = nullptr;
    MatchCosmeticFX *_cosmetic_fx = nullptr;
    Node3D *_observation_tower = nullptr;
    Node3D *_arena_identity = nullptr;
    double _overview_roll = 0.0;
    qint64 _cinematic_goal = -1;
    double _cinematic_clock = 0.0;
    qsizetype _cinematic_clip = -1;  // index into moments->clips, -1 when none
    double _celebration_time = 0.0;
    double _net_contact_age = 0.0;
    std::shared_ptr<Material> _pitch_paint;
    QStringList _scorer_order;  // insertion order of scorer_names, oldest first
    std::optional<std::array<QVariant, 3>> _presentation_key;
    QHash<QString, qint64> _press_serials;
    QHash<QString, double> _press_flashes;
    QVector3D _net_ball_from;
    QVector3D _net_ball_to;
    std::shared_ptr<Mesh> _ring_mesh;
    std::shared_ptr<StandardMaterial> _ring_material;
    QHash<QString, std::shared_ptr<Material>> _box_materials;
    Vec2 _previous_ball;
    bool _has_previous_ball = false;
    bool _cinematic_was_running = false;
    bool _built = false;
};

}  // namespace kovrat

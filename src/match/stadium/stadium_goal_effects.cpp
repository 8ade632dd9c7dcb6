// What the stadium shows around a goal: the cinematic (celebration film and replay), the gold rings of the
// scoring team, the ball carried into the net that bulges, the split goal ends and the power variant's ring.
#include "match/stadium/stadium.h"

#include "core/catalog/remote_market.h"
#include "core/sim/effect_event.h"
#include "core/view/goal_cinematic.h"
#include "core/view/match_moments.h"
#include "core/sim/match_simulation.h"
#include "core/view/visual_prediction.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/primitive_meshes.h"
#include "engine/scene/shader_material.h"
#include "engine/scene/standard_material.h"
#include "kit/ui/app_style.h"
#include "core/view/view_settings.h"

#include <algorithm>
#include <cmath>

namespace kovrat {

namespace {

// Turns the state of the simulation into goal visuals frame by frame; nothing here writes back to
// the simulation. _apply_goal_cinematic picks the phase, keeps the film clock and poses discs,
// ball and camera. The phase it leaves in _cinematic_phase is what _update_celebration and
// _update_goal_net read, so they need it settled first to act on the current frame. The net carry
// overrides the ball's position, and the power ring copies whatever position the ball mesh then
// has. Goals reach the rings through a changed score, but the net through numbered effect events.
const QColor POWER_EMPTY(0x74, 0xc9, 0xcf);
const QColor POWER_FULL(0xff, 0xe3, 0x5c);
const QColor POWER_RING(0xff, 0xd2, 0x69);
constexpr double MAX_FILM_STEP = 0.1;
// Caps the net clock per frame. The shortest flight is 0.07 s, so even after a long stall the
// first step covers about 71% of the way and the ball is still seen before it lands.
constexpr double MAX_NET_STEP = 0.05;
constexpr double RING_SECONDS = 1.9;
constexpr double PRACTICE_RING_SECONDS = 2.0;

QVector3D to3(const CinematicVector &v) { return QVector3D(float(v.x), float(v.y), float(v.z)); }

// Gameplays listed here get no film: _apply_goal_cinematic treats them as having an empty phase,
// which leaves their goals to the timed rings.
bool has_cinematic(const QString &gameplay) {
    return gameplay != QLatin1String("dodgeball") && gameplay != QLatin1String("penalty") &&
           gameplay != QLatin1String("arena");
}

// Mixes channel by channel and passes no alpha, so the result is opaque. Callers keep t within 0
// to 1.
QColor mixed(const QColor &a, const QColor &b, double t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// A net whose override is absent or is not a shader material is passed over silently, so callers
// need not check.
void set_net(MeshNode *net, const QString &name, const ShaderParameter &value) {
    if (auto *shader = dynamic_cast<ShaderMaterial *>(net->material_override().get())) {
        shader->set_parameter(name, value);
    }
}

}  // namespace

double Stadium::next_cinematic_clock(double clock, double dt, double elapsed, double duration) {
    // The film advances by frame time for smoothness, but never lags behind the simulation's
    // elapsed time unless the duration stops it. With clock 1.0, dt 0.5 and elapsed 1.05 the step
    // is cut to 0.1 and gives 1.1; with elapsed 1.4 it jumps to 1.4.
    return std::min(std::max(clock + std::min(dt, MAX_FILM_STEP), elapsed), duration);
}

double Stadium::goal_net_travel_time(double remaining, double ball_velocity_x) {
    // The floor speed keeps a nearly still ball from crawling to the net. The lower bound also
    // matters when nothing remains to travel: 0 becomes 0.07, so _update_goal_net can divide by
    // the result.
    return std::clamp(remaining / std::max(std::abs(ball_velocity_x), NET_FLOOR_SPEED), 0.07, 0.27);
}

int Stadium::decide_celebration_team(const std::array<qint64, 2> &before, const MatchSimulation &simulation,
                                     bool cinematic_running) {
    const qint64 red = simulation.score[0] - before[0];
    const qint64 blue = simulation.score[1] - before[1];
    // Only a single new goal for one side names a team. From {1, 0} to {1, 1} gives 1; a reset, a
    // jump of two or a change on both sides gives -1.
    int team = red == 1 && blue == 0 ? 0 : (blue == 1 && red == 0 ? 1 : -1);
    // During the film the goal record outranks the score difference, which may be zero because the
    // new score was already stored.
    if (cinematic_running && simulation.goal_record) {
        team = int(simulation.goal_record->team);
    }
    // Checked last so that it overrides both the score and the record: any other finish reason
    // shows no rings.
    if (simulation.finish_reason != QLatin1String("normal")) {
        team = -1;
    }
    return team;
}

void Stadium::_apply_goal_cinematic(double dt) {
    QString phase = has_cinematic(_sim->gameplay) ? GoalCinematic::phase(*_sim) : QString();
    if (phase.isEmpty()) {
        _cinematic_goal = -1;
        _cinematic_phase.clear();
        // Runs once, on the first frame after a film. Without it a disc would keep the tilt of its
        // last celebration pose.
        if (_cinematic_was_running) {
            for (MeshNode *disc : std::as_const(_discs)) {
                disc->set_rotation(QVector3D(0, 0, 0));
            }
            _cinematic_clip = -1;
        }
        _cinematic_was_running = false;
        return;
    }
    const qint64 goal_tick = _sim->goal_record ? _sim->goal_record->tick : -1;
    // A different goal tick means a new film: the clock starts at the simulation's elapsed time,
    // not zero, so a view that joins late is in step, and the old clip index is dropped.
    if (goal_tick != _cinematic_goal) {
        _cinematic_clip = -1;
        _cinematic_clock = GoalCinematic::elapsed(*_sim);
        _cinematic_goal = goal_tick;
    } else {
        _cinematic_clock = next_cinematic_clock(_cinematic_clock, dt, GoalCinematic::elapsed(*_sim),
                                               GoalCinematic::duration(*_sim));
    }
    const double t = _cinematic_clock;
    const QString lead = _sim->goal_show ? _sim->goal_show->lead : QString();
    const Vec2 origin = _sim->goal_show ? _sim->goal_show->position : Vec2();
    const qint64 team = _sim->goal_record ? _sim->goal_record->team : 0;
    // The pose time stops at POSE_SECONDS, so the lead holds the final pose while t runs on for
    // the camera and the hops.
    const CelebrationPose pose =
        GoalCinematic::pose(origin, std::min(t, GoalCinematic::POSE_SECONDS), _sim->field, team,
                            _market.celebration_motion(actor_style(lead, QStringLiteral("celebration"))));
    const std::optional<ReplayFrame> frame = phase == QLatin1String("replay") ? _replay_frame(goal_tick, t) : std::nullopt;
    // A replay phase without a frame is stored as "celebration", so the rings, the net and the
    // camera all treat it as one instead of waiting for pictures that do not exist.
    _cinematic_phase = frame || phase != QLatin1String("replay") ? phase : QStringLiteral("celebration");
    _cinematic_was_running = true;
    _pose_film_discs(frame, lead, pose, team, t);
    _aim_film_camera(frame, QVector3D(pose.at.x, float(pose.height), pose.at.y), t);
    if (_self_marker) {
        _self_marker->hide();
    }
    set_rear_visible(false);
}

// The replay's moment of the goal's clip, found once per goal; nothing without a store or a usable clip.
std::optional<ReplayFrame> Stadium::_replay_frame(qint64 goal_tick, double t) {
    if (!_moments) {
        return std::nullopt;
    }
    for (qsizetype i = 0; i < qsizetype(_moments->clips.size()); ++i) {
        if (_moments->clips[size_t(i)].tick == goal_tick) {
            _cinematic_clip = i;
            break;
        }
    }
    // The index is a member and may come from an earlier frame, so it is checked against the
    // current list before use; -1 means no clip was found.
    if (_cinematic_clip < 0 || _cinematic_clip >= qsizetype(_moments->clips.size())) {
        return std::nullopt;
    }
    // Maps film time to replay progress: 0 when the celebration seconds are over, 0.5 halfway
    // through the replay seconds, 1 at their end.
    return GoalCinematic::replay_frame(_moments->clips[size_t(_cinematic_clip)],
                                       (t - GameConfig::GOAL_CELEBRATION_SECONDS) / GameConfig::GOAL_REPLAY_SECONDS);
}

// The replay's poses, else the lead's celebration move and the scoring teammates' hops; then every disc is
// settled so none overlaps another or leaves the pitch (the lead keeps its place during the celebration).
void Stadium::_pose_film_discs(const std::optional<ReplayFrame> &frame, const QString &lead,
                               const CelebrationPose &pose, qint64 team, double t) {
    PoseMap ground;
    for (const auto &[id, player] : _sim->players) {
        MeshNode *disc = _discs.value(id);
        if (!disc) {
            continue;
        }
        // Cleared for each disc first, since only the lead's branch sets a rotation; otherwise its
        // tilt would carry over into the replay.
        disc->set_rotation(QVector3D(0, 0, 0));
        if (frame && frame->poses.contains(id)) {
            const Vec2 at = frame->poses.value(id);
            disc->set_position(QVector3D(at.x, float(DISC_HEIGHT), at.y));
        } else if (id == lead) {
            disc->set_position(QVector3D(pose.at.x, float(pose.height), pose.at.y));
            disc->set_rotation(to3(pose.rotation));
        } else if (player.team == team) {
            // Teammates keep the ground position they already have and change only in height. The
            // absolute sine gives a hop about every 0.45 s (pi / 7), peaking 0.35 above the
            // resting height.
            QVector3D at = disc->position();
            at.setY(float(DISC_HEIGHT + std::abs(std::sin(7.0 * t)) * 0.35));
            disc->set_position(at);
        }
        // Opponents are collected too, though nothing above moved them, because the settling has
        // to see every drawn disc.
        ground.append(id, Vec2(disc->position().x(), disc->position().z()));
    }
    const PoseMap settled =
        VisualPrediction::contact_safe_poses(ground, _sim->field, _sim->goal_width, frame ? QString() : lead);
    for (const auto &[id, at] : settled) {
        MeshNode *disc = _discs.value(id);
        // Settling works on the ground plane only; keeping y preserves the hops and the lead's
        // height.
        disc->set_position(QVector3D(at.x, disc->position().y(), at.y));
        // Stores the film's final place as the smoothed position, so both agree when the film lets
        // go of the disc.
        _smooth_positions.insert(id, disc->position());
    }
}

// The replay is seen from the standard overview mount whatever the angle setting; the celebration from the
// orbiting camera around the lead.
void Stadium::_aim_film_camera(const std::optional<ReplayFrame> &frame, const QVector3D &focus, double t) {
    _ball_mesh->set_scale(QVector3D(1, 1, 1));
    if (frame) {
        // Only the replay places the ball here. In the celebration its position is left alone, so
        // that _update_goal_net can carry it.
        _ball_mesh->set_position(QVector3D(frame->ball.x, float(GameConfig::BALL_RADIUS), frame->ball.y));
        const CameraMount mount = ViewSettings::overview_camera_mount(_sim->field);
        _camera->fov = CAMERA_FOV;
        _camera->look_at_from_position(QVector3D(float(mount.x), float(mount.height), float(mount.distance)),
                                      QVector3D(0, 0, 0));
        return;
    }
    _camera->fov = CELEBRATION_FOV;
    const CinematicVector eye = GoalCinematic::celebration_camera({focus.x(), focus.y(), focus.z()}, t, _sim->field);
    _camera->look_at_from_position(to3(eye), focus);
}

void Stadium::_update_celebration(double dt) {
    const bool cinematic = !_cinematic_phase.isEmpty();
    // Besides a changed score, a running film with no team chosen triggers a decision, which
    // covers a score stored before the film began.
    if (_sim->score != _celebration_score || (cinematic && _celebration_team < 0)) {
        const int team = decide_celebration_team(_celebration_score, *_sim, cinematic);
        _celebration_score = _sim->score;
        _celebration_time = 0.0;
        _celebration_team = team;
        // Rings of an earlier goal go first, so two goals in quick succession never stack their
        // bursts.
        _celebration_fx->free_children();
        if (team >= 0) {
            // One mesh and one material serve all the bursts, so a single colour change below
            // fades every ring together. Alpha blending is what makes that fade visible.
            if (!_ring_mesh) {
                _ring_mesh = PrimitiveMeshes::torus(0.75f, 0.81f, 28, 4);
                _ring_material = material(AppStyle::GOLD, true);
                _ring_material->set_blend(Material::Blend::ALPHA);
            }
            for (const auto &[id, player] : _sim->players) {
                if (player.team != team) {
                    continue;
                }
                auto *burst = _celebration_fx->add_new<Node3D>(QStringLiteral("Burst"));
                // The burst remembers the player's id rather than a pointer, so it can be looked
                // up again each frame and a player who has left is simply not found.
                burst->set_meta(QStringLiteral("actor"), id);
                burst->add_new<MeshNode>(QStringLiteral("Shockwave"), _ring_mesh, _ring_material)->set_casts_shadow(false);
            }
        }
    }
    // In a film the rings follow the simulation's clock; elsewhere they count frame time from the
    // score change.
    _celebration_time = cinematic ? GoalCinematic::elapsed(*_sim) : _celebration_time + dt;
    const bool shown = _celebration_team >= 0 &&
                       (_cinematic_phase == QLatin1String("celebration") ||
                        (!cinematic && _celebration_time < PRACTICE_RING_SECONDS));
    _celebration_fx->set_visible(shown);
    if (!shown) {
        return;
    }
    const double a = std::clamp(_celebration_time / RING_SECONDS, 0.0, 1.0);
    // Cubic ease-out from 0.72 to 3.5: fast at first, then slowing. Halfway (a = 0.5) 87.5% of the
    // growth is done, a scale of about 3.15.
    const float scale = float(0.72 + (3.5 - 0.72) * (1.0 - std::pow(1.0 - a, 3.0)));
    QColor gold = AppStyle::GOLD;
    // Fully opaque until a = 0.35, about 0.67 s, and transparent at 1.9 s, just before the 2.0 s
    // limit hides the rings outside a film.
    gold.setAlphaF(float(1.0 - GoalCinematic::smoothstep(0.35, 1.0, a)));
    _ring_material->albedo_color = gold;
    for (int i = 0; i < _celebration_fx->child_count(); ++i) {
        Node3D *burst = _celebration_fx->child(i);
        const QString id = burst->meta(QStringLiteral("actor")).toString();
        const PlayerState *player = _sim->players.find(id);
        burst->set_visible(player != nullptr);
        if (!player) {
            continue;
        }
        // The drawn disc is preferred because smoothing or the film may place it away from the
        // simulated position, which is only the fallback.
        const auto drawn = _discs.constFind(id);
        const QVector3D at = drawn != _discs.constEnd() ? (*drawn)->position()
                                                       : QVector3D(player->position.x, 0, player->position.y);
        burst->set_position(QVector3D(at.x(), float(DISC_HEIGHT), at.z()));
        burst->child(0)->set_scale(QVector3D(scale, scale, scale));
    }
}

void Stadium::_update_goal_net(double dt, bool respawned) {
    for (const EffectEvent &event : _sim->effects) {
        // The effects are read again every frame; the stored sequence lets each event through
        // once. This relies on sequences rising along the list.
        if (event.sequence <= _net_effect_sequence) {
            continue;
        }
        _net_effect_sequence = event.sequence;
        // A goal first seen too many ticks late is marked as handled but moves no net.
        if (event.kind == EffectKind::GOAL && _sim->tick - event.tick <= NET_EVENT_TICKS) {
            _start_goal_net_contact(event.at);
        }
    }
    if (!_active_net) {
        return;
    }
    // Lets go of the net on a respawn, at the end of the celebration, or when the replay starts
    // placing the ball itself. The strength is zeroed first, or the bulge would stay.
    if (respawned || _sim->celebration <= 0.0 || _cinematic_phase == QLatin1String("replay")) {
        set_net(_active_net, QStringLiteral("impact_strength"), 0.0f);
        _active_net = nullptr;
        return;
    }
    _net_contact_age += std::min(dt, MAX_NET_STEP);
    const double fraction = std::clamp(_net_contact_age / _net_travel_time, 0.0, 1.0);
    _ball_mesh->set_position(_net_ball_from + (_net_ball_to - _net_ball_from) * float(fraction));
    // The ripple's age starts at the ball's arrival: with a travel time of 0.2, a contact age of
    // 0.25 gives 0.05. The ball stays at its end point after the ripple is over.
    const double after = std::max(0.0, _net_contact_age - _net_travel_time);
    set_net(_active_net, QStringLiteral("impact_age"), float(after));
    const double strength = after < NET_RIPPLE_SECONDS ? (_reduce_motion ? 0.18 : 0.48) : 0.0;
    set_net(_active_net, QStringLiteral("impact_strength"), float(strength));
}

void Stadium::_start_goal_net_contact(Vec2 goal_at) {
    for (MeshNode *net : _goal_nets) {
        if (!net->is_visible_in_tree()) {
            continue;
        }
        const QVector3D o = net->global_position() - global_position();
        const float side = o.x() < 0 ? -1.0f : 1.0f;
        const double h = net->meta(QStringLiteral("half_width")).toDouble();
        // The goal must lie at or beyond this net's line on its own side and within its half
        // width. For a net at x = -20, a goal at -20.3 passes (20.3 against 20) and one at +20.3
        // fails.
        if (goal_at.x * side < std::abs(o.x()) || std::abs(goal_at.y - o.z()) > h) {
            continue;
        }
        if (_active_net) {
            set_net(_active_net, QStringLiteral("impact_strength"), 0.0f);
        }
        _active_net = net;
        _net_contact_age = 0.0;
        // The ball's centre stops one radius short of the net's full depth, so its surface touches
        // the back.
        const double back = std::abs(o.x()) + GameConfig::GOAL_DEPTH - GameConfig::BALL_RADIUS;
        const double remaining = std::max(0.0, back - std::abs(goal_at.x));
        _net_travel_time = goal_net_travel_time(remaining, _sim->ball_velocity.x);
        const double clearance = std::max(0.0, h - GameConfig::BALL_RADIUS);
        // Sideways drift continues during the flight but is held a radius inside the posts; a net
        // narrower than the ball leaves only its centre.
        const double end_z = std::clamp(goal_at.y + _sim->ball_velocity.y * _net_travel_time, o.z() - clearance,
                                        o.z() + clearance);
        const float radius = float(GameConfig::BALL_RADIUS);
        _net_ball_from = QVector3D(goal_at.x, radius, goal_at.y);
        _net_ball_to = QVector3D(float(side * back), radius, float(end_z));
        // The impact is given as height and sideways offset from the net's own middle, not in
        // stadium coordinates.
        set_net(net, QStringLiteral("impact"), QVector2D(radius, float(end_z - o.z())));
        return;
    }
}

void Stadium::_update_power_indicator() {
    if (_sim->gameplay != QLatin1String("power")) {
        return;
    }
    if (!_power_ring) {
        const float radius = float(GameConfig::BALL_RADIUS);
        _power_ring = add_new<MeshNode>(QStringLiteral("PowerChargeRing"),
                                       PrimitiveMeshes::torus(radius + 0.1f, radius + 0.2f, 32, 6),
                                       material(POWER_RING, true));
        _power_ring->set_casts_shadow(false);
    }
    const double charge =
        double(_sim->event_state.charge) / double(GameConfig::POWER_CHARGE_TICKS);
    const bool shown = charge > 0.0 && _sim->celebration <= 0.0 && !_sim->finished;
    _power_ring->set_visible(shown);
    if (!shown) {
        return;
    }
    const QVector3D ball = _ball_mesh->position();
    _power_ring->set_position(QVector3D(ball.x(), 0.06f, ball.z()));
    // Grows from 0.8 to 1.1 at full charge, 0.95 at half. Only the colour mix below clamps the
    // charge.
    const float scale = float(0.8 + 0.3 * charge);
    _power_ring->set_scale(QVector3D(scale, scale, scale));
    static_cast<StandardMaterial *>(_power_ring->material_override().get())->albedo_color =
        mixed(POWER_EMPTY, POWER_FULL, std::clamp(charge, 0.0, 1.0));
}

void Stadium::_update_split_ends() {
    if (_sim->gameplay != QLatin1String("split")) {
        return;
    }
    for (int end = 0; end < 2; ++end) {
        const qint64 kind = _sim->event_state.goals[size_t(end)].kind;
        // Each end holds variants keyed by goal kind; a kind without a variant leaves them all
        // hidden.
        for (auto it = _split_ends[size_t(end)].begin(); it != _split_ends[size_t(end)].end(); ++it) {
            it.value()->set_visible(it.key() == kind);
        }
    }
}

}  // namespace kovrat

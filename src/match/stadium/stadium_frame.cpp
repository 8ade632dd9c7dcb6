// The stadium's per-frame presentation: where discs and ball are drawn, the disc nodes with their _nameplates and
// kick rings, and the small operations the HUD, audio and controller call between frames.
#include "match/stadium/stadium.h"

#include "match/fx/match_cosmetic_fx.h"

#include "core/catalog/cosmetic_catalog.h"
#include "core/sim/disc_physics.h"
#include "core/sim/event_rules.h"
#include "core/view/goal_cinematic.h"
#include "core/base/log.h"
#include "core/sim/match_simulation.h"
#include "core/base/monotonic_clock.h"
#include "core/view/visual_prediction.h"
#include "core/wire/match_snapshot.h"
#include "engine/loop/frame_loop.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/primitive_meshes.h"
#include "engine/scene/standard_material.h"
#include "engine/scene/shader_material.h"
#include "engine/scene/text_label3d.h"
#include "engine/text/font_library.h"
#include "core/base/display_name.h"
#include "kit/stadium/disc_cosmetics.h"
#include "kit/stadium/stadium_decor.h"
#include "match/fx/match_cosmetic_fx.h"
#include "match/stadium/split_visuals.h"
#include "core/catalog/match_palette.h"

#include <algorithm>
#include <cmath>

// Sections:
//   1. presentation timing: the step fraction, buffered play and visual positions
//   2. roster and styles: cleaned names, actor styles and the move command from the stick
//   3. the frame: present(), respawn checks, arena labels and sampling a frame
//   4. poses: render poses, blending the local disc and aligning opponents in first-person view
//   5. disc nodes: creating, colouring, skinning, moving and dropping discs
//   6. ball, marker, nameplates and cosmetic effects

namespace kovrat {

namespace {

// Each call to present() turns the simulation into one drawn frame. It picks a visual frame from
// the network buffer or from a local one, derives a pose per player, corrects those poses for
// prediction and first-person view, and then moves discs, ball, cameras and effects in that order.
// _smooth_positions holds where discs were last drawn and feeds the next frame's blending as well
// as the camera. A change of room, epoch or kickoff drops this history, so nothing glides across a
// restart. The roster calls fill the names, skins and styles that the disc code reads.
const QColor NAMEPLATE_OUTLINE(0x05, 0x10, 0x19);
const QColor PRESS_RING(0x48, 0xf4, 0x93);
const QColor LOCAL_MARKER(0xff, 0xe3, 0x4f);
// A ball step of at least this length in one frame counts as a teleport and does not roll the
// ball.
constexpr double JUMP_DISTANCE = 2.0;
constexpr double OVERVIEW_PUCK_HEIGHT = 0.17;

double smoothstep(double a, double b, double x) { return GoalCinematic::smoothstep(a, b, x); }

// The simulation's second axis is the scene's z; flat() is the inverse and drops the height.
QVector3D ground(Vec2 at, double height) { return QVector3D(at.x, float(height), at.y); }

Vec2 flat(const QVector3D &at) { return Vec2(at.x(), at.z()); }

}  // namespace

double Stadium::step_fraction() const {
    const FrameLoop *loop = FrameLoop::instance();
    return loop ? loop->fixed_fraction() : 0.0;
}

bool Stadium::_buffered() const { return _interpolation && _interpolation->enabled; }

// In buffered play the drawn frame trails the simulation, so effects are timed by the frame's own
// tick plus half a tick: a frame at 119.6 gives 120.1. During a celebration or after the match the
// simulation's tick is used instead.
double Stadium::hit_presentation_tick() const {
    if (!_sim) {
        return 0.0;
    }
    if (_buffered() && _visual_frame.valid && _sim->celebration <= 0.0 && !_sim->finished) {
        return _visual_frame.tick + 0.5;
    }
    return double(_sim->tick);
}

// Returns where the disc was last drawn. Until _update_discs() runs in a frame this is still the
// previous frame's place, and after a respawn the fallback applies because the history was
// cleared.
Vec2 Stadium::visual_position(const QString &actor, Vec2 fallback) const {
    const auto it = _smooth_positions.constFind(actor);
    return it == _smooth_positions.constEnd() ? fallback : flat(*it);
}

// --- roster and styles ---

QString Stadium::actor_style(const QString &actor, const QString &kind) const {
    QVariant chosen = _actor_styles.value(actor).toMap().value(kind);
    // The locally chosen celebration only fills a gap: it applies to the local actor alone, and
    // only when the roster brought no value.
    if (!chosen.isValid() && kind == QLatin1String("celebration") && actor == _local_actor &&
        !_celebration_style.isEmpty()) {
        chosen = _celebration_style;
    }
    return CosmeticCatalog(_market).style(kind, chosen);
}

QString Stadium::clean_name(const QString &value) {
    const QString name = DisplayName::clean(value, 24);
    return name.isEmpty() ? QStringLiteral("Oyuncu") : name;
}

// Replaces names, skins and styles outright, but keeps _scorer_names across calls so that a scorer
// who has left can still be named. Discs pick up new skins in the next _update_discs(); existing
// nameplates are rewritten here.
void Stadium::set_roster_names(const QVariantMap &members) {
    _actor_names.clear();
    _actor_skins.clear();
    _actor_styles.clear();
    const QString current_scorer = _sim && _sim->goal_record ? _sim->goal_record->scorer : QString();
    const CosmeticCatalog catalog(_market);
    for (auto it = members.cbegin(); it != members.cend(); ++it) {
        const QVariantMap member = it.value().toMap();
        const QString &id = it.key();
        _actor_styles.insert(id, catalog.flair(member.value(QStringLiteral("styles"), QVariantMap())));
        _actor_skins.insert(id, catalog.disk(member.value(QStringLiteral("disk_skin"), QStringLiteral("plain"))));
        const QVariant raw = member.value(QStringLiteral("name"));
        const QString name = clean_name(raw.isValid() ? raw.toString() : QStringLiteral("Oyuncu"));
        _actor_names.insert(id, name);
        // An id enters the order list once, so age counts from when it was first seen, not from
        // its latest rename.
        if (!_scorer_names.contains(id)) {
            _scorer_order.append(id);
        }
        _scorer_names.insert(id, name);
        // Each insertion adds at most one name, so removing one is enough to return to the limit.
        // The member just added and the scorer of the current goal are passed over, and the next
        // oldest goes instead.
        if (_scorer_names.size() > MAX_SCORER_NAMES) {
            for (qsizetype i = 0; i < _scorer_order.size(); ++i) {
                const QString &oldest = _scorer_order.at(i);
                if (oldest != id && oldest != current_scorer) {
                    // oldest refers to an element of _scorer_order, so the name must be removed
                    // before removeAt() shifts the list under that reference.
                    _scorer_names.remove(oldest);
                    _scorer_order.removeAt(i);
                    break;
                }
            }
        }
    }
    for (auto it = _nameplates.begin(); it != _nameplates.end(); ++it) {
        it.value()->set_text(_actor_names.value(it.key(), QStringLiteral("Oyuncu")).toString());
    }
}

// In the overview the stick means directions on the field, while the returned move is relative to
// the aim: x is to the right and negative y is ahead. Aiming along +x gives forward (1, 0) and
// right (0, 1), so a stick of (1, 0) becomes (0, -1), straight ahead. First-person input is
// already relative and passes through unchanged.
Vec2 Stadium::command_move(Vec2 stick, double aim_yaw) const {
    if (!_overview) {
        return stick;
    }
    const Vec2 forward = GameConfig::aim(aim_yaw);
    const Vec2 right(-forward.y, forward.x);
    return Vec2(stick.dot(right), -stick.dot(forward)).limit_length(1.0);
}

// --- the frame ---

void Stadium::present(double dt) {
    if (!_sim) {
        return;
    }
    // Must come first: it clears the drawn positions and resets the local buffer before anything
    // below samples or blends them.
    const bool respawn = _respawn_check();
    _decor->update_match(*_sim, dt, _scorer_names, _actor_styles);
    _update_arena_labels();
    const bool buffered = _sample_frame(respawn);
    PoseMap poses = _render_poses();
    if (buffered && !respawn) {
        _blend_local(poses, buffered);
    } else {
        // Without buffered play, or on a respawn frame, there is nothing to blend, and a leftover
        // weight would carry into the next blended frame.
        _contact_sync_weight = 0.0;
    }
    // Opponents are shifted only when the view really is from the local player's own disc during
    // open play; watching someone else or a celebration shows the poses as they are.
    if (buffered && !_overview && !respawn && _followed == _local_actor && poses.contains(_local_actor) &&
        _sim->celebration <= 0.0 && !_sim->finished) {
        poses = align_fps_opponents(poses, _visual_frame);
    }
    // Runs before the discs and nameplates are walked, because it removes the entries whose nodes
    // it frees.
    _drop_departed();
    _update_discs(poses, dt);
    _place_ball(dt);
    _update_local_marker();
#ifndef NDEBUG
    if (buffered && _visual_frame.valid && _interpolation->rendered_frames % 300 == 0) {
        Log::event(QStringLiteral("visual_buffer"),
                   {{QStringLiteral("frames"), _interpolation->rendered_frames},
                    {QStringLiteral("samples"), qint64(_interpolation->samples.size())},
                    {QStringLiteral("held"), _interpolation->held_frames},
                    {QStringLiteral("tick"), std::round(_interpolation->cursor * 100.0) / 100.0}});
    }
#endif
    // Needs the disc positions and the ball mesh of this frame, so it follows _update_discs() and
    // _place_ball().
    _place_cameras();
    _apply_goal_cinematic(dt);
    _update_split_ends();
    if (_split_effects) {
        _split_effects->present(*_sim, _discs, dt);
    }
    _update_goal_net(dt, respawn);
    _update_power_indicator();
    _update_celebration(dt);
    _update_cosmetic_fx(dt);
    if (_ball_contact_shadow) {
        const QVector3D at = _ball_mesh->position();
        // The shadow stays at a fixed height just above the ground and follows only x and z. It
        // hides once the ball's centre is more than 0.05 above its resting height of one radius.
        _ball_contact_shadow->set_position(QVector3D(at.x(), 0.018f, at.z()));
        _ball_contact_shadow->set_visible(_ball_mesh->is_visible() && at.y() <= GameConfig::BALL_RADIUS + 0.05);
    }
    // Comes last because label visibility and size depend on the depth from the camera as placed
    // for this frame.
    _update_nameplates();
}

// Detects a new stretch of play by comparing room, epoch and kickoff with the last frame's. The
// very first call only records the key and reports no respawn.
bool Stadium::_respawn_check() {
    const std::array<QVariant, 3> key{_sim->room_id, _sim->epoch, _sim->kickoff};
    const bool respawn = _presentation_key && *_presentation_key != key;
    _presentation_key = key;
    if (!respawn) {
        return false;
    }
    _smooth_positions.clear();
    _contact_sync_weight = 0.0;
    _local_interpolation.reset(_sim->room_id, _sim->epoch);
    if (const PlayerState *player = _sim->players.find(_followed)) {
        const Vec2 d = _sim->ball - player->position;
        // Turns the view towards the ball: a ball along +x gives a yaw of -pi/2, one along -y
        // gives 0. Closer than 0.01 there is no usable direction, so the old yaw stays.
        if (d.length() > 0.01f) {
            _yaw = std::atan2(-d.x, -d.y);
        }
    }
    return true;
}

void Stadium::_update_arena_labels() {
    // Outside arena play, or before the event state arrives, labels and shutters keep what they
    // last showed.
    if (_sim->gameplay != QLatin1String("arena") || _sim->event_state.empty()) {
        return;
    }
    const QVariantList slot_ids = _sim->event_state.value(QStringLiteral("slots")).toList();
    const QVariantMap lives = _sim->event_state.value(QStringLiteral("lives")).toMap();
    // Bounded by both lists, since there may be fewer slots than labels. Shutters share the
    // label's index, so there must be at least one for each label.
    for (qsizetype slot = 0; slot < qsizetype(_arena_labels.size()) && slot < slot_ids.size(); ++slot) {
        const QString owner = slot_ids.at(slot).toString();
        const QString name = clean_name(_actor_names.value(owner, QStringLiteral("Oyuncu")).toString());
        _arena_labels[size_t(slot)]->set_text(name + QStringLiteral(" · ") +
                                             QString::number(lives.value(owner, 0).toLongLong()));
        // A slot whose owner is no longer active is closed off by its shutter.
        _arena_shutters[size_t(slot)]->set_visible(!EventRules::active(*_sim, owner));
    }
}

// Fills _visual_frame for this draw and returns whether the network buffer is in use. The result
// stays true on a respawn frame, so callers test respawn separately.
bool Stadium::_sample_frame(bool respawn) {
    const bool buffered = _buffered();
    const qint64 now = MonotonicClock::msec();
    if (!buffered) {
        // Local play also goes through an interpolation buffer, only with no added delay.
        _local_interpolation.delay_ticks = 0;
        if (_local_interpolation.room != _sim->room_id || _local_interpolation.epoch != _sim->epoch) {
            _local_interpolation.reset(_sim->room_id, _sim->epoch);
        }
        // Several frames may be drawn within one tick; a snapshot is pushed only when the tick has
        // advanced, so ticks in the buffer keep rising.
        if (_local_interpolation.samples.empty() || double(_sim->tick) > _local_interpolation.samples.back().tick) {
            _local_interpolation.push(MatchSnapshot::capture(*_sim));
        }
        _visual_frame = _local_interpolation.sample(now);
    } else {
        // Drops local samples once network play takes over, so a later switch back does not start
        // from stale ones.
        if (!_local_interpolation.samples.empty()) {
            _local_interpolation.reset(_sim->room_id, _sim->epoch);
        }
        _visual_frame = _interpolation->sample(now);
    }
    if (respawn) {
        // Nothing buffered belongs to the new stretch of play: the frame holds only the simulation's ball, and
        // the discs stand where the simulation puts them.
        _visual_frame = VisualFrame();
        _visual_frame.ball = _sim->ball;
    }
    return buffered;
}

// --- poses ---

PoseMap Stadium::_render_poses() const {
    PoseMap poses;
    poses.reserve(_sim->players.size());
    qsizetype index = 0;
    for (const auto &[id, player] : _sim->players) {
        poses.append(id, _visual_frame.poses.value(id, index++, player.position));
    }
    return poses;
}

// Replaces the predicted actor's delayed pose with one led by local prediction.
// _contact_sync_weight says how far to lean back towards the buffered pose, where 1 leaves the
// buffered poses in charge, and it persists between frames so the change is gradual.
void Stadium::_blend_local(PoseMap &poses, bool buffered) {
    if (!_prediction || !_prediction->initialized || !poses.contains(_predicted_actor)) {
        _contact_sync_weight = 0.0;
        return;
    }
    // During a kickoff in the overview the buffered poses stand untouched. The visual frame is
    // checked as well because it can still show the kickoff after the simulation has moved on.
    if (_overview && (_sim->kickoff_active() || _visual_frame.kickoff_active.value_or(false))) {
        _contact_sync_weight = 1.0;
        return;
    }
    // A fixed step, not the dt given to present(), so the blend advances by drawn frames.
    const double dt = 1.0 / 60.0;
    const Vec2 predicted = _prediction->sample_render(step_fraction(), dt);
    const Vec2 buffered_local = poses.value(_predicted_actor);
    if (_overview) {
        const Vec2 ball = _visual_frame.valid ? _visual_frame.ball : _sim->ball;
        // The guard distance is the kick range plus what a player at PLAYER_SPEED covers during
        // the buffer delay; with a delay of 0 ticks it is the kick range alone.
        const double guard = GameConfig::KICK_RANGE + GameConfig::PLAYER_SPEED * GameConfig::DT *
                                                          double(buffered ? _interpolation->delay_ticks : 0);
        // Contact counts as near if another disc is close to the predicted spot, or if the ball is
        // within the guard of either the buffered or the predicted spot.
        const bool near = VisualPrediction::contact_near(poses, _predicted_actor, predicted,
                                                         2 * GameConfig::PLAYER_RADIUS + 2.0) ||
                          ball.distance_to(buffered_local) <= guard || ball.distance_to(predicted) <= guard;
        _contact_sync_weight = VisualPrediction::contact_weight(_contact_sync_weight, near, predicted, buffered_local,
                                                               _prediction->velocity, dt);
    } else {
        _contact_sync_weight = 0.0;
    }
    // _update_discs() has not run yet, so this is where the disc stood in the previous frame.
    const Vec2 prior = visual_position(_predicted_actor, buffered_local);
    poses = VisualPrediction::network_contact_poses(poses, _predicted_actor, predicted, prior, _contact_sync_weight, dt);
}

// The local disc is drawn ahead of the buffered frame, which distorts its spacing to nearby
// opponents. This shifts those opponents to compensate, with a weight that fades out wherever a
// shift could fake or hide a contact, and returns a corrected copy. Without a buffered local pose
// the input comes back unchanged.
PoseMap Stadium::align_fps_opponents(const PoseMap &poses, const VisualFrame &frame) const {
    const PoseMap &buffered = frame.poses;
    const Vec2 *buffered_local_ptr = buffered.find(_local_actor);
    if (!buffered_local_ptr) {
        return poses;
    }
    const Vec2 shown_local = poses.value(_local_actor);
    const Vec2 buffered_local = *buffered_local_ptr;
    // Velocities come from the visual frame where it has them, then from the simulation; an
    // unknown id counts as standing still.
    auto velocity_of = [&](const QString &id) {
        if (const Vec2 *v = frame.velocities.find(id)) {
            return *v;
        }
        const PlayerState *player = _sim->players.find(id);
        return player ? player->velocity : Vec2();
    };
    const Vec2 ball = frame.valid ? frame.ball : _sim->ball;
    const double contact = 2 * GameConfig::PLAYER_RADIUS;
    const Vec2 local_velocity = velocity_of(_local_actor);
    PoseMap shifts;
    for (const auto &[id, raw] : buffered) {
        if (id == _local_actor || !poses.contains(id)) {
            continue;
        }
        const double dist = raw.distance_to(buffered_local);
        if (dist >= 6.0) {
            continue;
        }
        // Full weight holds between 1.65 and 3.5 from the local disc. It falls to zero at 6.0, so
        // discs do not pop at the edge, and at touching distance, so real contacts stay put. A
        // disc 4.75 away, midway between 3.5 and 6.0, gets half.
        double w = (1.0 - smoothstep(3.5, 6.0, dist)) * smoothstep(contact, 1.65, dist);
        // A disc within kick range of the ball is not shifted at all, so its kicks still line up
        // with the ball.
        w *= smoothstep(GameConfig::KICK_RANGE, GameConfig::KICK_RANGE + 0.35, raw.distance_to(ball));
        for (const auto &[other, pose] : buffered) {
            if (other != id && other != _local_actor) {
                // The closest other opponent decides: two opponents that touch keep their buffered
                // places. The local disc is left out because the distance term above already
                // covers it.
                w = std::min(w, smoothstep(contact, 1.86, raw.distance_to(pose)));
            }
        }
        const Vec2 correction =
            VisualPrediction::shared_fps_shift(shown_local, buffered_local, local_velocity, velocity_of(id)) * w;
        if (correction.length_squared() <= 0.000001f) {
            continue;
        }
        DiscBody body;
        // The corrected spot is pushed back inside the playable area, and the shift stored below
        // is what remains of it, not the shift asked for.
        body.position = DiscPhysics::project_player_position(raw + correction, _sim->field, _sim->goal_width,
                                                             _sim->gameplay, _sim->goal_end_widths());
        if (_sim->gameplay == QLatin1String("sniper") || _sim->gameplay == QLatin1String("dodgeball")) {
            const PlayerState *player = _sim->players.find(id);
            GameConfig::sniper_barrier(body, player ? player->team : 0);
        }
        shifts.append(id, body.position - raw);
    }
    // One fraction scales every shift. The pair test below works on the difference of two shifts,
    // which holds only if both shrink alike; if one pair allows just 0.4, all shifts are cut to 40
    // percent.
    double f = 1.0;
    for (const auto &[id, shift] : shifts) {
        const Vec2 raw = poses.value(id);
        f = std::min(f, VisualPrediction::contact_safe_fraction(raw - ball, shift,
                                                                GameConfig::PLAYER_RADIUS + GameConfig::BALL_RADIUS));
        for (const auto &[other, pose] : poses) {
            if (other != id) {
                // A disc without an entry in shifts, such as the local one, takes part as an
                // obstacle that does not move.
                f = std::min(f, VisualPrediction::contact_safe_fraction(raw - pose, shift - shifts.value(other),
                                                                        contact));
            }
        }
    }
    PoseMap result = poses;
    for (const auto &[id, shift] : shifts) {
        result.set(id, poses.value(id) + shift * f);
    }
    return result;
}

// --- disc nodes ---

void Stadium::_drop_departed() {
    for (auto it = _discs.begin(); it != _discs.end();) {
        // Copied, not referenced, because the map's key is gone after erase() while the id is
        // still needed for the other maps.
        const QString id = it.key();
        if (_sim->players.contains(id)) {
            ++it;
            continue;
        }
        free_child(it.value());
        it = _discs.erase(it);
        // The plate is a child of the disc just freed, so its pointer must leave the map before
        // _update_nameplates() runs.
        _nameplates.remove(id);
        _press_serials.remove(id);
        _press_flashes.remove(id);
        _applied_skins.remove(id);
        _smooth_positions.remove(id);
    }
}

QColor Stadium::_disc_color(const QString &id, qint64 team) const {
    if (_sim->gameplay == QLatin1String("arena")) {
        const QVariantList slot_ids = _sim->event_state.value(QStringLiteral("slots")).toList();
        // An id that is in no slot gives -1 and is clamped to the first slot's colour.
        const qsizetype slot = std::max<qsizetype>(0, slot_ids.indexOf(QVariant(id)));
        return MatchPalette::arena_player_color(slot);
    }
    return team == 0 ? RED_DISC : BLUE_DISC;
}

// Builds the disc with its nameplate and a hidden press ring as children, so freeing the disc
// frees all three. Position, skin and press serial are left to _update_discs().
MeshNode *Stadium::_make_disc(const QString &id, qint64 team) {
    auto *disc = add_new<MeshNode>(QStringLiteral("Disc"), DiscCosmetics::body_mesh(),
                                   DiscCosmetics::body_material(_disc_color(id, team)));
    disc->set_meta(QStringLiteral("actor"), id);
    auto *plate = disc->add_new<TextLabel3D>(QStringLiteral("Nameplate"),
                                             clean_name(_actor_names.value(id, QStringLiteral("Oyuncu")).toString()));
    plate->set_font_path(QString::fromLatin1(FontLibrary::DISPLAY_FONT));
    plate->set_font_size(64);
    plate->pixel_size = float(GameConfig::NAMEPLATE_PIXEL_SIZE);
    plate->set_outline_size(16);
    plate->set_outline_color(NAMEPLATE_OUTLINE);
    plate->set_modulate(team == 0 ? RED_NAMEPLATE : BLUE_NAMEPLATE);
    plate->billboard = true;
    plate->max_distance = float(GameConfig::NAMEPLATE_MAX_DISTANCE);
    plate->set_position(QVector3D(0, float(GameConfig::NAMEPLATE_HEIGHT), 0));
    _nameplates.insert(id, plate);
    auto *ring = disc->add_new<MeshNode>(
        QStringLiteral("PressIndicator"),
        PrimitiveMeshes::torus(float(GameConfig::PLAYER_RADIUS + 0.1), float(GameConfig::PLAYER_RADIUS + 0.21), 24, 6),
        material(PRESS_RING, true));
    ring->set_position(QVector3D(0, 0.16f, 0));
    ring->set_casts_shadow(false);
    ring->hide();
    _discs.insert(id, disc);
    return disc;
}

// Swaps the disc's face only when the catalog's resolved skin differs from the one last applied,
// which lets it be called every frame.
void Stadium::_apply_skin(MeshNode *disc, const QString &id) {
    const QString skin = CosmeticCatalog(_market).disk(_actor_skins.value(id, QStringLiteral("plain")));
    if (_applied_skins.contains(id) && _applied_skins.value(id) == skin) {
        return;
    }
    if (Node3D *old = disc->find(u"DiskSkin")) {
        disc->free_child(old);
    }
    Node3D *face = disc->add_child(DiscCosmetics::build(_market, skin));
    face->set_meta(QStringLiteral("skin"), skin);
    _applied_skins.insert(id, skin);
}

void Stadium::_update_discs(const PoseMap &poses, double dt) {
    qsizetype index = 0;
    for (const auto &[id, player] : _sim->players) {
        MeshNode *disc = _discs.value(id);
        if (!disc) {
            disc = _make_disc(id, player.team);
            // Starts from the current serial, so presses made before the disc existed do not
            // flash.
            _press_serials.insert(id, player.charge.serial);
        }
        _apply_skin(disc, id);
        const Vec2 pose = poses.value(id, index++, player.position);
        const QVector3D at = ground(pose, DISC_HEIGHT);
        disc->set_position(at);
        // Undoes the squash that _update_cosmetic_fx() may have applied in the previous frame.
        disc->set_scale(QVector3D(1, 1, 1));
        _smooth_positions.insert(id, at);
        const bool active = EventRules::active(*_sim, id);
        disc->set_visible(active);
        // Arena colours follow the slot list, which can differ from the one used when the disc was
        // made, so the colour is set again each frame.
        if (_sim->gameplay == QLatin1String("arena")) {
            if (auto *body = dynamic_cast<ShaderMaterial *>(disc->material_override().get())) {
                body->set_parameter(QStringLiteral("team_color"), _disc_color(id, player.team));
            }
        }
        // A higher serial means a new press and restarts the flash at full length, even if the
        // last one is still fading.
        if (player.charge.serial > _press_serials.value(id)) {
            _press_flashes.insert(id, PRESS_FLASH_SECONDS);
        }
        _press_serials.insert(id, player.charge.serial);
        const double left = std::max(0.0, _press_flashes.value(id) - dt);
        _press_flashes.insert(id, left);
        Node3D *ring = disc->find(u"PressIndicator");
        // In first-person view the followed player's own ring stays hidden.
        const bool shown = left > 0.0 && (_overview || id != _followed);
        ring->set_visible(shown);
        if (shown) {
            // The ring grows by up to 12 percent as the flash runs out: half the time left gives a
            // scale of 1.06.
            const float grow = float(1.0 + 0.12 * (1.0 - left / PRESS_FLASH_SECONDS));
            ring->set_scale(QVector3D(grow, grow, grow));
        }
    }
}

// --- ball, marker, nameplates and cosmetic effects ---

void Stadium::_place_ball(double) {
    const Vec2 pose = _visual_frame.valid ? _visual_frame.ball : _sim->ball;
    const double h = _overview ? DISC_HEIGHT : GameConfig::BALL_RADIUS;
    const QVector3D placement = ground(pose, h);
    // The step is read from the mesh before it is moved; on the first frame there is no earlier
    // place, so it is zero.
    const QVector3D d = _has_previous_ball ? placement - _ball_mesh->position() : QVector3D();
    const bool jump = d.length() >= JUMP_DISTANCE;
    _ball_mesh->set_position(placement);
    const float radius = float(GameConfig::BALL_RADIUS);
    if (_overview) {
        if (!jump) {
            // The puck spins about the vertical axis by distance travelled over radius, wrapped at
            // one full turn. Only x and z count, so a height change on switching views adds no
            // spin.
            _overview_roll = std::fmod(_overview_roll + QVector2D(d.x(), d.z()).length() / radius, 2 * M_PI);
        }
        // Flattens the ball's height of twice its radius down to OVERVIEW_PUCK_HEIGHT.
        _ball_mesh->set_basis(Basis::from_euler_yxz(QVector3D(0, float(_overview_roll), 0))
                                 .scaled_local(QVector3D(1, float(OVERVIEW_PUCK_HEIGHT / (2 * radius)), 1)));
    } else {
        // Removes the puck's flattening or last frame's squash before the roll is added to the
        // basis.
        _ball_mesh->set_scale(QVector3D(1, 1, 1));
        // Up crossed with the step gives the rolling axis: a step along +x turns about -z, by one
        // radian for each radius travelled. A purely vertical step gives no axis and no roll.
        const QVector3D axis = QVector3D::crossProduct(QVector3D(0, 1, 0), d);
        if (!jump && axis.length() > 0.00001f) {
            _ball_mesh->rotate(axis.normalized(), d.length() / radius);
        }
    }
    _has_previous_ball = true;
    _visual_ball = flat(placement);
}

// Created on the first call and then only shown or moved. It copies the disc's position, so it has
// to run after _update_discs().
void Stadium::_update_local_marker() {
    if (!_self_marker) {
        _self_marker = add_new<MeshNode>(
            QStringLiteral("LocalPlayerMarker"),
            PrimitiveMeshes::torus(float(GameConfig::PLAYER_RADIUS + 0.12), float(GameConfig::PLAYER_RADIUS + 0.21), 32, 8),
            material(LOCAL_MARKER, true));
        _self_marker->set_casts_shadow(false);
    }
    MeshNode *disc = _discs.value(_local_actor);
    const bool shown = _overview && disc && EventRules::active(*_sim, _local_actor);
    _self_marker->set_visible(shown);
    if (shown) {
        _self_marker->set_position(disc->position() - QVector3D(0, 0.04f, 0));
    }
}

void Stadium::_update_nameplates() {
    for (auto it = _nameplates.begin(); it != _nameplates.end(); ++it) {
        TextLabel3D *plate = it.value();
        const float depth = _camera->depth(plate->global_position());
        const bool shown = EventRules::active(*_sim, it.key()) && depth > GameConfig::NAMEPLATE_NEAR_CLIP &&
                           (_overview || !_cinematic_phase.isEmpty() || it.key() != _followed);
        plate->set_visible(shown);
        if (shown) {
            // Between the near and far limits the label keeps its normal world size. Beyond the
            // far limit it grows with depth, twice as far giving twice the size, so it stays
            // readable; closer than the near limit it shrinks, so it cannot fill the screen.
            plate->pixel_size = float(GameConfig::NAMEPLATE_PIXEL_SIZE * depth /
                                      std::clamp(double(depth), GameConfig::NAMEPLATE_SCALE_NEAR,
                                                 GameConfig::NAMEPLATE_SCALE_FAR));
        }
    }
}

// The cosmetic effects follow the presented tick; the kick's squash shows only in open play.
void Stadium::_update_cosmetic_fx(double dt) {
    if (!_cosmetic_fx) {
        _cosmetic_fx = add_new<MatchCosmeticFX>(_market);
    }
    _cosmetic_fx->step(dt, *this);
    if (!_cinematic_phase.isEmpty() || _sim->celebration > 0.0 || _sim->finished || _cosmetic_fx->hit_time <= 0.0) {
        return;
    }
    // The squash is applied on top of the basis and scale that _place_ball() and _update_discs()
    // set earlier in this frame, so it does not build up from frame to frame.
    _ball_mesh->set_basis(_ball_mesh->basis().scaled(_cosmetic_fx->ball_squash()));
    if (MeshNode *kicker = _discs.value(_cosmetic_fx->hit_actor)) {
        kicker->set_scale(_cosmetic_fx->disc_squash());
    }
}

}  // namespace kovrat

/*
 * Turns a running match into sound by reading the simulation once per frame, without changing it.
 * `bind_match` notes the current effect sequence, tick and epoch and enables the frame callback;
 * `process_frame` then plays new effects, the local player's footsteps and the crowd, in that
 * order, until `stop_match`. One-shot cues, from the match or from callers, pass through `play`,
 * which shares a fixed pool of players between them, while footsteps and the two crowd loops have
 * players of their own. Losing focus silences everything, and effects that happen meanwhile are
 * skipped, not replayed later.
 */
#include "match/audio/game_audio.h"

#include "core/sim/disc_physics.h"
#include "core/sim/game_config.h"
#include "core/sim/match_simulation.h"
#include "core/base/monotonic_clock.h"
#include "engine/audio/audio_player.h"
#include "engine/audio/voice_backend.h"
#include "engine/loop/application_notices.h"
#include "engine/loop/frame_loop.h"

#include <cmath>

namespace kovrat {

namespace {

// Last-played time assumed for a contact cue with no record, so even at a clock reading of 0 the
// gap is already 1000 ms.
constexpr qint64 NEVER_MS = -1000;

double lerp(double a, double b, double t) { return a + (b - a) * t; }

// Eases from 0 to 1 between the edges, flat outside them; halfway gives 0.5. The edges must
// differ, since their distance is the divisor.
double smoothstep(double edge0, double edge1, double x) {
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// Converts a linear level: 1 gives 0 dB and 0.5 about -6 dB. The floor keeps the logarithm away
// from zero and makes -80 dB the quietest result.
double decibels(double level) { return 20.0 * std::log10(std::max(0.0001, level)); }

Result<AudioSample> resource(const QString &file) {
    return AudioSample::load(QStringLiteral(":/assets/audio/") + file);
}

}  // namespace

// Each name serves both as the cue accepted by `play` and as the name of its .wav file, so a new
// entry needs a file to match.
const QStringList GameAudio::CLIPS{QStringLiteral("victory"), QStringLiteral("defeat"), QStringLiteral("draw"),
                                   QStringLiteral("found"),   QStringLiteral("click"),  QStringLiteral("kick"),
                                   QStringLiteral("touch"),   QStringLiteral("dribble"), QStringLiteral("wall"),
                                   QStringLiteral("post"),    QStringLiteral("goal"),   QStringLiteral("whistle"),
                                   QStringLiteral("finish")};

// Indexed by the numeric value of `EffectKind`, so the order must follow that enum. The empty
// first name is in no clip list, so `play` ignores it. "post" is absent because `observe` derives
// it from a wall contact.
const std::array<const char *, 8> GameAudio::KINDS{"", "kick", "touch", "wall", "goal", "finish", "dribble", "whistle"};

GameAudio::GameAudio(VoiceBackend *voice_backend, QObject *parent) : QObject(parent), backend(voice_backend) {
    // Has to come first: the crowd players below are given their loops only if these were loaded.
    _load_samples();
    for (auto &player : pool) player = new AudioPlayer(voice_backend, this);
    movement_player = new AudioPlayer(voice_backend, this);
    crowd_drum = new AudioPlayer(voice_backend, this);
    crowd_drum->setObjectName(QStringLiteral("CrowdDrum"));
    crowd_bed = new AudioPlayer(voice_backend, this);
    crowd_bed->setObjectName(QStringLiteral("CrowdBed"));
    // Private loop copies: the drum loops forward over its whole length, the bed stream loops.
    if (drum_loop.is_valid()) {
        drum_loop.set_loop(true, 0, drum_loop.length_frames());
        crowd_drum->set_sample(drum_loop);
    }
    if (bed_loop.is_valid()) {
        bed_loop.set_loop(true);
        crowd_bed->set_sample(bed_loop);
    }
    if (FrameLoop *loop = FrameLoop::instance()) {
        frame_callback = loop->add_frame_callback(this, FRAME_PRIORITY,
                                                  [this](const FrameInfo &info) { process_frame(info.delta); });
        // Idle until `bind_match` supplies a simulation.
        loop->set_enabled(frame_callback, false);
    }
}

GameAudio::~GameAudio() = default;

// A file that fails to load is simply left out: its clip is missing from the map, or its stride or
// loop stays as constructed.
void GameAudio::_load_samples() {
    for (const QString &cue : CLIPS) {
        if (Result<AudioSample> loaded = resource(cue + QStringLiteral(".wav"))) clips.insert(cue, *loaded);
    }
    for (int i = 0; i < 3; ++i) {
        if (Result<AudioSample> loaded = resource(QStringLiteral("stride_%1.wav").arg(i + 1))) {
            strides[static_cast<size_t>(i)] = *loaded;
        }
    }
    if (Result<AudioSample> loaded = resource(QStringLiteral("crowd-drum-loop.wav"))) drum_loop = *loaded;
    if (Result<AudioSample> loaded = resource(QStringLiteral("crowd-bed.ogg"))) bed_loop = *loaded;
}

AudioPlayer *GameAudio::pool_player(int index) const {
    return index >= 0 && index < static_cast<int>(pool.size()) ? pool[static_cast<size_t>(index)] : nullptr;
}

// A negative preview means that none is active. Zero is a real preview value and silences the
// crowd.
double GameAudio::active_crowd_volume() const { return crowd_preview >= 0.0 ? crowd_preview : crowd_volume; }

// These cues use the part of the pool reserved for them, so a burst of kicks and touches cannot
// cut them off.
bool GameAudio::_announcement(const QString &kind) {
    static const QStringList announcements{QStringLiteral("goal"),  QStringLiteral("victory"), QStringLiteral("defeat"),
                                           QStringLiteral("draw"),  QStringLiteral("found"),   QStringLiteral("whistle"),
                                           QStringLiteral("finish")};
    return announcements.contains(kind);
}

// Contacts that can repeat in quick succession; `play` limits each kind separately, so a wall hit
// does not hold back a touch.
bool GameAudio::_debounced(const QString &kind) {
    return kind == QLatin1String("touch") || kind == QLatin1String("dribble") || kind == QLatin1String("wall") ||
           kind == QLatin1String("post");
}

// Plays one cue, or drops it silently when unfocused, muted or unknown. The goal cue follows the
// crowd volume and the others the effects volume, so either can be muted without the other.
void GameAudio::play(const QString &kind, double gain) {
    const bool goal = kind == QLatin1String("goal");
    const double level = goal ? active_crowd_volume() * GOAL_LEVEL : volume;
    if (!focused || level <= 0.0 || !CLIPS.contains(kind) || pool[0] == nullptr) return;
    if (_debounced(kind)) {
        const qint64 now = MonotonicClock::msec();
        // A dropped cue does not renew the timestamp, so steady contact still sounds once per
        // interval instead of staying quiet until it ends.
        if (now - contact_played_ms.value(kind, NEVER_MS) < DEBOUNCE_MS) return;
        contact_played_ms.insert(kind, now);
    }
    AudioPlayer *player = nullptr;
    if (_announcement(kind)) {
        // Announcement voices sit behind the effect voices in the pool. Each group is used in
        // rotation, so a new cue takes the player started longest ago in its group, even if that
        // one is still sounding.
        player = pool[static_cast<size_t>(EFFECT_VOICES + announcement_voice % ANNOUNCEMENT_VOICES)];
        ++announcement_voice;
    } else {
        player = pool[static_cast<size_t>(voice % EFFECT_VOICES)];
        ++voice;
    }
    player->stop();
    player->set_sample(clips.value(kind));
    player->set_volume_db(decibels(level * std::clamp(gain, 0.0, 1.0)));
    player->play();
    // Remembered so that `_crowd` can follow the cheer. The player may be handed to another
    // announcement later, hence the `same_audio` checks before it is touched as the goal.
    if (goal) crowd_goal = player;
    emit cue_played(kind);
}

// Keeps the pointer and reads it every frame, so `stop_match` has to run before the simulation is
// destroyed. A null state leaves the frame callback disabled.
void GameAudio::bind_match(const MatchSimulation *state, PresentationClock presentation_clock, const QString &actor,
                           MovementAllowed can_move) {
    simulation = state;
    hit_clock = std::move(presentation_clock);
    local_actor = actor;
    movement_allowed = std::move(can_move);
    stride_distance = 0.0;
    stride_index = 0;
    if (simulation != nullptr) {
        // Effects already in the simulation count as heard, so joining a match in progress does
        // not replay them.
        last_sequence = simulation->effect_sequence;
        last_tick = simulation->tick;
        last_epoch = simulation->epoch;
    }
    if (FrameLoop *loop = FrameLoop::instance(); loop != nullptr && frame_callback != 0) {
        loop->set_enabled(frame_callback, simulation != nullptr);
    }
    finish_delay = -1.0;
    crowd_energy = 0.0;
    if (simulation != nullptr && simulation->gameplay != QLatin1String("penalty")) play(QStringLiteral("whistle"));
}

// Forgets the match and silences every player. The pool is shared, so a cue unrelated to the
// match, such as a click, is cut off too.
void GameAudio::stop_match() {
    contact_played_ms.clear();
    finish_delay = -1.0;
    simulation = nullptr;
    hit_clock = nullptr;
    movement_allowed = nullptr;
    local_actor.clear();
    _stop_footsteps();
    _stop_crowd();
    if (FrameLoop *loop = FrameLoop::instance(); loop != nullptr && frame_callback != 0) {
        loop->set_enabled(frame_callback, false);
    }
    _stop_pool();
}

// Stops playback before taking the samples away. One-shots and strides are given a sample at each
// start, but the crowd loops get theirs only in the constructor, so this is a final step for them.
void GameAudio::shutdown() {
    stop_match();
    for (AudioPlayer *player : pool) player->clear_sample();
    movement_player->clear_sample();
    crowd_drum->clear_sample();
    crowd_bed->clear_sample();
}

// Gaining focus starts nothing by itself: the next frame's `_crowd` restarts the loops at the
// match's current position.
void GameAudio::set_focused(bool value) {
    focused = value;
    if (focused) return;
    _stop_footsteps();
    _stop_crowd();
    _stop_pool();
}

// Focus and pause notices drive the same flag, so the latest one decides. A null source is
// ignored.
void GameAudio::follow(ApplicationNotices *notices) {
    if (notices == nullptr) return;
    connect(notices, &ApplicationNotices::focus_lost, this, [this] { set_focused(false); });
    connect(notices, &ApplicationNotices::paused, this, [this] { set_focused(false); });
    connect(notices, &ApplicationNotices::focus_gained, this, [this] { set_focused(true); });
    connect(notices, &ApplicationNotices::resumed, this, [this] { set_focused(true); });
}

void GameAudio::_stop_pool() {
    for (AudioPlayer *player : pool) player->stop();
}

void GameAudio::process_frame(double dt) {
    // Runs first, so a goal found in this frame already raises the crowd in `_crowd` below.
    observe();
    _footsteps(dt);
    _crowd(dt);
    // A negative delay means that no final cue is pending; crossing below zero plays it once and
    // leaves it in that state.
    if (finish_delay >= 0.0) {
        finish_delay -= dt;
        if (finish_delay < 0.0) play(QStringLiteral("finish"));
    }
}

void GameAudio::observe() {
    if (simulation == nullptr) return;
    const MatchSimulation &sim = *simulation;
    // A new epoch, a tick running backwards, too large a jump or lost focus means the effect list
    // no longer continues what was heard. Everything in it is then marked as heard without a
    // sound.
    const bool resync = sim.epoch != last_epoch || sim.tick < last_tick || sim.tick - last_tick > MAX_TICK_JUMP ||
                        !focused;
    if (resync) {
        last_sequence = sim.effect_sequence;
    } else {
        const bool clocked = static_cast<bool>(hit_clock);
        const double presented = clocked ? hit_clock() : static_cast<double>(sim.tick);
        const PlayerState *listener = sim.players.find(local_actor);
        for (const EffectEvent &event : sim.effects) {
            if (event.sequence <= last_sequence) continue;
            // Only a kick with an actor waits for the presentation clock, so that it sounds when
            // the picture reaches it; other effects go by the simulation tick.
            const bool gated = event.with_actor && event.kind == EffectKind::KICK && clocked;
            // Stops instead of skipping: the sequence mark has not moved, so this kick and all
            // effects after it are looked at again next frame, in order. A kick at tick 120 waits
            // while 118.5 is presented and plays at 120.2 with an age of 0.2.
            if (gated && static_cast<double>(event.tick) > presented) break;
            last_sequence = event.sequence;
            const double age = gated ? presented - static_cast<double>(event.tick)
                                     : static_cast<double>(sim.tick - event.tick);
            // Too old to fit the picture. The mark has already advanced, so the effect is dropped
            // for good.
            if (age > static_cast<double>(gated ? KICK_LATE_TICKS : EVENT_LATE_TICKS)) continue;
            const qint64 kind = static_cast<qint64>(event.kind);
            // While a goal is still being celebrated the final cue is postponed; `process_frame`
            // counts the delay down and plays it.
            if (event.kind == EffectKind::FINISH && sim.celebration > 0.0) {
                finish_delay = FINISH_DELAY_SECONDS;
                continue;
            }
            QString cue = kind >= 0 && kind < static_cast<qint64>(KINDS.size())
                              ? QString::fromLatin1(KINDS[static_cast<size_t>(kind)])
                              : QString();
            double gain = event.gain;
            // The simulation reports a post as a wall contact, so the position tells them apart; a
            // weak post hit is raised to a gain of 0.55.
            if (cue == QLatin1String("wall") && near_goal_post(sim, event.at)) {
                cue = QStringLiteral("post");
                gain = std::max(gain, 0.55);
            }
            if (listener != nullptr && event.kind != EffectKind::GOAL && event.kind != EffectKind::WHISTLE &&
                event.kind != EffectKind::FINISH) {
                const double d = listener->position.distance_to(event.at);
                // Full gain up to a distance of 3, falling evenly to 0.42 at 25 and beyond; a
                // distance of 14 gives 0.71.
                gain *= lerp(1.0, 0.42, std::clamp((d - 3.0) / 22.0, 0.0, 1.0));
            }
            play(cue, gain);
        }
    }
    // Always after the resync: skipping this would leave the stale tick and epoch in place, so every later
    // frame would resync again and the match would stay silent.
    last_tick = sim.tick;
    last_epoch = sim.epoch;
}

// Tells whether a contact lies within reach of a goal post, measured from the post's centre.
bool GameAudio::near_goal_post(const MatchSimulation &state, Vec2 contact) {
    const double tolerance = GameConfig::BALL_RADIUS + GameConfig::GOAL_POST_RADIUS + 0.22;
    // Distance from the nearer goal line, the same for both ends: on a field 40 long, a contact at
    // x = -19.7 gives 0.3.
    const double line = std::abs(std::abs(static_cast<double>(contact.x)) - state.field.x / 2.0);
    if (state.gameplay == QLatin1String("dodgeball") || line > tolerance) return false;
    // Each end's own width, as the physics takes it: in split the two goals are resized apart.
    const double width = DiscPhysics::side_width(state.goal_width, state.goal_end_widths(), contact.x);
    for (const double post : DiscPhysics::goal_post_ys(state.field, width, state.gameplay)) {
        const double dy = contact.y - post;
        if (line * line + dy * dy <= tolerance * tolerance) return true;
    }
    return false;
}

void GameAudio::_stop_footsteps() {
    stride_distance = 0.0;
    movement_player->stop();
}

// Adds up the distance the local player covers and plays a stride each time it passes
// `STRIDE_METRES`. It stops at once when the match is over, a goal is celebrated or movement is
// not allowed.
void GameAudio::_footsteps(double dt) {
    const MatchSimulation *sim = simulation;
    const PlayerState *player = sim != nullptr ? sim->players.find(local_actor) : nullptr;
    if (sim == nullptr || !focused || volume <= 0.0 || sim->finished || sim->celebration > 0.0 || player == nullptr ||
        (movement_allowed && !movement_allowed())) {
        _stop_footsteps();
        return;
    }
    const double speed = player->velocity.length();
    if (speed < STRIDE_MIN_SPEED) {
        stride_distance = 0.0;
        return;
    }
    // The cap keeps a long frame from counting as a long walk: at speed 5, a frame of 0.2 s adds
    // 0.2 instead of 1.
    stride_distance += speed * std::min(dt, 0.04);
    if (stride_distance < STRIDE_METRES) return;
    // Carries the remainder over, so the rhythm does not drift. If the previous stride is still
    // sounding, this one is left out.
    stride_distance = std::fmod(stride_distance, STRIDE_METRES);
    if (movement_player->is_playing()) return;
    const double pace = std::clamp(speed / GameConfig::PLAYER_SPEED, 0.0, 1.0);
    movement_player->set_sample(strides[static_cast<size_t>(stride_index)]);
    movement_player->set_pitch_scale(lerp(0.91, 1.1, pace));
    movement_player->set_volume_db(decibels(volume * lerp(0.17, 0.32, pace)));
    movement_player->play();
    stride_index = (stride_index + 1) % 3;
    emit cue_played(QStringLiteral("movement"));
}

// Runs every frame while the crowd is silent, so it touches only what is playing.
void GameAudio::_stop_crowd() {
    if (crowd_drum->is_playing()) crowd_drum->stop();
    if (crowd_bed->is_playing()) crowd_bed->stop();
    // The pool may have given this player to another announcement since; only one still holding
    // the goal clip is stopped.
    if (crowd_goal != nullptr && crowd_goal->sample().same_audio(clips.value(QStringLiteral("goal")))) crowd_goal->stop();
    crowd_goal = nullptr;
}

// Called every frame: the volume always follows, but playback starts only when the loop is silent.
// Needs a bound simulation, which `_crowd` has checked.
void GameAudio::_start_loop(AudioPlayer *player, double level) {
    player->set_volume_db(decibels(level));
    if (player->is_playing() || !player->sample().is_valid()) return;
    const double length = player->sample().length_seconds();
    // Joins the loop where it would be had it run since kick-off: 65 s into the match, an 8 s loop
    // starts at 1 s.
    const double from = length > 0.0 ? std::fmod(std::max(0.0, simulation->elapsed_seconds()), length) : 0.0;
    player->play(from);
}

void GameAudio::_crowd(double dt) {
    const double level = active_crowd_volume();
    // A finished match keeps its crowd until the celebration is over.
    if (simulation == nullptr || !focused || level <= 0.0 || (simulation->finished && simulation->celebration <= 0.0)) {
        _stop_crowd();
        return;
    }
    const MatchSimulation &sim = *simulation;
    const double half = sim.field.x / 2.0;
    // The product demands both a ball near either goal line and speed. At 77% of the half length
    // and speed 6 each factor is 0.5, giving 0.25 and a target of about 0.16.
    const double approach = smoothstep(0.54, 1.0, half > 0.0 ? std::abs(sim.ball.x) / half : 0.0) *
                            smoothstep(1.5, 10.5, sim.ball_velocity.length());
    const bool cheer = crowd_goal != nullptr && crowd_goal->sample().same_audio(clips.value(QStringLiteral("goal"))) &&
                       crowd_goal->is_playing();
    const double target = cheer ? 1.0 : approach * 0.65;
    // Excitement rises faster than it fades, with time constants of about 0.3 s and 0.7 s.
    const double rate = target > crowd_energy ? 3.4 : 1.5;
    // The exponential makes the easing independent of frame rate: two half frames give the same
    // result as one whole frame.
    crowd_energy = lerp(crowd_energy, target, 1.0 - std::exp(-dt * rate));
    // Excitement swells the bed while the drum draws back.
    _start_loop(crowd_bed, level * lerp(0.24, 0.44, crowd_energy));
    _start_loop(crowd_drum, level * lerp(0.16, 0.10, crowd_energy));
    // Resets the level each frame, so a change of crowd volume reaches a cheer already playing.
    if (cheer) crowd_goal->set_volume_db(decibels(level * GOAL_LEVEL));
}

}  // namespace kovrat

#pragma once

#include "core/sim/vec2.h"
#include "engine/audio/audio_sample.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

namespace kovrat {

class ApplicationNotices;
class AudioPlayer;
class MatchSimulation;
class VoiceBackend;

// The application's one sound object. Bound to a match, it turns the simulation's effect events into cues
// (kick, touch, dribble, wall, post, goal, whistle, finish), plays the local player's footsteps and keeps a
// crowd bed and drum loop whose loudness follows the play near the goals. Outside a match the pages play
// short interface cues by name. Every sound is a packaged sample, loaded at construction.
class GameAudio : public QObject {
    Q_OBJECT

public:
    static constexpr double DEFAULT_CROWD_VOLUME = 0.55;
    static constexpr int EFFECT_VOICES = 6;
    static constexpr int ANNOUNCEMENT_VOICES = 2;
    static constexpr qint64 DEBOUNCE_MS = 80;
    static constexpr qint64 MAX_TICK_JUMP = 120;
    static constexpr qint64 KICK_LATE_TICKS = 8;
    static constexpr qint64 EVENT_LATE_TICKS = 60;
    static constexpr double GOAL_LEVEL = 0.83;
    static constexpr double FINISH_DELAY_SECONDS = 1.0;
    static constexpr double STRIDE_METRES = 1.7;
    static constexpr double STRIDE_MIN_SPEED = 1.35;
    static constexpr int FRAME_PRIORITY = 10;

    using PresentationClock = std::function<double()>;
    using MovementAllowed = std::function<bool()>;

    // The cue names, and the cue of each effect kind (index = EffectKind, 0 none).
    static const QStringList CLIPS;
    static const std::array<const char *, 8> KINDS;

    // `backend` plays every voice (the application's mixer, or a recording backend in tests).
    explicit GameAudio(VoiceBackend *backend, QObject *parent = nullptr);
    ~GameAudio() override;

    // Plain fields the application writes.
    double volume = 0.65;
    double crowd_volume = DEFAULT_CROWD_VOLUME;
    double crowd_preview = -1.0;

    void play(const QString &kind, double gain = 1.0);
    void bind_match(const MatchSimulation *state, PresentationClock presentation_clock, const QString &actor,
                    MovementAllowed can_move);
    void stop_match();
    void shutdown();
    // Application focus or pause: unfocused, the footsteps, the crowd and every pool voice stop.
    void set_focused(bool value);
    // Follows the application's focus and pause notices with set_focused.
    void follow(ApplicationNotices *notices);
    bool is_focused() const { return focused; }
    double active_crowd_volume() const;
    static bool near_goal_post(const MatchSimulation &state, Vec2 contact);

    // The per-frame update (observe, footsteps, crowd, postponed finish); runs by itself on the
    // application's frame loop while a match is bound.
    void process_frame(double dt);
    void observe();

    bool bound() const { return simulation != nullptr; }
    double energy() const { return crowd_energy; }
    double finish_delay_left() const { return finish_delay; }
    qint64 consumed_sequence() const { return last_sequence; }

    AudioPlayer *pool_player(int index) const;
    AudioPlayer *movement() const { return movement_player; }
    AudioPlayer *drum() const { return crowd_drum; }
    AudioPlayer *bed() const { return crowd_bed; }
    // The loaded sample of a cue (invalid when its file failed to load).
    AudioSample sample(const QString &cue) const { return clips.value(cue); }

signals:
    void cue_played(const QString &kind);

private:
    void _load_samples();
    void _footsteps(double dt);
    void _crowd(double dt);
    void _stop_footsteps();
    void _stop_crowd();
    void _stop_pool();
    void _start_loop(AudioPlayer *player, double level);
    static bool _announcement(const QString &kind);
    static bool _debounced(const QString &kind);

    QPointer<VoiceBackend> backend;
    QHash<QString, AudioSample> clips;
    std::array<AudioSample, 3> strides;
    AudioSample drum_loop;
    AudioSample bed_loop;

    const MatchSimulation *simulation = nullptr;
    qint64 last_sequence = 0;
    qint64 last_tick = 0;
    qint64 last_epoch = 0;
    std::array<AudioPlayer *, EFFECT_VOICES + ANNOUNCEMENT_VOICES> pool{};
    int voice = 0;
    int announcement_voice = 0;
    QHash<QString, qint64> contact_played_ms;
    bool focused = true;
    double finish_delay = -1.0;
    PresentationClock hit_clock;
    QString local_actor;
    MovementAllowed movement_allowed;
    AudioPlayer *movement_player = nullptr;
    AudioPlayer *crowd_drum = nullptr;
    AudioPlayer *crowd_bed = nullptr;
    AudioPlayer *crowd_goal = nullptr;
    double crowd_energy = 0.0;
    double stride_distance = 0.0;
    int stride_index = 0;
    int frame_callback = 0;
};

}  // namespace kovrat

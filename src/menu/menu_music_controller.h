#pragma once

#include "engine/audio/music_stream_player.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace kovrat {

// The music behind every screen but a running match: three packaged tracks one after another in a fixed
// order, each once, wrapping around; paused while a match runs and while the application is in the
// background; volume from the settings key "music". One process-wide object named "MenuMusic", alive until
// the application quits; the main controller calls set_volume, set_match_active and shutdown.
class MenuMusicController : public QObject {
    Q_OBJECT

public:
    static const QStringList TRACKS;  // playing order; TRACK_PATH is the first
    static const QString TRACK_PATH;
    static constexpr double DEFAULT_VOLUME = 0.6;
    static constexpr const char *LOG_PREFIX = "KOVRAT_MENU_MUSIC";

    // Takes `player` as its child "PersistentMenuTrack".
    explicit MenuMusicController(MusicStreamPlayer *player, QObject *parent = nullptr);

    // DEFAULT_VOLUME for a value that is not a finite number, else the value clamped to 0..1.
    static double valid_volume(const QVariant &value);

    // Start-up: reads the volume from the settings file through the safe store, loads the first track and
    // starts it two event-loop turns later (after the first frames are up).
    void start(const QString &settings_path);
    void set_volume(const QVariant &value);
    void set_match_active(bool active);
    // Application focus or pause and resume, from the platform's notices.
    void set_focused(bool value);
    // Silences the music for good; also runs when the player leaves.
    void shutdown();

    double volume = DEFAULT_VOLUME;
    bool match_active = false;
    bool focused = true;
    qint64 track_index = 0;
    QPointer<MusicStreamPlayer> player;

private:
    void _next_track();
    void _begin_playback();
    void _apply_pause();
};

}  // namespace kovrat

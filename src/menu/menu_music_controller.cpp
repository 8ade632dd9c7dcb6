/*
 * Plays the menu tracks in a loop on a single stream player. Start-up loads a track and queues its
 * playback; when a track finishes, the next is loaded and goes through the same playback step. A
 * running match and a lost focus are independent reasons to pause, combined in one place, so
 * either can change without regard to the other. The player may be missing or destroyed early, so
 * it is checked before use.
 */
#include "menu/menu_music_controller.h"

#include "core/base/config_document.h"
#include "core/base/log.h"
#include "core/base/strict.h"
#include "core/records/profile_store.h"

#include <QGuiApplication>
#include <QTimer>

#include <algorithm>

namespace kovrat {

const QStringList MenuMusicController::TRACKS{":/assets/audio/menu_theme_1.ogg", ":/assets/audio/menu_theme_2.ogg",
                                              ":/assets/audio/menu_theme_3.ogg"};
// Must stay below TRACKS: statics of one source file are initialised in the order of their
// definition, and this one reads the finished list.
const QString MenuMusicController::TRACK_PATH = MenuMusicController::TRACKS.first();

MenuMusicController::MenuMusicController(MusicStreamPlayer *player, QObject *parent)
    : QObject(parent), player(player) {
    setObjectName(QStringLiteral("MenuMusic"));
    if (player) {
        player->setParent(this);
        player->setObjectName(QStringLiteral("PersistentMenuTrack"));
        connect(player, &MusicStreamPlayer::finished, this, &MenuMusicController::_next_track);
        // The guarded pointer is already null when this signal arrives, so shutdown then only sets
        // the match flag and touches no player.
        connect(player, &QObject::destroyed, this, &MenuMusicController::shutdown);
    }
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) { set_focused(state == Qt::ApplicationActive); });
    }
}

double MenuMusicController::valid_volume(const QVariant &value) {
    const std::optional<double> number = Strict::finite(value);
    // For example 1.7 becomes 1.0 and -0.2 becomes 0.0, while a text that is no number gives 0.6.
    return number ? std::clamp(*number, 0.0, 1.0) : DEFAULT_VOLUME;
}

void MenuMusicController::start(const QString &settings_path) {
    ConfigDocument cfg;
    ProfileStore::load_cfg(cfg, settings_path);
    // Read before the player check, so the field holds the saved setting even without a player.
    volume = valid_volume(cfg.value(QStringLiteral("settings"), QStringLiteral("music"), DEFAULT_VOLUME));
    if (!player) return;
    player->load(TRACKS[track_index]);
    player->set_volume(volume);
    // Start at the turn after next, once the first frames are on screen.
    QTimer::singleShot(0, this, [this]() { QTimer::singleShot(0, this, &MenuMusicController::_begin_playback); });
#ifndef NDEBUG
    Log::write(QString::fromLatin1(LOG_PREFIX), QStringLiteral("ready"),
               {{QStringLiteral("tracks"), TRACKS.size()}, {QStringLiteral("gain"), volume}});
#endif
}

void MenuMusicController::set_volume(const QVariant &value) {
    volume = valid_volume(value);
    if (player) player->set_volume(volume);
}

void MenuMusicController::set_match_active(bool active) {
    match_active = active;
    _apply_pause();
}

void MenuMusicController::set_focused(bool value) {
    focused = value;
    _apply_pause();
}

void MenuMusicController::shutdown() {
    // Makes the pause condition true, so a playback start still waiting in the event loop would be
    // paused at once.
    match_active = true;
    if (player && player->has_stream()) {
        player->stop();
        player->unload();
    }
}

void MenuMusicController::_next_track() {
    if (!player || !player->has_stream()) return;
    // With three tracks the index runs 0, 1, 2, 0. It moves on even if the load fails, so the next
    // finish tries the track after the failed one.
    track_index = (track_index + 1) % TRACKS.size();
    player->load(TRACKS[track_index]);  // on failure the previous stream stays and plays again
    _begin_playback();
}

void MenuMusicController::_begin_playback() {
    if (!player || !player->has_stream()) return;
    player->play();
    // A track that begins during a match or in the background is paused right here and waits for
    // the reason to go away.
    _apply_pause();
#ifndef NDEBUG
    Log::write(QString::fromLatin1(LOG_PREFIX), QStringLiteral("started"), {{QStringLiteral("gain"), volume}});
#endif
}

void MenuMusicController::_apply_pause() {
    const bool paused = match_active || !focused;
    // Returning when the state already fits keeps repeated notices from reaching the player or the
    // log.
    if (!player || player->paused() == paused) return;
    player->set_paused(paused);
#ifndef NDEBUG
    Log::write(QString::fromLatin1(LOG_PREFIX), paused ? QStringLiteral("paused=true") : QStringLiteral("paused=false"),
               {{QStringLiteral("match"), match_active},
                {QStringLiteral("focused"), focused},
                {QStringLiteral("cursor"), QString::number(player->position(), 'f', 2)}});
#endif
}

}  // namespace kovrat

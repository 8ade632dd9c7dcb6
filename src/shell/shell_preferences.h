#pragma once

#include "core/sim/game_config.h"
#include "core/view/view_settings.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <utility>

namespace kovrat {

// The player's preferences as the main controller holds them, every value already valid: what the settings
// file gives at start-up after each key's repair, or the defaults where the file has nothing.
struct ShellPreferences {
    static constexpr const char *DEFAULT_NAME = "Oyuncu";
    static constexpr const char *GUEST_NAME = "Misafir";

    QString nickname = QString::fromUtf8(DEFAULT_NAME);
    qint64 quick_team_size = 1;
    double sensitivity = 0.004;  // radians per pixel
    qint64 fps_limit = 60;
    double render_scale = 1.0;
    bool auto_render = true;
    qint64 bot_level = 1;
    double sfx = 0.65;
    double music = 0.6;
    double crowd = 0.55;
    bool follow_ball = false;
    double follow_speed = GameConfig::FOLLOW_SPEED;
    bool rear_enabled = true;
    double rear_opacity = 1.0;
    bool show_ball_arrow = false;
    QString camera_view = QStringLiteral("fps");
    double overview_angle = ViewSettings::default_overview_angle();
    QVariantMap practice_tuning;  // the four practice keys; filled with their defaults by SettingsFile
    QVariantMap notifications;    // the five notify_* keys
    bool reduce_motion = false;
    bool share_match_diagnostics = false;
    QVariantMap voice_levels;  // actor id to 0..1
    QString last_played_mode = QStringLiteral("quick");
    QString disk_skin = QStringLiteral("plain");
    QString ball_skin = QStringLiteral("classic");
    // Kind to style id, in the fixed kind order (arena, celebration, badge, tifo, trail, impact, goal).
    QList<std::pair<QString, QString>> cosmetic_styles;
    bool stick_right = false;
    double stick_scale = 1.0;
    double shot_scale = 1.0;
    double touch_horizontal = 0.0;  // pixels
    double touch_vertical = 0.0;    // pixels
    bool onboarding_completed = false;
};

}  // namespace kovrat

#include "shell/settings_file.h"

#include "menu/player_name.h"

#include "core/catalog/cosmetic_catalog.h"
#include "core/base/data_folder.h"
#include "core/base/safe_file.h"
#include "core/records/match_rewards.h"
#include "core/records/menu_music_controller.h"
#include "core/records/notification_preferences.h"
#include "core/records/play_modes.h"
#include "core/records/profile_store.h"
#include "core/base/strict.h"
#include "menu/settings_values.h"
#include "core/base/build_identity.h"
#include "core/view/view_settings.h"

#include <algorithm>
#include <cmath>

namespace kovrat {

namespace {

// The practice tuning keys; their defaults and ranges are the settings record's.
constexpr const char *PRACTICE_KEYS[] = {GameConfig::PRACTICE_ACCELERATION, GameConfig::PRACTICE_TURN,
                                         GameConfig::PRACTICE_GLIDE, GameConfig::PRACTICE_SPEED};

// A reader of the "settings" section that repairs each value as it takes it.
class SectionReader {
public:
    explicit SectionReader(const ConfigDocument &cfg) : cfg(cfg) {}

    bool has(const char *key) const { return cfg.has_value(QString::fromLatin1(SettingsFile::SETTINGS), key); }
    QVariant raw(const char *key) const {
        return cfg.value(QString::fromLatin1(SettingsFile::SETTINGS), QString::fromLatin1(key));
    }
    // A finite number clamped to the range; the fallback for anything else.
    double number(const char *key, double fallback, double minimum, double maximum) const {
        const std::optional<double> value = Strict::finite(raw(key));
        return value ? std::clamp(*value, minimum, maximum) : fallback;
    }
    qint64 whole(const char *key, qint64 fallback, qint64 minimum, qint64 maximum) const {
        const std::optional<double> value = Strict::finite(raw(key));
        if (!value) {
            return fallback;
        }
        return static_cast<qint64>(std::llround(std::clamp(*value, double(minimum), double(maximum))));
    }
    bool flag(const char *key, bool fallback) const {
        const std::optional<bool> value = Strict::boolean(raw(key));
        return value ? *value : fallback;
    }

private:
    const ConfigDocument &cfg;
};

// The offered frame rate nearest to a stored number (the lower one on a tie), 60 for a non-number.
qint64 offered_fps(const QVariant &value) {
    const std::optional<double> number = Strict::finite(value);
    if (!number) {
        return 60;
    }
    qint64 best = SettingsFile::OFFERED_FPS[0];
    for (qint64 fps : SettingsFile::OFFERED_FPS) {
        if (std::abs(double(fps) - *number) < std::abs(double(best) - *number)) {
            best = fps;
        }
    }
    return best;
}

QVariantMap read_voice_levels(const QVariant &value) {
    QVariantMap levels;
    if (value.typeId() != QMetaType::QVariantMap) {
        return levels;
    }
    const QVariantMap stored = value.toMap();
    for (auto it = stored.cbegin(); it != stored.cend() && levels.size() < SettingsFile::MAX_VOICE_LEVELS; ++it) {
        const std::optional<double> level = Strict::finite(it.value());
        levels.insert(it.key(), level ? std::clamp(*level, 0.0, 1.0) : 1.0);
    }
    return levels;
}

void read_audio_and_camera(const SectionReader &in, ShellPreferences &out) {
    out.sensitivity = in.number("sensitivity", out.sensitivity, 0.001, 0.012);
    if (in.has("fps")) {
        out.fps_limit = offered_fps(in.raw("fps"));
    }
    out.render_scale = in.has("render_scale") ? ViewSettings::valid_render_scale(in.raw("render_scale")) : 1.0;
    // Only a boolean is a choice; anything else is the default, exactly what a save of it would store.
    out.auto_render = in.flag("auto_render", true);
    out.bot_level = in.whole("bot_level", out.bot_level, 0, 3);
    out.sfx = in.number("sfx", out.sfx, 0.0, 1.0);
    out.crowd = in.number("crowd", out.crowd, 0.0, 1.0);
    if (in.has("music")) {
        out.music = MenuMusicController::valid_volume(in.raw("music"));
    }
    out.follow_ball = in.flag("follow_ball", out.follow_ball);
    if (in.has("follow_speed")) {
        out.follow_speed = ViewSettings::valid_follow_speed(in.raw("follow_speed"));
    }
    out.rear_enabled = in.flag("rear_enabled", out.rear_enabled);
    out.rear_opacity = in.number("rear_opacity", out.rear_opacity, 0.25, 1.0);
    out.show_ball_arrow = in.flag("ball_arrow", out.show_ball_arrow);
    if (in.has("camera_view")) {
        out.camera_view = ViewSettings::valid_camera_view(in.raw("camera_view"));
    }
    if (in.has("overview_angle")) {
        out.overview_angle = ViewSettings::valid_overview_angle(in.raw("overview_angle"));
    } else if (in.has("practice_angle")) {
        out.overview_angle = ViewSettings::valid_overview_angle(in.raw("practice_angle"));
    }
}

void read_practice(const SectionReader &in, ShellPreferences &out) {
    out.practice_tuning = SettingsFile::default_practice_tuning();
    const std::optional<double> revision = Strict::finite(in.raw("practice_tuning_revision"));
    if (!revision || *revision < 1.0) {
        return;
    }
    for (const char *key : PRACTICE_KEYS) {
        const double fallback = SettingsValues::default_value(QString::fromLatin1(key)).toDouble();
        out.practice_tuning.insert(key, SettingsFile::practice_setting(key, in.raw(key), fallback));
    }
}

void read_modes_and_looks(const CosmeticCatalog &catalog, const SectionReader &in, const QVariantList &history,
                          ShellPreferences &out) {
    const QVariant mode = in.raw("last_played_mode");
    if (mode.typeId() == QMetaType::QString && PlayModes::valid_last_mode(mode.toString())) {
        out.last_played_mode = mode.toString();
    }
    const std::optional<qint64> quick = Strict::whole(in.raw("quick_team_size"), 1, 3);
    if (quick) {
        out.quick_team_size = *quick;
    }
    out.disk_skin = catalog.disk(in.raw("disk_skin"));
    out.ball_skin = catalog.ball(in.raw("ball_skin"));
    out.cosmetic_styles.clear();
    for (const char *kind : SettingsFile::COSMETIC_KINDS) {
        const QString name = QString::fromLatin1(kind);
        const QByteArray key = QByteArray("cosmetic_") + kind;
        QString style = catalog.style(name, in.raw(key.constData()));
        if (name == QLatin1String("badge") && !MatchRewards::unlocked(style, history)) {
            style = QStringLiteral("starter");
        }
        out.cosmetic_styles.append({name, style});
    }
}

void read_touch_layout(const SectionReader &in, ShellPreferences &out) {
    out.stick_right = in.raw("stick_right").typeId() == QMetaType::Bool && in.raw("stick_right").toBool();
    out.stick_scale = in.number("stick_scale", 1.0, 0.7, 1.3);
    out.shot_scale = in.number("shot_scale", 1.0, 0.7, 1.3);
    out.touch_horizontal = in.number("touch_horizontal", 0.0, 0.0, 90.0);
    out.touch_vertical = in.number("touch_vertical", 0.0, 0.0, 80.0);
}

}  // namespace

SettingsFile::SettingsFile() : file_path(DataFolder::file(QString::fromLatin1(FILE_NAME))) {}

SettingsFile::SettingsFile(const QString &path) : file_path(path) {}

bool SettingsFile::load(ConfigDocument &cfg) const {
    return ProfileStore::load_cfg(cfg, file_path) == ConfigDocument::Error::OK;
}

bool SettingsFile::update(const std::function<void(ConfigDocument &)> &change) const {
    ConfigDocument cfg;
    if (ProfileStore::load_for_update(cfg, file_path) != ConfigDocument::Error::OK) {
        return false;
    }
    change(cfg);
    return ProfileStore::save(cfg, file_path) == ConfigDocument::Error::OK;
}

QString SettingsFile::set_aside_unreadable(const QDateTime &now) const {
    ConfigDocument cfg;
    if (ProfileStore::load_for_update(cfg, file_path) == ConfigDocument::Error::OK) {
        return QString();
    }
    const QString backup = SafeFile::set_aside(file_path + QStringLiteral(".bak"), now);
    const QString main = SafeFile::set_aside(file_path, now);
    return main.isEmpty() ? backup : main;
}

ShellPreferences SettingsFile::read(const CosmeticCatalog &catalog, const ConfigDocument &cfg,
                                    const QVariantList &history) {
    ShellPreferences out;
    const SectionReader in(cfg);
    out.practice_tuning = default_practice_tuning();
    NotificationPreferences notifications;
    notifications.load_cfg(cfg);
    out.notifications = notifications.values;
    const std::optional<QString> name = clean_name(in.raw("name"));
    if (name) {
        out.nickname = *name;
    }
    out.reduce_motion = in.flag("reduce_motion", false);
    out.share_match_diagnostics = in.raw("share_match_diagnostics") == QVariant(true);
    out.voice_levels = read_voice_levels(in.raw("voice_levels"));
    read_audio_and_camera(in, out);
    read_practice(in, out);
    read_modes_and_looks(catalog, in, history, out);
    read_touch_layout(in, out);
    out.onboarding_completed =
        cfg.value(QString::fromLatin1(ONBOARDING), QStringLiteral("completed")) == QVariant(true);
    return out;
}

std::optional<QString> SettingsFile::clean_name(const QVariant &value) {
    return PlayerName::accepted(value);
}

bool SettingsFile::needs_welcome(const ConfigDocument &cfg) {
    if (cfg.value(QString::fromLatin1(ONBOARDING), QStringLiteral("completed")) == QVariant(true)) {
        return false;
    }
    const QVariant stored = cfg.value(QString::fromLatin1(SETTINGS), QStringLiteral("name"));
    const QString name = stored.typeId() == QMetaType::QString ? stored.toString().trimmed() : QString();
    return name.isEmpty() || name == QLatin1String(ShellPreferences::DEFAULT_NAME) ||
           name == QLatin1String(ShellPreferences::GUEST_NAME);
}

QVariantMap SettingsFile::default_practice_tuning() {
    QVariantMap tuning;
    for (const char *key : PRACTICE_KEYS) {
        tuning.insert(key, SettingsValues::default_value(QString::fromLatin1(key)));
    }
    return tuning;
}

double SettingsFile::practice_setting(const QString &key, const QVariant &value, double fallback) {
    return SettingsValues::practice_setting(key, value, fallback);
}

bool SettingsFile::migrate_endpoint(const ConfigDocument &loaded, bool *persisted) const {
    *persisted = false;
    if (!BuildIdentity::needs_endpoint_migration(loaded)) {
        return false;
    }
    *persisted = update([](ConfigDocument &cfg) {
        const QString section = QString::fromLatin1(SETTINGS);
        cfg.set_value(section, QStringLiteral("server_url"), BuildIdentity::DEFAULT_SERVER_URL);
        cfg.set_value(section, QStringLiteral("connection_mode"), QStringLiteral("server"));
        cfg.set_value(section, QStringLiteral("online_defaults_revision"), BuildIdentity::ONLINE_DEFAULTS_REVISION);
        cfg.set_value(section, QStringLiteral("official_endpoint_revision"),
                      BuildIdentity::OFFICIAL_ENDPOINT_REVISION);
    });
    return true;
}

}  // namespace kovrat

/*
 * Reads the sectioned settings document into ShellPreferences and writes changes back as
 * whole-file updates. read() works on a document already loaded and touches no disk: it fills one
 * result in steps, first the notifications, name and voice levels, then the settings record, the
 * modes and looks, and the touch layout. Each step repairs its own values, so one bad entry does
 * not spoil the others. Writing goes through update(), which loads the file afresh, runs the
 * caller's change and saves, and migrate_endpoint() uses the same path.
 */
#include "shell/settings_file.h"

#include "menu/player_name.h"

#include "core/catalog/cosmetic_catalog.h"
#include "core/base/data_folder.h"
#include "core/base/safe_file.h"
#include "core/records/match_rewards.h"
#include "menu/menu_music_controller.h"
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
    // Keeps a reference, not a copy: the document must outlive the reader.
    explicit SectionReader(const ConfigDocument &cfg) : cfg(cfg) {}

    QVariant raw(const char *key) const {
        return cfg.value(QString::fromLatin1(SettingsFile::SETTINGS), QString::fromLatin1(key));
    }
    // A finite number clamped to the range; the fallback for anything else.
    double number(const char *key, double fallback, double minimum, double maximum) const {
        const std::optional<double> value = Strict::finite(raw(key));
        return value ? std::clamp(*value, minimum, maximum) : fallback;
    }

private:
    const ConfigDocument &cfg;
};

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

// The keys of the settings record, repaired by the record's own table (SettingsValues) and turned back into the
// file's units: a start-up reads of a file exactly what the settings screen shows of it.
void read_record(const ConfigDocument &cfg, ShellPreferences &out) {
    // The whole section is handed over, since from_stored() takes a map rather than a document.
    // The fields below are then assigned unconditionally, so their initial values in
    // ShellPreferences do not survive this function; the defaults that count for them come from
    // SettingsValues.
    const QString section = QString::fromLatin1(SettingsFile::SETTINGS);
    QVariantMap stored;
    for (const QString &key : cfg.keys(section)) {
        stored.insert(key, cfg.value(section, key));
    }
    const QVariantMap shown = SettingsValues::from_stored(stored);
    const auto value = [&shown](const char *key) { return shown.value(QString::fromLatin1(key)); };
    const auto number = [&shown](const char *key) {
        const QString name = QString::fromLatin1(key);
        // The record holds the shown number, and dividing by the key's scale gives the stored
        // unit: with a scale of 100, a shown 65 becomes 0.65. The result of find() is dereferenced
        // unchecked, so a key passed to number() must be in the record's table.
        return shown.value(name).toDouble() / SettingsValues::find(name)->scale;
    };
    out.sensitivity = number("sensitivity");
    out.fps_limit = value("fps").toLongLong();
    out.render_scale = number("render_scale");
    out.auto_render = value("auto_render").toBool();
    out.bot_level = value("bot_level").toLongLong();
    out.sfx = number("sfx");
    out.music = number("music");
    out.crowd = number("crowd");
    out.follow_ball = value("follow_ball").toBool();
    out.follow_speed = number("follow_speed");
    out.rear_enabled = value("rear_enabled").toBool();
    out.rear_opacity = number("rear_opacity");
    out.show_ball_arrow = value("ball_arrow").toBool();
    out.camera_view = value("camera_view").toString();
    out.overview_angle = number("overview_angle");
    out.reduce_motion = value("reduce_motion").toBool();
    out.share_match_diagnostics = value("share_match_diagnostics").toBool();
    out.practice_tuning = SettingsFile::default_practice_tuning();
    for (const char *key : PRACTICE_KEYS) {
        out.practice_tuning.insert(key, number(key));
    }
    // Only keys already in the map are refreshed and none are added, so read() has to fill the
    // notifications before it calls this function.
    for (auto it = out.notifications.begin(); it != out.notifications.end(); ++it) {
        if (shown.contains(it.key())) {
            it.value() = shown.value(it.key());
        }
    }
}

void read_modes_and_looks(const CosmeticCatalog &catalog, const SectionReader &in, const QVariantList &history,
                          ShellPreferences &out) {
    // A missing, non-text or unknown mode leaves the field's initial "quick" in place.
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
    // The list is rebuilt in COSMETIC_KINDS order, which gives consumers the fixed kind order
    // whatever the file's own order is.
    out.cosmetic_styles.clear();
    for (const char *kind : SettingsFile::COSMETIC_KINDS) {
        const QString name = QString::fromLatin1(kind);
        // The stored key is the prefix plus the kind, such as "cosmetic_badge". The byte array is
        // a named local because constData() points into it during the lookup.
        const QByteArray key = QByteArray("cosmetic_") + kind;
        QString style = catalog.style(name, in.raw(key.constData()));
        // A badge also has to be earned: one that the given history does not unlock falls back to
        // "starter". The other kinds pass with the catalog's answer alone.
        if (name == QLatin1String("badge") && !MatchRewards::unlocked(style, history)) {
            style = QStringLiteral("starter");
        }
        out.cosmetic_styles.append({name, style});
    }
}

void read_touch_layout(const SectionReader &in, ShellPreferences &out) {
    // The type is checked first because toBool() would also convert numbers and text; only a
    // stored boolean true moves the stick to the right.
    out.stick_right = in.raw("stick_right").typeId() == QMetaType::Bool && in.raw("stick_right").toBool();
    // A stored 1.5 is clamped to 1.3, while text in its place gives 1.0.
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
    // The change runs only on a document that loaded, and its edits stay in memory until the save
    // below.
    change(cfg);
    return ProfileStore::save(cfg, file_path) == ConfigDocument::Error::OK;
}

QString SettingsFile::set_aside_unreadable(const QDateTime &now) const {
    ConfigDocument cfg;
    if (ProfileStore::load_for_update(cfg, file_path) == ConfigDocument::Error::OK) {
        return QString();
    }
    // The backup moves first, so a stop between the two moves leaves the main file at its usual
    // path. Both moves get the same time for their names.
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
    // A name that clean_name() rejects leaves the default nickname.
    const std::optional<QString> name = clean_name(in.raw("name"));
    if (name) {
        out.nickname = *name;
    }
    out.voice_levels = read_voice_levels(in.raw("voice_levels"));
    read_record(cfg, out);
    read_modes_and_looks(catalog, in, history, out);
    read_touch_layout(in, out);
    // An absent mark does not equal true, so it counts as not completed.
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
    // Text that is blank, or that equals one of the two built-in names after trimming, counts as
    // no chosen name, and so does a value that is not text. "  Misafir " therefore still calls for
    // the welcome page.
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
    // The check looks at the caller's document, while update() edits a fresh load of the file, so
    // changes made only in the caller's copy are not saved.
    if (!BuildIdentity::needs_endpoint_migration(loaded)) {
        return false;
    }
    *persisted = update([](ConfigDocument &cfg) {
        // The four keys go out in one save, so the address and its revisions change together. The
        // revisions are needed because an older stored endpoint revision is itself a reason to
        // migrate.
        const QString section = QString::fromLatin1(SETTINGS);
        cfg.set_value(section, QStringLiteral("server_url"), BuildIdentity::DEFAULT_SERVER_URL);
        cfg.set_value(section, QStringLiteral("connection_mode"), QStringLiteral("server"));
        cfg.set_value(section, QStringLiteral("online_defaults_revision"), BuildIdentity::ONLINE_DEFAULTS_REVISION);
        cfg.set_value(section, QStringLiteral("official_endpoint_revision"),
                      BuildIdentity::OFFICIAL_ENDPOINT_REVISION);
    });
    // True says that a migration was due, even when the save failed; callers learn about the save
    // from `persisted`.
    return true;
}

}  // namespace kovrat

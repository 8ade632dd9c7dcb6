/*
 * Converts the game's settings between the units shown on screen and the units stored on disk, and
 * replaces unusable values on the way. A single private table, built on first use and read-only
 * afterwards, gives each setting its range, scale, validation form and default. Lookups go through
 * row_of, and nearly every conversion ends in repair_row, which works in display units. Loading
 * therefore scales first and repairs second, while saving repairs first and scales second. The
 * functions that take a whole map are loops around the same per-key rules.
 */
#include "menu/settings_values.h"

#include "core/sim/game_config.h"
#include "menu/menu_music_controller.h"
#include "core/records/notification_preferences.h"
#include "core/base/strict.h"
#include "core/base/build_identity.h"
#include "core/view/view_settings.h"

#include <algorithm>
#include <cmath>

namespace kovrat {

namespace {

using Control = SettingsValues::Control;

// How a value is made valid. BOOLEAN: a bool, else the default. REAL and WHOLE: a finite number (WHOLE: with no
// fractional part) clamped to the key's range, else the default. TEXT: the key's own rule.
enum class Form { BOOLEAN, REAL, WHOLE, TEXT };

// Pairs the public Key with what stays private to the table. Defaults are handed out without
// passing through repair_row, so a new row's fallback must already have the right type and lie
// inside its range.
struct Row {
    SettingsValues::Key key;
    Form form;
    QVariant fallback;  // the default, in display units
};

// The scale of 1.0 matters even for a switch: to_stored then returns the bool itself, while
// another scale would divide it and store a double. The 0 to 1 range is not consulted by the
// BOOLEAN form.
Row toggle(const char *key, const char *category, const char *node, bool fallback) {
    return {{QString::fromUtf8(key), QString::fromUtf8(category), Control::TOGGLE, QString::fromUtf8(node), 0.0, 1.0,
             1.0, 1.0, QString()},
            Form::BOOLEAN,
            fallback};
}

// Range, step and fallback are in display units, and `scale` says how many of them make one stored
// unit. With a scale of 1000 the default sensitivity of 4.0 is stored as 0.004; with a scale of
// 100 a volume of 65 is stored as 0.65.
Row slider(const char *key, const char *category, const char *node, double minimum, double maximum, double step,
           double scale, const char *suffix, double fallback) {
    return {{QString::fromUtf8(key), QString::fromUtf8(category), Control::SLIDER, QString::fromUtf8(node), minimum,
             maximum, step, scale, QString::fromUtf8(suffix)},
            Form::REAL,
            fallback};
}

// Takes the form as an argument because choices hold whole numbers, reals or text. The range only
// bounds a number and does not snap it to an offered choice: a frame rate of 75 stays 75, while
// 500 becomes 120.
Row choice(const char *key, const char *category, const char *node, Form form, double minimum, double maximum,
           const QVariant &fallback) {
    return {{QString::fromUtf8(key), QString::fromUtf8(category), Control::CHOICE, QString::fromUtf8(node), minimum,
             maximum, 0.0, 1.0, QString()},
            form,
            fallback};
}

// TEXT sends these keys to the last branch of that form in repair_row, which answers with the
// fallback whatever value is passed in. A different value in a settings file therefore has no
// effect.
Row fixed(const char *key, const QVariant &fallback) {
    return {
        {QString::fromUtf8(key), QStringLiteral("BAĞLANTI"), Control::NONE, QString(), 0.0, 0.0, 0.0, 1.0, QString()},
        Form::TEXT,
        fallback};
}

// Reads the shared notification defaults so that the two places cannot drift apart. A key missing
// from that map would read as false.
bool notify_default(const char *key) {
    return NotificationPreferences::DEFAULTS.value(QString::fromUtf8(key)).toBool();
}

// In the record's order (the order in which the controller builds it and the file receives it).
const QList<Row> &rows() {
    // Filled on the first call and kept until the program ends, so pointers returned by row_of and
    // find stay valid. A setting added here must also be added to KEYS, which is written by hand
    // in the same order.
    static const QList<Row> table{
        slider("sensitivity", "KAMERA", "CameraSensitivity", 1.0, 12.0, 0.1, 1000.0, "", 4.0),
        choice("fps", "GENEL", "FrameRate", Form::WHOLE, 30.0, 120.0, qint64(60)),
        choice("render_scale", "GENEL", "RenderQuality", Form::REAL, 0.6, 1.0, 1.0),
        toggle("auto_render", "GENEL", "AutoRender", true),
        choice("bot_level", "GENEL", "BotDifficulty", Form::WHOLE, 0.0, 3.0, qint64(1)),
        slider("sfx", "SES", "SoundVolume", 0.0, 100.0, 1.0, 100.0, "%", 65.0),
        slider("music", "SES", "MusicVolume", 0.0, 100.0, 1.0, 100.0, "%", MenuMusicController::DEFAULT_VOLUME * 100.0),
        slider("crowd", "SES", "CrowdVolume", 0.0, 100.0, 1.0, 100.0, "%", 55.0),
        toggle("follow_ball", "KAMERA", "FollowBall", false),
        slider("follow_speed", "KAMERA", "FollowSpeed", 1.0, 10.0, 0.5, 1.0, "", GameConfig::FOLLOW_SPEED),
        toggle("rear_enabled", "KAMERA", "RearCamera", true),
        slider("rear_opacity", "KAMERA", "RearOpacity", 25.0, 100.0, 5.0, 100.0, "%", 100.0),
        toggle("ball_arrow", "KAMERA", "BallArrow", false),
        fixed("connection_mode", QStringLiteral("server")),
        fixed("server_url", BuildIdentity::DEFAULT_SERVER_URL),
        choice("camera_view", "KAMERA", "CameraView", Form::TEXT, 0.0, 0.0, QStringLiteral("fps")),
        slider("overview_angle", "KAMERA", "OverviewAngle", 35.0, 80.0, 1.0, 1.0, "°",
               ViewSettings::default_overview_angle()),
        slider("practice_acceleration", "ANTRENMAN", "PracticeAcceleration", 0.5, 2.0, 0.05, 1.0, "×",
               GameConfig::ACCELERATION_MULTIPLIER),
        slider("practice_turn", "ANTRENMAN", "PracticeTurn", 0.5, 2.5, 0.05, 1.0, "×", GameConfig::TURN_MULTIPLIER),
        slider("practice_glide", "ANTRENMAN", "PracticeGlide", 0.5, 8.0, 0.1, 1.0, " m", GameConfig::STOP_DISTANCE),
        slider("practice_speed", "ANTRENMAN", "PracticeSpeed", 0.6, 1.6, 0.05, 1.0, "×", 1.0),
        toggle("notify_popups", "BİLDİRİMLER", "NotifyPopups", notify_default("notify_popups")),
        toggle("notify_friends", "BİLDİRİMLER", "NotifyFriends", notify_default("notify_friends")),
        toggle("notify_rooms", "BİLDİRİMLER", "NotifyRooms", notify_default("notify_rooms")),
        toggle("notify_parties", "BİLDİRİMLER", "NotifyParties", notify_default("notify_parties")),
        toggle("notify_in_match", "BİLDİRİMLER", "NotifyInMatch", notify_default("notify_in_match")),
        toggle("reduce_motion", "GENEL", "ReduceMotion", false),
        toggle("share_match_diagnostics", "BAĞLANTI", "ShareMatchDiagnostics", false),
    };
    return table;
}

// A plain scan with an exact, case-sensitive match, which is cheap enough for a table of this
// size. Callers must handle nullptr.
const Row *row_of(const QString &key) {
    for (const Row &row : rows()) {
        if (row.key.key == key) return &row;
    }
    return nullptr;
}

// Matches by prefix, so a new key beginning this way also falls under the revision check in
// from_stored. The stored key "practice_tuning_revision" matches too, but it has no row, so
// practice_setting still answers with its fallback.
bool is_practice(const QString &key) { return key.startsWith(QLatin1String("practice_")); }

// Display values computed from stored ones lose the float noise of the scaling (0.55 × 100 is 55, not
// 55.000000000000007), so a value read back compares equal to the one that was saved.
double tidy(double value) { return std::round(value * 1e6) / 1e6; }

// Expects a display value; a stored one must be scaled first, or a volume of 0.65 would be taken
// as 0.65 percent.
QVariant repair_row(const Row &row, const QVariant &value) {
    const SettingsValues::Key &key = row.key;
    switch (row.form) {
    case Form::BOOLEAN:
        // No conversion is attempted: the number 1 or the text "true" takes the default.
        return value.typeId() == QMetaType::Bool ? value : row.fallback;
    case Form::REAL: {
        const std::optional<double> number = Strict::finite(value);
        return number ? std::clamp(*number, key.minimum, key.maximum) : row.fallback.toDouble();
    }
    case Form::WHOLE: {
        const std::optional<double> number = Strict::finite(value);
        // The fraction test comes before the clamp, so a frame rate of 59.5 gives the default 60,
        // not a rounded value.
        if (!number || std::floor(*number) != *number) return row.fallback;
        return qint64(std::clamp(*number, key.minimum, key.maximum));
    }
    case Form::TEXT:
        if (key.key == QLatin1String("camera_view")) return ViewSettings::valid_camera_view(value);
        return row.fallback;  // the connection keys: only the built-in game server is ever in effect
    }
    return row.fallback;
}

}  // namespace

// Written out rather than taken from the table, so that nothing runs during static initialisation (the table
// reads other classes' constants, which may not be initialised yet).
const QStringList SettingsValues::KEYS{"sensitivity",    "fps",
                                       "render_scale",   "auto_render",
                                       "bot_level",      "sfx",
                                       "music",          "crowd",
                                       "follow_ball",    "follow_speed",
                                       "rear_enabled",   "rear_opacity",
                                       "ball_arrow",     "connection_mode",
                                       "server_url",     "camera_view",
                                       "overview_angle", "practice_acceleration",
                                       "practice_turn",  "practice_glide",
                                       "practice_speed", "notify_popups",
                                       "notify_friends", "notify_rooms",
                                       "notify_parties", "notify_in_match",
                                       "reduce_motion",  "share_match_diagnostics"};

// The table's rows repeat these titles letter for letter. Renaming one here alone would leave its
// rows in a category that is not listed.
const QStringList SettingsValues::CATEGORIES{QStringLiteral("GENEL"),    QStringLiteral("KAMERA"),
                                             QStringLiteral("SES"),      QStringLiteral("BİLDİRİMLER"),
                                             QStringLiteral("BAĞLANTI"), QStringLiteral("ANTRENMAN")};

const QList<double> SettingsValues::RENDER_SCALES{1.0, 0.85, 0.7};
const QList<qint64> SettingsValues::FRAME_RATES{30, 60, 90, 120};

// Copies out the public part of the rows once; form and default stay private.
const QList<SettingsValues::Key> &SettingsValues::table() {
    static const QList<Key> keys = [] {
        QList<Key> list;
        for (const Row &row : rows()) list.append(row.key);
        return list;
    }();
    return keys;
}

// Points into the private row table, not into the list that table() returns. Both live until the
// program ends, so the pointer may be kept.
const SettingsValues::Key *SettingsValues::find(const QString &key) {
    const Row *row = row_of(key);
    return row ? &row->key : nullptr;
}

QVariantMap SettingsValues::defaults() {
    QVariantMap values;
    for (const Row &row : rows()) values.insert(row.key.key, row.fallback);
    return values;
}

QVariant SettingsValues::default_value(const QString &key) {
    const Row *row = row_of(key);
    return row ? row->fallback : QVariant();
}

QVariant SettingsValues::repaired(const QString &key, const QVariant &value) {
    const Row *row = row_of(key);
    return row ? repair_row(*row, value) : QVariant();
}

// Walking the table instead of the input is what fills in missing keys and drops foreign ones.
QVariantMap SettingsValues::repaired(const QVariantMap &values) {
    QVariantMap result;
    for (const Row &row : rows()) {
        const auto found = values.constFind(row.key.key);
        result.insert(row.key.key, found == values.constEnd() ? row.fallback : repair_row(row, *found));
    }
    return result;
}

QVariant SettingsValues::to_stored(const QString &key, const QVariant &value) {
    const Row *row = row_of(key);
    if (!row) return {};
    // Repair must come before the division because the range is in display units: a crowd volume
    // of 140 is first clamped to 100 and then stored as 1.0.
    const QVariant valid = repair_row(*row, value);
    // Returning early keeps bools, whole numbers and text in their own type. The division below
    // would turn a frame rate into a double and a camera view into 0.
    if (row->key.scale == 1.0) return valid;
    return valid.toDouble() / row->key.scale;
}

// Walks the input, unlike the map form of repaired(), so a partial map gives a partial result and
// absent keys are not filled with defaults.
QVariantMap SettingsValues::to_stored(const QVariantMap &values) {
    QVariantMap stored;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        if (row_of(it.key())) stored.insert(it.key(), to_stored(it.key(), it.value()));
    }
    return stored;
}

QVariant SettingsValues::from_stored(const QString &key, const QVariant &stored) {
    const Row *row = row_of(key);
    if (!row) return {};
    // Handled before repair_row because this key's default is true: a damaged value would
    // otherwise switch it on. A key that is absent altogether still takes the default in the map
    // overload.
    if (key == QLatin1String("auto_render")) {
        // On start-up only the boolean true switches automatic render scaling on.
        return stored.typeId() == QMetaType::Bool && stored.toBool();
    }
    if (row->key.scale == 1.0) return repair_row(*row, stored);
    // Checked before scaling so that the multiplication works on a finite number. A stored
    // sensitivity of 0.02 becomes 20 and is then clamped to 12.
    const std::optional<double> number = Strict::finite(stored);
    if (!number) return row->fallback;
    // Clamped like every number, the sensitivity too: what a start-up puts in force is what the screen shows.
    return repair_row(*row, tidy(*number * row->key.scale));
}

QVariantMap SettingsValues::from_stored(const QVariantMap &section) {
    const std::optional<double> revision = Strict::finite(section.value(QStringLiteral("practice_tuning_revision")));
    // A missing or unreadable revision counts as untuned, which leaves the practice keys at their
    // defaults.
    const bool tuned = revision && *revision >= double(PRACTICE_TUNING_REVISION);
    QVariantMap values;
    for (const Row &row : rows()) {
        const QString &key = row.key.key;
        auto found = section.constFind(key);
        // Applies only when the newer key is absent; one that is present but unusable takes the
        // default instead. The substitute is read under the name "overview_angle", so it gets that
        // key's 35 to 80 range and is not subject to the revision check.
        if (key == QLatin1String("overview_angle") && found == section.constEnd()) {
            found = section.constFind(QStringLiteral("practice_angle"));
        }
        // Also guards the dereference of `found` in the next line, which must not happen at the
        // end iterator.
        const bool readable = found != section.constEnd() && (tuned || !is_practice(key));
        values.insert(key, readable ? from_stored(key, *found) : row.fallback);
    }
    return values;
}

// The practice rows have a scale of 1, so stored and display values are the same here. `fallback`
// is returned as given, without clamping.
double SettingsValues::practice_setting(const QString &key, const QVariant &value, double fallback) {
    const Row *row = is_practice(key) ? row_of(key) : nullptr;
    if (!row) return fallback;
    const std::optional<double> number = Strict::finite(value);
    return number ? std::clamp(*number, row->key.minimum, row->key.maximum) : fallback;
}

}  // namespace kovrat

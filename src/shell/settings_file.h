#pragma once

#include "core/base/config_document.h"
#include "shell/shell_preferences.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <optional>

namespace kovrat {

class CosmeticCatalog;

// "settings.cfg" in the user data folder: the preferences, the onboarding marks, the match-recovery pointer and
// the drill records, one sectioned configuration file shared by several writers.
//
// Readers take what the file holds and repair each value (a wrong type gives the key's default, a number out of
// range is clamped), so a hand-edited or old file never stops the program. Writers go through update(): it loads
// the whole file, lets the caller change its own keys and saves the whole file, so keys of other writers survive.
// A file that exists but cannot be read (main file and backup both damaged) is never replaced by a writer's own
// keys alone: update() then refuses and leaves the bytes on disk as they are.
class SettingsFile {
public:
    static constexpr const char *FILE_NAME = "settings.cfg";
    static constexpr const char *SETTINGS = "settings";
    static constexpr const char *ONBOARDING = "onboarding";
    static constexpr qsizetype MAX_VOICE_LEVELS = 128;
    static constexpr const char *COSMETIC_KINDS[] = {"arena", "celebration", "badge", "tifo",
                                                      "trail", "impact", "goal"};

    // The file in the user data folder, or another path (tests).
    SettingsFile();
    explicit SettingsFile(const QString &path);

    const QString &path() const { return file_path; }

    // The file's content, or its backup's; false (and `cfg` empty) when neither loads.
    bool load(ConfigDocument &cfg) const;
    // Loads the whole file, applies `change` and saves it. False, with nothing written, when the file exists
    // but cannot be read, or when the save fails.
    bool update(const std::function<void(ConfigDocument &)> &change) const;
    // At start-up, for a file that update() would refuse (it exists, and neither it nor its backup can be
    // read): moves both aside under dated names beside them (kept, never deleted), so the next writer starts a
    // fresh file. Returns the new name of the main file (or of the backup when only that existed); empty when
    // the file is readable, missing, or could not be moved.
    QString set_aside_unreadable(const QDateTime &now) const;

    // Every preference of a loaded file, repaired; `history` (the match journal's entries) decides whether the
    // stored badge is unlocked. A key that is absent keeps its default.
    static ShellPreferences read(const CosmeticCatalog &catalog, const ConfigDocument &cfg,
                                 const QVariantList &history = {});

    // A display name cleaned for storing, by the one own-name check (PlayerName): trimmed, line breaks and tabs
    // turned into spaces; nothing when the result is shorter than 2 or longer than 24 characters or holds
    // control or bidirectional-format characters.
    static std::optional<QString> clean_name(const QVariant &value);
    // Whether a loaded file calls for the welcome page: onboarding not completed and no chosen name.
    static bool needs_welcome(const ConfigDocument &cfg);

    // The four practice tuning keys at their defaults.
    static QVariantMap default_practice_tuning();
    // One practice tuning value: `fallback` for a non-number or another key, else clamped to the key's range.
    static double practice_setting(const QString &key, const QVariant &value, double fallback);

    // The endpoint migration of start-up: when the loaded file names another server, mode or an older endpoint
    // revision, the built-in server is written back. Returns whether a migration was due; `persisted` tells
    // whether its save succeeded.
    bool migrate_endpoint(const ConfigDocument &loaded, bool *persisted) const;

private:
    QString file_path;
};

}  // namespace kovrat

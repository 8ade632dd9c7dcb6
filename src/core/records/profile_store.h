#pragma once

#include "core/base/config_document.h"

#include <QString>

namespace kovrat {

// Safe loading and saving of the configuration files in the user data folder ("settings.cfg" and the small
// record files), so that a crash or a power cut during a save never loses them: a save goes through
// `path` + ".tmp" and keeps the last non-empty content in `path` + ".bak"; a load falls back to that backup
// when the main file is missing, unreadable or has no section.
class ProfileStore {
public:
    using Error = ConfigDocument::Error;

    // Fills `config` from `path`, or from the backup when the main file fails to load or has no section;
    // returns that load's result.
    static Error load_cfg(ConfigDocument &config, const QString &path);

    // Stores `config` at `path`: writes (and syncs) the temporary file, copies the current file to the backup
    // when it loads and has a section, then renames the temporary file over `path`. Returns the first error;
    // after an error nothing is moved.
    static Error save(const ConfigDocument &config, const QString &path);

    // For a writer that loads, changes a few keys and saves: like load_cfg, but also OK (with an empty
    // `config`) when there is nothing to lose, that is when no backup exists and the main file is missing,
    // holds no section or was cut before any of its content (ConfigDocument::cut_before_content). When the main file exists but cannot be read and no backup can be read either, it
    // returns the error, and the writer must not save: its own keys alone would replace the unreadable
    // settings.
    static Error load_for_update(ConfigDocument &config, const QString &path);
};

}  // namespace kovrat

#include "core/records/profile_store.h"

#include "core/base/safe_file.h"

#include <QFile>

namespace kovrat {

ProfileStore::Error ProfileStore::load_cfg(ConfigDocument &config, const QString &path) {
    if (config.load(path) == Error::OK && !config.empty()) {
        return Error::OK;
    }
    return config.load(path + QStringLiteral(".bak"));
}

ProfileStore::Error ProfileStore::save(const ConfigDocument &config, const QString &path) {
    const QString temporary = path + QStringLiteral(".tmp");
    const Error written = config.save(temporary);
    if (written != Error::OK) {
        return written;
    }
    ConfigDocument current;
    if (current.load(path) == Error::OK && !current.empty()) {
        const Error backed_up = current.save(path + QStringLiteral(".bak"));
        if (backed_up != Error::OK) {
            return backed_up;
        }
    }
    return SafeFile::move(temporary, path) ? Error::OK : Error::CANT_WRITE;
}

ProfileStore::Error ProfileStore::load_for_update(ConfigDocument &config, const QString &path) {
    const Error loaded = load_cfg(config, path);
    if (loaded == Error::OK) {
        return Error::OK;
    }
    config.clear();
    if (QFile::exists(path + QStringLiteral(".bak"))) {
        return loaded;  // a backup exists but cannot be read, and the main file gave nothing either
    }
    ConfigDocument main;
    const Error main_result = main.load(path);
    if (main_result == Error::OK || main_result == Error::NOT_FOUND) {
        return Error::OK;  // missing or without sections: nothing to lose
    }
    // Cut before any of its content (empty, or inside its marker line): nothing to lose either.
    QFile file(path);
    if (main_result == Error::PARSE_ERROR && file.open(QIODevice::ReadOnly) &&
        ConfigDocument::cut_before_content(file.read(64))) {
        return Error::OK;
    }
    return main_result;
}

}  // namespace kovrat

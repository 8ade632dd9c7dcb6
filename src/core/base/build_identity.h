#pragma once

#include "core/base/build_settings.h"

#include <QString>
#include <QVariantMap>

namespace kovrat {

class ConfigDocument;

// Who this build is and where it connects: version, protocol, lobby bucket and the game-server addresses, with
// the check that moves a stored server setting back to the built-in address. Never instantiated.
class BuildIdentity {
public:
    BuildIdentity() = delete;

    static constexpr const char *BUILD_VERSION = build_settings::VERSION;
    static constexpr qint64 ANDROID_VERSION_CODE = 224;
    static constexpr qint64 PROTOCOL = 31;
    static constexpr const char *LOBBY_BUCKET = "kovrat-v30";

    // Server addresses: deployment settings fixed when the program is configured (lower case, no trailing "/").
    static inline const QString DEFAULT_SERVER_URL = QString::fromUtf8(build_settings::DEFAULT_SERVER_URL);
    static inline const QString HOME_SERVER_URL = QString::fromUtf8(build_settings::HOME_SERVER_URL);
    // The release origin, apart from the game server: release metadata and the Android package.
    static inline const QString RELEASE_SERVER_URL = QString::fromUtf8(build_settings::RELEASE_SERVER_URL);
    static inline const QString UPDATE_METADATA_URL = RELEASE_SERVER_URL + QStringLiteral("/release.json");
    static inline const QString UPDATE_DOWNLOAD_URL = RELEASE_SERVER_URL + QStringLiteral("/download/kovrat.apk");
    static constexpr qint64 ONLINE_DEFAULTS_REVISION = 2;
    static constexpr qint64 OFFICIAL_ENDPOINT_REVISION = 3;

    // `settings` holds the keys of the settings file's "settings" section; the overloads take the settings file
    // itself.
    static bool needs_endpoint_migration(const QVariantMap &settings);
    static bool needs_endpoint_migration(const ConfigDocument &settings_file);
    static QVariantMap online_defaults();
    // The file is not read: the defaults are the built-in ones whatever it holds.
    static QVariantMap online_defaults(const ConfigDocument &settings_file);
};

}  // namespace kovrat

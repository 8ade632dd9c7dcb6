/*
 * Judges whether a stored server setting still points at the built-in address and hands out the
 * built-in online defaults. The overload that takes the settings file copies its "settings"
 * section into a map and leaves the decision to the map version, so both follow the same rule.
 */
#include "core/base/build_identity.h"

#include "core/base/config_document.h"
#include "core/base/strict.h"

namespace kovrat {

bool BuildIdentity::needs_endpoint_migration(const QVariantMap &settings) {
    QString address = settings.value(QStringLiteral("server_url"), QString()).toString().trimmed().toLower();
    if (address.endsWith(QLatin1Char('/'))) {
        address.chop(1);
    }
    if (address != DEFAULT_SERVER_URL) {
        return true;
    }
    if (settings.value(QStringLiteral("connection_mode"), QStringLiteral("server")).toString() !=
        QLatin1String("server")) {
        return true;
    }
    // A missing revision counts as 0, which is below the current 3 and asks for the move, as does
    // one that yields no number.
    const QVariant revision = settings.value(QStringLiteral("official_endpoint_revision"), 0);
    const std::optional<double> number = Strict::finite(revision);
    return !number || *number < static_cast<double>(OFFICIAL_ENDPOINT_REVISION);
}

bool BuildIdentity::needs_endpoint_migration(const ConfigDocument &settings_file) {
    const QString section = QStringLiteral("settings");
    QVariantMap settings;
    for (const QString &key : settings_file.keys(section)) {
        settings.insert(key, settings_file.value(section, key));
    }
    return needs_endpoint_migration(settings);
}

QVariantMap BuildIdentity::online_defaults(const ConfigDocument &) { return online_defaults(); }

QVariantMap BuildIdentity::online_defaults() {
    return {{QStringLiteral("mode"), QStringLiteral("server")}, {QStringLiteral("address"), DEFAULT_SERVER_URL}};
}

}  // namespace kovrat

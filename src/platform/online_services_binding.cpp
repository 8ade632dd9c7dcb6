#include "platform/online_services_binding.h"

#include "core/base/data_folder.h"
#include "platform/connect_token.h"

#include <QDateTime>
#include <QFile>

namespace kovrat {

OnlineServicesBinding::OnlineServicesBinding(QObject *parent)
    : QObject(parent), wall_clock([] { return QDateTime::currentSecsSinceEpoch(); }) {}

QString OnlineServicesBinding::result_name(int result) {
    switch (result) {
    case SUCCESS: return QStringLiteral("EOS_Success");
    case NOT_CONFIGURED: return QStringLiteral("EOS_NotConfigured");
    case INVALID_PARAMETERS: return QStringLiteral("EOS_InvalidParameters");
    case DUPLICATE_NOT_ALLOWED: return QStringLiteral("EOS_DuplicateNotAllowed");
    case INVALID_USER: return QStringLiteral("EOS_InvalidUser");
    default: return QStringLiteral("EOS_UnexpectedError");
    }
}

QString OnlineServicesBinding::key_path() const {
    return DataFolder::file(QString::fromLatin1(KEY_FILE));
}

void OnlineServicesBinding::configure(bool, double) {}

bool OnlineServicesBinding::platform_create(const QVariantMap &credentials) {
    for (const QVariant &value : credentials) {
        if (value.toString().trimmed().isEmpty()) return false;
    }
    platform_up = true;
    return true;
}

int OnlineServicesBinding::create_device_id(const QString &) {
    if (!platform_up) return NOT_CONFIGURED;
    const bool existed = QFile::exists(key_path());
    if (!key.load_or_create(key_path())) return UNEXPECTED_ERROR;
    return existed ? DUPLICATE_NOT_ALLOWED : SUCCESS;
}

bool OnlineServicesBinding::connect_login(const QString &display_name) {
    if (!platform_up || !key.valid()) return false;
    display = display_name;
    user = DeviceKey::actor_of(key.public_der());
    return true;
}

QString OnlineServicesBinding::product_user_id() const {
    return user;
}

QVariantMap OnlineServicesBinding::copy_id_token() {
    if (!platform_up || user.isEmpty()) return {{QStringLiteral("result"), int(INVALID_USER)}};
    const QString token = ConnectToken::make(key, wall_clock());
    if (token.isEmpty()) return {{QStringLiteral("result"), int(UNEXPECTED_ERROR)}};
    return {{QStringLiteral("result"), int(SUCCESS)},
            {QStringLiteral("product_user_id"), user},
            {QStringLiteral("json_web_token"), token}};
}

void OnlineServicesBinding::set_relay_allowed(bool allowed) {
    relays = allowed;
}

int OnlineServicesBinding::platform_release_and_shutdown() {
    if (!platform_up) return NOT_CONFIGURED;
    platform_up = false;
    user.clear();
    key = DeviceKey();
    return SUCCESS;
}

}  // namespace kovrat

#include "shell/road_identity_binding.h"

#include "shell/quick_match_road.h"

namespace kovrat {

RoadIdentityBinding::RoadIdentityBinding(QuickMatchRoad *owner) : OnlineServicesBinding(owner), road(owner) {}

int RoadIdentityBinding::create_device_id(const QString &) {
    if (!platform_up) return NOT_CONFIGURED;
    return road && road->load_device_key() ? DUPLICATE_NOT_ALLOWED : UNEXPECTED_ERROR;
}

bool RoadIdentityBinding::connect_login(const QString &display_name) {
    if (!platform_up || product_user_id().isEmpty()) return false;
    display = display_name;
    return true;
}

QString RoadIdentityBinding::product_user_id() const {
    return road ? road->key_actor() : QString();
}

QVariantMap RoadIdentityBinding::copy_id_token() {
    const QString actor = product_user_id();
    const QString token = road ? road->connect_token() : QString();
    if (actor.isEmpty() || token.isEmpty()) return {{QStringLiteral("result"), int(INVALID_USER)}};
    return {{QStringLiteral("result"), int(SUCCESS)},
            {QStringLiteral("product_user_id"), actor},
            {QStringLiteral("json_web_token"), token}};
}

}  // namespace kovrat

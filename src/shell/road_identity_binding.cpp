#include "shell/road_identity_binding.h"

#include "online/peer/peer_relay_client.h"
#include "shell/quick_match_road.h"

#include <QHostAddress>
#include <QUrl>

namespace kovrat {

RoadIdentityBinding::RoadIdentityBinding(QuickMatchRoad *owner) : OnlineServicesBinding(owner), road(owner) {}

RoadIdentityBinding::~RoadIdentityBinding() = default;

int RoadIdentityBinding::create_device_id(const QString &) {
    if (!platform_up) return NOT_CONFIGURED;
    return road && road->load_device_key() ? DUPLICATE_NOT_ALLOWED : UNEXPECTED_ERROR;
}

bool RoadIdentityBinding::connect_login(const QString &display_name) {
    if (!platform_up || product_user_id().isEmpty()) return false;
    display = display_name;
    return true;
}

bool RoadIdentityBinding::shared_services() const {
    return services && services->connected();
}

bool RoadIdentityBinding::use_shared_services(quint16 port) {
    if (port == 0 || !road) return false;
    // The stand-in listens on the server's loopback: a server elsewhere cannot be reached there, and a token
    // must not go to whatever else listens on this machine's port.
    const QHostAddress host(QUrl(road->base_url()).host());
    if (!host.isLoopback() && QUrl(road->base_url()).host() != QLatin1String("localhost")) return false;
    if (shared_services() && services_port == port) return true;
    const QString actor = road->key_actor();
    if (actor.isEmpty()) return false;
    // The device key is the whole identity: the stand-in's lobbies act for the road's actor.
    platform_up = true;
    user = actor;
    auto client = std::make_unique<PeerRelayClient>();
    attach_hub(nullptr);
    services.reset();
    if (!client->open(port, *this)) return false;
    services = std::move(client);
    services_port = port;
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

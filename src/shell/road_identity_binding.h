#pragma once

#include "platform/online_services_binding.h"

#include <QPointer>

#include <memory>

namespace kovrat {

class PeerRelayClient;
class QuickMatchRoad;

// The binding behind the quick match road's account identity: its product user id is the road's device-key
// actor and its ID token a connect token signed with that key, so the account requests and the socket speak
// for one and the same player. Its lobbies and peer packets go through the online-services stand-in that the
// game server hosts, shared by every device of that server.
class RoadIdentityBinding : public OnlineServicesBinding {
    Q_OBJECT

public:
    explicit RoadIdentityBinding(QuickMatchRoad *road);
    ~RoadIdentityBinding() override;

    // The device ID is the road's device key, and the Connect login stands on it.
    int create_device_id(const QString &device_model) override;
    bool connect_login(const QString &display_name) override;
    QString product_user_id() const override;
    QVariantMap copy_id_token() override;

    // Signs the device in to the stand-in on the loopback `port` (the one the server's welcome announced) with
    // a connect token of the road's key, unless it is signed in there already; false when there is no port,
    // key or stand-in, or the stand-in refuses the token.
    bool use_shared_services(quint16 port);
    bool shared_services() const;

private:
    QPointer<QuickMatchRoad> road;
    std::unique_ptr<PeerRelayClient> services;
    quint16 services_port = 0;
};

}  // namespace kovrat

#pragma once

#include "platform/online_services_binding.h"

#include <QPointer>

namespace kovrat {

class QuickMatchRoad;

// The binding behind the quick match road's account identity: its product user id is the road's device-key
// actor and its ID token a connect token signed with that key, so the account requests and the socket speak
// for one and the same player.
class RoadIdentityBinding : public OnlineServicesBinding {
    Q_OBJECT

public:
    explicit RoadIdentityBinding(QuickMatchRoad *road);

    // The device ID is the road's device key, and the Connect login stands on it.
    int create_device_id(const QString &device_model) override;
    bool connect_login(const QString &display_name) override;
    QString product_user_id() const override;
    QVariantMap copy_id_token() override;

private:
    QPointer<QuickMatchRoad> road;
};

}  // namespace kovrat

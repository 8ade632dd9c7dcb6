#pragma once

#include "online/net/i_identity_provider.h"
#include "platform/online_services_binding.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace kovrat {

class ConfigDocument;

// The device's online identity. It keeps the online-services configuration in "eos.cfg" in the user data folder,
// logs the device in through the binding (platform, device ID, Connect login), publishes the product user id as
// `actor_id` and hands out the connect token that every authenticated game-server request carries. The token is
// fetched anew for each request and never stored.
class EOSIdentity : public IIdentityProvider {
    Q_OBJECT

public:
    static const QStringList CONFIG_KEYS;
    static constexpr qint64 MAX_CONFIG_BYTES = 8192;
    static constexpr int MAX_VALUE_CHARACTERS = 512;
    static constexpr int MAX_DISPLAY_NAME = 24;
    static constexpr int MAX_TOKEN_CHARACTERS = 4096;
    static constexpr const char *SECTION = "eos";

    // Uses `binding` (kept, not owned) or, when none is given, a stand-in binding of its own.
    explicit EOSIdentity(QObject *parent = nullptr, OnlineServicesBinding *binding = nullptr);

    QString status = QStringLiteral("EOS yapılandırılmadı");
    bool busy = false;
    QString configuration_path;
    bool platform_active = false;

    // The configuration rule: section "eos" holds the five keys, each a string, not blank after trimming, at most
    // 512 characters before trimming, with no line break.
    static bool valid_configuration(const ConfigDocument &configuration);
    static bool valid_values(const QVariantMap &values);

    bool configuration_ready() const;
    bool import_values(const QVariantMap &values);
    bool import_configuration(const QString &source);
    void login(const QString &display_name) override;
    QString copy_connect_token();
    int shutdown();

    OnlineServicesBinding *binding() const { return services; }

private:
    QPointer<OnlineServicesBinding> services;
};

}  // namespace kovrat

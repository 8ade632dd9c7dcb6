#pragma once

#include "online/identity/eos_identity.h"
#include "online/server/dedicated_connection.h"
#include "online/server/dedicated_lobby_service.h"
#include "online/server/dedicated_transport.h"
#include "platform/device_key.h"
#include "services/quick_match_client.h"
#include "services/ranked_client.h"
#include "services/weekly_cup_client.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace kovrat {

class CosmeticCatalog;
class RemoteMarket;

// The device's way onto the game server for the quick match: the connection that admits the device with its
// identity (a connect token signed with the key in the user data folder, traded at "/auth" for a short-lived
// ticket), opens the socket and brings a lost socket back into the held room or match; the server lobby service
// that receives the matched room; and the quick match client bound to that socket. The main controller owns
// one and drives it from its frame loop (update()).
class QuickMatchRoad : public QObject {
    Q_OBJECT

public:
    static inline const QString AUTH_FAILED = QStringLiteral("Sunucuya bağlanılamadı; tekrar dene.");

    QuickMatchRoad(const RemoteMarket &market, const CosmeticCatalog &catalog, QObject *parent = nullptr);
    ~QuickMatchRoad() override;

    // Admits the device at `base_url` (a valid server address) and opens the socket; `admitted` or `failed`
    // follows. Nothing happens while an admission or a recovery runs, or the socket is up for the same address.
    bool sign_in(const QString &base_url);
    // Resumes the room of a saved match-recovery hint after a restart (the connection's cold resume); false
    // when the hint is not this device's or for another address, or the connection is not closed.
    bool resume_after_restart(const QString &base_url, const QVariantMap &hint);
    bool signed_in() const { return transport.is_authenticated; }
    // Connecting, or bringing a lost socket back.
    bool reconnecting() const {
        return connection.state == DedicatedConnection::CONNECTING || connection.state == DedicatedConnection::RECOVERING;
    }
    void close();
    // Per frame: the socket first, then the room service and the connection's recovery deadlines.
    void update();

    QString actor() const { return transport.actor; }
    // The device key's file; empty: "device.key" in the user data folder.
    QString key_file;
    QString base_url() const { return connection.base_url; }
    // The actor of the device key and a fresh connect token signed with it (both empty before the key is read):
    // the account requests ("/profile") prove the same actor as the socket.
    QString key_actor() const;
    QString connect_token() const;
    // The identity the account client and the connection ask with: this device key's actor, once the key is
    // read; null before.
    EOSIdentity *account_identity();
    // The online-services configuration the identity logs in with ("eos.cfg" in the user data folder): whether
    // a valid one is stored, storing the one the game server handed out (false when it is refused or cannot be
    // written, the stored one kept), and the login with it, whose outcome the identity's `authenticated` or
    // `failed` tells.
    bool configuration_ready() const { return identity.configuration_ready(); }
    bool import_configuration(const QVariantMap &values);
    void login(const QString &display_name);
    bool identity_busy() const { return identity.busy; }
    EOSIdentity &device_identity() { return identity; }
    // Reads (or makes) the device key; false when it cannot be.
    bool load_device_key() { return _load_key(); }

    DedicatedConnection connection;
    DedicatedTransport &transport;  // the connection's one socket transport, kept for the road's life
    DedicatedLobbyService &lobby;   // the connection's room service
    QuickMatchClient queue;
    // The ranked queue and the cups on the same socket, bound again at each admission.
    RankedClient ranked;
    WeeklyCupClient cups;

signals:
    void admitted();
    void failed(const QString &text);

private:
    bool _load_key();

    DeviceKey key;
    EOSIdentity identity;
    bool logged_in = false;  // the identity went through its login with the stored configuration
};

}  // namespace kovrat

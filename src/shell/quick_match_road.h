#pragma once

#include "online/server/dedicated_lobby_service.h"
#include "online/identity/eos_identity.h"
#include "online/server/dedicated_transport.h"
#include "platform/device_key.h"
#include "services/quick_match_client.h"
#include "services/ranked_client.h"
#include "services/weekly_cup_client.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

namespace kovrat {

class CosmeticCatalog;
class RemoteMarket;

// The device's way onto the game server for the quick match: admission with the device identity (a connect
// token signed with the key in the user data folder, traded at "/auth" for a short-lived ticket), the socket,
// the server lobby service that receives the matched room, and the quick match client bound to that socket.
// The main controller owns one and drives it from its frame loop (update()).
class QuickMatchRoad : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 AUTH_TIMEOUT_MS = 8000;
    static constexpr qint64 AUTH_REPLY_LIMIT = 16384;
    static inline const QString AUTH_FAILED = QStringLiteral("Sunucuya bağlanılamadı; tekrar dene.");

    QuickMatchRoad(const RemoteMarket &market, const CosmeticCatalog &catalog, QObject *parent = nullptr);
    ~QuickMatchRoad() override;

    // Admits the device at `base_url` (a valid server address) and opens the socket; `admitted` or `failed`
    // follows. Nothing happens while an admission runs or the socket is up for the same address.
    bool sign_in(const QString &base_url);
    bool signed_in() const { return transport.is_authenticated; }
    void close();
    // Per frame: the socket first, then the room service.
    void update();

    QString actor() const { return transport.actor; }
    // The device key's file; empty: "device.key" in the user data folder.
    QString key_file;
    QString base_url() const { return origin; }
    // The actor of the device key and a fresh connect token signed with it (both empty before the key is read):
    // the account requests ("/profile") prove the same actor as the socket.
    QString key_actor() const;
    QString connect_token() const;
    // The identity the account client asks with: this device key's actor, once the key is read; null before.
    EOSIdentity *account_identity();

    DedicatedTransport transport;
    DedicatedLobbyService lobby;
    QuickMatchClient queue;
    // The ranked queue and the cups on the same socket, bound again at each admission.
    RankedClient ranked;
    WeeklyCupClient cups;

signals:
    void admitted();
    void failed(const QString &text);

private:
    void _auth_reply(QNetworkReply *reply, int attempt);

    bool _load_key();

    DeviceKey key;
    EOSIdentity identity;
    QNetworkAccessManager *network;
    QPointer<QNetworkReply> pending;
    QString origin;
    int attempts = 0;
};

}  // namespace kovrat

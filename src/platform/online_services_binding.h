#pragma once

#include "platform/device_key.h"
#include "platform/rtc_options.h"
#include "protocol/lobby_details.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace kovrat {

class MeshPeer;
class OnlineLobby;
class OnlineServicesHub;
class RtcAudio;

// Our stand-in for the online-services binding: the operations the online identity calls, in its order. The
// device ID is the device key pair in the user data folder (made on first use, written crash-safe); the product
// user id is the actor id of that key; the Connect ID token is a ConnectToken signed with it. Every operation
// answers at once with the binding's result code. Subclasses in tests script refusals. Lobbies and the
// peer-to-peer mesh go through the hub the binding is attached to (an in-process one; several bindings of one
// hub are several devices); without a hub, or before login, they all fail.
class OnlineServicesBinding : public QObject {
    Q_OBJECT

public:
    enum Result {
        SUCCESS = 0,
        NOT_CONFIGURED = 1,
        INVALID_PARAMETERS = 2,
        DUPLICATE_NOT_ALLOWED = 3,
        INVALID_USER = 4,
        UNEXPECTED_ERROR = 5,
        NOT_FOUND = 6,
        NO_CONNECTION = 7,
        LIMIT_EXCEEDED = 8,
    };
    static constexpr const char *KEY_FILE = "device_identity.pem";

    explicit OnlineServicesBinding(QObject *parent = nullptr);

    static QString result_name(int result);

    // Logging off and the network time-out of asynchronous tasks, in seconds.
    virtual void configure(bool logging, double network_timeout_seconds);
    // Sets the platform up with the product's credentials (product name and version and the five values).
    virtual bool platform_create(const QVariantMap &credentials);
    // SUCCESS for a new device ID, DUPLICATE_NOT_ALLOWED when this device already has one.
    virtual int create_device_id(const QString &device_model);
    virtual bool connect_login(const QString &display_name);
    virtual QString product_user_id() const;
    // {"result": int, "product_user_id": String, "json_web_token": String}.
    virtual QVariantMap copy_id_token();
    virtual void set_relay_allowed(bool allowed);
    virtual int platform_release_and_shutdown();

    void attach_hub(OnlineServicesHub *hub);
    // This user's mesh peer, answering connection requests automatically until told otherwise; none without a
    // hub or a login.
    std::unique_ptr<MeshPeer> create_mesh_peer();
    // The lobbies of a bucket that this user may see; nothing when the search fails.
    virtual std::optional<QList<LobbyDetails>> search_lobbies(const QString &bucket);
    // A lobby owned by this user, or none when the settings are refused.
    virtual std::unique_ptr<OnlineLobby> create_lobby(const LobbySettings &settings);
    // Joins a lobby by id; none when it is full, gone or invite-only without an invitation.
    virtual std::unique_ptr<OnlineLobby> join_lobby(const QString &lobby_id);
    // The same, opening the lobby's voice room (when it has one) with these local options on the real-time
    // audio set by set_rtc, as the online services do when a lobby is created or joined with a voice room.
    std::unique_ptr<OnlineLobby> create_lobby(const LobbySettings &settings, const RtcLocalOptions &local);
    std::unique_ptr<OnlineLobby> join_lobby(const QString &lobby_id, const RtcLocalOptions &local);
    // Where lobbies' voice rooms are joined; none: lobbies have no voice.
    void set_rtc(RtcAudio *value);
    // This user's received lobby invitations; nothing when the query fails.
    virtual std::optional<QList<LobbyInvitation>> received_invitations();
    void set_presence(bool value) { presence = value; }
    bool presence_enabled() const { return presence; }
    // The result of the last lobby join, as a code.
    int last_join_result() const { return join_result; }

    bool active() const { return platform_up; }
    bool relay_allowed() const { return relays; }
    QString connect_display_name() const { return display; }
    // Unix seconds of the token's "iat" (tests move it).
    std::function<qint64()> wall_clock;

protected:
    QString key_path() const;
    void _open_voice(OnlineLobby *lobby, const RtcLocalOptions &local);

    DeviceKey key;
    bool platform_up = false;
    bool relays = false;
    QString user;
    QString display;
    QPointer<OnlineServicesHub> hub;
    QPointer<RtcAudio> rtc;
    bool presence = true;
    int join_result = SUCCESS;
};

}  // namespace kovrat

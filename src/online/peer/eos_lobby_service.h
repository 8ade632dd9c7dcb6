#pragma once

#include "online/net/i_lobby_service.h"
#include "protocol/room_state.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace kovrat {

class EOSIdentity;
class EOSTransport;
class OnlineLobby;
class OnlineServicesBinding;
class RemoteMarket;
struct LobbyDetails;

// Rooms that players host themselves on the online-services lobbies. The creator's device is the room's host:
// it alone keeps the authoritative RoomState, admits guests through a short handshake over the peer mesh,
// applies every member's room actions and publishes the room (view, transfer record, ban list). A guest whose
// connection drops rejoins the same lobby for up to 90 s; when the service hands the lobby to another member,
// every member rebuilds the room from the last transfer record and the new owner goes on as host.
//
// The guest half, the lobby operations, rejoining and migration are in eos_lobby_service.cpp; the hosting half
// (admission, room actions, chat relay, publication, invitations) in eos_lobby_service_host.cpp.
//
// Main thread only; `update` is the per-frame work. The stand-in binding answers its lobby operations at once.
class EOSLobbyService : public ILobbyService {
    Q_OBJECT

public:
    static constexpr qint64 REJOIN_TIMEOUT_MS = 90000;
    static constexpr qint64 ADMISSION_TIMEOUT_MS = 15000;
    static constexpr qint64 ADMIT_PERIOD_MS = 1000;
    static constexpr qint64 REJOIN_FIRST_MS = 1000;
    static constexpr qint64 REJOIN_RETRY_MS = 3000;
    static constexpr qint64 CHAT_SPACING_MS = 750;
    static constexpr int HOST_CHAT_LIMIT = 180;
    static constexpr int GUEST_CHAT_LIMIT = 220;
    static constexpr int MAX_MANAGEMENT_ROWS = 128;

    // Checks disc skins and styles against `market`, which must outlive the service.
    explicit EOSLobbyService(const RemoteMarket &market, QObject *parent = nullptr);
    ~EOSLobbyService() override;

    // Set by the owner before use; kept, not owned.
    QPointer<EOSIdentity> identity;
    QPointer<EOSTransport> transport;
    // Monotonic milliseconds since program start; tests set their own.
    std::function<qint64()> clock;

    bool available() const override;
    void refresh() override;
    void create(const QVariantMap &options) override;
    void join(const QString &room_id, const QString &password = QString()) override;
    void leave() override;
    void action(const QString &kind, const QVariantMap &data = {}) override;
    void receive_invite() override;

    // The host's publication: the room view to every member, the transfer record, the ban list to the admin.
    void publish();
    // The host's lobby invitation of one product user id.
    void invite(const QString &target);
    // For an accepted guest listed in the view: asks the transport to reconnect to the host.
    bool retry_transport(bool force = false);
    // The per-frame work: rejoin, reservations (host), the admission handshake (guest).
    void update();

    QString local_actor() const;
    bool is_host() const;
    bool holds_lobby() const { return lobby != nullptr; }
    // The held lobby's handle (its voice room among the rest); null without one.
    const OnlineLobby *held_lobby() const { return lobby.get(); }
    // The room record while this device hosts; null otherwise.
    const RoomState *room() const { return state ? &*state : nullptr; }
    // The last valid transfer record.
    QVariantMap migration_record() const { return migration_cache; }
    // The mesh member ids of the held lobby, in the lobby's order.
    QStringList lobby_members() const;

signals:
    void host_changed(const QString &new_host, qint64 epoch);

private:
    // Guest half and the lobby.
    OnlineServicesBinding *_binding() const;
    bool _may_start() const;
    void _bind(std::unique_ptr<OnlineLobby> joined);
    void _unbind();
    void _retire(std::unique_ptr<OnlineLobby> old);
    void _membership_changed();
    void _member_status(const QString &member, int status);
    void _owner_changed(const QString &owner);
    void _local_removed();
    void _begin_admission(std::unique_ptr<OnlineLobby> joined, const QString &password);
    void _admission_step(qint64 now);
    void _rejoin_step(qint64 now);
    void _end(const QString &reason);
    void _packet(const QString &sender, const QVariantMap &data);
    void _from_host(const QString &type, const QVariantMap &data);
    void _room_message(const QVariantMap &data);
    void _management_message(const QVariantMap &data);
    void _migration_message(const QVariantMap &data);
    void _send(const QString &target, const QVariantMap &data);
    qint64 _now() const;

    // Hosting half.
    void _host_message(const QString &sender, const QVariantMap &data);
    void _admit(const QString &sender, const QVariantMap &data);
    void _room_action(const QString &sender, const QVariantMap &data);
    void _relay_chat(const QString &sender, const QVariantMap &data);
    void _report(const QString &sender, const QString &text);
    void _host_membership();
    void _host_member_status(const QString &member, int status);

    const RemoteMarket &market;
    std::unique_ptr<OnlineLobby> lobby;
    QList<LobbyDetails> results;
    std::optional<RoomState> state;
    QString pending_password;
    qint64 admission_deadline = 0;
    qint64 last_request = 0;
    QHash<QString, qint64> chat_times;
    QVariantMap migration_cache;
    QString rejoin_lobby_id;  // the lobby to rejoin after a dropped connection; "" when none
    qint64 rejoin_deadline = 0;
    qint64 rejoin_next = 0;
    qint64 session_generation = 0;
    QMetaObject::Connection packet_callback;
};

}  // namespace kovrat

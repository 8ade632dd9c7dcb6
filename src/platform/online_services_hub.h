#pragma once

#include "protocol/lobby_details.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

namespace kovrat {

class MeshPeer;
class OnlineLobby;

// The in-process back end of the online-services stand-in: the lobbies of every bucket and the peer-to-peer
// meshes of every device that shares it. Each device's OnlineServicesBinding attaches to one hub; tests make one
// hub and several bindings, and drive the faults of a real service through the hooks at the end.
class OnlineServicesHub : public QObject {
    Q_OBJECT

public:
    // The most members a lobby may be created with.
    static constexpr int MAX_LOBBY_MEMBERS = 64;

    explicit OnlineServicesHub(QObject *parent = nullptr);
    ~OnlineServicesHub() override;

    // Lobbies, for the bindings (results are OnlineServicesBinding::Result codes).
    virtual std::optional<QList<LobbyDetails>> search(const QString &user, const QString &bucket);
    // The new lobby's id, "" when the settings are refused.
    virtual QString create_lobby(const QString &owner, const LobbySettings &settings);
    // Success, or why the user may not join: full, gone, invite-only without an invitation.
    virtual int join_lobby(const QString &user, const QString &lobby_id);
    virtual std::optional<LobbyDetails> lobby(const QString &lobby_id) const;
    virtual int update_attributes(const QString &user, const QString &lobby_id, const QVariantMap &values);
    virtual int kick(const QString &user, const QString &lobby_id, const QString &target);
    virtual int invite(const QString &user, const QString &lobby_id, const QString &target);
    virtual int leave(const QString &user, const QString &lobby_id);
    virtual QList<LobbyInvitation> invitations(const QString &user) const;
    virtual void attach(OnlineLobby *handle);
    virtual void detach(OnlineLobby *handle);

    // Meshes, for the mesh peers.
    virtual int open_mesh(MeshPeer *peer, const QString &socket_name);
    virtual void close_mesh(MeshPeer *peer);
    virtual int request_connection(MeshPeer *from, const QString &target);
    virtual int accept_connection(MeshPeer *peer, const QString &requester);
    virtual int deny_connection(MeshPeer *peer, const QString &requester);
    virtual void disconnect(MeshPeer *peer, const QString &target);
    virtual int deliver(MeshPeer *from, const QString &target, int channel, bool reliable, const QByteArray &bytes);

    // Faults of a real service, for tests.
    bool fail_search = false;
    // Decides whether an unreliable packet is lost (none are, by default).
    std::function<bool(const QString &sender, const QString &target)> lose_unreliable;
    // The member's connection to the service drops: it leaves the lobby with the status DISCONNECTED.
    void drop_member(const QString &lobby_id, const QString &user);
    // The lobbies that list `user` as a member, oldest first.
    QStringList lobbies_of(const QString &user) const;

protected:
    // For a hub that serves its devices from elsewhere (the loopback relay's client): the handles attached here
    // and the state the hub's devices keep, set as a remote hub reports it.
    QList<OnlineLobby *> attached_handles() const;
    static void set_lobby_state(OnlineLobby *handle, int status, const LobbyDetails &seen);
    static void set_mesh_state(MeshPeer *peer, const QStringList &connections, const QStringList &pending);
    static void push_packet(MeshPeer *peer, const QString &sender, int channel, const QByteArray &bytes);
    static bool accepts_automatically(const MeshPeer *peer);

private:
    struct Lobby {
        LobbyDetails details;
        bool host_migration = true;
        QStringList invited;
    };

    void _remove_member(const QString &lobby_id, const QString &user, int status);
    void _notify(const QString &lobby_id, const std::function<void(OnlineLobby *)> &event);
    MeshPeer *_mesh(const QString &socket_name, const QString &user) const;
    void _establish(MeshPeer *a, MeshPeer *b);

    QHash<QString, Lobby> lobbies;
    QList<QString> lobby_order;
    QList<QPointer<OnlineLobby>> handles;
    QList<QPointer<MeshPeer>> meshes;
    quint64 next_lobby = 0;
};

}  // namespace kovrat

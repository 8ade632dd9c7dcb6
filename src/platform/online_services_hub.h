#pragma once

#include "platform/lobby_details.h"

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
    std::optional<QList<LobbyDetails>> search(const QString &user, const QString &bucket);
    // The new lobby's id, "" when the settings are refused.
    QString create_lobby(const QString &owner, const LobbySettings &settings);
    // Success, or why the user may not join: full, gone, invite-only without an invitation.
    int join_lobby(const QString &user, const QString &lobby_id);
    std::optional<LobbyDetails> lobby(const QString &lobby_id) const;
    int update_attributes(const QString &user, const QString &lobby_id, const QVariantMap &values);
    int kick(const QString &user, const QString &lobby_id, const QString &target);
    int invite(const QString &user, const QString &lobby_id, const QString &target);
    int leave(const QString &user, const QString &lobby_id);
    QList<LobbyInvitation> invitations(const QString &user) const;
    void attach(OnlineLobby *handle);
    void detach(OnlineLobby *handle);

    // Meshes, for the mesh peers.
    int open_mesh(MeshPeer *peer, const QString &socket_name);
    void close_mesh(MeshPeer *peer);
    int request_connection(MeshPeer *from, const QString &target);
    int accept_connection(MeshPeer *peer, const QString &requester);
    void disconnect(MeshPeer *peer, const QString &target);
    int deliver(MeshPeer *from, const QString &target, int channel, bool reliable, const QByteArray &bytes);

    // Faults of a real service, for tests.
    bool fail_search = false;
    // Decides whether an unreliable packet is lost (none are, by default).
    std::function<bool(const QString &sender, const QString &target)> lose_unreliable;
    // The member's connection to the service drops: it leaves the lobby with the status DISCONNECTED.
    void drop_member(const QString &lobby_id, const QString &user);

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

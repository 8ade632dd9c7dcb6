#pragma once

#include "platform/online_services_hub.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>

class QTcpSocket;

namespace kovrat {

class OnlineServicesBinding;

// One device's hub when the lobbies and the mesh live in a loopback relay (PeerRelay) of another process: every
// hub operation becomes a request to the relay, answered before it returns, as the in-process hub answers at
// once; the lobby events and mesh changes the relay pushes reach this device's handles and mesh peer in the
// relay's order, while a request waits and between requests alike. One client serves one signed-in user.
class PeerRelayClient : public OnlineServicesHub {
    Q_OBJECT

public:
    // How long a request waits for its answer before it counts as failed.
    static constexpr int ANSWER_TIMEOUT_MS = 5000;

    explicit PeerRelayClient(QObject *parent = nullptr);
    ~PeerRelayClient() override;

    // Connects to the relay on 127.0.0.1:`port` and signs in with a connect token of `binding`'s device key; on
    // success the binding uses this hub. False when the relay is not there or refuses the token.
    bool open(quint16 port, OnlineServicesBinding &binding);
    bool connected() const;
    QString user() const { return signed_in; }

    std::optional<QList<LobbyDetails>> search(const QString &user, const QString &bucket) override;
    QString create_lobby(const QString &owner, const LobbySettings &settings) override;
    int join_lobby(const QString &user, const QString &lobby_id) override;
    std::optional<LobbyDetails> lobby(const QString &lobby_id) const override;
    int update_attributes(const QString &user, const QString &lobby_id, const QVariantMap &values) override;
    int kick(const QString &user, const QString &lobby_id, const QString &target) override;
    int invite(const QString &user, const QString &lobby_id, const QString &target) override;
    int leave(const QString &user, const QString &lobby_id) override;
    QList<LobbyInvitation> invitations(const QString &user) const override;
    void attach(OnlineLobby *handle) override;
    void detach(OnlineLobby *handle) override;

    int open_mesh(MeshPeer *peer, const QString &socket_name) override;
    void close_mesh(MeshPeer *peer) override;
    int request_connection(MeshPeer *from, const QString &target) override;
    int accept_connection(MeshPeer *peer, const QString &requester) override;
    int deny_connection(MeshPeer *peer, const QString &requester) override;
    void disconnect(MeshPeer *peer, const QString &target) override;
    int deliver(MeshPeer *from, const QString &target, int channel, bool reliable, const QByteArray &bytes) override;

signals:
    // The relay went away; every later request fails.
    void relay_lost();

private:
    // Sends a request and waits for its answer (empty on failure), handling what arrives meanwhile.
    QVariantMap _call(const QString &op, QVariantMap fields = {}) const;
    int _result(const QVariantMap &answer) const;
    QVariantMap _mesh_call(const QString &op, const MeshPeer *peer, QVariantMap fields = {}) const;
    // Takes what the socket holds and handles the frames in arrival order.
    void _pump() const;
    void _handle(const QVariantMap &message) const;
    void _lobby_event(const QVariantMap &event) const;

    QTcpSocket *socket = nullptr;
    QString signed_in;
    QPointer<MeshPeer> mesh;
    mutable QByteArray buffer;
    mutable QList<QVariantMap> queue;            // frames read and not handled yet, oldest first
    mutable QHash<qint64, QVariantMap> answers;  // answers that arrived, by request id
    mutable qint64 next_id = 0;
    mutable bool pumping = false;
};

}  // namespace kovrat

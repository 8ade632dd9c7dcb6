#pragma once

#include "platform/online_services_hub.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace kovrat {

class MeshPeer;
class OnlineLobby;

// The online-services stand-in between processes: one in-process hub served on a loopback port, so that two
// windows on one machine share lobbies and a peer mesh. Each connection signs in once with a connect token of its
// device key and then acts only as that user; the relay answers each request in order, forwards the lobby
// events of the handles its clients hold, and pushes each client's mesh (connections, waiting requests, packets)
// as it changes. A connection that drops leaves its lobbies as a dropped member does (status disconnected).
class PeerRelay : public QObject {
    Q_OBJECT

public:
    explicit PeerRelay(QObject *parent = nullptr);
    ~PeerRelay() override;

    // Listens on 127.0.0.1:`port` (0: a free port); false when the port is taken.
    bool listen(quint16 port = 0);
    quint16 port() const;
    // Listens no more and closes every connection once what is written to it has gone out; each drops out of
    // its lobbies as it goes, as a dropped member does.
    void close();
    OnlineServicesHub &hub() { return lobbies; }
    int client_count() const { return int(clients.size()); }

    // Unix seconds for the connect token check; tests move it.
    std::function<qint64()> wall_clock;

private:
    struct Client;

    void _accept();
    void _read(Client *client);
    void _drop(Client *client);
    QVariantMap _answer(Client &client, const QVariantMap &request);
    QVariantMap _lobby_request(Client &client, const QString &op, const QVariantMap &request);
    QVariantMap _mesh_request(Client &client, const QString &op, const QVariantMap &request);
    void _watch(Client &client, const QString &lobby_id);
    void _send(Client &client, const QVariantMap &message);
    // Pushes every client's mesh changes and waiting packets.
    void _flush_meshes();

    QTcpServer *server = nullptr;
    OnlineServicesHub lobbies;
    std::vector<std::unique_ptr<Client>> clients;
};

}  // namespace kovrat

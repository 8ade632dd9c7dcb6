// Sections: listening and connections; requests (sign-in, lobbies, mesh); lobby events; mesh pushes.
#include "platform/peer_relay.h"

#include "core/base/log.h"
#include "core/base/strict.h"
#include "platform/mesh_peer.h"
#include "platform/online_lobby.h"
#include "platform/online_services_binding.h"
#include "protocol/connect_token_check.h"
#include "protocol/relay_frame.h"

#include <QDateTime>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace kovrat {

using Result = OnlineServicesBinding::Result;

// The state of one connection. It lives on the heap because the socket slots and the event lambdas
// in _watch keep its address, which has to stay the same while `clients` grows and shrinks.
struct PeerRelay::Client {
    QPointer<QTcpSocket> socket;
    // Bytes received but not yet taken as whole frames; an incomplete frame waits here for the
    // next readyRead.
    QByteArray buffer;
    QString user;  // the signed-in user; "" before the sign-in
    std::unique_ptr<MeshPeer> mesh;
    // What the last mesh event told this client. _flush_meshes compares the live mesh with these
    // two lists to decide whether there is news.
    QStringList pushed_connections;
    QStringList pushed_pending;
    QHash<QString, OnlineLobby *> handles;  // lobby id -> the handle watched for this client
};

namespace {

QVariantMap reply(const QVariantMap &request, const QVariantMap &fields = {}) {
    QVariantMap out = fields;
    // The request's id goes back as `re`, so an answer holds at least this key. That keeps it
    // apart from the empty map that makes _read close the connection.
    out.insert(QStringLiteral("re"), request.value(QStringLiteral("id")));
    return out;
}

QVariantMap result(const QVariantMap &request, int code) { return reply(request, {{QStringLiteral("result"), code}}); }

QString text(const QVariantMap &request, const char *key) {
    // A field that Strict::text turns down becomes an empty string, so the handlers pass on an
    // empty id instead of stopping here.
    return Strict::text(request.value(QString::fromLatin1(key)), 64).value_or(QString());
}

QStringList sorted(QStringList list) {
    // Sorting keeps a mere change of order among the connected peers from looking like news in
    // _flush_meshes.
    list.sort();
    return list;
}

}  // namespace

// --- listening and connections ---

PeerRelay::PeerRelay(QObject *parent) : QObject(parent), server(new QTcpServer(this)) {
    connect(server, &QTcpServer::newConnection, this, &PeerRelay::_accept);
}

PeerRelay::~PeerRelay() {
    for (auto &client : clients) {
        // The slots are cut before the clients they point to are destroyed, so no late socket
        // signal runs _read or _drop during the teardown. The sockets are children of the relay
        // and go with it.
        if (client->socket) client->socket->disconnect(this);
    }
}

bool PeerRelay::listen(quint16 port) { return server->listen(QHostAddress::LocalHost, port); }

quint16 PeerRelay::port() const { return server->serverPort(); }

void PeerRelay::close() {
    server->close();
    // A socket that ends drops its client (and may delete it): the sockets are taken first.
    QList<QPointer<QTcpSocket>> open;
    for (const auto &client : clients) open.append(client->socket);
    for (const QPointer<QTcpSocket> &socket : std::as_const(open)) {
        if (socket) socket->disconnectFromHost();
    }
}

void PeerRelay::_accept() {
    // One newConnection signal can stand for several waiting connections, so the queue is emptied
    // each time.
    while (QTcpSocket *socket = server->nextPendingConnection()) {
        // The server owns the sockets it hands out; the relay takes them over, and _drop deletes
        // them later.
        socket->setParent(this);
        auto client = std::make_unique<Client>();
        client->socket = socket;
        Client *raw = client.get();
        clients.push_back(std::move(client));
        connect(socket, &QTcpSocket::readyRead, this, [this, raw] { _read(raw); });
        connect(socket, &QTcpSocket::disconnected, this, [this, raw] { _drop(raw); });
    }
}

// Answers the whole frames in the buffer in the order they came. RelayFrame::take has three
// outcomes here: no value is a broken frame and ends the connection, an empty map means that more
// bytes are needed, and a filled map is one request. If two and a half requests arrive together,
// two are answered and the half stays in the buffer.
void PeerRelay::_read(Client *client) {
    client->buffer += client->socket->readAll();
    for (;;) {
        const std::optional<QVariantMap> request = RelayFrame::take(client->buffer);
        if (!request) {
            Log::event(QStringLiteral("peer_relay refused"), {{QStringLiteral("reason"), QStringLiteral("bad_frame")}});
            // abort() can emit disconnected at once, which runs _drop and destroys this client, so
            // nothing may use `client` after it.
            client->socket->abort();
            return;
        }
        if (request->isEmpty()) return;
        const QVariantMap answer = _answer(*client, *request);
        // Whatever the request changed in any mesh reaches its clients before this answer does.
        _flush_meshes();
        // An empty answer marks a breach of the protocol: a bad id, an unknown op, a second hello
        // after a sign-in, or another op before it. An operation that merely fails is answered
        // with a result code and the connection stays open.
        if (answer.isEmpty()) {
            client->socket->abort();
            return;
        }
        _send(*client, answer);
    }
}

void PeerRelay::_drop(Client *client) {
    const auto it = std::find_if(clients.begin(), clients.end(), [client](const auto &c) { return c.get() == client; });
    if (it == clients.end()) return;
    // The client leaves the list before the rest is torn down, so the flush at the end passes it
    // by. Its memory lasts until this function returns.
    std::unique_ptr<Client> gone = std::move(*it);
    clients.erase(it);
    // The handles go before drop_member is called. Their lambdas refer to this client, and the
    // status changes that the drop causes must not be forwarded through them.
    for (OnlineLobby *handle : std::as_const(gone->handles)) {
        handle->disconnect(this);
        delete handle;
    }
    gone->handles.clear();
    if (!gone->user.isEmpty()) {
        // A window that closes or crashes drops out of its lobbies the way a lost device does.
        for (const QString &lobby_id : lobbies.lobbies_of(gone->user)) lobbies.drop_member(lobby_id, gone->user);
    }
    gone->mesh.reset();
    if (gone->socket) gone->socket->deleteLater();
    // The drop can change the meshes of the clients that remain, and they hear of it now instead
    // of at the next request.
    _flush_meshes();
}

// --- requests ---

QVariantMap PeerRelay::_answer(Client &client, const QVariantMap &request) {
    const QString op = text(request, "op");
    // The id has to be a whole number from 0 to MAX_WHOLE, since the client can match an answer
    // only by it.
    if (!Strict::whole(request.value(QStringLiteral("id")), 0, Strict::MAX_WHOLE)) return {};
    if (op == QLatin1String("hello")) {
        if (!client.user.isEmpty()) return {};
        const QByteArray token = request.value(QStringLiteral("token")).toString().toLatin1();
        const qint64 now = wall_clock ? wall_clock() : QDateTime::currentSecsSinceEpoch();
        // An over-long token is not handed to verify at all and ends as an empty user, just like
        // one that fails the check.
        const QString user = token.size() <= ConnectTokenCheck::MAX_CHARACTERS ? ConnectTokenCheck::verify(token, now)
                                                                                : QString();
        // A user has one connection at a time: a second hello for the same user is refused until
        // _drop has removed the first. A refused hello leaves `client.user` empty, so the
        // connection may try again.
        const bool taken = std::any_of(clients.cbegin(), clients.cend(), [&](const auto &c) { return c->user == user; });
        if (user.isEmpty() || taken) return result(request, Result::INVALID_USER);
        // The user and the mesh are set together. _mesh_request uses the mesh without a null check
        // and relies on the test for an empty user below.
        client.user = user;
        client.mesh = std::make_unique<MeshPeer>(&lobbies, user);
        return reply(request, {{QStringLiteral("result"), int(Result::SUCCESS)}, {QStringLiteral("user"), user}});
    }
    // Nothing but the sign-in before the sign-in: the relay never acts for a user it has not checked.
    if (client.user.isEmpty()) return {};
    if (op.startsWith(QLatin1String("mesh_"))) return _mesh_request(client, op, request);
    return _lobby_request(client, op, request);
}

// Where the hub needs to know who acts, it gets the signed-in user; the request's own fields name
// only the lobby and the target.
QVariantMap PeerRelay::_lobby_request(Client &client, const QString &op, const QVariantMap &request) {
    const QString &user = client.user;
    const QString lobby_id = text(request, "lobby");
    if (op == QLatin1String("search")) {
        const std::optional<QList<LobbyDetails>> found = lobbies.search(user, text(request, "bucket"));
        // No value means that the search failed. A search without matches is a success with an
        // empty list.
        if (!found) return result(request, Result::UNEXPECTED_ERROR);
        return reply(request, {{QStringLiteral("result"), int(Result::SUCCESS)},
                               {QStringLiteral("lobbies"), RelayFrame::from_details_list(*found)}});
    }
    if (op == QLatin1String("create")) {
        const QVariantMap fields = request.value(QStringLiteral("settings")).toMap();
        LobbySettings settings;
        settings.bucket = Strict::text(fields.value(QStringLiteral("bucket")), 64).value_or(QString());
        // A count outside 0 to 64, or one that is no whole number, becomes 0: a request for 65
        // members reaches create_lobby as 0.
        settings.max_members = int(Strict::whole(fields.value(QStringLiteral("max_members")), 0, 64).value_or(0));
        settings.presence = fields.value(QStringLiteral("presence")).toBool();
        settings.join_by_id = fields.value(QStringLiteral("join_by_id")).toBool();
        settings.voice = fields.value(QStringLiteral("voice")).toBool();
        // Host migration is on when the field is missing; the other switches are then off.
        settings.host_migration = fields.value(QStringLiteral("host_migration"), true).toBool();
        settings.invite_only = fields.value(QStringLiteral("invite_only")).toBool();
        return reply(request, {{QStringLiteral("lobby"), lobbies.create_lobby(user, settings)}});
    }
    if (op == QLatin1String("join")) return result(request, lobbies.join_lobby(user, lobby_id));
    if (op == QLatin1String("lobby")) {
        // For an unknown lobby the answer carries no `details` and no result code, and the
        // connection stays open.
        const std::optional<LobbyDetails> details = lobbies.lobby(lobby_id);
        return reply(request, details ? QVariantMap{{QStringLiteral("details"), RelayFrame::from_details(*details)}}
                                      : QVariantMap{});
    }
    if (op == QLatin1String("attributes")) {
        return result(request, lobbies.update_attributes(user, lobby_id, request.value(QStringLiteral("values")).toMap()));
    }
    if (op == QLatin1String("kick")) return result(request, lobbies.kick(user, lobby_id, text(request, "target")));
    if (op == QLatin1String("invite")) return result(request, lobbies.invite(user, lobby_id, text(request, "target")));
    if (op == QLatin1String("leave")) return result(request, lobbies.leave(user, lobby_id));
    if (op == QLatin1String("invitations")) {
        QVariantList rows;
        for (const LobbyInvitation &invitation : lobbies.invitations(user)) {
            rows.append(QVariantMap{{QStringLiteral("id"), invitation.id},
                                    {QStringLiteral("lobby"), RelayFrame::from_details(invitation.lobby)}});
        }
        return reply(request, {{QStringLiteral("invitations"), rows}});
    }
    if (op == QLatin1String("attach")) {
        _watch(client, lobby_id);
        return result(request, Result::SUCCESS);
    }
    if (op == QLatin1String("detach")) {
        // take() removes the entry before the handle is deleted, so `handles` never keeps a dead
        // pointer. Detaching a lobby that is not watched succeeds as well.
        if (OnlineLobby *handle = client.handles.take(lobby_id)) {
            handle->disconnect(this);
            delete handle;
        }
        return result(request, Result::SUCCESS);
    }
    return {};
}

QVariantMap PeerRelay::_mesh_request(Client &client, const QString &op, const QVariantMap &request) {
    MeshPeer &mesh = *client.mesh;
    // The auto-accept flag is set anew by each mesh request, before the operation runs; a request
    // without `auto` turns it off.
    mesh.set_auto_accept(request.value(QStringLiteral("auto")).toBool());
    const QString peer = text(request, "peer");
    if (op == QLatin1String("mesh_open")) {
        // Opening an open mesh starts it afresh. With the pushed lists cleared, a peer that
        // connects again counts as new and brings another `established` event.
        if (mesh.open()) mesh.close();
        client.pushed_connections.clear();
        client.pushed_pending.clear();
        return result(request, mesh.create_mesh(text(request, "socket")));
    }
    if (op == QLatin1String("mesh_close")) {
        mesh.close();
        // Once the mesh reports no peers, the next flush finds no difference from these empty
        // lists, so a close that the client asked for brings no mesh event.
        client.pushed_connections.clear();
        client.pushed_pending.clear();
        return result(request, Result::SUCCESS);
    }
    if (op == QLatin1String("mesh_request")) return result(request, mesh.connect_peer(peer));
    if (op == QLatin1String("mesh_accept")) return result(request, mesh.accept(peer));
    if (op == QLatin1String("mesh_deny")) return result(request, mesh.deny(peer));
    if (op == QLatin1String("mesh_disconnect")) {
        mesh.disconnect_peer(peer);
        return result(request, Result::SUCCESS);
    }
    if (op == QLatin1String("mesh_put")) {
        const std::optional<qint64> channel = Strict::whole(request.value(QStringLiteral("channel")), 0, MeshPeer::CHANNELS - 1);
        const QVariant bytes = request.value(QStringLiteral("bytes"));
        // The type has to match exactly, because toByteArray would also convert text or a number.
        // A bad channel or payload costs only this packet, not the connection.
        if (!channel || bytes.typeId() != QMetaType::QByteArray) return result(request, Result::INVALID_PARAMETERS);
        return result(request, mesh.put_packet(peer, int(*channel), request.value(QStringLiteral("reliable")).toBool(),
                                               bytes.toByteArray()));
    }
    return {};
}

// --- lobby events ---

void PeerRelay::_watch(Client &client, const QString &lobby_id) {
    // A second attach keeps the first handle; with two, each event would be forwarded twice.
    if (client.handles.contains(lobby_id)) return;
    auto *handle = new OnlineLobby(&lobbies, lobby_id, client.user, this);
    client.handles.insert(lobby_id, handle);
    // The client's handle learns what this one sees, in the order the hub says it.
    auto forward = [this, &client, handle, lobby_id](const QString &kind, const QVariantMap &extra) {
        // Status and details are read when the signal arrives, so each event shows the lobby as
        // this handle saw it at that moment.
        QVariantMap event{{QStringLiteral("ev"), QStringLiteral("lobby")},
                          {QStringLiteral("lobby"), lobby_id},
                          {QStringLiteral("kind"), kind},
                          {QStringLiteral("status"), handle->local_status()},
                          {QStringLiteral("seen"), RelayFrame::from_details(handle->details())}};
        // The extra fields go in last and would replace a field of the same name. That is why a
        // member's status travels as `member_status`: `status` is already the client's own.
        for (auto it = extra.cbegin(); it != extra.cend(); ++it) event.insert(it.key(), it.value());
        _send(client, event);
    };
    connect(handle, &OnlineLobby::updated, this, [forward] { forward(QStringLiteral("updated"), {}); });
    connect(handle, &OnlineLobby::owner_changed, this,
            [forward](const QString &owner) { forward(QStringLiteral("owner"), {{QStringLiteral("owner"), owner}}); });
    connect(handle, &OnlineLobby::local_member_removed, this, [forward] { forward(QStringLiteral("removed"), {}); });
    connect(handle, &OnlineLobby::member_status_changed, this, [forward](const QString &member, int status) {
        forward(QStringLiteral("status"), {{QStringLiteral("member"), member}, {QStringLiteral("member_status"), status}});
    });
}

void PeerRelay::_send(Client &client, const QVariantMap &message) {
    const QByteArray frame = RelayFrame::encode(message);
    // A message for a vanished socket, or one that encodes to nothing, is dropped without word to
    // the caller.
    if (client.socket && !frame.isEmpty()) client.socket->write(frame);
}

// --- mesh pushes ---

void PeerRelay::_flush_meshes() {
    // All clients are visited, because one client's request can change another client's mesh.
    for (auto &client : clients) {
        if (!client->mesh) continue;
        MeshPeer &mesh = *client->mesh;
        const QStringList connections = sorted(mesh.connected_peers());
        // The waiting requests keep the mesh's own order, so here a change of order alone does
        // count as news.
        const QStringList pending = mesh.pending_requests();
        if (connections != client->pushed_connections || pending != client->pushed_pending) {
            QVariantList connection_list;
            for (const QString &peer : connections) connection_list.append(peer);
            QVariantList pending_list;
            for (const QString &peer : pending) pending_list.append(peer);
            // The peers missing from the last push. If a and b were pushed and b and c are
            // connected now, the mesh event lists b and c, and one `established` event follows for
            // c.
            const QStringList fresh = [&] {
                QStringList out;
                for (const QString &peer : connections) {
                    if (!client->pushed_connections.contains(peer)) out.append(peer);
                }
                return out;
            }();
            _send(*client, {{QStringLiteral("ev"), QStringLiteral("mesh")},
                            {QStringLiteral("connections"), connection_list},
                            {QStringLiteral("pending"), pending_list}});
            for (const QString &peer : fresh) {
                _send(*client, {{QStringLiteral("ev"), QStringLiteral("established")}, {QStringLiteral("peer"), peer}});
            }
            client->pushed_connections = connections;
            client->pushed_pending = pending;
        }
        // Packets go out after the connection news, so a client hears of a new peer before that
        // peer's first packet.
        while (mesh.available_packet_count() > 0) {
            const MeshPeer::Packet packet = mesh.take_packet();
            _send(*client, {{QStringLiteral("ev"), QStringLiteral("packet")},
                            {QStringLiteral("sender"), packet.sender},
                            {QStringLiteral("channel"), packet.channel},
                            {QStringLiteral("bytes"), packet.bytes}});
        }
    }
}

}  // namespace kovrat

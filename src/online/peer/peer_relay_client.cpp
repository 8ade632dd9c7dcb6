// Sections: connection and sign-in; requests and their answers; lobbies; mesh; what the relay pushes.
#include "online/peer/peer_relay_client.h"

#include "core/base/strict.h"
#include "platform/mesh_peer.h"
#include "platform/online_lobby.h"
#include "platform/online_services_binding.h"
#include "protocol/relay_frame.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>

namespace kovrat {

using Result = OnlineServicesBinding::Result;

namespace {

// Items that are not strings are skipped rather than converted, and an absent field gives an empty
// list.
QStringList strings(const QVariant &value) {
    QStringList out;
    for (const QVariant &item : value.toList()) {
        if (item.typeId() == QMetaType::QString) out.append(item.toString());
    }
    return out;
}

}  // namespace

// --- connection and sign-in ---

PeerRelayClient::PeerRelayClient(QObject *parent) : OnlineServicesHub(parent), socket(new QTcpSocket(this)) {
    connect(socket, &QTcpSocket::readyRead, this, [this] { _pump(); });
    // The user is cleared before the signal, so a slot on `relay_lost` already sees `connected()`
    // return false.
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        signed_in.clear();
        emit relay_lost();
    });
}

// The socket is a child object, destroyed only after this class's members are gone. Cutting its
// connections here keeps a late `disconnected` from running the lambda on them.
PeerRelayClient::~PeerRelayClient() { socket->disconnect(this); }

// A TCP connection alone is not enough: while `open` waits for its hello to be answered this still
// returns false.
bool PeerRelayClient::connected() const { return socket->state() == QAbstractSocket::ConnectedState && !signed_in.isEmpty(); }

// Blocks the caller, up to ANSWER_TIMEOUT_MS for the connection and as long again for the hello.
bool PeerRelayClient::open(quint16 port, OnlineServicesBinding &binding) {
    socket->connectToHost(QHostAddress::LocalHost, port);
    if (!socket->waitForConnected(ANSWER_TIMEOUT_MS)) return false;
    const QVariantMap token = binding.copy_id_token();
    if (token.value(QStringLiteral("result")).toInt() != Result::SUCCESS) return false;
    const QVariantMap answer = _call(QStringLiteral("hello"), {{QStringLiteral("token"), token.value(QStringLiteral("json_web_token"))}});
    // The relay must name the same user as the binding, otherwise later requests would act for
    // someone else. `signed_in` is set before the hub is attached, so the binding never gets a hub
    // without a user.
    if (_result(answer) != Result::SUCCESS || answer.value(QStringLiteral("user")) != binding.product_user_id()) {
        socket->abort();
        return false;
    }
    signed_in = binding.product_user_id();
    binding.attach_hub(this);
    return true;
}

// --- requests and their answers ---

QVariantMap PeerRelayClient::_call(const QString &op, QVariantMap fields) const {
    if (socket->state() != QAbstractSocket::ConnectedState) return {};
    // Ids are never reused, so nested requests stay apart: an answer to the outer one that arrives
    // during the inner one rests in `answers` until the outer loop looks for it.
    const qint64 id = ++next_id;
    fields.insert(QStringLiteral("op"), op);
    fields.insert(QStringLiteral("id"), id);
    const QByteArray frame = RelayFrame::encode(fields);
    if (frame.isEmpty()) return {};
    socket->write(frame);
    socket->flush();
    QElapsedTimer waited;
    waited.start();
    while (!answers.contains(id)) {
        _pump();
        if (answers.contains(id)) break;
        // The limit covers the whole wait and not each read: after 1200 ms of other traffic, 3800
        // ms are left. A lost connection ends the wait at once.
        const qint64 left = ANSWER_TIMEOUT_MS - waited.elapsed();
        if (left <= 0 || socket->state() != QAbstractSocket::ConnectedState) return {};
        // The return value is not needed, since the loop checks the answer, the time and the
        // socket state itself.
        socket->waitForReadyRead(int(left));
    }
    return answers.take(id);
}

// An empty answer, as `_call` gives on failure, and a code outside 0 to 255 both count as
// NO_CONNECTION, so callers need no separate check for a failed request.
int PeerRelayClient::_result(const QVariantMap &answer) const {
    const std::optional<qint64> code = Strict::whole(answer.value(QStringLiteral("result")), 0, 255);
    return code ? int(*code) : int(Result::NO_CONNECTION);
}

void PeerRelayClient::_pump() const {
    // Appended and not assigned, because a read may end in the middle of a frame and the rest
    // comes with a later one.
    buffer += socket->readAll();
    for (;;) {
        const std::optional<QVariantMap> frame = RelayFrame::take(buffer);
        // No value means the bytes cannot be read as frames, and with the frame boundary lost the
        // connection is given up. An empty map means that more bytes are needed.
        if (!frame) {
            socket->abort();
            return;
        }
        if (frame->isEmpty()) break;
        queue.append(*frame);
    }
    // One queue for every pump, nested ones included, so the relay's order is kept even when a handler's own
    // request reads further frames.
    while (!queue.isEmpty()) {
        // Taken off the queue before it is handled, since a handler may pump again and would
        // otherwise handle the same message twice.
        const QVariantMap message = queue.takeFirst();
        _handle(message);
    }
}

void PeerRelayClient::_handle(const QVariantMap &message) const {
    // Answers are only stored here, and the waiting `_call` picks them up by id. Everything
    // without "re" is an event.
    if (message.contains(QStringLiteral("re"))) {
        answers.insert(message.value(QStringLiteral("re")).toLongLong(), message);
        return;
    }
    const QString event = message.value(QStringLiteral("ev")).toString();
    if (event == QLatin1String("lobby")) {
        _lobby_event(message);
        return;
    }
    // `mesh` is a QPointer and becomes null when the peer is destroyed, so mesh events arriving
    // after that are dropped.
    if (!mesh) return;
    if (event == QLatin1String("mesh")) {
        set_mesh_state(mesh, strings(message.value(QStringLiteral("connections"))),
                       strings(message.value(QStringLiteral("pending"))));
    } else if (event == QLatin1String("established")) {
        emit mesh->connection_established(message.value(QStringLiteral("peer")).toString(),
                                          {{QStringLiteral("network_type"), QStringLiteral("loopback")},
                                           {QStringLiteral("connection_type"), QStringLiteral("relayed")}});
    } else if (event == QLatin1String("packet")) {
        const QVariant bytes = message.value(QStringLiteral("bytes"));
        // Packets with a channel outside 0 to CHANNELS - 1, or whose bytes are not a byte array,
        // are dropped without a signal.
        const std::optional<qint64> channel = Strict::whole(message.value(QStringLiteral("channel")), 0, MeshPeer::CHANNELS - 1);
        if (bytes.typeId() == QMetaType::QByteArray && channel) {
            push_packet(mesh, message.value(QStringLiteral("sender")).toString(), int(*channel), bytes.toByteArray());
        }
    }
}

void PeerRelayClient::_lobby_event(const QVariantMap &event) const {
    const QString lobby_id = event.value(QStringLiteral("lobby")).toString();
    const std::optional<LobbyDetails> seen = RelayFrame::to_details(event.value(QStringLiteral("seen")));
    const std::optional<qint64> status = Strict::whole(event.value(QStringLiteral("status")), 0, 5);
    if (!seen || !status) return;
    const QString kind = event.value(QStringLiteral("kind")).toString();
    for (OnlineLobby *handle : attached_handles()) {
        // One lobby can have several handles, and each joined one gets the event. Handles in any
        // other status are left as they are.
        if (handle->id() != lobby_id || handle->local_status() != OnlineLobby::JOINED) continue;
        // The new state is stored before the signal goes out, so slots read current lobby details
        // from the handle. An event of an unknown kind still updates the state but emits nothing.
        set_lobby_state(handle, int(*status), *seen);
        if (kind == QLatin1String("updated")) {
            emit handle->updated();
        } else if (kind == QLatin1String("owner")) {
            emit handle->owner_changed(event.value(QStringLiteral("owner")).toString());
        } else if (kind == QLatin1String("removed")) {
            emit handle->local_member_removed();
        } else if (kind == QLatin1String("status")) {
            emit handle->member_status_changed(event.value(QStringLiteral("member")).toString(),
                                               event.value(QStringLiteral("member_status")).toInt());
        }
    }
}

// --- lobbies (the user is the signed-in one: the relay acts for no other) ---

std::optional<QList<LobbyDetails>> PeerRelayClient::search(const QString &, const QString &bucket) {
    const QVariantMap answer = _call(QStringLiteral("search"), {{QStringLiteral("bucket"), bucket}});
    if (_result(answer) != Result::SUCCESS) return std::nullopt;
    return RelayFrame::to_details_list(answer.value(QStringLiteral("lobbies")));
}

QString PeerRelayClient::create_lobby(const QString &, const LobbySettings &settings) {
    const QVariantMap fields{{QStringLiteral("bucket"), settings.bucket},
                             {QStringLiteral("max_members"), qint64(settings.max_members)},
                             {QStringLiteral("presence"), settings.presence},
                             {QStringLiteral("join_by_id"), settings.join_by_id},
                             {QStringLiteral("voice"), settings.voice},
                             {QStringLiteral("host_migration"), settings.host_migration},
                             {QStringLiteral("invite_only"), settings.invite_only}};
    // The result code is not read: without an answer the id is simply an empty string, and that is
    // the sign of failure.
    return _call(QStringLiteral("create"), {{QStringLiteral("settings"), fields}}).value(QStringLiteral("lobby")).toString();
}

int PeerRelayClient::join_lobby(const QString &, const QString &lobby_id) {
    return _result(_call(QStringLiteral("join"), {{QStringLiteral("lobby"), lobby_id}}));
}

std::optional<LobbyDetails> PeerRelayClient::lobby(const QString &lobby_id) const {
    return RelayFrame::to_details(
        _call(QStringLiteral("lobby"), {{QStringLiteral("lobby"), lobby_id}}).value(QStringLiteral("details")));
}

int PeerRelayClient::update_attributes(const QString &, const QString &lobby_id, const QVariantMap &values) {
    return _result(_call(QStringLiteral("attributes"), {{QStringLiteral("lobby"), lobby_id}, {QStringLiteral("values"), values}}));
}

int PeerRelayClient::kick(const QString &, const QString &lobby_id, const QString &target) {
    return _result(_call(QStringLiteral("kick"), {{QStringLiteral("lobby"), lobby_id}, {QStringLiteral("target"), target}}));
}

int PeerRelayClient::invite(const QString &, const QString &lobby_id, const QString &target) {
    return _result(_call(QStringLiteral("invite"), {{QStringLiteral("lobby"), lobby_id}, {QStringLiteral("target"), target}}));
}

int PeerRelayClient::leave(const QString &, const QString &lobby_id) {
    return _result(_call(QStringLiteral("leave"), {{QStringLiteral("lobby"), lobby_id}}));
}

QList<LobbyInvitation> PeerRelayClient::invitations(const QString &) const {
    QList<LobbyInvitation> out;
    for (const QVariant &row : _call(QStringLiteral("invitations")).value(QStringLiteral("invitations")).toList()) {
        const QVariantMap fields = row.toMap();
        const std::optional<LobbyDetails> details = RelayFrame::to_details(fields.value(QStringLiteral("lobby")));
        // An invitation whose lobby details cannot be read is left out, and the others are still
        // returned.
        if (details) out.append({fields.value(QStringLiteral("id")).toString(), *details});
    }
    return out;
}

void PeerRelayClient::attach(OnlineLobby *handle) {
    // Registered locally before the relay is asked, so that events pushed while the request waits
    // already reach the handle.
    OnlineServicesHub::attach(handle);
    _call(QStringLiteral("attach"), {{QStringLiteral("lobby"), handle->id()}});
}

void PeerRelayClient::detach(OnlineLobby *handle) {
    OnlineServicesHub::detach(handle);
    // The relay knows lobbies and not handles, so it is told only when the last handle of this
    // lobby goes. With two handles on one lobby, the first detach sends nothing.
    for (OnlineLobby *other : attached_handles()) {
        if (other->id() == handle->id()) return;
    }
    _call(QStringLiteral("detach"), {{QStringLiteral("lobby"), handle->id()}});
}

// --- mesh ---

QVariantMap PeerRelayClient::_mesh_call(const QString &op, const MeshPeer *peer, QVariantMap fields) const {
    // Each mesh request carries the peer's current automatic-accept setting, so a change to it
    // reaches the relay with the next request and not before.
    fields.insert(QStringLiteral("auto"), accepts_automatically(peer));
    return _call(op, fields);
}

int PeerRelayClient::open_mesh(MeshPeer *peer, const QString &socket_name) {
    if (peer->local_user() != signed_in) return Result::INVALID_USER;
    // Set before the request, because `_handle` drops mesh events while `mesh` is null and some
    // may arrive before the answer.
    mesh = peer;
    return _result(_mesh_call(QStringLiteral("mesh_open"), peer, {{QStringLiteral("socket"), socket_name}}));
}

void PeerRelayClient::close_mesh(MeshPeer *peer) {
    // Closing a peer that is not the current one does nothing, so a late close cannot shut a newer
    // peer's mesh.
    if (mesh != peer) return;
    _mesh_call(QStringLiteral("mesh_close"), peer);
    mesh = nullptr;
}

int PeerRelayClient::request_connection(MeshPeer *from, const QString &target) {
    return _result(_mesh_call(QStringLiteral("mesh_request"), from, {{QStringLiteral("peer"), target}}));
}

int PeerRelayClient::accept_connection(MeshPeer *peer, const QString &requester) {
    return _result(_mesh_call(QStringLiteral("mesh_accept"), peer, {{QStringLiteral("peer"), requester}}));
}

int PeerRelayClient::deny_connection(MeshPeer *peer, const QString &requester) {
    return _result(_mesh_call(QStringLiteral("mesh_deny"), peer, {{QStringLiteral("peer"), requester}}));
}

void PeerRelayClient::disconnect(MeshPeer *peer, const QString &target) {
    _mesh_call(QStringLiteral("mesh_disconnect"), peer, {{QStringLiteral("peer"), target}});
}

// Waits for the relay's answer for every packet, also for unreliable ones, so the result is the
// relay's verdict and each send costs a round trip.
int PeerRelayClient::deliver(MeshPeer *from, const QString &target, int channel, bool reliable, const QByteArray &bytes) {
    return _result(_mesh_call(QStringLiteral("mesh_put"), from,
                              {{QStringLiteral("peer"), target},
                               {QStringLiteral("channel"), qint64(channel)},
                               {QStringLiteral("reliable"), reliable},
                               {QStringLiteral("bytes"), bytes}}));
}

}  // namespace kovrat

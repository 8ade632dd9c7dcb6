#include "server/faces/socket_face.h"

#include "core/base/log.h"
#include "core/base/monotonic_clock.h"
#include "protocol/dedicated_wire.h"
#include "server/admission_tickets.h"
#include "protocol/message_keys.h"
#include "server/net/socket_poller.h"
#include "server/net/web_socket_connection.h"

#include <QHttpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>

#include <utility>
#include <vector>

namespace kovrat::server {

SocketFace::SocketFace(QHttpServer &http, AdmissionTickets &tickets, QObject *parent)
    : QObject(parent), http(http), tickets(tickets), poller(new SocketPoller(this)), hello_deadline(new QTimer(this)) {
    // The game socket's upgrades come through accept(); the HTTP server upgrades only the voice relay's.
    connect(&http, &QAbstractHttpServer::newWebSocketConnection, this, &SocketFace::_accept_upgraded);
    hello_deadline->setInterval(1000);
    connect(hello_deadline, &QTimer::timeout, this, &SocketFace::_expire_silent);
    hello_deadline->start();
}

SocketFace::~SocketFace() {
    for (auto &[socket, client] : clients) {
        socket->on_closed = nullptr;
        socket->on_message = nullptr;
        delete socket;
    }
}

void SocketFace::set_handler(const QString &type, Handler handler) {
    handlers.insert(type, std::move(handler));
}

void SocketFace::_accept_upgraded() {
    while (http.hasPendingWebSocketConnections()) {
        QWebSocket *socket = http.nextPendingWebSocketConnection().release();
        if (!socket) continue;
        if (socket->requestUrl().path() == QLatin1String("/voice") && voice_acceptor) {
            voice_acceptor(socket);
            continue;
        }
        socket->abort();
        socket->deleteLater();
    }
}

void SocketFace::accept(QTcpSocket *tcp) {
    // A frame or message announced past the wire's limit closes the socket on its header instead of being
    // buffered first.
    auto *socket = new WebSocketConnection(tcp, DedicatedWire::MAX_BYTES, poller, this);
    const qint64 now = MonotonicClock::msec();
    SocketClient client;
    client.socket = socket;
    client.opened_ms = now;
    client.last_received_ms = now;
    clients.emplace(socket, client);
    socket->on_message = [this, socket](const QByteArray &bytes) { _receive(socket, bytes); };
    socket->on_closed = [this, socket] { _gone(socket); };
    socket->upgrade();
}

void SocketFace::_receive(WebSocketConnection *socket, const QByteArray &bytes) {
    auto found = clients.find(socket);
    if (found == clients.end()) return;
    SocketClient &client = found->second;
    const qint64 now = MonotonicClock::msec();
    client.last_received_ms = now;
    if (input_handler && !client.actor.isEmpty()) {
        if (const std::optional<InputMessage> input = DedicatedWire::decode_input(bytes)) {
            if (_within_budget(client, MessageKeys::INPUT, now)) input_handler(client, *input);
            return;
        }
    }
    const QVariantMap message = DedicatedWire::decode(bytes);
    if (message.isEmpty()) {
        socket->close(WebSocketFrames::CLOSE_PROTOCOL_ERROR, QStringLiteral("INVALID_PACKET"));
        return;
    }
    const QString type = message.value(MessageKeys::TYPE).toString();
    if (client.admitting) {
        // Served once the hello is decided, in the order they came; a client that floods a pending hello is
        // refused as one past its budget would be.
        if (client.waiting.size() >= MAX_WAITING_FOR_HELLO) return _refuse(client, QStringLiteral("RATE_LIMIT"));
        client.waiting.append(bytes);
        return;
    }
    if (client.actor.isEmpty()) {
        if (type == MessageKeys::HELLO) {
            _hello(client, message);
        } else {
            _refuse(client, QStringLiteral("HELLO_REQUIRED"));
        }
        return;
    }
    if (!_within_budget(client, type, now)) return;
    if (type == MessageKeys::PING) {
        send(client, {{MessageKeys::TYPE, MessageKeys::PONG}, {MessageKeys::AT, message.value(MessageKeys::AT)}});
    } else if (type == MessageKeys::SNAPSHOT_CODEC) {
        client.compact_snapshots =
            message.value(MessageKeys::CODEC).toString() == QLatin1String(DedicatedWire::SNAPSHOT_CODEC);
    } else if (type == MessageKeys::SPLIT_SUPPORT) {
        client.split = true;
    } else if (type == MessageKeys::INPUT && input_handler) {
        input_handler(client, InputMessage::from_record(message));
    } else if (const auto handler = handlers.find(type); handler != handlers.end()) {
        handler.value()(client, message);
    } else {
        send(client, {{MessageKeys::TYPE, MessageKeys::ERROR}, {MessageKeys::CODE, QStringLiteral("UNKNOWN_TYPE")}});
    }
}

void SocketFace::_hello(SocketClient &client, const QVariantMap &message) {
    const QVariant protocol = message.value(MessageKeys::PROTOCOL);
    const QVariant ticket = message.value(MessageKeys::TICKET);
    if (protocol.typeId() != QMetaType::Int || protocol.toInt() != DedicatedWire::VERSION ||
        ticket.typeId() != QMetaType::QString) {
        _refuse(client, QStringLiteral("PROTOCOL_MISMATCH"));
        return;
    }
    // The ticket is looked up where the database is (the worker): this thread does not wait for the disk.
    client.admitting = true;
    WebSocketConnection *socket = client.socket;
    tickets.redeem_later(ticket.toString(), this,
                         [this, socket](const std::optional<QString> &actor) { _redeemed(socket, actor); });
}

void SocketFace::_redeemed(WebSocketConnection *socket, const std::optional<QString> &actor) {
    const auto found = clients.find(socket);
    if (found == clients.end()) return;  // gone meanwhile
    SocketClient &client = found->second;
    client.admitting = false;
    const QList<QByteArray> waiting = std::exchange(client.waiting, {});
    if (!actor) {
        _refuse(client, QStringLiteral("TICKET_REJECTED"));
        return;
    }
    if (client_of(*actor)) {
        // The socket already open keeps the actor; the newcomer is told why it cannot join.
        _refuse(client, QStringLiteral("ACCOUNT_IN_USE"));
        return;
    }
    client.actor = *actor;
    actor_sockets.insert(client.actor, &client);
    QVariantMap welcome{{MessageKeys::TYPE, MessageKeys::WELCOME},
                        {MessageKeys::ACTOR, client.actor},
                        {MessageKeys::AUTHORITY, QStringLiteral("@server")},
                        {MessageKeys::PROTOCOL, DedicatedWire::VERSION},
                        {MessageKeys::SNAPSHOT_CODEC, QString::fromLatin1(DedicatedWire::SNAPSHOT_CODEC)},
                        {MessageKeys::SPLIT, true},
                        {MessageKeys::VOICE_AVAILABLE, voice_available},
                        {MessageKeys::VOICE_MODE, voice_mode},
                        {MessageKeys::QUICK_MATCH, true},
                        {MessageKeys::WEEKLY_CUP, weekly_cup_available},
                        {MessageKeys::RANKED_AVAILABLE, ranked_available}};
    if (services_port != 0) welcome.insert(MessageKeys::SERVICES_PORT, int(services_port));
    send(client, welcome);
    Log::event(QStringLiteral("socket_admitted"), {{QStringLiteral("actor"), client.actor}});
    emit admitted(client.actor);
    for (const QByteArray &bytes : waiting) {
        if (clients.find(socket) == clients.end() || !socket->is_open()) return;
        _receive(socket, bytes);
    }
}

void SocketFace::_refuse(SocketClient &client, const QString &code) {
    Log::event(QStringLiteral("socket_refused"), {{QStringLiteral("code"), code}});
    send(client, {{MessageKeys::TYPE, MessageKeys::ERROR}, {MessageKeys::CODE, code}});
    client.socket->close(CLOSE_POLICY, code);
}

SocketFace::Budget SocketFace::budget_of(const QString &type) {
    // A client catches up on the ticks of a stalled frame at once: twice the tick rate, and four seconds of ticks
    // at a time.
    if (type == MessageKeys::INPUT) return {120, 240};
    if (type == MessageKeys::PING) return {2, 6};
    if (type.startsWith(MessageKeys::SOCIAL_PREFIX)) return {1, 10};
    return {10, 30};
}

bool SocketFace::_take_input_budget(SocketClient &client, qint64 now_ms) {
    if (!client.input_budget) {
        const Budget limits = budget_of(MessageKeys::INPUT);
        client.input_budget.emplace(limits.per_second, limits.burst, now_ms);
    }
    if (!client.input_budget->take(now_ms)) return false;
    client.refused_in_a_row = 0;
    return true;
}

bool SocketFace::_take_budget(SocketClient &client, const QString &key, qint64 now_ms) {
    if (key == MessageKeys::INPUT) return _take_input_budget(client, now_ms);
    auto budget = client.budgets.find(key);
    if (budget == client.budgets.end()) {
        const Budget limits = budget_of(key);
        budget = client.budgets.insert(key, TokenBucket(limits.per_second, limits.burst, now_ms));
    }
    if (!budget->take(now_ms)) return false;
    client.refused_in_a_row = 0;
    return true;
}

bool SocketFace::_within_budget(SocketClient &client, const QString &type, qint64 now_ms) {
    static const QString OTHER = QStringLiteral("other");
    const bool known = type == MessageKeys::INPUT || type == MessageKeys::PING ||
                       type == MessageKeys::SNAPSHOT_CODEC || type == MessageKeys::SPLIT_SUPPORT ||
                       handlers.contains(type);
    // Unknown types share one budget, so a client cannot grow this table by inventing names.
    const QString &key = known ? type : OTHER;
    if (_take_budget(client, key, now_ms)) return true;
    if (++client.refused_in_a_row >= MAX_REFUSED_IN_A_ROW) {
        Log::event(QStringLiteral("socket_rate_closed"), {{QStringLiteral("actor"), client.actor},
                                                          {QStringLiteral("type"), key}});
        _refuse(client, QStringLiteral("RATE_LIMIT"));
    } else if (client.refused_in_a_row == 1 || type != MessageKeys::INPUT) {
        // An input past its budget is answered once per run: a client that sends too fast hears it, and the
        // answers cannot outnumber what it sends.
        send(client, {{MessageKeys::TYPE, MessageKeys::ERROR}, {MessageKeys::CODE, QStringLiteral("RATE_LIMIT")}});
    }
    return false;
}

bool SocketFace::send(SocketClient &client, const QVariantMap &message) {
    QByteArray bytes = DedicatedWire::encode(message);
    if (bytes.isEmpty() || !client.socket || !client.socket->is_open()) return false;
    if (client.compact_snapshots && message.value(MessageKeys::TYPE) == MessageKeys::SNAPSHOT) {
        bytes = DedicatedWire::compact_snapshot(bytes);
    }
    client.socket->send_binary(bytes);
    return true;
}

bool SocketFace::send_encoded(SocketClient &client, const QByteArray &text, const QByteArray &compact) {
    const QByteArray &bytes = client.compact_snapshots ? compact : text;
    if (bytes.isEmpty() || !client.socket || !client.socket->is_open()) return false;
    client.socket->send_binary(bytes);
    return true;
}

SocketClient *SocketFace::_open_client(const QString &actor) const {
    const auto found = actor_sockets.constFind(actor);
    if (found == actor_sockets.cend() || !found.value()->socket->is_open()) return nullptr;
    return found.value();
}

void SocketFace::begin_pass(int count) {
    if (int(lanes.size()) < count) lanes.resize(std::size_t(count));
    if (int(lane_inputs.size()) < count) lane_inputs.resize(std::size_t(count));
}

void SocketFace::read(int lane, const QString &actor, qint64 now_ms, const Apply &apply) {
    SocketClient *client = _open_client(actor);
    if (!client) return;
    InputMessage &input = lane_inputs[std::size_t(lane)];
    auto take = [&](const QByteArray &bytes) {
        // Only inputs within their budget are served here; anything else keeps its place for this thread.
        if (!DedicatedWire::decode_input(bytes, input) || !_take_input_budget(*client, now_ms)) return false;
        client->last_received_ms = now_ms;
        apply(client->actor, input);
        return true;
    };
    if (client->socket->read_in_pass(now_ms, WebSocketConnection::Take(take))) {
        lanes[std::size_t(lane)].push_back(client->socket);
    }
}

void SocketFace::send(int lane, const QString &actor, const RoomHub::SnapshotFrames &frames) {
    SocketClient *client = _open_client(actor);
    if (!client) return;
    const QByteArray &bytes = client->compact_snapshots ? frames.compact : frames.text;
    if (bytes.isEmpty()) return;
    if (client->socket->send_in_pass(bytes)) lanes[std::size_t(lane)].push_back(client->socket);
}

void SocketFace::end_pass(qint64 now_ms) {
    // The lists are swapped out before the messages are served: whatever a handler sets off here lists its
    // sockets anew.
    std::vector<std::vector<WebSocketConnection *>> work(lanes.size());
    work.swap(lanes);
    for (std::vector<WebSocketConnection *> &lane : work) {
        // A socket may be listed twice (read, then written); settling it again finds nothing left.
        for (WebSocketConnection *socket : lane) {
            if (!clients.contains(socket)) continue;  // closed while an earlier one was served
            socket->settle();
            // A socket closed in settling has left the face already.
            if (socket->adopted() && socket->state() != WebSocketConnection::State::CLOSED) adopted.insert(socket);
        }
        lane.clear();
    }
    // The lists keep their room for the next pass.
    if (lanes.size() <= work.size()) lanes.swap(work);
    if (now_ms - released_at_ms < RELEASE_AFTER_MS) return;
    released_at_ms = now_ms;
    for (auto it = adopted.begin(); it != adopted.end();) {
        WebSocketConnection *socket = *it;
        if (socket->adopted() && now_ms - socket->served_at_ms() < RELEASE_AFTER_MS) {
            ++it;
            continue;
        }
        // The match ended, paused or lost this member: this thread reads the socket again.
        socket->release();
        it = adopted.erase(it);
    }
}

SocketClient *SocketFace::client_of(const QString &actor) {
    return _open_client(actor);
}

void SocketFace::end_actor(const QString &actor, const QString &code) {
    if (SocketClient *client = client_of(actor)) {
        send(*client, {{MessageKeys::TYPE, MessageKeys::ERROR}, {MessageKeys::CODE, code}});
        client->socket->close(CLOSE_POLICY, code);
    }
}

void SocketFace::close_all(int code, const QString &reason) {
    // Taken first: a close may end a connection, and so its entry, at once.
    std::vector<WebSocketConnection *> open;
    for (const auto &[socket, client] : clients) open.push_back(socket);
    for (WebSocketConnection *socket : open) socket->close(code, reason);
}

void SocketFace::_gone(WebSocketConnection *socket) {
    const auto found = clients.find(socket);
    if (found == clients.end()) return;
    const QString actor = found->second.actor;
    // Before the client goes: the table holds it by address.
    if (const auto own = actor_sockets.constFind(actor); own != actor_sockets.cend() && own.value() == &found->second) {
        actor_sockets.erase(own);
    }
    clients.erase(found);
    adopted.remove(socket);
    socket->deleteLater();
    if (!actor.isEmpty()) emit departed(actor);
}

void SocketFace::_expire_silent() {
    const qint64 now = MonotonicClock::msec();
    for (auto &[socket, client] : clients) {
        if (!socket->is_open()) continue;
        if (client.actor.isEmpty() && now - client.opened_ms > HELLO_TIMEOUT_MS) {
            socket->close(CLOSE_POLICY, QStringLiteral("HELLO_TIMEOUT"));
        } else if (now - client.last_received_ms > SILENCE_TIMEOUT_MS) {
            socket->close(CLOSE_GOING_AWAY, QStringLiteral("SILENT"));
        }
    }
}

}  // namespace kovrat::server

#include "server/net/web_socket_connection.h"

#include <QCryptographicHash>
#include <QList>
#include <QTcpSocket>
#include <QTimer>

namespace kovrat::server {

namespace {

const QByteArray END_OF_HEAD = QByteArrayLiteral("\r\n\r\n");
const QByteArray ACCEPT_SUFFIX = QByteArrayLiteral("258EAFA5-E914-47DA-95CA-C5AB0DC85B11");

// A header's value (name compared case-insensitively), the values of repeated names joined by commas.
QByteArray header_value(const QList<QByteArray> &lines, const QByteArray &name) {
    QByteArray value;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || line.left(colon).trimmed().toLower() != name) continue;
        if (!value.isEmpty()) value += ',';
        value += line.mid(colon + 1).trimmed();
    }
    return value;
}

bool has_token(const QByteArray &list, const QByteArray &token) {
    for (const QByteArray &part : list.split(',')) {
        if (part.trimmed().toLower() == token) return true;
    }
    return false;
}

QByteArray refusal(int status, const QByteArray &phrase, const QByteArray &extra = {}) {
    return "HTTP/1.1 " + QByteArray::number(status) + " " + phrase +
           "\r\nContent-Length: 0\r\nConnection: close\r\n" + extra + "\r\n";
}

}  // namespace

WebSocketConnection::WebSocketConnection(QTcpSocket *tcp, qint64 max_message_bytes, QObject *parent)
    : QObject(parent), socket(tcp), frames(max_message_bytes, max_message_bytes) {
    socket->setParent(this);
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(socket, &QTcpSocket::readyRead, this, &WebSocketConnection::_read);
    connect(socket, &QTcpSocket::disconnected, this, &WebSocketConnection::_disconnected);
}

WebSocketConnection::~WebSocketConnection() {
    socket->disconnect(this);
    if (socket->state() != QAbstractSocket::UnconnectedState) socket->abort();
}

bool WebSocketConnection::upgrade() {
    const QByteArray buffered = socket->peek(socket->bytesAvailable());
    const qsizetype end = buffered.indexOf(END_OF_HEAD);
    if (end < 0) {
        socket->write(refusal(400, "Bad Request"));
        _begin_close(WebSocketFrames::CLOSE_PROTOCOL_ERROR, {}, false);
        return false;
    }
    (void)socket->read(end + 4);
    const QList<QByteArray> lines = buffered.left(end).split('\n');
    const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
    const QByteArray key = header_value(lines, "sec-websocket-key");
    const bool shaped = request.size() == 3 && request.at(0) == "GET" && request.at(2) == "HTTP/1.1" &&
                        header_value(lines, "upgrade").toLower() == "websocket" &&
                        has_token(header_value(lines, "connection"), "upgrade") &&
                        QByteArray::fromBase64(key).size() == 16;
    if (!shaped) {
        socket->write(refusal(400, "Bad Request"));
        _begin_close(WebSocketFrames::CLOSE_PROTOCOL_ERROR, {}, false);
        return false;
    }
    if (header_value(lines, "sec-websocket-version") != "13") {
        socket->write(refusal(426, "Upgrade Required", "Sec-WebSocket-Version: 13\r\n"));
        _begin_close(WebSocketFrames::CLOSE_PROTOCOL_ERROR, {}, false);
        return false;
    }
    const QByteArray accept = QCryptographicHash::hash(key + ACCEPT_SUFFIX, QCryptographicHash::Sha1).toBase64();
    socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                  "Sec-WebSocket-Accept: " + accept + "\r\n\r\n");
    current = State::OPEN;
    if (socket->bytesAvailable() > 0) _read();
    return true;
}

void WebSocketConnection::_read() {
    if (current != State::OPEN && current != State::CLOSING) return;
    const QByteArray bytes = socket->readAll();
    if (bytes.isEmpty() || frames.stopped()) return;
    events.clear();
    frames.read(bytes.constData(), bytes.size(), events);
    // The events are moved out first: a handler may close this socket or run the event loop.
    std::vector<WebSocketFrames::Event> batch;
    batch.swap(events);
    for (WebSocketFrames::Event &event : batch) {
        switch (event.kind) {
        case WebSocketFrames::Event::MESSAGE:
            // Once closing began no message is served: what a closed client sent after it stays unanswered.
            if (current == State::OPEN && on_message) on_message(event.payload);
            break;
        case WebSocketFrames::Event::PING:
            if (current == State::OPEN) _queue(WebSocketFrames::PONG, event.payload.constData(), event.payload.size());
            break;
        case WebSocketFrames::Event::PONG:
            break;
        case WebSocketFrames::Event::CLOSE:
            if (current == State::OPEN) {
                // The peer closed first: its code is answered, and the server ends the connection.
                const bool coded = event.code != WebSocketFrames::CLOSE_NO_STATUS;
                closed_with = event.code;
                current = State::CLOSING;
                if (coded) {
                    const QByteArray payload = WebSocketFrames::close_payload(event.code, {});
                    _queue(WebSocketFrames::CLOSE, payload.constData(), payload.size());
                } else {
                    _queue(WebSocketFrames::CLOSE, nullptr, 0);
                }
                _flush();
            }
            socket->disconnectFromHost();
            break;
        case WebSocketFrames::Event::FAIL:
            if (current == State::OPEN) {
                _begin_close(event.code, {}, false);
            } else {
                socket->disconnectFromHost();
            }
            break;
        }
        if (current == State::CLOSED) break;
    }
    if (events.capacity() < batch.capacity()) events.swap(batch);
}

void WebSocketConnection::send_binary(const QByteArray &bytes) {
    if (current != State::OPEN) return;
    _queue(WebSocketFrames::BINARY, bytes.constData(), bytes.size());
}

void WebSocketConnection::send_text(const QByteArray &utf8) {
    if (current != State::OPEN) return;
    _queue(WebSocketFrames::TEXT, utf8.constData(), utf8.size());
}

void WebSocketConnection::close(int code, const QString &reason) {
    if (current != State::OPEN) return;
    _begin_close(code, reason.toUtf8(), true);
}

void WebSocketConnection::abort() {
    if (current == State::CLOSED) return;
    outgoing.clear();
    socket->abort();
    // abort() emits disconnected only for a connected socket.
    if (current != State::CLOSED) _disconnected();
}

void WebSocketConnection::_begin_close(int code, const QByteArray &reason, bool wait_for_peer) {
    if (current == State::OPEN) {
        const QByteArray payload = WebSocketFrames::close_payload(code, reason);
        _queue(WebSocketFrames::CLOSE, payload.constData(), payload.size());
    }
    closed_with = code;
    current = State::CLOSING;
    _flush();
    if (!wait_for_peer) {
        socket->disconnectFromHost();
        return;
    }
    if (!close_timer) {
        close_timer = new QTimer(this);
        close_timer->setSingleShot(true);
        connect(close_timer, &QTimer::timeout, this, [this] {
            if (current != State::CLOSED) socket->abort();
            if (current != State::CLOSED) _disconnected();
        });
    }
    close_timer->start(CLOSE_WAIT_MS);
}

void WebSocketConnection::_queue(WebSocketFrames::Opcode opcode, const char *payload, qsizetype size) {
    WebSocketFrames::append_frame(outgoing, opcode, payload, size);
    if (flush_posted) return;
    flush_posted = true;
    // Everything sent until the event loop comes round again leaves in one write.
    QMetaObject::invokeMethod(this, &WebSocketConnection::_flush, Qt::QueuedConnection);
}

void WebSocketConnection::_flush() {
    flush_posted = false;
    if (outgoing.isEmpty() || socket->state() != QAbstractSocket::ConnectedState) {
        outgoing.clear();
        return;
    }
    socket->write(outgoing);
    outgoing.clear();
    socket->flush();
}

void WebSocketConnection::_disconnected() {
    if (current == State::CLOSED) return;
    current = State::CLOSED;
    outgoing.clear();
    if (close_timer) close_timer->stop();
    if (on_closed) on_closed();
}

}  // namespace kovrat::server

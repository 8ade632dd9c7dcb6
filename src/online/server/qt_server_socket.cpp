/*
 * Wraps a QWebSocket so that its events end up in plain lists that the owner polls. open() only
 * checks and stores the URL; the first poll() creates the QWebSocket, and later ones run its
 * events when off the main thread, write queued messages and hand out arrivals. Messages go out
 * directly on the socket's thread and through outbox from another one. Once closed is set, the
 * state stays CLOSED for good.
 */
#include "online/server/qt_server_socket.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

namespace kovrat {

QtServerSocket::QtServerSocket() = default;

QtServerSocket::~QtServerSocket() {
    if (!socket) return;
    QWebSocket *web = socket.data();
    // The connected lambdas capture this, so they are cut before the object goes, while the
    // QWebSocket lives on until its deferred deletion.
    QObject::disconnect(web, nullptr, nullptr, nullptr);
    if (web->thread() == QThread::currentThread() && web->state() != QAbstractSocket::UnconnectedState) {
        // Let the close handshake finish on its own; a silent peer gets two seconds.
        QObject::connect(web, &QWebSocket::disconnected, web, &QObject::deleteLater);
        QTimer::singleShot(2000, web, &QObject::deleteLater);
    } else {
        web->deleteLater();
    }
}

NetError QtServerSocket::open(const QString &value) {
    const QUrl parsed(value, QUrl::StrictMode);
    if (!parsed.isValid() || (parsed.scheme() != QLatin1String("ws") && parsed.scheme() != QLatin1String("wss"))) {
        return NetError::INVALID_PARAMETER;
    }
    url = value;
    return NetError::OK;
}

void QtServerSocket::_create() {
    // Stops poll() from making a second QWebSocket, and makes state() read an unconnected one as
    // CLOSED instead of CONNECTING.
    started = true;
    socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest);
    QWebSocket *web = socket.data();
    web->setReadBufferSize(READ_BUFFER_BYTES);
    // Larger frames than the wire allows still arrive, so that the decoder refuses them as bad packets.
    web->setMaxAllowedIncomingMessageSize(READ_BUFFER_BYTES);
    web->setMaxAllowedIncomingFrameSize(READ_BUFFER_BYTES);
    QObject::connect(web, &QWebSocket::binaryMessageReceived, web,
                     [this](const QByteArray &message) { inbox.append(message); });
    QObject::connect(web, &QWebSocket::textMessageReceived, web,
                     [this](const QString &message) { inbox.append(message.toUtf8()); });
    QObject::connect(web, &QWebSocket::disconnected, web, [this] { _note_closed(); });
    QObject::connect(web, &QWebSocket::connected, web, [this] { _flush(); });
    web->open(QUrl(url));
}

void QtServerSocket::_note_closed() {
    if (closed || !socket) return;
    closed = true;
    peer_close_code = int(socket->closeCode());
    peer_close_reason = socket->closeReason();
}

void QtServerSocket::_flush() {
    if (!socket || socket->state() != QAbstractSocket::ConnectedState) return;
    for (const QByteArray &bytes : std::as_const(outbox)) socket->sendBinaryMessage(bytes);
    outbox.clear();
    outbox_bytes = 0;
}

QList<QByteArray> QtServerSocket::poll(int max_messages) {
    if (!started && !url.isEmpty()) _create();
    if (socket && QThread::currentThread() != QCoreApplication::instance()->thread()) {
        // A pump thread has no event loop of its own running: the poll is its loop.
        if (auto *dispatcher = QAbstractEventDispatcher::instance()) dispatcher->processEvents(QEventLoop::AllEvents);
    }
    _flush();
    if (socket) polled_bytes_to_write = socket->bytesToWrite();
    QList<QByteArray> taken;
    while (!inbox.isEmpty() && taken.size() < max_messages) taken.append(inbox.takeFirst());
    return taken;
}

ServerSocket::State QtServerSocket::state() const {
    if (closed) return State::CLOSED;
    // A stored URL counts as CONNECTING before the first poll. SocketPump ends its loop on CLOSED,
    // so it would otherwise never reach the poll that creates the socket.
    if (!socket) return url.isEmpty() ? State::CLOSED : State::CONNECTING;
    switch (socket->state()) {
    case QAbstractSocket::ConnectedState:
        return State::OPEN;
    case QAbstractSocket::ClosingState:
        return State::CLOSING;
    case QAbstractSocket::UnconnectedState:
        return started ? State::CLOSED : State::CONNECTING;
    default:
        return State::CONNECTING;
    }
}

NetError QtServerSocket::send(const QByteArray &bytes) {
    if (state() != State::OPEN) return NetError::UNAVAILABLE;
    // 60000 bytes waiting plus a message of 6000 makes 66000, over 65536, so the message is
    // refused whole; nothing already queued is dropped for it.
    if (outbound_bytes() + bytes.size() > WRITE_BUFFER_BYTES || outbox.size() >= MAX_QUEUED_MESSAGES) {
        return NetError::BUSY;
    }
    if (socket->thread() == QThread::currentThread()) {
        // Anything queued from another thread goes first, so messages keep their order.
        _flush();
        return socket->sendBinaryMessage(bytes) == bytes.size() ? NetError::OK : NetError::BUSY;
    }
    outbox.append(bytes);
    outbox_bytes += bytes.size();
    return NetError::OK;
}

qint64 QtServerSocket::outbound_bytes() const {
    // bytesToWrite() is only read on the socket's own thread; from another thread the figure of the last poll
    // stands in (the pump serialises both under its mutex).
    if (!socket) return outbox_bytes;
    if (socket->thread() == QThread::currentThread()) return outbox_bytes + socket->bytesToWrite();
    return outbox_bytes + polled_bytes_to_write;
}

void QtServerSocket::close(int code, const QString &reason) {
    if (!socket) {
        closed = true;
        return;
    }
    // A call from another thread does nothing. With a pump, stop it first: its loop hands the
    // socket back as it ends.
    if (socket->thread() != QThread::currentThread()) return;
    // Cut before closing, so the disconnected signal can't run _note_closed() and the peer's code
    // and reason keep what they held.
    QObject::disconnect(socket.data(), nullptr, nullptr, nullptr);
    if (!closed) socket->close(QWebSocketProtocol::CloseCode(code), reason);
    closed = true;
}

void QtServerSocket::hand_over(QThread *thread) {
    if (socket && socket->thread() == QThread::currentThread()) socket->moveToThread(thread);
}

}  // namespace kovrat

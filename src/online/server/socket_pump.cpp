/*
 * Runs a thread that moves messages from the socket into a time-stamped queue, which the main
 * thread empties with drain(). One mutex guards the socket, the queue and the stop flag. A second
 * start() needs a stop() first, even if the thread has ended by itself.
 */
#include "online/server/socket_pump.h"

#include "core/base/monotonic_clock.h"

#include <QCoreApplication>
#include <QThread>

namespace kovrat {

SocketPump::~SocketPump() {
    stop();
}

NetError SocketPump::start(ServerSocket *socket) {
    if (_thread || !socket) return NetError::INVALID_PARAMETER;
    _socket = socket;
    _stopping = false;
    _thread = QThread::create([this] { _run(); });
    _thread->start();
    if (!_thread->isRunning() && !_thread->isFinished()) {
        delete _thread;
        _thread = nullptr;
        return NetError::UNAVAILABLE;
    }
    return NetError::OK;
}

void SocketPump::stop() {
    if (!_thread) return;
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    // Waits with the mutex released, since _run() needs it to see the flag and to hand the socket
    // back.
    _thread->wait();
    delete _thread;
    _thread = nullptr;
}

void SocketPump::_run() {
    for (;;) {
        {
            std::lock_guard lock(_mutex);
            if (_stopping || _socket->state() == ServerSocket::State::CLOSED) break;
            if (_packets.size() < MAX_PENDING_PACKETS) {
                // With 60 packets queued, at most 4 more are taken, and the messages of one poll
                // share one arrival time.
                const QList<QByteArray> arrived = _socket->poll(MAX_PENDING_PACKETS - int(_packets.size()));
                const qint64 now = MonotonicClock::msec();
                for (const QByteArray &bytes : arrived) _packets.append({bytes, now});
            }
        }
        QThread::usleep(POLL_INTERVAL_USEC);
    }
    // The main thread closes and frees the socket after the join: give it back its socket.
    std::lock_guard lock(_mutex);
    // Has to run on this thread, because QtServerSocket only moves a socket away from the thread
    // it lives on.
    _socket->hand_over(QCoreApplication::instance()->thread());
}

QList<SocketPump::Packet> SocketPump::drain() {
    std::lock_guard lock(_mutex);
    QList<Packet> taken;
    taken.swap(_packets);
    return taken;
}

ServerSocket::State SocketPump::state() {
    std::lock_guard lock(_mutex);
    return _socket ? _socket->state() : ServerSocket::State::CLOSED;
}

NetError SocketPump::send(const QByteArray &bytes) {
    std::lock_guard lock(_mutex);
    return ServerSocket::send_checked(_socket, bytes);
}

qint64 SocketPump::outbound_bytes() {
    std::lock_guard lock(_mutex);
    return _socket ? _socket->outbound_bytes() : 0;
}

}  // namespace kovrat

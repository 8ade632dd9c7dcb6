#pragma once

#include "online/net/net_error.h"
#include "online/server/server_socket.h"

#include <QByteArray>
#include <QList>
#include <QPair>

#include <mutex>

class QThread;

namespace kovrat {

// Polls the socket of one connection every 4 ms on a thread of its own, so that arrival times and the socket's
// buffers do not depend on the frame rate. Arrivals wait in a queue of at most 64; with the queue full the pump
// stops polling and the rest waits in the socket's own buffers. The pump neither emits signals nor touches the
// transport: the main thread reaches the socket only through `state`, `send` and `drain`, all under the one
// mutex. The thread ends by itself once its socket is closed.
class SocketPump {
public:
    static constexpr int POLL_INTERVAL_USEC = 4000;
    static constexpr int MAX_PENDING_PACKETS = 64;
    using Packet = QPair<QByteArray, qint64>;  // payload, arrival in monotonic ms

    SocketPump() = default;
    ~SocketPump();
    SocketPump(const SocketPump &) = delete;
    SocketPump &operator=(const SocketPump &) = delete;

    // Starts the thread on `socket`, which must outlive the pump. Fails when the thread cannot start.
    NetError start(ServerSocket *socket);
    // Sets the stop flag and waits for the thread: at most one poll plus 4 ms.
    void stop();
    QList<Packet> drain();
    ServerSocket::State state();
    NetError send(const QByteArray &bytes);
    qint64 outbound_bytes();

private:
    void _run();

    ServerSocket *_socket = nullptr;
    QThread *_thread = nullptr;
    std::mutex _mutex;
    bool _stopping = false;
    QList<Packet> _packets;
};

}  // namespace kovrat

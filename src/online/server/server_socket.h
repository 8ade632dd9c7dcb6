#pragma once

#include "online/net/net_error.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QThread;

namespace kovrat {

// The one WebSocket of a game-server connection, as the transport and its pump see it: polled, never
// signalling. `poll` lets the socket do its work (open, read, write, close handshake) and hands over the
// messages that arrived, at most `max_messages`; whoever polls owns the socket's thread. The real socket is
// QtServerSocket; tests script a fake.
class ServerSocket {
public:
    enum class State { CONNECTING, OPEN, CLOSING, CLOSED };

    virtual ~ServerSocket() = default;

    // Starts connecting; the socket opens on later polls. Fails only for a URL it cannot take.
    virtual NetError open(const QString &url) = 0;
    virtual QList<QByteArray> poll(int max_messages) = 0;
    virtual State state() const = 0;
    // Sends one binary (opcode 2) message; the bytes wait in the outbound buffer until a poll writes them.
    virtual NetError send(const QByteArray &bytes) = 0;
    // Bytes accepted by send and not yet written to the network.
    virtual qint64 outbound_bytes() const = 0;
    virtual void close(int code, const QString &reason) = 0;
    // The peer's close frame, valid once the state is CLOSED (0 and "" without one).
    virtual int close_code() const = 0;
    virtual QString close_reason() const = 0;
    // Gives the socket to `thread` before its polling thread ends (a real socket lives on one thread).
    virtual void hand_over(QThread *thread) { (void)thread; }

    // The one send rule of the main thread and the pump: unavailable unless `peer` is open; busy when the bytes
    // are empty (the message was too large for the wire) or more than MAX_WAITING_BYTES already wait outbound.
    static constexpr qint64 MAX_WAITING_BYTES = 32768;
    static NetError send_checked(ServerSocket *peer, const QByteArray &bytes);
};

}  // namespace kovrat

#pragma once

#include "server/net/web_socket_frames.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QTcpSocket;
class QTimer;

namespace kovrat::server {

// One server-side WebSocket on a TCP connection whose upgrade request the HTTP front kept for it. It answers
// the upgrade, then reads the client's frames (WebSocketFrames: masked frames only, sizes judged on the header,
// strict UTF-8 text) and hands each whole message to on_message; pings are answered with a pong of the same
// payload. What is sent in one pass of the event loop goes out in one write.
// Closing follows the handshake: the side that closes first sends its close frame, the other answers with
// one, and the server then ends the TCP connection (a client that never answers is dropped after
// CLOSE_WAIT_MS). A frame that breaks the framing fails the socket: a close frame with the failure's code
// (1002 protocol error, 1007 bad text, 1009 too big), then the connection ends without waiting.
// Nothing is read or sent once closing began; on_closed runs once, when the TCP connection is gone.
class WebSocketConnection : public QObject {
    Q_OBJECT

public:
    static constexpr int CLOSE_WAIT_MS = 2000;
    enum class State { CONNECTING, OPEN, CLOSING, CLOSED };

    // Takes `socket` (and becomes its parent); its read buffer begins with the upgrade request's head.
    WebSocketConnection(QTcpSocket *socket, qint64 max_message_bytes, QObject *parent = nullptr);
    ~WebSocketConnection() override;

    // Answers the upgrade request; false when the head is no valid WebSocket upgrade (answered 400 or 426 and
    // closed). Frames that came with the head are read at once.
    bool upgrade();

    State state() const { return current; }
    bool is_open() const { return current == State::OPEN; }
    // The code this side closed with, or the peer's, once closing began (0 before).
    int close_code() const { return closed_with; }

    void send_binary(const QByteArray &bytes);
    void send_text(const QByteArray &utf8);
    void close(int code, const QString &reason);
    void abort();

    std::function<void(const QByteArray &payload)> on_message;
    std::function<void()> on_closed;

private:
    void _read();
    void _queue(WebSocketFrames::Opcode opcode, const char *payload, qsizetype size);
    void _flush();
    void _begin_close(int code, const QByteArray &reason, bool wait_for_peer);
    void _disconnected();

    QTcpSocket *socket;
    WebSocketFrames frames;
    std::vector<WebSocketFrames::Event> events;
    QByteArray outgoing;
    bool flush_posted = false;
    State current = State::CONNECTING;
    int closed_with = 0;
    QTimer *close_timer = nullptr;
};

}  // namespace kovrat::server

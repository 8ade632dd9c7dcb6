#pragma once

#include "server/net/web_socket_frames.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QTcpSocket;

namespace kovrat::server {

class SocketPoller;

// One server-side WebSocket on a TCP connection whose upgrade request the HTTP front kept for it. It answers
// the upgrade, then reads the client's frames (WebSocketFrames: masked frames only, sizes judged on the header,
// strict UTF-8 text) and hands each whole message to on_message; pings are answered with a pong of the same
// payload. What is sent in one pass of the event loop goes out in one write.
// Closing follows the handshake: the side that closes first sends its close frame, the other answers with
// one, and the server then ends the TCP connection (a client that never answers is dropped after
// CLOSE_WAIT_MS). A frame that breaks the framing fails the socket: a close frame with the failure's code
// (1002 protocol error, 1007 bad text, 1009 too big), then the connection ends without waiting.
// Nothing is read or sent once closing began; on_closed runs once, when the TCP connection is gone.
//
// The connection works on the descriptor itself, so that a match thread can serve it during a pass of the
// match loop while the thread that owns it waits for the pass: read_in_pass() and send_in_pass() run there,
// and settle() afterwards on the owner's thread finishes what they left (messages for on_message, a close,
// bytes the kernel did not take yet). While adopted by a match the owner's thread does not read it.
// Readiness comes from a SocketPoller the owner's thread shares among its connections (one of its own without).
class WebSocketConnection : public QObject {
    Q_OBJECT

public:
    static constexpr int CLOSE_WAIT_MS = 2000;
    enum class State { CONNECTING, OPEN, CLOSING, CLOSED };

    // Takes over `socket`'s connection (the QTcpSocket itself is deleted); its read buffer begins with the
    // upgrade request's head.
    WebSocketConnection(QTcpSocket *socket, qint64 max_message_bytes, SocketPoller *poller = nullptr,
                        QObject *parent = nullptr);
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

    // --- Served by a match thread, while the owner's thread waits for the pass ---
    // What a pass's reader offers each message to: a reference to a callable taking the payload, built without
    // an allocation for every read (the payload lies in the reader's buffer and holds only for the call).
    class Take {
    public:
        template <typename Callable>
        explicit Take(Callable &callable)
            : state(&callable),
              call([](void *to, const QByteArray &payload) { return (*static_cast<Callable *>(to))(payload); }) {}
        bool operator()(const QByteArray &payload) const { return call(state, payload); }

    private:
        void *state;
        bool (*call)(void *, const QByteArray &);
    };
    // Reads what arrived: each message `take` accepts is served there; the first it refuses, and everything
    // after it, waits for settle() so that a socket's messages keep their order. Pongs are queued. True when
    // the owner's thread has work left (settle()).
    bool read_in_pass(qint64 now_ms, const Take &take);
    // Sends one binary message at once; true when bytes are left for settle().
    bool send_in_pass(const QByteArray &bytes);
    // On the owner's thread after the pass: stops its own reading once a match adopted the connection, serves
    // what the pass left and writes what the kernel did not take.
    void settle();
    // The owner's thread reads the connection again (its match no longer serves it).
    void release();
    bool adopted() const { return adopted_by_match; }
    qint64 served_at_ms() const { return served_ms; }

private:
    void _readable();
    // What the poller watches for: reading unless a match serves the connection, writing while bytes wait.
    void _watch(bool write);
    // Reads everything the kernel holds into the frame reader; false once the peer is gone.
    bool _receive(std::vector<WebSocketFrames::Event> &out);
    // The same for a match's pass: each read's frames are read where they lie and offered to `take` before the
    // next read; false once the peer is gone.
    bool _receive_in_pass(const Take &take);
    void _dispatch(std::vector<WebSocketFrames::Event> &batch);
    void _queue(WebSocketFrames::Opcode opcode, const char *payload, qsizetype size);
    void _flush();
    // Writes as much of `outgoing` as the kernel takes; false when the connection broke.
    bool _write_out();
    // Sends one frame straight from `payload` when nothing waits before it (no copy into `outgoing` unless
    // the kernel leaves part of it); false when the connection broke.
    bool _write_frame(WebSocketFrames::Opcode opcode, const QByteArray &payload);
    void _begin_close(int code, const QByteArray &reason, bool wait_for_peer);
    // Ends the TCP connection once everything queued is written: the server closes the WebSocket's
    // connection, and then reads what still comes until the peer closes its side too.
    void _end();
    // The connection is dropped CLOSE_WAIT_MS from the first call on, whatever the peer does meanwhile.
    void _close_within_wait();
    void _shut();
    void _close_descriptor();

    int descriptor = -1;
    QPointer<SocketPoller> poller;
    std::uint64_t poller_id = 0;
    bool write_wanted = false;
    QByteArray incoming;  // bytes taken from the QTcpSocket before the upgrade was answered
    WebSocketFrames frames;
    std::vector<WebSocketFrames::Event> events;
    QByteArray outgoing;
    bool flush_posted = false;
    State current = State::CONNECTING;
    int closed_with = 0;
    bool ending = false;  // the TCP connection ends once `outgoing` is written
    bool shut = false;    // our side of the TCP connection is closed
    bool close_waiting = false;  // the poller drops the connection at the close's deadline

    bool adopted_by_match = false;
    bool reading_stopped = false;  // the poller no longer reads it for this thread
    qint64 served_ms = 0;
    std::vector<WebSocketFrames::Event> held;  // what a pass left for the owner's thread, in order
    bool gone_in_pass = false;
    bool settling = false;  // the held messages are being served
    bool broken = false;  // a write failed: the connection is closed at settle()
};

}  // namespace kovrat::server

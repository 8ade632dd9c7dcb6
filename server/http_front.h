#pragma once

#include "server/server_reply.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QTcpServer>

#include <functional>

class QTcpSocket;
class QTimer;

namespace kovrat::server {

// The listening socket in front of an HTTP server: it hands every connection on at once but reads along with
// it, so that what the HTTP server would buffer whole is judged as it arrives.
// - A request whose declared Content-Length is past its route's limit is answered 413 BODY_TOO_LARGE on its
//   headers, before any of the body is read; a chunked body is counted as it arrives and refused the same way
//   once it passes the limit. Headers past MAX_HEADER_BYTES are answered 431 HEADERS_TOO_LARGE.
// - Deadlines per connection: the headers of a request must be whole within header_ms of its first byte, its
//   body within body_ms of its headers (else 408 TIMEOUT), and a connection idle for idle_ms between requests
//   is closed (not while a reply is still being written or awaited).
// - At most per_address connections from one address; more are refused 503 BUSY as they arrive.
// - A failed accept (the descriptor table full) pauses accepting for ACCEPT_RETRY_MS instead of spinning.
// A connection upgraded to a WebSocket leaves the front: the socket face keeps its own limits. The HTTP server
// gets a connection once the head of its first request is whole, so that a WebSocket upgrade of a path given to
// take_upgrades never reaches it: that socket is handed, its head unread, to the path's taker.
// Refusals close the connection: what follows a refused request cannot be told apart from its body.
class HttpFront : public QTcpServer {
    Q_OBJECT

public:
    static constexpr qint64 MAX_HEADER_BYTES = 16384;
    static constexpr int ACCEPT_RETRY_MS = 250;
    // A property of a connection's socket: how many of its requests are still being answered (their routes
    // wait on the database elsewhere). Such a connection is not idle.
    static constexpr const char *ANSWERS_PENDING = "kovrat_answers_pending";

    struct Limits {
        qint64 header_ms = 10000;
        qint64 body_ms = 30000;
        qint64 idle_ms = 30000;
        int per_address = 64;
    };
    // The largest body a request of `method` to `path` may carry, and the answer to one whose body is past it
    // (413 for a route's request; the refusal the gate gives any body for a request no route takes).
    using BodyLimit = std::function<qint64(const QByteArray &method, const QString &path)>;
    using Oversize = std::function<ServerReply(const QByteArray &method, const QString &path)>;

    HttpFront(BodyLimit body_limit, Oversize oversize, Limits limits, QObject *parent = nullptr);
    ~HttpFront() override;

    int watched_connections() const { return int(watches.size()); }
    // WebSocket upgrades of `path` on a connection's first request go to `taker` (which then owns the socket)
    // instead of the HTTP server.
    using Upgrade = std::function<void(QTcpSocket *socket)>;
    void take_upgrades(const QString &path, Upgrade taker);

protected:
    void incomingConnection(qintptr handle) override;

private:
    enum class Stage { HEAD, BODY, CHUNK_SIZE, CHUNK_DATA, TRAILER, DONE };
    struct Watch {
        QTcpSocket *socket = nullptr;
        QHostAddress address;
        Stage stage = Stage::HEAD;
        QByteArray line;         // the headers (HEAD) or the chunk line (CHUNK_SIZE, TRAILER) read so far
        qint64 remaining = 0;    // bytes left of the body (BODY) or of the chunk and its line end (CHUNK_DATA)
        qint64 body_limit = 0;
        QByteArray method;
        QString path;
        qint64 body_read = 0;    // chunked: data bytes so far
        qint64 leftover = 0;     // bytes the HTTP server left unread after the last readyRead
        qint64 stage_since_ms = 0;
        bool reading = false;    // part of a request has arrived
        bool held = true;        // not handed to the HTTP server yet: its first request's head is not whole
        bool head_whole = false; // the first request's head has been read
        bool taken = false;      // an upgrade a taker takes
    };

    void _arrived(QTcpSocket *socket);
    void _settled(QTcpSocket *socket);
    // Reads `bytes` along the request stream; false when the connection was refused.
    bool _follow(Watch &watch, const char *bytes, qint64 size);
    bool _headers_done(Watch &watch);
    void _refuse(Watch &watch, const ServerReply &reply);
    void _refuse(Watch &watch, int status, const char *code) { _refuse(watch, ServerReply::error(status, code)); }
    // A refusal as it goes on the wire, closing the connection.
    static QByteArray _wire_form(const ServerReply &reply);
    void _release(QTcpSocket *socket, bool dying = false);
    // Gives a held connection on once its first head is whole: to the upgrade's taker or to the HTTP server.
    void _hand_on(QTcpSocket *socket, bool taken);
    void _sweep();
    void _accept_failed(QAbstractSocket::SocketError error);

    BodyLimit body_limit;
    Oversize oversize;
    Limits limits;
    QHash<QTcpSocket *, Watch> watches;
    QHash<QHostAddress, int> per_address;
    QHash<QString, Upgrade> upgrade_takers;
    QTimer *sweeper;
};

}  // namespace kovrat::server

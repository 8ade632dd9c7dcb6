/*
 * Accepts TCP connections for an HTTP server and holds each one until the head of its first
 * request is whole, then hands it on as a pending connection or to an upgrade taker. Bytes are
 * only peeked, so whoever gets the socket still reads the request from its start. After the
 * hand-over the same state machine keeps following the requests beside the HTTP server and refuses
 * what breaks the size, framing or time limits. `watches` and `per_address` are the shared state:
 * a connection enters both on accept and leaves both through _release. Anything that may release a
 * socket makes its watch invalid, hence the repeated lookups and the bool results.
 */
#include "server/http_front.h"

#include "core/base/log.h"
#include "core/base/monotonic_clock.h"

#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace kovrat::server {

namespace {

const QByteArray END_OF_HEAD = QByteArrayLiteral("\r\n\r\n");
// Counts the line's end too, as the newline is already appended when the length is checked.
constexpr qint64 MAX_CHUNK_LINE = 256;

// A header's value (name compared case-insensitively) in the head of a request; `count` says how often the
// name appeared.
QByteArray header_value(const QList<QByteArray> &lines, const QByteArray &name, int *count) {
    QByteArray value;
    *count = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        const qsizetype colon = line.indexOf(':');
        // `name` must be given in lower case, since only the line's side is lowered. A line with
        // no colon, or with nothing before it, is skipped.
        if (colon <= 0 || line.left(colon).trimmed().toLower() != name) continue;
        value = line.mid(colon + 1).trimmed();
        *count += 1;
    }
    // The last value when the name is repeated, empty when it is absent; callers that must tell
    // these apart look at `count`.
    return value;
}

QByteArray reason_phrase(int status) {
    switch (status) {
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    default: return "Refused";
    }
}

}  // namespace

HttpFront::HttpFront(BodyLimit limit, Oversize past_limit, Limits front_limits, QObject *parent)
    : QTcpServer(parent), body_limit(std::move(limit)), oversize(std::move(past_limit)), limits(front_limits), sweeper(new QTimer(this)) {
    connect(this, &QTcpServer::acceptError, this, &HttpFront::_accept_failed);
    // A quarter of the shortest limit, kept within 20 to 1000 ms: a shortest limit of 2000 ms
    // sweeps every 500, one of 60000 every 1000. A late connection is therefore noticed up to
    // about one interval after its time.
    sweeper->setInterval(int(std::clamp<qint64>(
        std::min({limits.header_ms, limits.body_ms, limits.idle_ms}) / 4, 20, 1000)));
    connect(sweeper, &QTimer::timeout, this, &HttpFront::_sweep);
    sweeper->start();
}

HttpFront::~HttpFront() {
    // Sockets that are still children are deleted by the QObject base, after the members here are
    // gone; their signals must not reach _release by then.
    for (QTcpSocket *socket : watches.keys()) socket->disconnect(this);
}

void HttpFront::incomingConnection(qintptr handle) {
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    const QHostAddress address = socket->peerAddress();
    // A reference into the map, which starts at 0 for an address not seen before.
    int &open = per_address[address];
    if (open >= limits.per_address) {
        if (open == limits.per_address) {
            Log::event(QStringLiteral("http_refused"), {{QStringLiteral("reason"), QStringLiteral("address_cap")},
                                                        {QStringLiteral("open"), open}});
        }
        // A connection over the cap is never watched or counted, so it has to delete itself. That
        // is connected before the close, which may finish at once.
        socket->write(_wire_form(ServerReply::error(503, "BUSY")));
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        socket->disconnectFromHost();
        return;
    }
    open += 1;
    Watch watch;
    watch.socket = socket;
    watch.address = address;
    // A connection that sends nothing is timed from here.
    watch.stage_since_ms = MonotonicClock::msec();
    watches.insert(socket, watch);
    // The socket is held here until the head of its first request is whole; see _hand_on.
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { _arrived(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { _release(socket); });
    // By now the QTcpSocket part is destroyed, so the pointer serves only as a key; `true` keeps
    // _release from calling anything on it.
    connect(socket, &QObject::destroyed, this, [this, socket] { _release(socket, true); });
}

void HttpFront::take_upgrades(const QString &path, Upgrade taker) {
    // Matched against the path without its query, so a taker of "/ws" also gets "/ws?a=1". A
    // second taker for the same path replaces the first.
    upgrade_takers.insert(path, std::move(taker));
}

void HttpFront::_hand_on(QTcpSocket *socket, bool taken) {
    const auto found = watches.find(socket);
    if (found == watches.end()) return;
    // Cleared first, so that _release no longer arranges the socket's deletion: it belongs to the
    // receiver from here on.
    found->held = false;
    if (taken) {
        // Copied before _release erases the watch that holds the path.
        const Upgrade taker = upgrade_takers.value(found->path);
        _release(socket);
        // Without this the front would still delete the socket as its child.
        socket->setParent(nullptr);
        taker(socket);
        return;
    }
    // These bytes have been followed but not read; _arrived skips that many.
    found->leftover = socket->bytesAvailable();
    // Read now, because the calls below run other code that may release the watch.
    const bool upgraded = found->stage == Stage::DONE;
    addPendingConnection(socket);
    // Qt's HTTP server takes a pending connection as it is added, or on newConnection: either way its slot is
    // connected before _settled, which runs after it and learns what it left unread, so that every byte is
    // followed exactly once.
    emit newConnection();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { _settled(socket); });
    // The HTTP server reads on readyRead, and what arrived while the socket was held has had its readyRead.
    QMetaObject::invokeMethod(socket, [socket] { emit socket->readyRead(); }, Qt::QueuedConnection);
    // An upgrade the HTTP server takes leaves the front with it.
    if (upgraded) _release(socket);
}

void HttpFront::_arrived(QTcpSocket *socket) {
    const auto found = watches.find(socket);
    if (found == watches.end()) return;
    Watch &watch = found.value();
    const qint64 available = socket->bytesAvailable();
    if (available <= watch.leftover) return;
    // With 40 followed bytes left unread and 100 new ones, 140 are available and only the last 100
    // are followed.
    const QByteArray fresh = socket->peek(available).mid(watch.leftover);
    // On false the watch has been released and must not be touched again.
    if (!_follow(watch, fresh.constData(), fresh.size())) return;
    // Only the head is waited for; the body is followed as it arrives, after the hand-over.
    if (watch.held && watch.head_whole) _hand_on(socket, watch.taken);
}

void HttpFront::_settled(QTcpSocket *socket) {
    const auto found = watches.find(socket);
    // Looked up again, since the HTTP server's own slot may have closed the connection just
    // before.
    if (found != watches.end()) found->leftover = socket->bytesAvailable();
}

// Moves the watch through the stages of as many requests as `bytes` holds, keeping partial lines
// and counts in the watch between calls. False means that the watch is gone.
bool HttpFront::_follow(Watch &watch, const char *bytes, qint64 size) {
    const qint64 now = MonotonicClock::msec();
    qint64 at = 0;
    while (at < size) {
        switch (watch.stage) {
        case Stage::HEAD: {
            if (!watch.reading) {
                // Blank lines between requests are allowed before a request line.
                if (bytes[at] == '\r' || bytes[at] == '\n') {
                    at += 1;
                    continue;
                }
                // From the first real byte the header limit applies instead of the idle one.
                watch.reading = true;
                watch.stage_since_ms = now;
            }
            // Room for the longest head plus its four-byte end. An unfinished head that was not
            // refused holds at most MAX_HEADER_BYTES, so at least one byte is taken on every pass.
            const qint64 take = std::min(size - at, MAX_HEADER_BYTES + 4 - watch.line.size());
            // The end mark may be split between arrivals: if 100 bytes end in "\r\n\r" and "\n"
            // follows, the search from 97 still finds it.
            const qsizetype searched_from = std::max<qsizetype>(0, watch.line.size() - 3);
            // May append more than the head: of 50 bytes taken into an empty line with the mark at
            // 30, `at` moves by 34 and the other 16 are followed in the next stage.
            watch.line.append(bytes + at, take);
            const qsizetype end = watch.line.indexOf(END_OF_HEAD, searched_from);
            if (end < 0) {
                if (watch.line.size() > MAX_HEADER_BYTES) {
                    _refuse(watch, 431, "HEADERS_TOO_LARGE");
                    return false;
                }
                at += take;
                continue;
            }
            // Only the head's own bytes are taken; what follows is the body or the next request.
            at += take - (watch.line.size() - (end + 4));
            watch.line.truncate(end);
            if (!_headers_done(watch)) return false;
            if (watch.stage == Stage::DONE) return true;  // upgraded: the socket's taker reads on
            break;
        }
        case Stage::BODY: {
            const qint64 take = std::min(size - at, watch.remaining);
            watch.remaining -= take;
            at += take;
            if (watch.remaining == 0) {
                // The request is complete, so the connection counts as idle until the next one
                // begins.
                watch.stage = Stage::HEAD;
                watch.reading = false;
                watch.stage_since_ms = now;
            }
            break;
        }
        case Stage::CHUNK_SIZE:
        case Stage::TRAILER: {
            // Both stages go line by line; a line cut off by the end of the bytes waits in
            // watch.line for the next arrival.
            const char *newline = static_cast<const char *>(memchr(bytes + at, '\n', size_t(size - at)));
            const qint64 take = newline ? newline - (bytes + at) + 1 : size - at;
            watch.line.append(bytes + at, take);
            at += take;
            if (watch.line.size() > MAX_CHUNK_LINE) {
                _refuse(watch, 400, "BAD_REQUEST");
                return false;
            }
            if (!newline) break;
            const QByteArray line = watch.line.trimmed();
            watch.line.clear();
            if (watch.stage == Stage::TRAILER) {
                // An empty line ends the trailers; other trailer lines are dropped.
                if (line.isEmpty()) {
                    watch.stage = Stage::HEAD;
                    watch.reading = false;
                    watch.stage_since_ms = now;
                }
                break;
            }
            bool ok = false;
            // The size is hexadecimal and anything from ';' on is ignored: "1a;x=1" gives 26. An
            // empty line is no number and is refused.
            const qint64 chunk = line.left(line.indexOf(';') < 0 ? line.size() : line.indexOf(';')).trimmed().toLongLong(&ok, 16);
            if (!ok || chunk < 0) {
                _refuse(watch, 400, "BAD_REQUEST");
                return false;
            }
            if (chunk == 0) {
                watch.stage = Stage::TRAILER;
                break;
            }
            // Sizes are added up as announced, before their data arrives: with a limit of 100,
            // chunks of 60 and 50 are refused at the second size line.
            watch.body_read += chunk;
            if (watch.body_read > watch.body_limit) {
                _refuse(watch, oversize(watch.method, watch.path));
                return false;
            }
            watch.remaining = chunk + 2;  // the data and its CRLF
            watch.stage = Stage::CHUNK_DATA;
            break;
        }
        case Stage::CHUNK_DATA: {
            const qint64 take = std::min(size - at, watch.remaining);
            watch.remaining -= take;
            at += take;
            if (watch.remaining == 0) watch.stage = Stage::CHUNK_SIZE;
            break;
        }
        case Stage::DONE:
            return true;
        }
    }
    return true;
}

// Decides from a whole head how the body is delimited and sets the next stage. False means that
// the watch was released, by a refusal or because the connection is no longer followed.
bool HttpFront::_headers_done(Watch &watch) {
    const QList<QByteArray> lines = watch.line.split('\n');
    watch.line.clear();
    const QList<QByteArray> request_line = lines.value(0).trimmed().split(' ');
    // Exactly one space between the parts: a doubled one yields an empty fourth part and a 400.
    if (request_line.size() != 3) {
        _refuse(watch, 400, "BAD_REQUEST");
        return false;
    }
    const QByteArray method = request_line.at(0);
    QByteArray target = request_line.at(1);
    if (const qsizetype query = target.indexOf('?'); query >= 0) target.truncate(query);
    watch.method = method;
    watch.path = QString::fromUtf8(target);
    int upgrades = 0;
    if (header_value(lines, "upgrade", &upgrades).toLower() == "websocket") {
        if (!watch.held) {
            // A later request of a kept-alive connection: the HTTP server has the connection and upgrades it.
            _release(watch.socket);
            // Not a refusal: the socket stays open, and false only stops _follow from using the
            // released watch.
            return false;
        }
        watch.stage = Stage::DONE;
        watch.head_whole = true;
        // Without a taker for the path the socket goes to the HTTP server, which then deals with
        // the upgrade.
        watch.taken = upgrade_takers.contains(watch.path);
        return true;
    }
    watch.head_whole = true;
    int lengths = 0;
    int encodings = 0;
    const QByteArray declared = header_value(lines, "content-length", &lengths);
    const QByteArray encoding = header_value(lines, "transfer-encoding", &encodings).toLower();
    watch.body_limit = body_limit(watch.method, watch.path);
    watch.body_read = 0;
    // Starts the body's time, which is not renewed as data arrives: body_ms covers the whole body,
    // chunked ones included.
    watch.stage_since_ms = MonotonicClock::msec();
    if (encodings > 0) {
        // Only chunked is understood; a length beside it could be read two ways, so it is refused.
        if (encoding != "chunked" || lengths > 0) {
            _refuse(watch, 400, "BAD_REQUEST");
            return false;
        }
        watch.stage = Stage::CHUNK_SIZE;
        return true;
    }
    bool ok = true;
    // A request without a length has no body, and `ok` keeps its initial true.
    const qint64 length = lengths == 0 ? 0 : declared.toLongLong(&ok);
    // Repeated lengths are refused even when they agree.
    if (lengths > 1 || !ok || length < 0) {
        _refuse(watch, 400, "BAD_REQUEST");
        return false;
    }
    if (length > watch.body_limit) {
        _refuse(watch, oversize(watch.method, watch.path));
        return false;
    }
    watch.remaining = length;
    // With no body the watch goes straight back to waiting for a head, under the idle limit.
    watch.stage = length > 0 ? Stage::BODY : Stage::HEAD;
    watch.reading = length > 0;
    return true;
}

// Builds the whole reply by hand, because a refused request is answered on the socket directly and
// not by the HTTP server.
QByteArray HttpFront::_wire_form(const ServerReply &reply) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " " + reason_phrase(reply.status) + "\r\n";
    out += "Content-Type: " + reply.content_type + "\r\nContent-Length: " + QByteArray::number(reply.body.size()) +
           "\r\nCache-Control: no-store\r\nConnection: close\r\n";
    for (const auto &[name, value] : reply.headers) out += name + ": " + value + "\r\n";
    return out + "\r\n" + reply.body;
}

void HttpFront::_refuse(Watch &watch, const ServerReply &reply) {
    // Kept apart because `watch` no longer exists after _release.
    QTcpSocket *socket = watch.socket;
    // What has arrived is dropped unread, so the HTTP server sees no more of this request.
    socket->read(socket->bytesAvailable());
    socket->write(_wire_form(reply));
    _release(socket);
    // Closes after the release, so that the deletion of a held socket is already connected; what
    // was written is still sent first.
    socket->disconnectFromHost();
}

// Undoes the accept's bookkeeping exactly once: a later call for the same socket, as when
// destroyed follows disconnected, finds no watch and returns.
void HttpFront::_release(QTcpSocket *socket, bool dying) {
    const auto found = watches.find(socket);
    if (found == watches.end()) return;
    const bool held = found->held;
    const auto count = per_address.find(found->address);
    // An address with no connections left is removed, so the map holds no entry for it.
    if (count != per_address.end() && --count.value() <= 0) per_address.erase(count);
    watches.erase(found);
    if (dying) return;
    socket->disconnect(this);
    // A connection refused or idle before it was handed on is nobody else's to delete.
    if (held) {
        // A socket already unconnected may not emit disconnected again, so it is deleted from
        // here.
        if (socket->state() == QAbstractSocket::UnconnectedState) {
            socket->deleteLater();
        } else {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }
}

void HttpFront::_sweep() {
    const qint64 now = MonotonicClock::msec();
    // Collected first, because refusing or releasing changes the map being walked.
    QList<QTcpSocket *> late;
    for (auto it = watches.cbegin(); it != watches.cend(); ++it) {
        const Watch &watch = it.value();
        const qint64 allowed = !watch.reading ? limits.idle_ms
                               : watch.stage == Stage::HEAD ? limits.header_ms
                                                            : limits.body_ms;
        if (now - watch.stage_since_ms > allowed) late.append(it.key());
    }
    for (QTcpSocket *socket : late) {
        auto found = watches.find(socket);
        if (found == watches.end()) continue;
        // Between requests there is nothing to answer, so an idle connection is closed without a
        // reply.
        if (!found->reading) {
            // A reply still being written (a download) or still awaited keeps the connection.
            if (socket->bytesToWrite() > 0 || socket->property(ANSWERS_PENDING).toInt() > 0) {
                // Grants a full idle_ms again, counted from the last sweep that found the
                // connection busy.
                found->stage_since_ms = now;
                continue;
            }
            _release(socket);
            socket->disconnectFromHost();
            continue;
        }
        _refuse(found.value(), 408, "TIMEOUT");
    }
}

void HttpFront::_accept_failed(QAbstractSocket::SocketError error) {
    // Out of descriptors the listening socket stays readable: accepting again at once would spin a core.
    pauseAccepting();
    Log::event(QStringLiteral("http_accept_failed"), {{QStringLiteral("error"), int(error)},
                                                      {QStringLiteral("retry_ms"), ACCEPT_RETRY_MS}});
    // Bound to the front, so the retry is dropped if the front is destroyed first.
    QTimer::singleShot(ACCEPT_RETRY_MS, this, [this] { resumeAccepting(); });
}

}  // namespace kovrat::server

/*
 * Takes a TCP connection over from Qt, answers its WebSocket handshake and then carries frames,
 * with unsent bytes waiting in `outgoing`. In the event loop the poller calls _readable(), whose
 * messages reach on_message through _dispatch(), and _flush() writes. A match may instead read and
 * write in its own pass with read_in_pass() and send_in_pass(); these only note ends and failures,
 * and settle() then serves what was held and updates the poller. An orderly close sends a close
 * frame, shuts the sending side and waits a limited time for the peer's end before
 * _close_descriptor() calls on_closed.
 */
#include "server/net/web_socket_connection.h"

#include "server/net/socket_poller.h"

#include "core/base/monotonic_clock.h"

#include <QCryptographicHash>
#include <QList>
#include <QTcpSocket>

#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace kovrat::server {

namespace {

const QByteArray END_OF_HEAD = QByteArrayLiteral("\r\n\r\n");
const QByteArray ACCEPT_SUFFIX = QByteArrayLiteral("258EAFA5-E914-47DA-95CA-C5AB0DC85B11");
// The receive loops take a read that fills less than this as the sign that the socket is drained.
constexpr qsizetype READ_CHUNK = 65536;

// A header's value (name compared case-insensitively), the values of repeated names joined by commas.
QByteArray header_value(const QList<QByteArray> &lines, const QByteArray &name) {
    // `name` has to be given in lower case, since only the header's own name is lowered.
    // "Connection: keep-alive" and "Connection: Upgrade" give "keep-alive,Upgrade", which
    // has_token() can search; the loop starts at 1 to skip the request line.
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

// `extra` is made of whole header lines, each with its own line end, because the blank line that
// ends the head follows it directly.
QByteArray refusal(int status, const QByteArray &phrase, const QByteArray &extra = {}) {
    return "HTTP/1.1 " + QByteArray::number(status) + " " + phrase +
           "\r\nContent-Length: 0\r\nConnection: close\r\n" + extra + "\r\n";
}

}  // namespace

WebSocketConnection::WebSocketConnection(QTcpSocket *socket, qint64 max_message_bytes, SocketPoller *shared,
                                         QObject *parent)
    : QObject(parent), poller(shared ? shared : new SocketPoller(this)), frames(max_message_bytes, max_message_bytes) {
    // The connection is taken over on a descriptor of its own: Qt's socket closes only its copy.
    incoming = socket->readAll();
    // What Qt has already read is no longer in the kernel, so it is saved above before the socket
    // is aborted. If the copy fails, descriptor is negative and upgrade() reports the connection
    // closed.
    descriptor = ::fcntl(int(socket->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
    socket->abort();
    socket->deleteLater();  // this may run inside the socket's own readyRead
    if (descriptor < 0) return;
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK);
    // Small frames leave at once instead of waiting for earlier data to be acknowledged.
    const int one = 1;
    ::setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    poller_id = poller->add(descriptor, [this](bool readable, bool writable) {
        if (readable) _readable();
        // Reading may have closed the connection, so the descriptor is checked again before
        // writing.
        if (writable && descriptor >= 0) _flush();
    });
    _watch(false);
}

WebSocketConnection::~WebSocketConnection() {
    // Deleting the connection does not call the owner back. The poller forgets the descriptor
    // before it is closed, while the kernel can still find it in the set.
    on_closed = nullptr;
    if (poller) poller->remove(poller_id);
    if (descriptor >= 0) ::close(descriptor);
}

void WebSocketConnection::_watch(bool write) {
    // Kept apart from the poller's own record, so that settle() and release() can change the
    // reading interest without losing the writing one.
    write_wanted = write;
    if (poller && descriptor >= 0) poller->watch(poller_id, !reading_stopped, write);
}

// The whole request head must already be in `incoming`: a partial one is refused with 400, not
// waited for. on_message and on_closed have to be set before the call, as messages that came along
// with the head are served in it and a failed write closes in it. True means the handshake was
// accepted, not that the connection is still open.
bool WebSocketConnection::upgrade() {
    if (descriptor < 0) {
        _close_descriptor();
        return false;
    }
    const qsizetype end = incoming.indexOf(END_OF_HEAD);
    // With no end of head found, end is -1 and the lines come out empty, so `shaped` is false.
    // Splitting at '\n' leaves a '\r' on the lines, which the trimming takes off.
    const QList<QByteArray> lines = incoming.left(std::max<qsizetype>(end, 0)).split('\n');
    const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
    const QByteArray key = header_value(lines, "sec-websocket-key");
    const bool shaped = end >= 0 && request.size() == 3 && request.at(0) == "GET" && request.at(2) == "HTTP/1.1" &&
                        header_value(lines, "upgrade").toLower() == "websocket" &&
                        has_token(header_value(lines, "connection"), "upgrade") &&
                        QByteArray::fromBase64(key).size() == 16;
    // A well-formed request with another version gets 426 and the version served here; anything
    // else gets 400. A version header sent twice reads "13,13" and is refused too.
    if (!shaped || header_value(lines, "sec-websocket-version") != "13") {
        outgoing = shaped ? refusal(426, "Upgrade Required", "Sec-WebSocket-Version: 13\r\n") : refusal(400, "Bad Request");
        incoming.clear();
        _end();
        return false;
    }
    // The 4 is the length of the blank line's "\r\n\r\n": with end at 200, frames start at 204. A
    // client may send them without waiting for the answer.
    const QByteArray rest = incoming.mid(end + 4);
    incoming.clear();
    // The hash runs over the key's text as sent, not over its 16 decoded bytes.
    const QByteArray accept = QCryptographicHash::hash(key + ACCEPT_SUFFIX, QCryptographicHash::Sha1).toBase64();
    outgoing = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               "Sec-WebSocket-Accept: " + accept + "\r\n\r\n";
    // Set before the flush, which may fail and move the state on to CLOSED; the check below then
    // keeps the early frames from being served.
    current = State::OPEN;
    _flush();
    if (!rest.isEmpty() && current == State::OPEN) {
        std::vector<WebSocketFrames::Event> batch;
        frames.read(rest.constData(), rest.size(), batch);
        _dispatch(batch);
    }
    return true;
}

// Reads until the kernel has no more and appends the frames' events to `out`. False means the
// peer's end or a failed read; events gathered before it are still in `out` and are to be served
// first.
bool WebSocketConnection::_receive(std::vector<WebSocketFrames::Event> &out) {
    char buffer[READ_CHUNK];
    for (;;) {
        const ssize_t got = ::recv(descriptor, buffer, sizeof buffer, 0);
        if (got > 0) {
            // While this side waits for the peer's close frame only that is looked for (messages are not
            // served); once the connection is ending what still comes is read away, up to the peer's end.
            const bool framed = current == State::OPEN || (current == State::CLOSING && !ending);
            if (framed && !frames.stopped()) frames.read(buffer, qsizetype(got), out);
            if (got < qsizetype(sizeof buffer)) return true;  // the kernel had no more
            continue;
        }
        if (got == 0) return false;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

void WebSocketConnection::_readable() {
    if (descriptor < 0) return;
    std::vector<WebSocketFrames::Event> batch;
    // The member's storage is borrowed, so that reading needs no new allocation each time; the
    // larger of the two buffers is given back at the end.
    batch.swap(events);
    batch.clear();
    const bool alive = _receive(batch);
    // While this is set read_in_pass() refuses, so a handler that starts a pass cannot read later
    // messages ahead of the rest of this batch.
    settling = true;
    _dispatch(batch);
    settling = false;
    // Closed only after the batch, so that messages which arrived just before the peer's end are
    // still served.
    if (!alive) _close_descriptor();
    if (events.capacity() < batch.capacity()) events.swap(batch);
}

// Serves events in order and empties the batch. The callbacks run inside this loop and members are
// used after them, so a callback must not delete the connection on the spot.
void WebSocketConnection::_dispatch(std::vector<WebSocketFrames::Event> &batch) {
    for (WebSocketFrames::Event &event : batch) {
        // An earlier event's handler may have aborted the connection.
        if (current == State::CLOSED) break;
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
                const QByteArray payload = coded ? WebSocketFrames::close_payload(event.code, {}) : QByteArray();
                WebSocketFrames::append_frame(outgoing, WebSocketFrames::CLOSE, payload);
            }
            // If this side closed first, the peer's frame is the answer to it and nothing more is
            // sent; either way the sending side is shut once `outgoing` is empty.
            _end();
            break;
        case WebSocketFrames::Event::FAIL:
            if (current == State::OPEN) {
                // After a framing failure no answer from the peer is awaited: the close frame goes
                // out and the sending side is shut behind it.
                _begin_close(event.code, {}, false);
            } else {
                _end();
            }
            break;
        }
    }
    batch.clear();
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
    // No close frame and no waiting: unsent bytes are dropped and on_closed runs within this call.
    outgoing.clear();
    _close_descriptor();
}

void WebSocketConnection::_begin_close(int code, const QByteArray &reason, bool wait_for_peer) {
    // The answer to the close is read here, not in a match's pass.
    release();
    if (current == State::OPEN) {
        // Appended behind what is already queued, so messages sent before the close still go out
        // first.
        WebSocketFrames::append_frame(outgoing, WebSocketFrames::CLOSE, WebSocketFrames::close_payload(code, reason));
    }
    closed_with = code;
    current = State::CLOSING;
    _close_within_wait();
    if (wait_for_peer) {
        _flush();
    } else {
        _end();
    }
}

void WebSocketConnection::_end() {
    release();
    // Set before the flush, which shuts the sending side once nothing is left. If bytes remain, a
    // later _flush() on writable does it. The descriptor stays open for the peer's end, since
    // closing with unread input can reset the connection and lose the last bytes sent.
    ending = true;
    _close_within_wait();
    _flush();
}

void WebSocketConnection::_close_within_wait() {
    // The wait is set once: _end() coming after _begin_close() does not extend it, so a slow peer
    // gets CLOSE_WAIT_MS in all.
    if (close_waiting) return;
    close_waiting = true;
    if (!poller || descriptor < 0) {
        // Nothing left to wait on.
        QMetaObject::invokeMethod(this, &WebSocketConnection::_close_descriptor, Qt::QueuedConnection);
        return;
    }
    poller->expire_at(poller_id, MonotonicClock::msec() + CLOSE_WAIT_MS, [this] { _close_descriptor(); });
}

void WebSocketConnection::_shut() {
    if (shut || descriptor < 0) return;
    shut = true;
    ::shutdown(descriptor, SHUT_WR);
}

void WebSocketConnection::_queue(WebSocketFrames::Opcode opcode, const char *payload, qsizetype size) {
    // Frames are appended at once, so their order is the order of the calls even though the write
    // comes later.
    WebSocketFrames::append_frame(outgoing, opcode, payload, size);
    if (flush_posted) return;
    flush_posted = true;
    // Everything sent until the event loop comes round again leaves in one write.
    QMetaObject::invokeMethod(this, &WebSocketConnection::_flush, Qt::QueuedConnection);
}

// Writes as much as the kernel takes. True also covers a full socket, with the rest left in
// `outgoing`; false means the connection failed and the bytes are gone. It closes nothing itself,
// so that a pass can use it too.
bool WebSocketConnection::_write_out() {
    qsizetype sent = 0;
    while (sent < outgoing.size()) {
        // MSG_NOSIGNAL turns a write to a gone peer into an error here instead of a SIGPIPE, which
        // would end the process by default.
        const ssize_t wrote = ::send(descriptor, outgoing.constData() + sent, size_t(outgoing.size() - sent), MSG_NOSIGNAL);
        if (wrote > 0) {
            sent += qsizetype(wrote);
            continue;
        }
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        outgoing.clear();
        return false;
    }
    if (sent == outgoing.size()) {
        outgoing.truncate(0);
    } else {
        // Only the unsent tail stays: after 3000 of 5000 bytes the last 2000 wait for the next
        // write.
        outgoing.remove(0, sent);
    }
    return true;
}

void WebSocketConnection::_flush() {
    // Cleared first, so that frames queued from here on post a flush of their own.
    flush_posted = false;
    if (descriptor < 0 || shut) {
        outgoing.clear();
        return;
    }
    if (!_write_out()) {
        _close_descriptor();
        return;
    }
    // Writable interest only while bytes wait: a socket the kernel can take more from is reported every turn.
    if (outgoing.isEmpty() == write_wanted) _watch(!outgoing.isEmpty());
    // An ending connection is shut only after its last byte has been handed to the kernel,
    // whichever flush manages that.
    if (outgoing.isEmpty() && ending) _shut();
}

void WebSocketConnection::_close_descriptor() {
    // The state is set before anything else, so a nested or repeated call returns here and
    // on_closed runs once.
    if (current == State::CLOSED) return;
    current = State::CLOSED;
    outgoing.clear();
    held.clear();
    if (descriptor >= 0) {
        // Removed before the close, which also drops the closing deadline; the number may be given
        // to another connection straight afterwards.
        if (poller) poller->remove(poller_id);
        ::close(descriptor);
        descriptor = -1;
    }
    if (on_closed) on_closed();
}

// Reads like _receive(), but offers each message to `take`, which returns true if it has dealt
// with it. What it declines is held for settle().
bool WebSocketConnection::_receive_in_pass(const Take &take) {
    char buffer[READ_CHUNK];
    for (;;) {
        const ssize_t got = ::recv(descriptor, buffer, sizeof buffer, 0);
        if (got > 0) {
            events.clear();
            if (!frames.stopped()) frames.read_in_place(buffer, qsizetype(got), events);
            for (WebSocketFrames::Event &event : events) {
                // Once one event is held, all later ones are held behind it to keep the order:
                // with A taken and B declined, a ping and C that follow wait with B.
                if (held.empty()) {
                    if (event.kind == WebSocketFrames::Event::MESSAGE && take(event.payload)) continue;
                    if (event.kind == WebSocketFrames::Event::PING) {
                        WebSocketFrames::append_frame(outgoing, WebSocketFrames::PONG, event.payload);
                        continue;
                    }
                    if (event.kind == WebSocketFrames::Event::PONG) continue;
                }
                // Kept past this read: a copy of its own, out of the buffer the next read fills.
                event.payload = QByteArray(event.payload.constData(), event.payload.size());
                held.push_back(std::move(event));
            }
            events.clear();
            if (got < qsizetype(sizeof buffer)) return true;  // the kernel had no more
            continue;
        }
        if (got == 0) return false;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

// Reads for a match's pass and answers pings, without touching the poller or calling on_message or
// on_closed. True means settle() is needed: on the first pass, to stop the loop's reading, and
// later for held events, an end, a failure or unsent bytes.
bool WebSocketConnection::read_in_pass(qint64 now_ms, const Take &take) {
    // A pass that a message being settled set off reads on only after it: the socket's order stays.
    if (settling) return false;
    served_ms = now_ms;
    const bool first = !adopted_by_match;
    adopted_by_match = true;
    if (descriptor < 0 || current != State::OPEN) return first || !held.empty();
    // Only noted: messages held before the end have to be served before settle() closes.
    if (!_receive_in_pass(take)) gone_in_pass = true;
    if (!outgoing.isEmpty() && !_write_out()) broken = true;
    return first || !held.empty() || gone_in_pass || broken || !outgoing.isEmpty();
}

bool WebSocketConnection::_write_frame(WebSocketFrames::Opcode opcode, const QByteArray &payload) {
    // Bytes already waiting must go first, so the frame joins them; writing it directly would put
    // it in the middle of another frame.
    if (!outgoing.isEmpty()) {
        WebSocketFrames::append_frame(outgoing, opcode, payload);
        return _write_out();
    }
    // 10 bytes hold the longest header without a mask: 2 bytes and an 8-byte length. Header and
    // payload leave in one call without being copied together.
    char header[10];
    const qsizetype header_size = WebSocketFrames::frame_header(header, opcode, payload.size());
    iovec parts[2] = {{header, size_t(header_size)}, {const_cast<char *>(payload.constData()), size_t(payload.size())}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = 2;
    ssize_t wrote = 0;
    do {
        wrote = ::sendmsg(descriptor, &message, MSG_NOSIGNAL);
    } while (wrote < 0 && errno == EINTR);
    if (wrote < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
        // The kernel took nothing, so the whole frame is kept below.
        wrote = 0;
    }
    // What the kernel did not take waits in `outgoing`, in order.
    const qsizetype total = header_size + payload.size();
    if (wrote < total) {
        // With a 4-byte header and a payload of 1000, 300 bytes written leave no header and 704
        // payload bytes; 2 written leave 2 header bytes and the whole payload.
        const qsizetype from_header = std::min<qsizetype>(qsizetype(wrote), header_size);
        outgoing.append(header + from_header, header_size - from_header);
        const qsizetype from_payload = std::max<qsizetype>(qsizetype(wrote) - header_size, 0);
        outgoing.append(payload.constData() + from_payload, payload.size() - from_payload);
    }
    return true;
}

// True means settle() is needed, for a failure or unsent bytes. False does not promise delivery: a
// frame for a connection that is not open, or already broken, is dropped.
bool WebSocketConnection::send_in_pass(const QByteArray &bytes) {
    if (descriptor < 0 || current != State::OPEN || broken) return false;
    if (!_write_frame(WebSocketFrames::BINARY, bytes)) {
        outgoing.clear();
        broken = true;
    }
    return broken || !outgoing.isEmpty();
}

// Finishes what passes left over, on the poller's thread, as it changes the poller's interest and
// runs the callbacks.
void WebSocketConnection::settle() {
    if (adopted_by_match && !reading_stopped && descriptor >= 0) {
        // Out of the set while the match reads it: the loop would otherwise be woken, turn after turn, by
        // readiness it must leave to the match.
        reading_stopped = true;
        _watch(write_wanted);
    }
    if (!held.empty()) {
        std::vector<WebSocketFrames::Event> batch;
        // Swapped out first, so `held` is empty while handlers run.
        batch.swap(held);
        settling = true;
        _dispatch(batch);
        settling = false;
    }
    // After the held events, so that what the peer sent before its end is served.
    if (broken || gone_in_pass) {
        _close_descriptor();
        return;
    }
    // A posted flush would ask for writable interest itself if bytes remained.
    if (!outgoing.isEmpty() && descriptor >= 0 && !flush_posted && !write_wanted) _watch(true);
}

// Gives reading back to the event loop. Input that arrived meanwhile is still in the kernel and is
// reported once the descriptor is back in the set. The next read_in_pass() counts as a first one
// again.
void WebSocketConnection::release() {
    if (!adopted_by_match) return;
    adopted_by_match = false;
    if (!reading_stopped) return;
    reading_stopped = false;
    _watch(write_wanted);
}

}  // namespace kovrat::server

/*
 * Matches each request to a route, refuses what breaks the route's rules, and gets the reply from
 * its handler. _decide and _checked yield either a finished refusal or an accepted request with
 * its route. From there install() serves live connections without blocking, and answer() returns
 * the reply to its caller. Routes marked for the worker run there while it is running, and the
 * others run on the calling thread. A count kept on each socket makes later answers queue behind
 * earlier ones.
 */
#include "server/request_gate.h"

#include "server/database_worker.h"
#include "server/http_front.h"

#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QPointer>
#include <QTcpSocket>

#include <algorithm>

namespace kovrat::server {
namespace {

// Routes are compared with these names byte for byte, so a route's method has to be spelled the
// same way, in capitals.
QByteArray method_name(QHttpServerRequest::Method method) {
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    case QHttpServerRequest::Method::Connect: return "CONNECT";
    case QHttpServerRequest::Method::Trace: return "TRACE";
    default: return "UNKNOWN";
    }
}

// The media type of a Content-Type value: cut at ";", trimmed, lower case.
QByteArray media_type(const QByteArray &value) {
    // "Application/JSON; charset=utf-8" becomes "application/json", so parameters and letter case
    // do not matter to the comparison in _checked.
    const qsizetype semicolon = value.indexOf(';');
    return (semicolon < 0 ? value : value.left(semicolon)).trimmed().toLower();
}

// A reply that names a file goes out as 200 with just the two headers given here. Its status,
// extra headers and body count only when no file is named.
void write(QHttpServerResponder &responder, const ServerReply &reply) {
    if (!reply.file.isEmpty()) {
        auto *file = new QFile(reply.file);
        if (file->open(QIODevice::ReadOnly)) {
            // The responder owns the device and streams it.
            responder.write(file, {{"Content-Type", reply.content_type}, {"Cache-Control", "no-store"}},
                            QHttpServerResponder::StatusCode::Ok);
            return;
        }
        // The responder never received this device, so it is still ours to delete.
        delete file;
        write(responder, ServerReply::error(404, "NOT_FOUND"));
        return;
    }
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
    responder.writeHeader("Content-Type", reply.content_type);
    responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    responder.writeHeader("Cache-Control", "no-store");
    for (const auto &[name, value] : reply.headers) responder.writeHeader(name, value);
    responder.writeBody(reply.body);
}

// How many answers a connection still waits for: the front keeps such a connection while it is idle.
void count_pending(QTcpSocket *socket, int change) {
    if (!socket) return;
    // A property not set yet reads as 0, so a connection needs no setup before its first count.
    socket->setProperty(HttpFront::ANSWERS_PENDING, socket->property(HttpFront::ANSWERS_PENDING).toInt() + change);
}

}  // namespace

// _decide hands out pointers into `routes`, which an append may move, so no route may be added
// while a request is being answered. Of two routes with the same path and method, the one added
// first is used.
void RequestGate::add(ServerRoute route) {
    routes.append(std::move(route));
}

void RequestGate::use_worker(DatabaseWorker *database_worker, QObject *answering, std::function<void()> settling) {
    worker = database_worker;
    home = answering;
    settle = std::move(settling);
}

// When any of these conditions fails, the handler simply runs on the calling thread, so a route
// marked for the worker must work there too.
bool RequestGate::_deferred(const ServerRoute &route) const {
    return route.on_worker && worker && worker->running() && home;
}

void RequestGate::install(QHttpServer &server) {
    server.setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        std::variant<ServerReply, Accepted> decided = _decide(from_http(request));
        // A connection still waiting for an earlier answer gets this one after it: answers keep the order of
        // the requests, as HTTP/1.1 wants of a connection that sends its next request before the last answer.
        QTcpSocket *socket = responder.socket();
        // If request A waits on the worker and B follows on the same connection, B finds a count
        // of 1 and its answer is sent through the worker's queue, after A's.
        const bool behind = socket && socket->property(HttpFront::ANSWERS_PENDING).toInt() > 0;
        if (auto *reply = std::get_if<ServerReply>(&decided)) {
            if (!behind) return write(responder, *reply);
            return _answer_later(std::move(responder), [reply = *reply] { return reply; });
        }
        Accepted &accepted = std::get<Accepted>(decided);
        if (!_deferred(*accepted.route)) {
            // The handler runs now even when the connection is behind. Only the writing of its
            // reply waits.
            ServerReply reply = accepted.route->handler(accepted.request);
            if (!behind) return write(responder, reply);
            return _answer_later(std::move(responder), [reply = std::move(reply)] { return reply; });
        }
        // Runs before the handler is queued, so that anything it posts to the worker comes ahead
        // of the handler.
        if (settle) settle();
        // Handler and request are carried in the job itself, because `decided` is gone by the time
        // the worker gets to it.
        _answer_later(std::move(responder), [handler = accepted.route->handler, request = std::move(accepted.request)] {
            return handler(request);
        });
    });
}

void RequestGate::_answer_later(QHttpServerResponder &&responder, std::function<ServerReply()> produce) const {
    // `produce` runs on the worker after what was queued there before it; the answer is written here once it
    // is done, unless the connection went meanwhile. The responder only keeps the socket's address, so it may
    // go on any thread.
    auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
    // The responder alone would be left with a stale address if the socket were deleted, while
    // this pointer turns null.
    QPointer<QTcpSocket> socket = held->socket();
    // Counted before the job is posted, so the connection's next request already sees it as
    // pending.
    count_pending(socket, +1);
    worker->post([produce = std::move(produce), held, socket, answering = QPointer<QObject>(home)] {
        ServerReply reply = produce();
        // The handler has run by now, so its effects stay even when nobody is left to send the
        // answer.
        if (!answering) return;
        QMetaObject::invokeMethod(
            answering.data(),
            [held, socket, reply = std::move(reply)] {
                if (!socket) return;
                // Lowered before the state is looked at, so a socket that is closing but still
                // exists does not keep a count for an answer it will never get.
                count_pending(socket, -1);
                if (socket->state() == QAbstractSocket::ConnectedState) write(*held, reply);
            },
            Qt::QueuedConnection);
    });
}

ServerRequest RequestGate::from_http(const QHttpServerRequest &request) {
    ServerRequest out;
    out.method = method_name(request.method());
    out.path = request.url().path();
    out.query = request.query();
    out.headers = request.headers();
    out.body = request.body();
    return out;
}

// An exact match gives that route's limit. Any other request gets the largest one: with routes of
// 1024 and 65536 bytes, an unknown path may send 65536 before _decide refuses it. Without routes
// the limit is 0.
qint64 RequestGate::body_limit(const QByteArray &method, const QString &path) const {
    qint64 largest = 0;
    for (const ServerRoute &route : routes) {
        if (route.path == path && route.method == method) return route.max_body_bytes;
        largest = std::max(largest, route.max_body_bytes);
    }
    return largest;
}

// Past the loop no route has both this path and method, so answer() can only come back with 404 or
// 405 and no handler sees the missing body.
ServerReply RequestGate::oversize(const QByteArray &method, const QString &path) const {
    for (const ServerRoute &route : routes) {
        if (route.path == path && route.method == method) return ServerReply::error(413, "BODY_TOO_LARGE");
    }
    ServerRequest request;
    request.method = method;
    request.path = path;
    return answer(request);
}

ServerReply RequestGate::answer(const ServerRequest &request) const {
    std::variant<ServerReply, Accepted> decided = _decide(request);
    if (auto *reply = std::get_if<ServerReply>(&decided)) return *reply;
    const Accepted &accepted = std::get<Accepted>(decided);
    if (!_deferred(*accepted.route)) return accepted.route->handler(accepted.request);
    if (settle) settle();
    ServerReply reply;
    // Jobs queued before it may be waiting on a call into this thread: those are answered meanwhile.
    worker->finish([&] { reply = accepted.route->handler(accepted.request); }, home);
    return reply;
}

// A known path with another method is told apart from an unknown path: if GET and PUT routes
// exist, DELETE gets 405 with "Allow: GET, PUT".
std::variant<ServerReply, RequestGate::Accepted> RequestGate::_decide(const ServerRequest &request) const {
    QByteArrayList allowed;
    for (const ServerRoute &route : routes) {
        if (route.path != request.path) continue;
        if (route.method == request.method) return _checked(route, request);
        allowed.append(route.method);
    }
    if (allowed.isEmpty()) return ServerReply::error(404, "NOT_FOUND");
    ServerReply refusal = ServerReply::error(405, "METHOD_NOT_ALLOWED");
    refusal.headers.append({"Allow", allowed.join(", ")});
    return refusal;
}

std::variant<ServerReply, RequestGate::Accepted> RequestGate::_checked(const ServerRoute &route,
                                                                     const ServerRequest &request) const {
    if (!route.query_allowed && !request.query.isEmpty()) return ServerReply::error(400, "BAD_QUERY");
    bool declared_ok = true;
    const QByteArray declared = request.header("Content-Length");
    const qint64 declared_bytes = declared.isEmpty() ? 0 : declared.toLongLong(&declared_ok);
    // The declared length and the received bytes are judged separately: with a limit of 1024, a
    // header of 2048 is refused even if the body is empty. A header that is no number is refused
    // the same way.
    if (!declared_ok || declared_bytes > route.max_body_bytes || request.body.size() > route.max_body_bytes) {
        return ServerReply::error(413, "BODY_TOO_LARGE");
    }
    ServerRequest accepted = request;
    if (route.body == ServerRoute::Body::JSON_OBJECT) {
        if (media_type(request.header("Content-Type")) != "application/json") {
            return ServerReply::error(415, "UNSUPPORTED_MEDIA_TYPE");
        }
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(request.body, &error);
        // An empty body is a parse error, and a top-level array is valid JSON but no object, so
        // both end here.
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            return ServerReply::error(400, "BAD_JSON");
        }
        accepted.json = document.object().toVariantMap();
    }
    return Accepted{&route, std::move(accepted)};
}

}  // namespace kovrat::server

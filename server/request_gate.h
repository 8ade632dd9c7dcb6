#pragma once

#include "server/server_reply.h"
#include "server/server_request.h"
#include "server/server_route.h"

#include <QList>

#include <functional>
#include <variant>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponder;
class QObject;

namespace kovrat::server {

class DatabaseWorker;

// The one place where requests are checked and refusals are written. A request reaches a face only when its
// path is known, its method is the face's, it carries no query unless the face takes one, its body fits the
// face's limit and, for a face that takes JSON, the body is a JSON object sent as application/json. Every
// refusal is {"error": CODE}:
//   404 NOT_FOUND, 405 METHOD_NOT_ALLOWED, 400 BAD_QUERY, 413 BODY_TOO_LARGE, 415 UNSUPPORTED_MEDIA_TYPE,
//   400 BAD_JSON.
// Faces answer their own codes through ServerReply::error.
class RequestGate {
public:
    void add(ServerRoute route);

    // Routes every request of `server` through this gate.
    void install(QHttpServer &server);
    // The routes marked on_worker run on `worker` (started) from here; their answers are written on `home`'s
    // thread, the one that installed the gate, where `settle` runs before each such request is handed on (so
    // that nothing of this thread's holds the database the worker is about to use). None: every route runs
    // where its request arrives.
    void use_worker(DatabaseWorker *worker, QObject *home, std::function<void()> settle = {});

    // The gate's decision for one request (also used by tests and benchmarks without sockets); a route that
    // runs on the worker is waited for.
    ServerReply answer(const ServerRequest &request) const;

    static ServerRequest from_http(const QHttpServerRequest &request);

    // The largest body the front reader lets through for a request: its route's limit, or, for a request
    // no route takes, the largest of all (the gate then answers it 404 or 405 as it stands).
    qint64 body_limit(const QByteArray &method, const QString &path) const;
    // The answer to a request whose body is past body_limit: 413 BODY_TOO_LARGE for a route's request, else
    // what the gate answers any request no route takes (404, or 405 with the path's methods).
    ServerReply oversize(const QByteArray &method, const QString &path) const;

private:
    // A route's request as the handler gets it.
    struct Accepted {
        const ServerRoute *route;
        ServerRequest request;
    };
    // The refusal of the request, or the route and the request its handler is to get.
    std::variant<ServerReply, Accepted> _decide(const ServerRequest &request) const;
    std::variant<ServerReply, Accepted> _checked(const ServerRoute &route, const ServerRequest &request) const;
    bool _deferred(const ServerRoute &route) const;
    // Writes what `produce` gives, run on the worker, once it is done (see install()).
    void _answer_later(QHttpServerResponder &&responder, std::function<ServerReply()> produce) const;

    QList<ServerRoute> routes;
    DatabaseWorker *worker = nullptr;
    QObject *home = nullptr;
    std::function<void()> settle;
};

}  // namespace kovrat::server

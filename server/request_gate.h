#pragma once

#include "server/server_reply.h"
#include "server/server_request.h"
#include "server/server_route.h"

#include <QList>

class QHttpServer;
class QHttpServerRequest;

namespace kovrat::server {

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

    // The gate's decision for one request (also used by tests and benchmarks without sockets).
    ServerReply answer(const ServerRequest &request) const;

    static ServerRequest from_http(const QHttpServerRequest &request);

private:
    ServerReply _checked(const ServerRoute &route, const ServerRequest &request) const;

    QList<ServerRoute> routes;
};

}  // namespace kovrat::server

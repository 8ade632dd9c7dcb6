#pragma once

#include "server/server_reply.h"
#include "server/server_request.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace kovrat::server {

// One face of the server: a method on an exact path, the largest body it takes, and whether that body must be
// a JSON object. The handler runs only for requests the gate has accepted.
struct ServerRoute {
    enum class Body { NONE, JSON_OBJECT, BYTES };

    QByteArray method = "GET";
    QString path;
    Body body = Body::NONE;
    qint64 max_body_bytes = 0;
    bool query_allowed = false;
    std::function<ServerReply(const ServerRequest &)> handler;
};

}  // namespace kovrat::server

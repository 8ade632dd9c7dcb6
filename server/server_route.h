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
    // The handler reads or writes the database: on a gate given a database worker it runs there, and the
    // request is answered once it is done, so that the thread of the sockets and the matches never waits on
    // the disk. Such a handler uses only what lives on the worker.
    bool on_worker = false;
    std::function<ServerReply(const ServerRequest &)> handler;
};

}  // namespace kovrat::server

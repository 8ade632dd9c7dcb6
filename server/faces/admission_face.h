#pragma once

#include "server/server_route.h"

#include <QList>

namespace kovrat::server {

class AdmissionTickets;

// POST /auth: the bearer connect token proves the actor (signature by the device key, "sub" the hash of that
// key, not expired); the answer is a one-use admission ticket bound to that actor for the socket's hello.
// Refusals: 401 TOKEN_MISSING, 401 TOKEN_INVALID. Tokens and tickets are never logged.
class AdmissionFace {
public:
    explicit AdmissionFace(AdmissionTickets &tickets);
    QList<ServerRoute> routes();

private:
    ServerReply _auth(const ServerRequest &request);

    AdmissionTickets &tickets;
};

}  // namespace kovrat::server

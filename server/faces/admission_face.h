#pragma once

#include "server/rate_window.h"
#include "server/server_route.h"

#include <QList>

namespace kovrat::server {

class AdmissionTickets;

// POST /auth: the bearer connect token proves the actor (signature by the device key, "sub" the hash of that
// key, not expired); the answer is a one-use admission ticket bound to that actor for the socket's hello.
// Refusals: 401 TOKEN_MISSING, 401 TOKEN_INVALID, 429 RATE_LIMIT (more than TICKET_BURST tickets for one actor
// within TICKET_WINDOW_MS). Tokens and tickets are never logged.
class AdmissionFace {
public:
    static constexpr int TICKET_BURST = 10;
    static constexpr qint64 TICKET_WINDOW_MS = 60000;

    explicit AdmissionFace(AdmissionTickets &tickets);
    QList<ServerRoute> routes();

private:
    ServerReply _auth(const ServerRequest &request);

    AdmissionTickets &tickets;
    RateWindow issued_per_actor{TICKET_BURST, TICKET_WINDOW_MS};
};

}  // namespace kovrat::server

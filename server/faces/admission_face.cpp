/*
 * Serves POST /auth by turning a valid connect token into an admission ticket. A request passes
 * through the token check, the rate limit of its actor and the ticket store in that order, and the
 * first step that fails decides the refusal.
 */
#include "server/faces/admission_face.h"

#include "core/base/build_identity.h"
#include "core/base/log.h"
#include "core/base/monotonic_clock.h"
#include "core/sim/game_config.h"
#include "protocol/dedicated_wire.h"
#include "protocol/connect_token_check.h"
#include "server/admission_tickets.h"
#include "core/base/build_identity.h"

namespace kovrat::server {

AdmissionFace::AdmissionFace(AdmissionTickets &tickets) : tickets(tickets) {}

QList<ServerRoute> AdmissionFace::routes() {
    ServerRoute auth;
    auth.method = "POST";
    auth.path = QStringLiteral("/auth");
    auth.body = ServerRoute::Body::BYTES;
    // The route takes everything from the bearer token, so no body bytes are allowed.
    auth.max_body_bytes = 0;
    auth.handler = [this](const ServerRequest &request) { return _auth(request); };
    return {auth};
}

ServerReply AdmissionFace::_auth(const ServerRequest &request) {
    QByteArray token = request.bearer_token();
    if (token.isEmpty()) return ServerReply::error(401, "TOKEN_MISSING");
    // Uses the clock of the tickets, so token times and ticket times are judged by one source,
    // also when a test replaces it.
    const QString actor = ConnectTokenCheck::verify(token, tickets.wall_clock());
    token.fill('\0');
    if (actor.isEmpty()) {
        Log::event(QStringLiteral("auth_refused"), {{QStringLiteral("reason"), QStringLiteral("token_invalid")}});
        return ServerReply::error(401, "TOKEN_INVALID");
    }
    // Counted only after the token is verified, so a request with a bad token uses up nobody's
    // allowance. The monotonic clock keeps the window unaffected by changes to the system time.
    if (!issued_per_actor.take(actor, MonotonicClock::msec())) {
        Log::event(QStringLiteral("auth_refused"), {{QStringLiteral("reason"), QStringLiteral("rate_limit")},
                                                    {QStringLiteral("actor"), actor}});
        return ServerReply::error(429, "RATE_LIMIT");
    }
    const AdmissionTickets::Issued issued = tickets.issue(actor);
    // An empty ticket means that the database is not open, or that random bytes or the insertion
    // failed; the client sees one 503 for all three.
    if (issued.ticket.isEmpty()) return ServerReply::error(503, "NOT_READY");
    Log::event(QStringLiteral("auth_admitted"), {{QStringLiteral("actor"), actor}});
    return ServerReply::json({{QStringLiteral("actor"), actor},
                              {QStringLiteral("ws_path"), QStringLiteral("/ws")},
                              {QStringLiteral("protocol"), DedicatedWire::VERSION},
                              {QStringLiteral("game_protocol"), BuildIdentity::PROTOCOL},
                              {QStringLiteral("ticket"), issued.ticket},
                              {QStringLiteral("issued_at"), issued.issued_at},
                              {QStringLiteral("expires_at"), issued.expires_at}});
}

}  // namespace kovrat::server

/*
 * Answers with the match records of the authenticated caller; the account id comes from the
 * authentication, never from the request.
 */
#include "server/faces/matches_face.h"

namespace kovrat::server {

MatchesFace::MatchesFace(AccountFace &accounts) : accounts(accounts) {}

QList<ServerRoute> MatchesFace::routes() {
    ServerRoute matches;
    matches.path = QStringLiteral("/matches");
    matches.handler = [this](const ServerRequest &request) {
        AccountFace::Caller caller;
        if (auto refusal = accounts.authenticate(request, caller)) return *refusal;
        const auto records = accounts.store().records(caller.account.id);
        // A missing value is reported as a storage failure, not as an empty list.
        if (!records) return ServerReply::error(503, "ACCOUNTS_UNAVAILABLE");
        return ServerReply::json({{"schema", 1}, {"matches", *records}});
    };
    return {matches};
}

}  // namespace kovrat::server

#pragma once

#include "server/accounts/account_face.h"
#include "server/server_route.h"

#include <QList>

namespace kovrat::server {

// GET /matches: {"schema": 1, "matches": [...]}, the caller's newest 20 match records, newest first.
class MatchesFace {
public:
    explicit MatchesFace(AccountFace &accounts);
    QList<ServerRoute> routes();

private:
    AccountFace &accounts;
};

}  // namespace kovrat::server

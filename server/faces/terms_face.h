#pragma once

#include "server/accounts/account_face.h"
#include "server/server_route.h"

#include <QList>

namespace kovrat::server {

// GET and POST /terms: the published user terms and whether the caller's account accepted them,
// {"schema": 1, "accepted", "account", "terms": {"version", "body", "digest"}}; POST {"account", "version",
// "digest"} accepts exactly that document. A POST that names another account, or a document that is no longer
// the current one, answers 409 TERMS_CHANGED and records nothing.
class TermsFace {
public:
    static constexpr qint64 MAX_BODY_BYTES = 1024;

    explicit TermsFace(AccountFace &accounts);
    QList<ServerRoute> routes();

    // Publishes the first terms when none are stored. False when storage fails.
    bool seed();
    static QString first_terms();

private:
    ServerReply _state(const Account &account, const AccountStore::Terms &terms);

    AccountFace &accounts;
};

}  // namespace kovrat::server

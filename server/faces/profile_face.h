#pragma once

#include "server/accounts/account_face.h"
#include "server/rate_window.h"
#include "server/server_route.h"

#include <QList>

namespace kovrat::server {

// GET, POST and DELETE /profile: the caller's AccountProfile; a rename ({"username", "revision"} and
// "spend_card" to spend a rename card), a level reward seen ({"account_id", "seen_level"}); and the deletion of
// an unlinked account ({"account_id", "revision", "confirmation": "DELETE"}). A rename raises the revision;
// each change runs in one transaction. Refusals: 400 BAD_REQUEST or NAME_INVALID, 403 PROFILE_REQUIRED (another
// account named), TERMS_REQUIRED (a rename before the current terms are accepted) or GOOGLE_REAUTH_REQUIRED
// (deleting a linked account), 409 PROFILE_STALE, NAME_TAKEN, RENAME_CARD_CONFIRM or RENAME_CARD_REQUIRED,
// 429 PROFILE_RATE_LIMIT.
class ProfileFace {
public:
    static constexpr int CHANGE_BURST = 10;
    static constexpr qint64 CHANGE_WINDOW_MS = 60000;
    static constexpr qint64 MAX_BODY_BYTES = 1024;

    explicit ProfileFace(AccountFace &accounts);
    QList<ServerRoute> routes();

private:
    ServerReply _get(const ServerRequest &request);
    ServerReply _post(const ServerRequest &request);
    ServerReply _delete(const ServerRequest &request);
    ServerReply _rename(const ServerRequest &request, AccountFace::Caller &caller);
    ServerReply _seen(const ServerRequest &request, AccountFace::Caller &caller);

    AccountFace &accounts;
    RateWindow changes{CHANGE_BURST, CHANGE_WINDOW_MS};
};

}  // namespace kovrat::server

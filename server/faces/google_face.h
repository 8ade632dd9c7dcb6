#pragma once

#include "server/accounts/account_face.h"
#include "server/accounts/google_issuer.h"
#include "server/rate_window.h"
#include "server/server_route.h"

#include <QHash>
#include <QList>

#include <memory>

namespace kovrat::server {

// The Google link: POST /google/challenge {"action"} ("unlink" and "delete" add the held "account_id" and
// "revision") answers {"schema": 1, "action", "client_id", "nonce", "expires_at"}; POST /google/complete
// {"nonce", "id_token", "confirm_recovery"} checks the ID token (audience the challenge's client id, nonce the
// challenge's) and carries the action out, answering the profile or {"schema": 1, "deleted": true}. A
// challenge is the asking actor's, used once, and lives CHALLENGE_TTL_SECONDS.
//
// With the stand-in issuer (no Google on this machine) POST /google/stand-in-token {"client_id", "nonce",
// "subject"} hands out the token Google's account picker would return; without it both faces answer 503
// GOOGLE_UNAVAILABLE and the stand-in route does not exist.
class GoogleFace {
public:
    static constexpr qint64 CHALLENGE_TTL_SECONDS = 300;
    static constexpr qint64 MAX_BODY_BYTES = 6144;
    static constexpr int CHALLENGE_BURST = 10;
    static constexpr qint64 CHALLENGE_WINDOW_MS = 60000;

    // `stand_in`: run the stand-in issuer.
    GoogleFace(AccountFace &accounts, bool stand_in);
    QList<ServerRoute> routes();
    bool available() const { return issuer != nullptr; }

private:
    struct Challenge {
        QString actor;
        QString action;
        QString account;
        qint64 expires_at = 0;
    };
    ServerReply _challenge(const ServerRequest &request);
    ServerReply _complete(const ServerRequest &request);

    AccountFace &accounts;
    std::unique_ptr<GoogleIssuer> issuer;
    QHash<QString, Challenge> challenges;  // by nonce
    RateWindow asked{CHALLENGE_BURST, CHALLENGE_WINDOW_MS};
};

}  // namespace kovrat::server

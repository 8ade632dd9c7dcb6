#pragma once

#include "server/accounts/account_face.h"
#include "server/server_route.h"

#include <QHash>
#include <QList>

namespace kovrat::server {

// GET /access-options and the e-mail link: POST /email/challenge {"email", "action"} mails an eight-digit code for
// one of "link", "recover", "unlink" and "delete" and answers {"schema": 1, "action", "nonce", "expires_at"};
// POST /email/complete {"nonce", "code", "confirm_recovery"} carries it out with the code and answers the
// profile, or {"schema": 1, "deleted": true}. No mail leaves the machine: each code is written as a message
// file into the "outbox" folder of the data folder. A challenge belongs to the actor that asked for it, lives
// CODE_TTL_SECONDS and takes MAX_ATTEMPTS codes; an address gets a new code only every RESEND_SECONDS.
// Only a hash of each code is kept; no code or address is logged.
class EmailFace {
public:
    static constexpr qint64 CODE_TTL_SECONDS = 300;
    static constexpr int MAX_ATTEMPTS = 5;
    static constexpr qint64 RESEND_SECONDS = 30;
    static constexpr qint64 MAX_BODY_BYTES = 1024;
    static constexpr const char *OUTBOX = "outbox";

    EmailFace(AccountFace &accounts, QString data_folder);
    QList<ServerRoute> routes();

    static bool valid_address(const QString &address);

    // Whether the options name Google sign-in (the server has a token issuer to check against).
    bool google = false;

private:
    struct Challenge {
        QString actor;
        QString email;
        QString action;
        QByteArray code_hash;
        qint64 expires_at = 0;
        int attempts = 0;
    };
    ServerReply _challenge(const ServerRequest &request);
    ServerReply _complete(const ServerRequest &request);
    ServerReply _carry_out(const ServerRequest &request, const QString &actor, const Challenge &challenge,
                           bool confirm_recovery);
    bool _mail(const QString &address, const QString &action, const QString &code);
    void _forget_expired();

    AccountFace &accounts;
    QString outbox;
    QHash<QString, Challenge> challenges;   // by nonce
    QHash<QString, qint64> last_code_at;    // by address
};

}  // namespace kovrat::server

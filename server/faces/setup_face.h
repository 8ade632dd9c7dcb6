#pragma once

#include "server/server_route.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QVariantMap>

namespace kovrat::server {

struct FaceContext;

// POST /bootstrap {"game_protocol"} and POST /setup {"code"}: the online-services configuration a fresh
// installation needs, {"schema": 1, "config": {the five values}}. The values are made once per data folder
// (the file ONLINE_SERVICES_FILE) and carry no power: nobody is admitted by knowing them, only by a connect
// token signed with a device key. Setup codes are one-use; only their hashes are kept, in the server database
// (table setup_codes), so a code outlives a restart; an operator issues one with kovrat-server
// --issue-setup-code.
// Refusals: 409 PROTOCOL_MISMATCH, 400 BAD_REQUEST, 403 INVALID_CODE, 503 NOT_READY.
class SetupFace {
public:
    static constexpr const char *ONLINE_SERVICES_FILE = "online_services.json";

    explicit SetupFace(FaceContext &context);
    QList<ServerRoute> routes();

    // Makes the values file when it is missing; false when it cannot be read or written.
    bool seed();
    // A new one-use setup code of 32 characters (for an operator's invitation), stored in `database`; empty when
    // it cannot be made or stored.
    static QString issue_code(QSqlDatabase database);
    QString issue_code();

private:
    ServerReply _bootstrap(const ServerRequest &request);
    ServerReply _setup(const ServerRequest &request);
    ServerReply _configuration() const;

    FaceContext &context;
    QVariantMap values;
};

}  // namespace kovrat::server

#pragma once

#include "server/server_route.h"

#include <QList>

namespace kovrat::server {

struct FaceContext;

// GET /healthz: {"ready": true} while the server serves. No token, no body.
class HealthFace {
public:
    explicit HealthFace(FaceContext &context);
    QList<ServerRoute> routes();

private:
    FaceContext &context;
};

}  // namespace kovrat::server

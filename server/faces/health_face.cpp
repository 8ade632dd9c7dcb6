#include "server/faces/health_face.h"

#include "server/face_context.h"
#include "server/server_database.h"

namespace kovrat::server {

HealthFace::HealthFace(FaceContext &context) : context(context) {}

QList<ServerRoute> HealthFace::routes() {
    ServerRoute health;
    health.path = QStringLiteral("/healthz");
    health.handler = [this](const ServerRequest &) {
        // Ready means the storage is open: every other face needs it.
        if (!context.database.connection().isOpen()) return ServerReply::error(503, "NOT_READY");
        return ServerReply::json({{QStringLiteral("ready"), true}});
    };
    return {health};
}

}  // namespace kovrat::server

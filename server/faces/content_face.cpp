#include "server/faces/content_face.h"

#include "server/document_signer.h"
#include "server/face_context.h"
#include "server/server_database.h"

#include <QJsonDocument>

namespace kovrat::server {

ContentFace::ContentFace(FaceContext &context) : context(context) {}

QByteArray ContentFace::first_document() {
    const QVariantMap payload{{"schema", 1},
                              {"revision", 1},
                              {"min_client", 1},
                              {"max_client", 2147483647},
                              {"announcement", QStringLiteral("KOVRAT sunucusuna hoş geldin!")},
                              {"ball_palettes", QVariantMap()},
                              {"arena_palettes", QVariantMap()}};
    return QJsonDocument::fromVariant(payload).toJson(QJsonDocument::Compact);
}

bool ContentFace::seed() {
    if (context.database.latest_document(QString::fromLatin1(KIND))) return true;
    return context.database.publish_document(QString::fromLatin1(KIND), {1, first_document()});
}

QList<ServerRoute> ContentFace::routes() {
    ServerRoute channel;
    channel.path = QStringLiteral("/content/channel.json");
    channel.handler = [this](const ServerRequest &) { return _channel(); };
    return {channel};
}

ServerReply ContentFace::_channel() {
    const auto document = context.database.latest_document(QString::fromLatin1(KIND));
    if (!document) return ServerReply::error(404, "NO_CONTENT");
    if (document->revision != signed_revision || signed_envelope.isEmpty()) {
        signed_envelope = context.signer.envelope(document->payload);
        signed_revision = document->revision;
    }
    if (signed_envelope.isEmpty()) return ServerReply::error(503, "NOT_SIGNED");
    return ServerReply::bytes(signed_envelope, "application/json");
}

}  // namespace kovrat::server

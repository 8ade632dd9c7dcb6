/*
 * Serves the current content document through SignedDocument, which owns storing and signing; this
 * class supplies the kind, the path and the first payload.
 */
#include "server/faces/content_face.h"

#include <QJsonDocument>

namespace kovrat::server {

ContentFace::ContentFace(FaceContext &context) : document(context, QString::fromLatin1(KIND), "NO_CONTENT") {}

QByteArray ContentFace::first_document() {
    // QVariantMap keeps its keys sorted, so each call yields the same bytes for the same payload,
    // whatever order the entries are written in here.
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
    return document.seed(first_document());
}

QList<ServerRoute> ContentFace::routes() {
    ServerRoute channel;
    channel.path = QStringLiteral("/content/channel.json");
    channel.handler = [this](const ServerRequest &) { return document.reply(); };
    return {channel};
}

}  // namespace kovrat::server

#include "server/server_reply.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace kovrat::server {

ServerReply ServerReply::json(const QVariantMap &object, int status) {
    ServerReply reply;
    reply.status = status;
    reply.body = QJsonDocument(QJsonObject::fromVariantMap(object)).toJson(QJsonDocument::Compact);
    return reply;
}

ServerReply ServerReply::error(int status, const char *code) {
    return json({{QStringLiteral("error"), QString::fromLatin1(code)}}, status);
}

ServerReply ServerReply::bytes(const QByteArray &body, const QByteArray &content_type, int status) {
    ServerReply reply;
    reply.status = status;
    reply.body = body;
    reply.content_type = content_type;
    return reply;
}

ServerReply ServerReply::stream(const QString &file, const QByteArray &content_type) {
    ServerReply reply;
    reply.file = file;
    reply.content_type = content_type;
    return reply;
}

QString ServerReply::error_code() const {
    if (content_type != "application/json") return {};
    const QJsonDocument document = QJsonDocument::fromJson(body);
    return document.isObject() ? document.object().value(QStringLiteral("error")).toString() : QString();
}

}  // namespace kovrat::server

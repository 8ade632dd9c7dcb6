#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QVariantMap>

namespace kovrat::server {

// One answer of a face: status, body and its media type. Every refusal is a JSON object {"error": CODE} with
// an upper-case code; the request gate writes the same headers for all of them.
struct ServerReply {
    int status = 200;
    QByteArray body;
    QByteArray content_type = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers;
    // A file streamed as the body in place of `body` (large downloads), empty for none.
    QString file;

    static ServerReply json(const QVariantMap &object, int status = 200);
    static ServerReply error(int status, const char *code);
    static ServerReply bytes(const QByteArray &body, const QByteArray &content_type, int status = 200);
    static ServerReply stream(const QString &file, const QByteArray &content_type);

    // The "error" code of a refusal, "" for any other reply.
    QString error_code() const;
};

}  // namespace kovrat::server

#include "server/request_gate.h"

#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>

#include <algorithm>

namespace kovrat::server {
namespace {

QByteArray method_name(QHttpServerRequest::Method method) {
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    case QHttpServerRequest::Method::Connect: return "CONNECT";
    case QHttpServerRequest::Method::Trace: return "TRACE";
    default: return "UNKNOWN";
    }
}

// The media type of a Content-Type value: cut at ";", trimmed, lower case.
QByteArray media_type(const QByteArray &value) {
    const qsizetype semicolon = value.indexOf(';');
    return (semicolon < 0 ? value : value.left(semicolon)).trimmed().toLower();
}

void write(QHttpServerResponder &responder, const ServerReply &reply) {
    if (!reply.file.isEmpty()) {
        auto *file = new QFile(reply.file);
        if (file->open(QIODevice::ReadOnly)) {
            // The responder owns the device and streams it.
            responder.write(file, {{"Content-Type", reply.content_type}, {"Cache-Control", "no-store"}},
                            QHttpServerResponder::StatusCode::Ok);
            return;
        }
        delete file;
        write(responder, ServerReply::error(404, "NOT_FOUND"));
        return;
    }
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
    responder.writeHeader("Content-Type", reply.content_type);
    responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    responder.writeHeader("Cache-Control", "no-store");
    for (const auto &[name, value] : reply.headers) responder.writeHeader(name, value);
    responder.writeBody(reply.body);
}

}  // namespace

void RequestGate::add(ServerRoute route) {
    routes.append(std::move(route));
}

void RequestGate::install(QHttpServer &server) {
    server.setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        write(responder, answer(from_http(request)));
    });
}

ServerRequest RequestGate::from_http(const QHttpServerRequest &request) {
    ServerRequest out;
    out.method = method_name(request.method());
    out.path = request.url().path();
    out.query = request.query();
    out.headers = request.headers();
    out.body = request.body();
    return out;
}

qint64 RequestGate::body_limit(const QByteArray &method, const QString &path) const {
    qint64 largest = 0;
    for (const ServerRoute &route : routes) {
        if (route.path == path && route.method == method) return route.max_body_bytes;
        largest = std::max(largest, route.max_body_bytes);
    }
    return largest;
}

ServerReply RequestGate::oversize(const QByteArray &method, const QString &path) const {
    for (const ServerRoute &route : routes) {
        if (route.path == path && route.method == method) return ServerReply::error(413, "BODY_TOO_LARGE");
    }
    ServerRequest request;
    request.method = method;
    request.path = path;
    return answer(request);
}

ServerReply RequestGate::answer(const ServerRequest &request) const {
    QByteArrayList allowed;
    for (const ServerRoute &route : routes) {
        if (route.path != request.path) continue;
        if (route.method == request.method) return _checked(route, request);
        allowed.append(route.method);
    }
    if (allowed.isEmpty()) return ServerReply::error(404, "NOT_FOUND");
    ServerReply refusal = ServerReply::error(405, "METHOD_NOT_ALLOWED");
    refusal.headers.append({"Allow", allowed.join(", ")});
    return refusal;
}

ServerReply RequestGate::_checked(const ServerRoute &route, const ServerRequest &request) const {
    if (!route.query_allowed && !request.query.isEmpty()) return ServerReply::error(400, "BAD_QUERY");
    bool declared_ok = true;
    const QByteArray declared = request.header("Content-Length");
    const qint64 declared_bytes = declared.isEmpty() ? 0 : declared.toLongLong(&declared_ok);
    if (!declared_ok || declared_bytes > route.max_body_bytes || request.body.size() > route.max_body_bytes) {
        return ServerReply::error(413, "BODY_TOO_LARGE");
    }
    ServerRequest accepted = request;
    if (route.body == ServerRoute::Body::JSON_OBJECT) {
        if (media_type(request.header("Content-Type")) != "application/json") {
            return ServerReply::error(415, "UNSUPPORTED_MEDIA_TYPE");
        }
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(request.body, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            return ServerReply::error(400, "BAD_JSON");
        }
        accepted.json = document.object().toVariantMap();
    }
    return route.handler(accepted);
}

}  // namespace kovrat::server

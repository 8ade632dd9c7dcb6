/*
 * Sends one JSON request to a server and waits for the answer, turning the reply body into a map
 * and the HTTP status into an optional output.
 */
#include "support/json_request.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace kovrat::testing {

// Only "GET" is sent as a GET, without the body; any other method goes out as a POST.
QVariantMap json_request(const QString &origin, const QString &token, const QByteArray &method, const QString &path,
                         const QVariantMap &body, int *status) {
    QNetworkAccessManager network;
    QNetworkRequest out(QUrl(origin + path));
    out.setRawHeader("Authorization", "Bearer " + token.toLatin1());
    out.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    out.setTransferTimeout(5000);
    QNetworkReply *reply = method == "GET" ? network.get(out)
                                           : network.post(out, QJsonDocument::fromVariant(body).toJson(QJsonDocument::Compact));
    QEventLoop wait;
    QObject::connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
    wait.exec();
    // The status may be null when the caller does not need it. It becomes 0 when no HTTP answer
    // came, as after a timeout.
    if (status) *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The body is read whatever the status, so error answers reach the caller too. Anything but a
    // JSON object gives an empty map.
    const QVariantMap answer = QJsonDocument::fromJson(reply->readAll()).toVariant().toMap();
    reply->deleteLater();
    return answer;
}

}  // namespace kovrat::testing

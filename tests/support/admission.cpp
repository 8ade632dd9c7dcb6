/*
 * Gets a socket ticket from a server with one blocking HTTP request, by running a local event loop
 * until the reply has finished.
 */
#include "support/admission.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QVariantMap>

namespace kovrat::testing {

QString admission_ticket(const QString &origin, const QString &token) {
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(origin + QStringLiteral("/auth")));
    request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
    // A stalled transfer is aborted after five seconds, which also emits finished, so the wait
    // below cannot hang.
    request.setTransferTimeout(5000);
    QNetworkReply *reply = network.post(request, QByteArray());
    QEventLoop wait;
    QObject::connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
    wait.exec();
    // A failed request or a body that is not a JSON object gives an empty map, and so an empty
    // ticket.
    const QVariantMap answer = QJsonDocument::fromJson(reply->readAll()).toVariant().toMap();
    reply->deleteLater();
    return answer.value(QStringLiteral("ticket")).toString();
}

}  // namespace kovrat::testing

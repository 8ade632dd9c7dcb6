#include "support/terms_acceptance.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QVariantMap>

namespace kovrat::testing {
namespace {

QVariantMap exchange(QNetworkAccessManager &network, const QString &origin, const QString &token,
                     const QByteArray &body, int &status) {
    QNetworkRequest request(QUrl(origin + QStringLiteral("/terms")));
    request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setTransferTimeout(5000);
    QNetworkReply *reply = body.isNull() ? network.get(request) : network.post(request, body);
    QEventLoop wait;
    QObject::connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
    wait.exec();
    status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariantMap answer = QJsonDocument::fromJson(reply->readAll()).toVariant().toMap();
    reply->deleteLater();
    return answer;
}

}  // namespace

bool accept_terms(const QString &origin, const QString &token) {
    QNetworkAccessManager network;
    int status = 0;
    const QVariantMap state = exchange(network, origin, token, QByteArray(), status);
    if (status != 200) return false;
    const QVariantMap terms = state.value(QStringLiteral("terms")).toMap();
    const QVariantMap acceptance{{QStringLiteral("account"), state.value(QStringLiteral("account"))},
                                 {QStringLiteral("version"), terms.value(QStringLiteral("version"))},
                                 {QStringLiteral("digest"), terms.value(QStringLiteral("digest"))}};
    exchange(network, origin, token, QJsonDocument::fromVariant(acceptance).toJson(QJsonDocument::Compact), status);
    return status == 200;
}

}  // namespace kovrat::testing

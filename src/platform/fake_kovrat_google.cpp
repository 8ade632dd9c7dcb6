/*
 * Records calls by name and answers them from fields that the caller sets. Sign-in is the one
 * exchange with state: signIn() stores the request id, and google_result goes out later, either
 * when answer_sign_in() is called directly or when the token issuer replies. An id of -1 means
 * that no sign-in is pending, which is also how a late issuer reply is recognised as out of date.
 */
#include "platform/fake_kovrat_google.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace kovrat {

FakeKovratGoogle::FakeKovratGoogle(QObject *parent) : QObject(parent) {
    // One named list supplies both iterators; two calls of all_methods() would give iterators into
    // two different lists.
    const QStringList methods = all_methods();
    offered = QSet<QString>(methods.begin(), methods.end());
}

QStringList FakeKovratGoogle::all_methods() {
    return {QStringLiteral("isAvailable"),         QStringLiteral("signIn"),
            QStringLiteral("cancel"),              QStringLiteral("hasInternetConnection"),
            QStringLiteral("isReviewAvailable"),   QStringLiteral("requestReview"),
            QStringLiteral("diagnosticNetwork"),   QStringLiteral("diagnosticThermal"),
            QStringLiteral("shareMatch"),          QStringLiteral("shareMatchImage"),
            QStringLiteral("offerNotificationPermission"), QStringLiteral("consumeRoomLink")};
}

// Only this query consults `offered`: a method whose name was removed still runs and is recorded
// when called directly. The query itself leaves no entry in `calls`.
QVariant FakeKovratGoogle::has_java_method(const QVariant &name) const {
    return offered.contains(name.toString());
}

QVariant FakeKovratGoogle::hasInternetConnection() {
    calls.append(QStringLiteral("hasInternetConnection"));
    return internet;
}

QVariant FakeKovratGoogle::isAvailable() {
    calls.append(QStringLiteral("isAvailable"));
    return sign_in_available;
}

void FakeKovratGoogle::signIn(const QVariant &client_id, const QVariant &sign_in_nonce, const QVariant &request_id) {
    calls.append(QStringLiteral("signIn"));
    // The id, client and nonce are stored before _ask_issuer(), which reads all three from the
    // fields.
    sign_in_request = request_id.toInt();
    client = client_id.toString();
    nonce = sign_in_nonce.toString();
    if (token_issuer.isValid()) _ask_issuer();
}

void FakeKovratGoogle::_ask_issuer() {
    // Created at the first request to an issuer and owned by this object, so scripted answers need
    // no network manager.
    if (!network) network = new QNetworkAccessManager(this);
    QNetworkRequest request(token_issuer);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    const QByteArray body = QJsonDocument::fromVariant(
                                QVariantMap{{"client_id", client}, {"nonce", nonce}, {"subject", subject}})
                                .toJson(QJsonDocument::Compact);
    QNetworkReply *reply = network->post(request, body);
    // The id is captured by value because the field may change before the reply comes. If request
    // 4 is cancelled and 5 begins, the reply for 4 finds 5 in the field and is dropped.
    const int asked = sign_in_request;
    connect(reply, &QNetworkReply::finished, this, [this, reply, asked] {
        // Deletion waits for the event loop, so the body can still be read below, and the early
        // return also frees the reply.
        reply->deleteLater();
        const QString token = QJsonDocument::fromJson(reply->readAll()).object().value("id_token").toString();
        if (sign_in_request != asked) return;  // cancelled meanwhile
        // A failed transfer, a body that is not a JSON object and a missing id_token all end as an
        // empty token, hence as FAILED.
        answer_sign_in(token, token.isEmpty() ? QStringLiteral("FAILED") : QString());
    });
}

void FakeKovratGoogle::cancel() {
    calls.append(QStringLiteral("cancel"));
    // No google_result is emitted for a cancelled request.
    sign_in_request = -1;
}

QVariant FakeKovratGoogle::isReviewAvailable() {
    calls.append(QStringLiteral("isReviewAvailable"));
    return review_available;
}

void FakeKovratGoogle::requestReview() {
    calls.append(QStringLiteral("requestReview"));
}

QVariant FakeKovratGoogle::diagnosticNetwork() {
    calls.append(QStringLiteral("diagnosticNetwork"));
    return network_code;
}

QVariant FakeKovratGoogle::diagnosticThermal() {
    calls.append(QStringLiteral("diagnosticThermal"));
    return thermal;
}

void FakeKovratGoogle::shareMatch(const QVariant &) {
    calls.append(QStringLiteral("shareMatch"));
}

void FakeKovratGoogle::shareMatchImage(const QVariant &, const QVariant &) {
    calls.append(QStringLiteral("shareMatchImage"));
}

void FakeKovratGoogle::offerNotificationPermission(const QVariant &) {
    calls.append(QStringLiteral("offerNotificationPermission"));
}

QVariant FakeKovratGoogle::consumeRoomLink() {
    calls.append(QStringLiteral("consumeRoomLink"));
    // The link is handed out once: it is copied before the field is cleared, and a second call
    // returns an empty string.
    const QString link = room_link;
    room_link.clear();
    return link;
}

void FakeKovratGoogle::answer_sign_in(const QString &token, const QString &error) {
    // The pending id is cleared before the signal, so a slot that calls signIn() at once keeps its
    // new id. With nothing pending, the signal carries -1.
    const int request = sign_in_request;
    sign_in_request = -1;
    emit google_result(request, token, error);
}

}  // namespace kovrat

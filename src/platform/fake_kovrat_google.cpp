#include "platform/fake_kovrat_google.h"

namespace kovrat {

FakeKovratGoogle::FakeKovratGoogle(QObject *parent) : QObject(parent) {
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

void FakeKovratGoogle::signIn(const QVariant &, const QVariant &, const QVariant &request_id) {
    calls.append(QStringLiteral("signIn"));
    sign_in_request = request_id.toInt();
}

void FakeKovratGoogle::cancel() {
    calls.append(QStringLiteral("cancel"));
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
    const QString link = room_link;
    room_link.clear();
    return link;
}

void FakeKovratGoogle::answer_sign_in(const QString &token, const QString &error) {
    const int request = sign_in_request;
    sign_in_request = -1;
    emit google_result(request, token, error);
}

}  // namespace kovrat

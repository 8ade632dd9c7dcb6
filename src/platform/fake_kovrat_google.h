#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace kovrat {

// A scriptable stand-in for the phone plugin, for tests and for desktop runs that rehearse the phone roads.
// Each answer is a field; `offered` says which methods the plugin has (all by default), and every call is
// recorded in `calls`.
class FakeKovratGoogle : public QObject {
    Q_OBJECT

public:
    explicit FakeKovratGoogle(QObject *parent = nullptr);

    // Methods the plugin offers, by name; removing one makes the bridge report it missing.
    QSet<QString> offered;
    QStringList calls;

    bool internet = true;
    bool sign_in_available = true;
    bool review_available = false;
    int network_code = 0;
    int thermal = -1;
    QString room_link;

    static QStringList all_methods();

    Q_INVOKABLE QVariant has_java_method(const QVariant &name) const;
    Q_INVOKABLE QVariant hasInternetConnection();
    Q_INVOKABLE QVariant isAvailable();
    Q_INVOKABLE void signIn(const QVariant &client_id, const QVariant &nonce, const QVariant &request_id);
    Q_INVOKABLE void cancel();
    Q_INVOKABLE QVariant isReviewAvailable();
    Q_INVOKABLE void requestReview();
    Q_INVOKABLE QVariant diagnosticNetwork();
    Q_INVOKABLE QVariant diagnosticThermal();
    Q_INVOKABLE void shareMatch(const QVariant &text);
    Q_INVOKABLE void shareMatchImage(const QVariant &png_base64, const QVariant &text);
    Q_INVOKABLE void offerNotificationPermission(const QVariant &from_settings);
    Q_INVOKABLE QVariant consumeRoomLink();

    // Answers the pending sign-in as Google would.
    void answer_sign_in(const QString &token, const QString &error);
    int pending_sign_in() const { return sign_in_request; }

signals:
    void google_result(int request_id, const QString &token, const QString &error);

private:
    int sign_in_request = -1;
};

}  // namespace kovrat

#pragma once

#include <QObject>
#include <QUrl>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

class QNetworkAccessManager;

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
    // The client id and nonce of the last signIn.
    QString sign_in_client_id() const { return client; }
    QString sign_in_nonce() const { return nonce; }

    // When set, each signIn asks this token issuer (the game server's stand-in for Google, its
    // "/google/stand-in-token") for an ID token of `subject` and answers with it, as the account picker would.
    QUrl token_issuer;
    QString subject = QStringLiteral("google-subject-1");

signals:
    void google_result(int request_id, const QString &token, const QString &error);

private:
    void _ask_issuer();

    int sign_in_request = -1;
    QString client;
    QString nonce;
    QNetworkAccessManager *network = nullptr;
};

}  // namespace kovrat

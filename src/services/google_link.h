#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

class QTimer;

namespace kovrat {

class EOSIdentity;
class HttpRequest;
struct HttpReply;

// The account operations a Google sign-in confirms ("link", "recover", "unlink", "delete"): a challenge from
// the game server (the OAuth client id and a nonce), Google's account picker through the phone plugin, and a
// completion carrying the ID token it returned, all within OPERATION_MS on the monotonic clock. Late replies
// and late plugin answers are recognised by generation and phase. The challenge's time left is judged by the
// server's clock (its reply's Date), not the device's.
class GoogleLink : public QObject {
    Q_OBJECT

public:
    static constexpr int TIMEOUT_MS = 8000;
    static constexpr qint64 MAX_REPLY_BYTES = 4096;
    static constexpr qint64 OPERATION_MS = 300000;
    static constexpr qint64 MAX_CHALLENGE_SECONDS = 330;
    static constexpr int CHECK_MS = 250;

    explicit GoogleLink(QObject *parent = nullptr);
    ~GoogleLink() override;

    bool busy = false;
    int generation = 0;
    QString phase;  // "", "challenge", "picker" or "complete"
    QString origin;
    QString actor;
    QString action;
    QString nonce;
    qint64 deadline = 0;
    bool foreground = true;
    QString pending_token;

    bool available() const;
    bool start(const QString &base_url, EOSIdentity *identity, const QString &operation, const QVariantMap &expected = {});
    void cancel();
    static bool valid_challenge(const QVariant &data, const QString &expected_action, std::optional<qint64> seconds_left);

public slots:
    void on_focus(bool in_foreground);
    // The plugin's answer.
    void on_google_result(int request_id, const QString &token, const QString &error);

signals:
    void completed(const QVariantMap &values);
    void failed(const QString &reason);
    void deleted();
    void state_changed();
    void existing_account();

private:
    void _send(const QString &path, const QVariantMap &body);
    void _answered(int bound, const QString &bound_phase, const HttpReply &reply);
    void _submit();
    void _end(const QString &text);
    void _check();

    HttpRequest *request;
    QPointer<EOSIdentity> identity;
    QPointer<QObject> plugin;
    QTimer *checker;
};

}  // namespace kovrat

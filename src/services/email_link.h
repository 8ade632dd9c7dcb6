#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

namespace kovrat {

class EOSIdentity;
class HttpRequest;
struct HttpReply;

// The e-mail side of the account page: the server's sign-in options ("/access-options") and the operations a
// mailed one-time code confirms ("link", "recover", "unlink", "delete"), each a challenge (the server mails the
// code and answers a nonce with its expiry) and a completion carrying the code. The expiry is counted on the
// monotonic clock from the challenge's arrival, with the time left judged by the server's clock, so a phone
// whose clock is off neither refuses a good challenge nor keeps a dead one. One request at a time.
class EmailLink : public QObject {
    Q_OBJECT

public:
    static constexpr int TIMEOUT_MS = 8000;
    static constexpr qint64 MAX_REPLY_BYTES = 4096;
    static constexpr qint64 MAX_CHALLENGE_SECONDS = 330;

    explicit EmailLink(QObject *parent = nullptr);
    ~EmailLink() override;

    QString methods_origin;
    QVariantMap methods{{"google", false}, {"email", false}, {"guest", true}};
    bool busy = false;
    quint64 generation = 0;
    QString nonce;
    qint64 expires = 0;        // the challenge's "expires_at" as the server gave it
    qint64 expires_ms = 0;     // when it ends on the monotonic clock
    QString action = QStringLiteral("link");
    QString actor;
    QString origin;

    void options(const QString &base);
    void start(const QString &base, EOSIdentity *identity, const QString &address, const QString &operation);
    void verify(const QString &code);
    void cancel();
    // The challenge rule, with the seconds it has left (nothing: no valid expiry).
    static bool valid_challenge(const QVariant &value, const QString &operation, std::optional<qint64> seconds_left);

signals:
    void completed(const QVariantMap &profile);
    void code_sent();
    void options_changed();
    void failed(const QString &reason);
    void deleted();
    void state_changed();

private:
    enum class Kind { OPTIONS, CHALLENGE, COMPLETION };
    void _send(Kind kind, const QString &base, const QByteArray &method, const QString &path, const QVariantMap &body);
    void _answered(quint64 bound, Kind kind, const HttpReply &reply);

    HttpRequest *request;
    QPointer<EOSIdentity> identity;
};

}  // namespace kovrat

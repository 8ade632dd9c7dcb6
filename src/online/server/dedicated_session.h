#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

namespace kovrat {

class DedicatedTransport;
class EOSIdentity;
class HttpRequest;

// One attempt to join the game server: the connect token goes to POST /auth, the short-lived admission ticket
// that comes back is checked and opens the socket transport. The outcome is reported once per attempt:
// `connected(actor)` when the server's welcome names this player, or `failed(reason)`. After success the
// session stays attached to the transport, so a later loss of the socket is reported through `failed` too.
class DedicatedSession : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 MAX_TICKET_TTL_SECONDS = 120;
    static constexpr qint64 MAX_AUTH_RESPONSE_MS = 10000;
    static constexpr int AUTH_TIMEOUT_MS = 8000;
    static constexpr qint64 MAX_AUTH_REPLY_BYTES = 4096;

    explicit DedicatedSession(QObject *parent = nullptr);
    ~DedicatedSession() override;

    // The admission reply rule; `elapsed_ms` is the time from the start of the request to its handling.
    static bool valid_ticket(const QVariantMap &ticket, const QString &expected_actor, qint64 elapsed_ms);

    virtual bool open(const QString &base_url, EOSIdentity *identity);
    virtual void close();

    DedicatedTransport *transport = nullptr;
    HttpRequest *request = nullptr;
    bool busy = false;
    qint64 auth_started_ms = 0;
    int generation = 0;

signals:
    void connected(const QString &actor);
    void failed(const QString &reason);

private:
    void _reply(int attempt, const QString &origin, QPointer<EOSIdentity> identity, const QString &expected,
                bool transferred, int status, QByteArray body);
    void _bind(int attempt, QPointer<EOSIdentity> identity, const QString &expected);
    void _end(const QString &reason);
    void _drop_request();
    static void _log_rejection(bool parsed, const QVariantMap &ticket, const QString &expected, qint64 elapsed_ms);

    QMetaObject::Connection authenticated_callback;
    QMetaObject::Connection lost_callback;
};

}  // namespace kovrat

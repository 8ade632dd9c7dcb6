#pragma once

#include "platform/http_reply.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QNetworkAccessManager;
class QTimer;

namespace kovrat {

// The one HTTP client of the program: the game-server services and the online play's admission and set-up
// posts all send through it. Each client owns one and has at most one transfer in flight: a send while busy is
// refused. Redirects are never followed (a 3xx answer is a failure), nothing is cached, every transfer has its
// caller's time-out and reply-size limit (the transfer is aborted on a declared length past the limit, or as
// soon as more bytes arrive than the limit allows), and each header set is exactly the one named below,
// nothing added. Only addresses under a valid game-server base are reached (ServerAddress).
//
// `finished` is emitted once per accepted send, on the main thread; a cancel drops the transfer without a
// signal, and a generation number bound into every transfer drops anything a cancelled or replaced transfer
// still delivers. After `finished` has been handled the reply's bytes are overwritten; the bearer token is
// overwritten as soon as the request has been handed to the network layer.
class HttpRequest : public QObject {
    Q_OBJECT

public:
    enum class Headers {
        NONE,             // the health probe
        PUBLIC_DOCUMENT,  // Accept: application/json, Cache-Control: no-cache
        ACCOUNT,          // Authorization: Bearer, Content-Type: application/json, Cache-Control: no-store
        ACCOUNT_NO_TYPE,  // Authorization: Bearer, Cache-Control: no-store
        BEARER,           // Authorization: Bearer
        BEARER_JSON,      // Authorization: Bearer, Content-Type: application/json
        JSON_NO_STORE,    // Content-Type: application/json, Cache-Control: no-store (the online set-up)
    };

    struct Options {
        int timeout_ms = 8000;
        qint64 max_bytes = 65536;
        Headers headers = Headers::NONE;
        QByteArray token;  // the connect token of the header sets that carry one; wiped once handed over
        // The feature headers a client adds to its set (the profile's and match records' X-Kovrat-* headers).
        QList<QPair<QByteArray, QByteArray>> extra_headers;
    };

    explicit HttpRequest(QObject *parent = nullptr);
    ~HttpRequest() override;

    // False, with nothing sent, while busy, for an address that is not allowed, or for a header set that needs
    // a token when none is given.
    bool get(const QUrl &url, Options options);
    bool post(const QUrl &url, const QByteArray &body, Options options);
    bool send(const QByteArray &method, const QUrl &url, const QByteArray &body, Options options);

    // Drops the transfer in flight, if any, without a signal.
    void cancel();

    bool busy() const { return reply != nullptr; }
    quint64 generation() const { return current_generation; }

    // Under a valid game-server base address (ServerAddress::valid_request).
    static bool allowed_url(const QUrl &url);

signals:
    void finished(const kovrat::HttpReply &reply);

private:
    void _read(quint64 bound_generation);
    void _finish(quint64 bound_generation, HttpReply::Fault forced);
    void _release();

    QNetworkAccessManager *manager;
    QTimer *deadline;
    QPointer<QNetworkReply> reply;
    QByteArray buffer;
    qint64 limit = 0;
    quint64 current_generation = 0;
};

}  // namespace kovrat

/*
 * Runs one HTTP transfer at a time and reports its outcome through a single finished signal.
 * send() checks the options, starts the transfer and connects the reply and the deadline timer;
 * _read() collects the body within the size limit, and _finish() classifies the result. Each
 * handler carries the generation number it was connected under, and send() and cancel() advance
 * the counter, so events of an earlier transfer are ignored. _release() is the common end of both
 * the finished and the cancelled road.
 */
#include "platform/http_request.h"

#include "platform/server_address.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace kovrat {
namespace {

// Decides two things that must agree: which kinds send() refuses without a token, and which get an
// Authorization header.
bool carries_token(HttpRequest::Headers headers) {
    return headers == HttpRequest::Headers::ACCOUNT || headers == HttpRequest::Headers::ACCOUNT_NO_TYPE ||
           headers == HttpRequest::Headers::BEARER || headers == HttpRequest::Headers::BEARER_JSON;
}

void apply_headers(QNetworkRequest &request, HttpRequest::Headers headers, const QByteArray &token) {
    using Headers = HttpRequest::Headers;
    if (carries_token(headers)) request.setRawHeader("Authorization", "Bearer " + token);
    if (headers == Headers::PUBLIC_DOCUMENT) {
        request.setRawHeader("Accept", "application/json");
        request.setRawHeader("Cache-Control", "no-cache");
    }
    if (headers == Headers::ACCOUNT || headers == Headers::BEARER_JSON || headers == Headers::JSON_NO_STORE) {
        request.setRawHeader("Content-Type", "application/json");
    }
    if (headers == Headers::ACCOUNT || headers == Headers::ACCOUNT_NO_TYPE || headers == Headers::JSON_NO_STORE) {
        request.setRawHeader("Cache-Control", "no-store");
    }
}

// A server that answered with an error status still completed the transfer: Qt reports those statuses as
// content, server or protocol errors of the reply.
bool answered(QNetworkReply::NetworkError error, int status) {
    if (status <= 0) return false;
    const int code = static_cast<int>(error);
    // The code ranges are Qt's content and server errors. Status 404 comes with error 203 and
    // counts as answered, and so does 503 with error 403; status 400 arrives as
    // ProtocolInvalidOperationError. A connection that breaks after a 200 has a code below 100 and
    // does not count.
    return error == QNetworkReply::NoError || (code >= 201 && code <= 299) || (code >= 401 && code <= 499) ||
           error == QNetworkReply::ProtocolInvalidOperationError;
}

}  // namespace

HttpRequest::HttpRequest(QObject *parent)
    : QObject(parent), manager(new QNetworkAccessManager(this)), deadline(new QTimer(this)) {
    static const int registered = qRegisterMetaType<kovrat::HttpReply>();
    Q_UNUSED(registered);
    deadline->setSingleShot(true);
}

HttpRequest::~HttpRequest() {
    cancel();
}

bool HttpRequest::allowed_url(const QUrl &url) { return ServerAddress::valid_request(url); }

bool HttpRequest::get(const QUrl &url, Options options) {
    return send("GET", url, {}, std::move(options));
}

bool HttpRequest::post(const QUrl &url, const QByteArray &body, Options options) {
    return send("POST", url, body, std::move(options));
}

bool HttpRequest::send(const QByteArray &method, const QUrl &url, const QByteArray &body, Options options) {
    // A refused request returns false and emits no finished signal. A max_bytes of 0 is accepted
    // and lets only an empty body through.
    const bool refused = busy() || !allowed_url(url) || (carries_token(options.headers) && options.token.isEmpty()) ||
                         options.timeout_ms <= 0 || options.max_bytes < 0;
    if (refused) {
        options.token.fill('\0');
        return false;
    }
    ++current_generation;
    const quint64 bound = current_generation;
    QNetworkRequest request(url);
    // Qt then hands over a 3xx answer as it came, and _finish() turns it into REDIRECT.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setMaximumRedirectsAllowed(0);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    apply_headers(request, options.headers, options.token);
    // Set after apply_headers(), so an extra header replaces one of the same name.
    for (const auto &[name, value] : options.extra_headers) request.setRawHeader(name, value);
    // Loopback servers are reached directly, never through a proxy of the environment.
    manager->setProxy(url.host() == QLatin1String("127.0.0.1") ? QNetworkProxy(QNetworkProxy::NoProxy)
                                                                : QNetworkProxy(QNetworkProxy::DefaultProxy));
    buffer.clear();
    limit = options.max_bytes;
    reply = manager->sendCustomRequest(request, method, body);
    options.token.fill('\0');
    request.setRawHeader("Authorization", QByteArray());
    connect(reply, &QNetworkReply::readyRead, this, [this, bound] { _read(bound); });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, bound] {
        bool known = false;
        const qint64 declared = reply ? reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known) : 0;
        // A declared length above the limit ends the transfer before the body is read.
        if (known && declared > limit) _finish(bound, HttpReply::Fault::TOO_LARGE);
    });
    connect(reply, &QNetworkReply::finished, this, [this, bound] { _finish(bound, HttpReply::Fault::NONE); });
    // The timer outlives each transfer, so the previous handler is removed first; otherwise every
    // request would add another.
    disconnect(deadline, nullptr, this, nullptr);
    connect(deadline, &QTimer::timeout, this, [this, bound] { _finish(bound, HttpReply::Fault::TIMEOUT); });
    deadline->start(options.timeout_ms);
    return true;
}

void HttpRequest::cancel() {
    // Handlers bound to the old number now return at once, and the cancelled transfer emits no
    // finished signal.
    ++current_generation;
    _release();
}

void HttpRequest::_read(quint64 bound_generation) {
    if (bound_generation != current_generation || !reply) return;
    // Asks for one byte more than still fits, so that an overrun shows. With a limit of 10 and 4
    // bytes held it reads up to 7, and an eleventh byte means TOO_LARGE, while exactly 10 pass.
    buffer += reply->read(limit - buffer.size() + 1);
    if (buffer.size() > limit) _finish(bound_generation, HttpReply::Fault::TOO_LARGE);
}

void HttpRequest::_finish(quint64 bound_generation, HttpReply::Fault forced) {
    if (bound_generation != current_generation || !reply) return;
    HttpReply result;
    result.failure = forced;
    if (forced == HttpReply::Fault::NONE) {
        // Takes what arrived since the last readyRead, under the same one-byte-over rule.
        buffer += reply->read(limit - buffer.size() + 1);
        if (buffer.size() > limit || reply->bytesAvailable() > 0) result.failure = HttpReply::Fault::TOO_LARGE;
    }
    // Error, status and headers are taken here because _release() gives up the reply and may abort
    // it, which would change its error.
    result.network_error = static_cast<int>(reply->error());
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.headers = reply->rawHeaderPairs();
    if (result.failure == HttpReply::Fault::NONE) {
        // Tested before answered(), which would accept a 3xx that Qt reports without an error.
        if (result.status >= 300 && result.status < 400) {
            result.failure = HttpReply::Fault::REDIRECT;
        } else if (!answered(reply->error(), result.status)) {
            result.failure = HttpReply::Fault::NETWORK;
        }
    }
    // Any failure leaves the body empty, even when part of it was received.
    if (result.failure == HttpReply::Fault::NONE) result.body = buffer;
    buffer.fill('\0');
    buffer.clear();
    // Comes before the signal because a slot may start the next request at once, and send() sets
    // buffer, limit and reply anew.
    _release();
    emit finished(result);
    result.wipe();
}

void HttpRequest::_release() {
    deadline->stop();
    if (!reply) return;
    QNetworkReply *finished_reply = reply;
    // abort() emits finished while it runs. Clearing the field and disconnecting first keep that
    // signal from entering _finish() again.
    reply = nullptr;
    finished_reply->disconnect(this);
    if (finished_reply->isRunning()) finished_reply->abort();
    // Deferred because this may be running inside a signal of the same reply.
    finished_reply->deleteLater();
}

}  // namespace kovrat

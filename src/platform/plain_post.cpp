/*
 * Sends one HTTP POST at a time and gathers the reply in a buffer up to a byte limit. The end of
 * the transfer, the deadline and an over-long reply all lead to _finish, which alone emits
 * `finished`. A non-null `reply` marks a post under way; _finish and cancel clear it first, so a
 * later trigger finds nothing to do.
 */
#include "platform/plain_post.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTimer>

namespace kovrat {

PlainPost::PlainPost(QObject *parent)
    : QObject(parent), manager(new QNetworkAccessManager(this)), deadline(new QTimer(this)) {
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this, [this] { _finish(true); });
}

PlainPost::~PlainPost() {
    cancel();
}

bool PlainPost::post(const QUrl &url, const QByteArray &body, const Headers &headers, int timeout_ms,
                     qint64 max_bytes) {
    if (reply || !url.isValid()) return false;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setMaximumRedirectsAllowed(0);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    for (const auto &[name, value] : headers) request.setRawHeader(name, value);
    buffer.clear();
    limit = max_bytes;
    reply = manager->post(request, body);
    if (!reply) return false;
    connect(reply, &QNetworkReply::readyRead, this, [this] {
        if (!reply) return;
        buffer.append(reply->readAll());
        if (buffer.size() > limit) _finish(true);
    });
    connect(reply, &QNetworkReply::finished, this, [this] { _finish(false); });
    deadline->start(timeout_ms);
    return true;
}

void PlainPost::_finish(bool forced_failure) {
    if (!reply) return;
    QNetworkReply *done = reply;
    reply = nullptr;
    deadline->stop();
    // abort() below makes the reply emit finished, so its slots are cut beforehand.
    disconnect(done, nullptr, this, nullptr);
    if (!forced_failure) buffer.append(done->readAll());
    const int status = done->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An HTTP error such as 404 sets error() but has a status, so it still counts as transferred.
    const bool transferred = !forced_failure && buffer.size() <= limit &&
                             (done->error() == QNetworkReply::NoError || status != 0);
    if (done->isRunning()) done->abort();
    done->deleteLater();
    QByteArray body = transferred ? buffer : QByteArray();
    // Emptied before the signal, because a slot may start the next post at once.
    buffer.fill('\0');
    buffer.clear();
    emit finished(transferred, transferred ? status : 0, body);
    body.fill('\0');
}

void PlainPost::cancel() {
    if (!reply) return;
    QNetworkReply *dropped = reply;
    reply = nullptr;
    deadline->stop();
    disconnect(dropped, nullptr, this, nullptr);
    dropped->abort();
    dropped->deleteLater();
    buffer.fill('\0');
    buffer.clear();
}

}  // namespace kovrat

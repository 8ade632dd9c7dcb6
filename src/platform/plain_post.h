#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QUrl>

class QNetworkAccessManager;
class QTimer;

namespace kovrat {

// One POST of the layers below the game-server services (the admission and the online set-up): exactly the
// headers given, no redirect followed, a time-out and a reply-size limit (the transfer is aborted as soon as more
// bytes arrive). `finished` comes once per accepted post; `cancel` drops the transfer silently.
class PlainPost : public QObject {
    Q_OBJECT

public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    explicit PlainPost(QObject *parent = nullptr);
    ~PlainPost() override;

    bool post(const QUrl &url, const QByteArray &body, const Headers &headers, int timeout_ms, qint64 max_bytes);
    void cancel();
    bool busy() const { return reply != nullptr; }

signals:
    // `transferred` is false after a network failure, a time-out or an over-long reply; status 0 without one.
    void finished(bool transferred, int status, const QByteArray &body);

private:
    void _finish(bool forced_failure);

    QNetworkAccessManager *manager;
    QTimer *deadline;
    QPointer<QNetworkReply> reply;
    QByteArray buffer;
    qint64 limit = 0;
};

}  // namespace kovrat

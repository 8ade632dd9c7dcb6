#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

namespace kovrat {

class EOSIdentity;
class HttpRequest;
struct HttpReply;

// The player's last online matches as the game server recorded them ("/matches", at most 20), held for one
// (actor, server) pair. Starting a fetch forgets the previous list; cancel() (on pause or focus loss) makes a
// reply in flight vanish.
class ServerResults : public QObject {
    Q_OBJECT

public:
    static constexpr int TIMEOUT_MS = 8000;
    static constexpr qint64 MAX_REPLY_BYTES = 16384;
    static constexpr int MAX_ENTRIES = 20;

    explicit ServerResults(QObject *parent = nullptr);
    ~ServerResults() override;

    bool busy = false;
    quint64 generation = 0;
    QVariantList entries;
    QString actor;
    QString origin;

    bool fetch(const QString &address, EOSIdentity *identity);
    QVariantList current(EOSIdentity *identity, const QString &address) const;
    void cancel();
    void clear();
    static bool valid(const QVariant &packet);
    static bool valid_entry(const QVariant &value);

public slots:
    void on_paused() { cancel(); }

signals:
    void completed();
    void failed(const QString &text);

private:
    void _answered(quint64 bound, const QPointer<EOSIdentity> &who, const QString &bound_actor,
                   const QString &address, const HttpReply &reply);

    HttpRequest *request;
};

}  // namespace kovrat

#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

namespace kovrat {

class EOSIdentity;
class HttpRequest;
struct HttpReply;

// The client of the game server's "/profile": fetches the player's AccountProfile, renames (optionally spending
// a rename card), marks a level reward seen and deletes an unlinked account. It holds the last valid record for
// one (actor, server) pair; a reply that finds the identity gone or changed drops the record and its pair, so
// no profile is ever kept under an actor that no longer asks. One request at a time; cancel() (on pause or
// focus loss) makes a reply in flight vanish.
class ServerProfile : public QObject {
    Q_OBJECT

public:
    static constexpr int TIMEOUT_MS = 8000;
    static constexpr qint64 MAX_REPLY_BYTES = 4096;

    explicit ServerProfile(QObject *parent = nullptr);
    ~ServerProfile() override;

    bool busy = false;
    quint64 generation = 0;
    QVariantMap profile;
    QString profile_actor;
    QString profile_origin;

    static bool valid_name(const QVariant &value);
    static bool valid_response(const QVariant &packet);
    static bool valid_experience(const QVariant &value);
    static bool valid_level_reward(const QVariant &reward, qint64 level);
    static bool deletion_response(const QVariant &packet);

    bool adopt(const QVariantMap &values, EOSIdentity *identity, const QString &origin);
    QVariantMap current(EOSIdentity *identity, const QString &origin) const;
    bool fetch(const QString &origin, EOSIdentity *identity);
    bool acknowledge_level(const QString &origin, EOSIdentity *identity, const QString &owner, qint64 level);
    bool rename(const QString &origin, EOSIdentity *identity, const QString &username, bool spend_card = false);
    bool delete_profile(const QString &origin, EOSIdentity *identity, const QVariantMap &expected);
    void cancel();

public slots:
    void on_paused() { cancel(); }

signals:
    void completed(const QVariantMap &values);
    void failed(const QString &reason);
    void deleted();

private:
    bool _start(const QString &origin, EOSIdentity *identity, const QByteArray &method, const QVariantMap &body);
    void _answered(quint64 bound, const QPointer<EOSIdentity> &who, const QString &actor, const QString &origin,
                   bool deletion, const HttpReply &reply);

    HttpRequest *request;
};

}  // namespace kovrat

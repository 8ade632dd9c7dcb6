#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace kovrat {

class EOSIdentity;
class HttpRequest;
struct HttpReply;

// The client of the game server's "/player-card": the player's own card (held as `own` for one (actor,
// server) pair), another player's card, a search by name, and saving the own card. One request at a time; a
// quiet request (a background refresh) keeps its ordinary failures to itself.
class PlayerCards : public QObject {
    Q_OBJECT

public:
    static constexpr int TIMEOUT_MS = 8000;
    static constexpr qint64 MAX_REPLY_BYTES = 16384;
    static constexpr int MAX_SEARCH_ROWS = 12;

    explicit PlayerCards(QObject *parent = nullptr);
    ~PlayerCards() override;

    QVariantMap own;
    bool busy = false;
    QString actor;
    QString origin;

    bool send(const QString &base, EOSIdentity *identity, const QVariantMap &payload, bool quiet = false);
    static bool valid_card(const QVariant &value);

signals:
    void changed();
    void inspected(const QVariantMap &card);
    void searched(const QVariantList &players);
    void failed(const QString &reason);

private:
    void _answered(const QString &bound_actor, const QVariantMap &payload, bool quiet, const HttpReply &reply);

    HttpRequest *request;
    QPointer<EOSIdentity> identity;
};

}  // namespace kovrat

#pragma once

#include "server/social/social_store.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QVariantMap>

#include <functional>

namespace kovrat::server {

class RoomHub;

// The social messages on the socket: "social_get" and the other "social_" requests of admitted actors change
// and read their friends, requests and blocks in the store, "social_report" files a report (rate-limited), and
// "social_invite" sends a friend an invitation into the sender's room. After a change both sides get their
// fresh view when online. A refused request answers {"type": "error", "code": CODE}.
class SocialFace : public QObject {
    Q_OBJECT

public:
    static constexpr int REPORT_BURST = 5;
    static constexpr qint64 REPORT_WINDOW_MS = 60000;
    static constexpr int MAX_PLAYERS = 12;
    using Sender = std::function<bool(const QString &actor, const QVariantMap &message)>;

    SocialFace(SocialStore store, RoomHub &rooms, Sender sender, QObject *parent = nullptr);

    static QStringList message_types();
    void receive(const QString &actor, const QVariantMap &message, qint64 now_ms);
    QVariantMap view_of(const QString &actor) const;

private:
    void _error(const QString &actor, const QString &code);
    void _invite(const QString &actor, const QString &target);

    SocialStore store;
    RoomHub &rooms;
    Sender send;
    QHash<QString, QList<qint64>> reports;
};

}  // namespace kovrat::server

#pragma once

#include "online/server/dedicated_transport.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantMap>

namespace kovrat {

// The game server's cups from this device: single-player (1v1) and team (3v3) knock-out cups plus the test
// cups. It asks for the cup state (and so subscribes to its changes), registers and withdraws the player or the
// party it leads, checks in for a cup match, and announces once per match and deadline that a check-in waits.
// It keeps the server's clock so that screens count down. It unsubscribes by itself as soon as it holds a state
// in which the player has no stake while the cup page is not shown. Every message goes to "@server",
// reliable. Main thread only.
class WeeklyCupClient : public QObject {
    Q_OBJECT

public:
    static inline const QString GET_EVENT = QStringLiteral("hourly-v1");

    explicit WeeklyCupClient(QObject *parent = nullptr);
    ~WeeklyCupClient() override;

    void bind(DedicatedTransport *provider);
    DedicatedTransport *transport() const { return bound; }
    bool available() const;
    // Sends {"type": "cup_" + kind, "event", "match", "skin"}: "get" always names "hourly-v1" and no match and
    // carries the given skin; "unsubscribe" names nothing and carries "plain".
    bool action(const QString &kind, const QString &event = QString(), const QString &match_id = QString(),
                const QString &skin = QStringLiteral("plain"));
    // The server's time in Unix seconds, counted on from the state's arrival.
    qint64 server_now() const;

    const QVariantMap &state() const { return current; }
    bool visible_page = false;

    static bool valid(const QVariantMap &data);
    static bool integer(const QVariant &value);
    static QString error_text(const QString &code);

signals:
    void changed();
    void failed(const QString &text);
    void checkin_ready(int size);

private:
    void _received(const QString &sender, const QVariantMap &data);
    void _lost(const QString &reason);

    QPointer<DedicatedTransport> bound;
    QVariantMap current;
    qint64 received_at = 0;
    QSet<QString> announced;
    QMetaObject::Connection packet_link;
    QMetaObject::Connection lost_link;
};

}  // namespace kovrat

#pragma once

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

namespace kovrat {

class DedicatedLobbyService;
class DedicatedTransport;
class EOSDirectRTC;
class RtcAudio;

// The voice room of the game server's "direct" voice mode: while the player is admitted to a room whose rules
// allow voice it asks the server for a grant ("voice"), checks it, joins the granted real-time voice room with
// the microphone muted, keeps who is in it and who talks, and retries on fixed delays after every failure, with
// a Turkish status line. The voice service reads its public fields on each of its frames and runs update().
class DedicatedVoiceRoom : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 GRANT_WAIT_MS = 12000;
    static constexpr qint64 JOIN_WAIT_MS = 10000;
    static constexpr qint64 RETRY_MS = 5000;
    static constexpr qint64 REFUSED_RETRY_MS = 30000;
    static inline const QString IDLE_STATUS = QStringLiteral("Ses: odaya katılın");

    explicit DedicatedVoiceRoom(RtcAudio *rtc, QObject *parent = nullptr);
    ~DedicatedVoiceRoom() override;

    void bind(DedicatedLobbyService *provider);
    void stop();
    // The grant rules on "actor", "channel", "token" and "url" for the player's own actor id.
    static bool valid_grant(const QVariantMap &data, const QString &actor);
    void shutdown();
    // The per-frame update.
    void update();

    EOSDirectRTC *native = nullptr;
    QPointer<DedicatedLobbyService> lobby;
    QPointer<DedicatedTransport> transport;
    bool enabled = false;
    QString room;
    QString joining;
    QString game_room;
    qint64 generation = 0;
    bool waiting = false;
    qint64 deadline = 0;
    qint64 retry_at = 0;
    QHash<QString, bool> participants;
    QHash<QString, bool> talking;
    QString status = IDLE_STATUS;
    bool stopped_for_good = false;

signals:
    void changed();

private:
    void _follow(const QVariantMap &view);
    void _packet(const QString &sender, const QVariantMap &data);
    void _lost();
    void _joined(const QVariantMap &data);
    void _disconnected(const QVariantMap &data);
    void _participant(const QVariantMap &data);
    void _speaking(const QVariantMap &data);
    bool _busy() const { return !room.isEmpty() || !joining.isEmpty() || waiting; }
    bool _accepted() const;

    QList<QMetaObject::Connection> bindings;
};

}  // namespace kovrat

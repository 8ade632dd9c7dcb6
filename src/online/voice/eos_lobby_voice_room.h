#pragma once

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <map>
#include <memory>

namespace kovrat {

class DedicatedLobbyService;
class DedicatedTransport;
class OnlineLobby;
class OnlineServicesBinding;

// The voice room of the game server's "lobby" voice mode: the players of one game-server room meet in a small
// invite-only lobby of the online services that has a voice room. The server assigns a channel, its members and
// an owner ("voice_lobby"); the owner creates the lobby, publishes its id ("voice_publish") and invites the
// others; each other member waits for the id, finds the matching invitation and joins. Calls to the binding are
// matched to their completions by a call key; a call whose completion never comes is forgotten after
// CALL_WAIT_MS, so lost completions cannot hold the room back for good. The voice service reads `room`,
// `status`, `participants` and `talking` and runs update() once a frame.
class EOSLobbyVoiceRoom : public QObject {
    Q_OBJECT

public:
    static inline const QString BUCKET = QStringLiteral("kovrat-dedicated-voice-v1");
    static constexpr int MAX_MEMBERS = 12;
    static constexpr int MAX_CALLS = 4;
    static constexpr qint64 CALL_WAIT_MS = 12000;
    static constexpr qint64 STEP_MS = 5000;
    static constexpr qint64 INVITE_REPEAT_MS = 10000;
    static constexpr int MAX_INVITATIONS = 64;
    static inline const QString IDLE_STATUS = QStringLiteral("Ses: odaya katılın");

    struct Call {
        qint64 generation = 0;
        QString kind;  // create, query or join
        qint64 started_ms = 0;
        QString lobby_id;  // join: the lobby asked for
    };

    explicit EOSLobbyVoiceRoom(QObject *parent = nullptr);
    ~EOSLobbyVoiceRoom() override;

    void bind(DedicatedLobbyService *value);
    bool active() const;
    void stop();
    static bool valid_assignment(const QVariantMap &data, const QString &actor);
    void publish();
    QString begin(const QString &kind);
    // Matches a completion ({"key", "result", "lobby_id"}) to its call; false for a foreign one, else whether
    // the call is still current.
    bool complete(const QVariantMap &data);
    void close_native(OnlineLobby *value);
    void shutdown();
    void update();

    QPointer<OnlineServicesBinding> binding;
    QPointer<DedicatedLobbyService> provider;
    QPointer<DedicatedTransport> transport;
    bool enabled = false;
    std::unique_ptr<OnlineLobby> lobby;
    QString room;
    QString channel;
    QString lobby_owner;
    QString expected_id;
    QStringList actors;
    QHash<QString, bool> participants;
    QHash<QString, bool> talking;
    QString status = IDLE_STATUS;
    qint64 generation = 0;
    qint64 retry_at = 0;
    qint64 deadline = 0;
    QVariantMap pending;
    QHash<QString, Call> calls;
    QHash<QString, qint64> invited;

signals:
    void changed();
    // A call to the binding finished: {"key", "result", "lobby_id"}, delivered after the call returned.
    void completion(const QVariantMap &data);

private:
    void _view(const QVariantMap &view);
    void _packet(const QString &sender, const QVariantMap &data);
    void _lost();
    void _completed(const QVariantMap &data);
    void _created(const QString &key, const QVariantMap &data);
    void _queried(const QString &key, const QVariantMap &data);
    void _joined(const QString &key, const QVariantMap &data);
    QString _own_actor() const;
    QString _view_id() const;
    void _send(const QVariantMap &message);

    std::unique_ptr<OnlineLobby> _take_handle(const QString &key);

    QList<QMetaObject::Connection> bindings;
    bool stopped_for_good = false;
    // Lobbies made or joined by calls whose completion has not been taken yet.
    std::map<QString, std::unique_ptr<OnlineLobby>> handles;
};

}  // namespace kovrat

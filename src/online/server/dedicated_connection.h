#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

namespace kovrat {

class ConfigDocument;
class DedicatedLobbyService;
class DedicatedSession;
class EOSIdentity;
class RemoteMarket;

// Keeps the device connected to the game server: the first connection, recovery after a loss inside a
// 45-second window with attempts 1, 2, 4 and then 8 s apart (warm resume of the held room or match), a cold
// resume of a saved match after a restart (attempts 0.25 to 1 s apart for 30 s), and a Turkish text when it
// gives up. Deadlines are polled by update() on the monotonic clock; there are no timers.
class DedicatedConnection : public QObject {
    Q_OBJECT

public:
    enum State { CLOSED, CONNECTING, READY, RECOVERING, FAILED };
    static constexpr qint64 RETRY_WINDOW_MS = 45000;
    static constexpr qint64 WARM_ADMISSION_MS = 8000;
    static constexpr qint64 COLD_ADMISSION_MS = 2000;

    // Hands `market` (which must outlive it) to the room service it makes.
    explicit DedicatedConnection(const RemoteMarket &market, QObject *parent = nullptr);
    ~DedicatedConnection() override;

    // Makes the two children, the session and the room service; called once before use.
    void enter_tree();
    static QVariantMap match_hint(const ConfigDocument &cfg);
    bool open(const QString &url, EOSIdentity *provider);
    bool resume_after_restart(const QString &url, EOSIdentity *provider, const QVariantMap &target);
    bool retry();
    void network_restored();
    void close();
    void update();

    State state = CLOSED;
    DedicatedSession *session = nullptr;
    DedicatedLobbyService *lobby = nullptr;
    QPointer<EOSIdentity> identity;
    QString base_url;
    qint64 retry_at = 0;
    qint64 deadline = 0;
    qint64 admission_deadline = 0;
    int attempts = 0;
    QVariantMap cold_target;

signals:
    void connection_ready();
    void session_revoked();
    void changed(const QString &text);
    void failed(const QString &reason);

protected:
    virtual DedicatedSession *create_session();

private:
    bool _attempt();
    bool _something_to_resume() const;
    void _connected(const QString &actor);
    void _resumed();
    void _room_error(const QString &code);
    void _failure(const QString &reason);
    void _give_up(const QString &text, bool close_session);

    const RemoteMarket &_market;
};

}  // namespace kovrat

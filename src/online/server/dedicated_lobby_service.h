#pragma once

#include "online/net/i_lobby_service.h"

#include <QMetaObject>
#include <QPointer>

namespace kovrat {

class DedicatedTransport;
class RemoteMarket;

// The room service of the game server: room list, create, join (with password or invite pass), leave, room
// actions and the one current room with the admin's ban list, chat and the open bot-replacement vote. Every
// message goes to "@server" on the reliable path. Every room view and list row is checked strictly before
// use; a record that fails is dropped whole.
//
// Requests that wait on the server are single: a join while a join or a leave is pending sends nothing, and a
// leave that the server does not answer within LEAVE_TIMEOUT_MS is finished locally. Deadlines are polled by
// update() on the monotonic clock.
class DedicatedLobbyService : public ILobbyService {
    Q_OBJECT

public:
    static constexpr qint64 LEAVE_TIMEOUT_MS = 5000;
    static constexpr qint64 JOIN_TIMEOUT_MS = 10000;
    static constexpr int CHAT_LIMIT = 220;
    static inline const QString SERVER = QStringLiteral("@server");
    static inline const QString NOT_READY = QStringLiteral("Sunucu bağlantısı hazır değil.");

    // Checks skins against the products of `market` (which must outlive it).
    explicit DedicatedLobbyService(const RemoteMarket &market, QObject *parent = nullptr);
    ~DedicatedLobbyService() override;

    void setup(DedicatedTransport *provider);
    bool available() const override;
    void refresh() override;
    void create(const QVariantMap &options) override;
    void join(const QString &room_id, const QString &password = QString()) override;
    void join_invite(const QString &room_id, const QString &token);
    void leave() override;
    void action(const QString &kind, const QVariantMap &data = {}) override;
    // Social requests: {"type": "social_" + kind, "target", "name"}; a report names its reason.
    void social_action(const QString &kind, const QString &target = QString());
    void report_player(const QString &target, const QString &reason);
    // Polls the leave and join deadlines.
    void update();

    bool _send(const QVariantMap &data);
    void _clear();

    // The room error texts; an unknown code comes back as itself.
    static QString error_text(const QString &code);
    static bool valid_replacement_vote(const QVariantMap &data);
    // The strict checks of the server's records.
    static bool valid_room_view(const RemoteMarket &market, const QVariant &value, const QString &own_actor);
    static bool valid_room_row(const QVariant &value);
    // The strict check of the server's social view; the first failing row rejects it whole.
    static bool valid_social(const RemoteMarket &market, const QVariant &value);

    QVariantMap replacement_vote;
    QVariantMap social_view;  // the last accepted view; kept across losses and rooms
    QPointer<DedicatedTransport> transport;
    qint64 leave_deadline_ms = 0;  // 0: no leave pending
    qint64 join_deadline_ms = 0;   // 0: no join or create pending

signals:
    void abandoned();
    void resume_rejected(const QString &code);
    void replacement_vote_changed();
    void share_ready(const QString &room, const QString &token);
    void social_changed();
    void invite_received(const QVariantMap &data);

private:
    void _received(const QString &sender, const QVariantMap &data);
    void _room(const QVariantMap &data);
    void _error(const QVariantMap &data);
    void _lost(const QString &reason);
    void _request_join(QVariantMap message);

    const RemoteMarket &_market;
    QMetaObject::Connection packet_callback;
    QMetaObject::Connection lost_callback;
};

}  // namespace kovrat

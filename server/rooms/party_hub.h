#pragma once

#include "core/catalog/cosmetic_catalog.h"
#include "core/catalog/remote_market.h"
#include "server/rate_window.h"
#include "server/rooms/queue_hub.h"
#include "server/social/social_store.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace kovrat::server {

class RoomHub;

// Parties: up to three friends who play 2v2 or 3v3 together. The "party_" messages of admitted actors create a
// party, choose its mode, set readiness, invite a friend (online, a friend in the social store, not blocked
// either way), answer an invitation, leave, and let the leader start one quick match search for all members,
// who the matchmaker then seats on one team. Leader-only requests (mode, search, invite) are checked against
// the sender. While the party's search runs it is locked: no mode, readiness or invitation changes.
//
// Every change sends each member the party state {"type": "party", "schema": 1, "id", "leader", "locked",
// "mode", "members"}; a refusal answers {"type": "party_error", "code"}; an invitation reaches its target as
// {"type": "party_invite"} and is listed in its social view (invitations_of).
class PartyHub : public QObject {
    Q_OBJECT

public:
    static constexpr int MAX_MEMBERS = 3;
    static constexpr qint64 INVITE_MS = 60000;
    static constexpr int INVITE_BURST = 5;
    static constexpr qint64 INVITE_WINDOW_MS = 60000;
    using Sender = std::function<void(const QString &actor, const QVariantMap &message)>;

    PartyHub(SocialStore store, RoomHub &rooms, QueueHub &queues, Sender sender, QObject *parent = nullptr);

    static QStringList message_types();
    void receive(const QString &actor, const QVariantMap &message);
    // The actor's socket closed: it leaves its party, and invitations to it lapse.
    void disconnected(const QString &actor);
    void advance_to(qint64 now_ms);
    // The actor's pending party invitation as its social view lists it (at most one, the latest).
    QVariantList invitations_of(const QString &actor) const;
    QString party_of(const QString &actor) const { return actor_parties.value(actor); }
    // The actor's party as a team roster (the cups register teams by it): its leader, its members' actors and
    // names in order, its mode and whether every member is ready; none when the actor is in no party.
    struct Roster {
        QString leader;
        QStringList actors;
        QStringList names;
        int mode = 2;
        bool ready = false;
    };
    std::optional<Roster> roster_of(const QString &actor) const;

    // Whether an actor (one device) is connected now; none: nobody is.
    std::function<bool(const QString &actor)> online;
    // Runs `read` with the social store where the social requests are stored (the database worker, after what
    // was queued there before: a block stored just before an invitation is seen by it), then `done` back on
    // this thread; none: both at once with the hub's own store.
    using StoreRead = std::function<void(const SocialStore &store)>;
    std::function<void(StoreRead read, std::function<void()> done)> read_store;
    qint64 now_ms = 0;

private:
    struct Member {
        QString actor;
        QString name;
        QString skin;
        bool ready = false;
    };
    struct Party {
        QString id;
        QString leader;
        int mode = 2;
        QList<Member> members;
    };
    struct Invite {
        QString token;
        QString party;
        QString sender;
        QString sender_name;
        QString target;
        qint64 expires_ms = 0;
    };

    void _get(const QString &actor, const QVariantMap &message);
    void _create(const QString &actor, const QVariantMap &message);
    void _mode(const QString &actor, const QVariantMap &message);
    void _ready(const QString &actor, const QVariantMap &message);
    void _search(const QString &actor, const QVariantMap &message);
    void _leave(const QString &actor, const QVariantMap &message);
    void _invite(const QString &actor, const QVariantMap &message);
    // What an invitation needs of the social records, read where they are stored.
    struct InviteCheck {
        bool friends = false;
        bool blocked = true;
        QStringList devices;  // the target's account's devices
        QString sender_name;
    };
    void _invite_checked(const QString &actor, const QString &target, const QString &party_id, const InviteCheck &check);
    void _accept(const QString &actor, const QVariantMap &message);
    void _accept_named(const QString &actor, const QString &account, const QVariantMap &message, const QString &name);
    void _decline(const QString &actor, const QVariantMap &message);
    void _decline_for(const QString &actor, const QString &account, const QVariantMap &message);

    void _error(const QString &actor, const QString &code);
    QVariantMap _state_of(const QString &actor) const;
    void _send_state(const QString &actor);
    void _broadcast(const Party &party);
    // The sender's party when it leads it; otherwise answers the refusal and gives none.
    Party *_led(const QString &actor);
    Party *_own(const QString &actor);
    bool _locked(const Party &party) const;
    void _remove(const QString &actor);
    // The actor's display name in `social` ("Oyuncu" when it has none).
    static QString _name_in(const SocialStore &social, const QString &actor);
    void _read(StoreRead read, std::function<void()> done);
    bool _is_online(const QString &actor) const { return online && online(actor); }

    using Handler = void (PartyHub::*)(const QString &actor, const QVariantMap &message);
    QHash<QString, Handler> handlers;
    SocialStore store;
    RoomHub &rooms;
    QueueHub &queues;
    Sender send;
    QHash<QString, Party> parties;
    QHash<QString, QString> actor_parties;  // actor -> party id
    QList<Invite> invites;
    RateWindow invite_log{INVITE_BURST, INVITE_WINDOW_MS};
    // Skins are checked against the built-in ones only, like the rooms': every client knows them.
    const RemoteMarket market;
    const CosmeticCatalog catalog{market};
};

}  // namespace kovrat::server

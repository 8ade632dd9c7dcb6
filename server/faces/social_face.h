#pragma once

#include "core/catalog/cosmetic_catalog.h"
#include "core/catalog/remote_market.h"
#include "server/rate_window.h"
#include "server/social/social_store.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QVariantMap>

#include <functional>

namespace kovrat::server {

class RoomHub;

// The social messages on the socket: "social_get" and the other "social_" requests of admitted actors change
// and read their friends, requests, blocks and notifications in the store, "social_report" files a report,
// and "social_invite" sends a friend (online, not blocked either way) an invitation into the sender's room,
// with a pass of that room as its invite links carry. Reports and invitations are rate-limited. After a change
// both sides get their fresh view when online. A refused request answers {"type": "error", "code": CODE} and
// changes nothing. When a match starts its players become each other's recent players.
//
// The face may live on a thread of its own with a store of its own (the server's database worker): what it
// needs of the rooms and the sockets it then reads through `on_main`, which runs a call on their thread and
// waits for it, and its sender only queues the messages for that thread. Nothing there waits on it.
class SocialFace : public QObject {
    Q_OBJECT

public:
    static constexpr int REPORT_BURST = 5;
    static constexpr qint64 REPORT_WINDOW_MS = 60000;
    static constexpr int INVITE_BURST = 5;
    static constexpr qint64 INVITE_WINDOW_MS = 60000;
    static constexpr int MAX_PLAYERS = 12;
    using Sender = std::function<bool(const QString &actor, const QVariantMap &message)>;

    SocialFace(SocialStore store, RoomHub &rooms, Sender sender, QObject *parent = nullptr);

    static QStringList message_types();
    void receive(const QString &actor, const QVariantMap &message, qint64 now_ms);
    // The socket admitted `actor`: others may name it from now on.
    void admitted(const QString &actor);
    QVariantMap view_of(const QString &actor) const;
    bool blocked_either(const QString &a, const QString &b) const { return store.blocked_either(a, b); }
    // Whether the actor, or any device of the account, is connected.
    bool reachable(const QString &id) const { return reachable_in(store, online, id); }
    // The same through another store: the one of the thread that asks.
    static bool reachable_in(const SocialStore &store, const std::function<bool(const QString &actor)> &online,
                             const QString &id);

    // Runs a call where the rooms and the sockets live and waits for it; none: they live on this thread.
    std::function<void(const std::function<void()> &call)> on_main;

    // Whether an actor is connected to this server now; none: nobody is.
    std::function<bool(const QString &actor)> online;
    // The actor's pending party invitations for its view; none: there are none.
    std::function<QVariantList(const QString &actor)> party_invites;
    // Unix seconds of the records (tests move it).
    std::function<qint64()> wall_clock;

signals:
    // A block was stored or lifted: what reads the blocks elsewhere (the voice relay) reads them again.
    void blocks_changed();

private:
    void _error(const QString &actor, const QString &code);
    void _invite(const QString &actor, const QString &target, qint64 now_ms);
    void _match_started(const QString &room_id, const QVariantMap &players);
    // Whether any device of the account (or the actor itself) is connected.
    bool _is_online(const QString &account) const;
    // Which of `actors` are connected, read where the sockets live.
    QList<bool> _online(const QStringList &actors) const;
    void _main(const std::function<void()> &call) const;
    // Sends the fresh view to every connected device of the account.
    void _push_view(const QString &account);
    QVariantList _players(const QString &actor) const;
    QVariantList _friends(const QVariantList &rows) const;

    SocialStore store;
    RoomHub &rooms;
    Sender send;
    // Skins are checked against the built-in ones only, like the rooms': every client knows them.
    const RemoteMarket market;
    const CosmeticCatalog catalog{market};
    RateWindow reports{REPORT_BURST, REPORT_WINDOW_MS};
    RateWindow invites{INVITE_BURST, INVITE_WINDOW_MS};
};

}  // namespace kovrat::server

#include "server/faces/social_face.h"

#include "core/base/display_name.h"
#include "core/base/strict.h"
#include "server/rooms/room_hub.h"
#include "protocol/message_keys.h"

#include <QDateTime>

#include <algorithm>

namespace kovrat::server {

namespace {


// Account codes have one form, lower case: an upper-case copy would be a second account for the same player.
bool account_code(const QString &value) { return Strict::hex(value, 32).has_value(); }

}  // namespace

SocialFace::SocialFace(SocialStore social_store, RoomHub &room_hub, Sender sender, QObject *parent)
    : QObject(parent), wall_clock([] { return QDateTime::currentSecsSinceEpoch(); }), store(std::move(social_store)),
      rooms(room_hub), send(std::move(sender)) {
    connect(&rooms, &RoomHub::match_started, this, &SocialFace::_match_started);
}

QStringList SocialFace::message_types() {
    return {MessageKeys::SOCIAL_GET,    MessageKeys::SOCIAL_READ,   MessageKeys::SOCIAL_REQUEST,
            MessageKeys::SOCIAL_ACCEPT, MessageKeys::SOCIAL_REMOVE, MessageKeys::SOCIAL_INVITE,
            MessageKeys::SOCIAL_BLOCK,  MessageKeys::SOCIAL_UNBLOCK, MessageKeys::SOCIAL_DISMISS,
            MessageKeys::SOCIAL_REPORT};
}

void SocialFace::admitted(const QString &actor) {
    store.remember_actor(actor, wall_clock());  // a failure is logged by the store's query
}

void SocialFace::_error(const QString &actor, const QString &code) {
    send(actor, {{MessageKeys::TYPE, MessageKeys::ERROR}, {MessageKeys::CODE, code}});
}

void SocialFace::_main(const std::function<void()> &call) const {
    if (on_main) {
        on_main(call);
    } else {
        call();
    }
}

QList<bool> SocialFace::_online(const QStringList &actors) const {
    QList<bool> connected(actors.size(), false);
    if (!online) return connected;
    _main([&] {
        for (qsizetype i = 0; i < actors.size(); ++i) connected[i] = online(actors.at(i));
    });
    return connected;
}

// The people in the actor's room, so that an actor id seen in a room leads to its account.
QVariantList SocialFace::_players(const QString &actor) const {
    QVariantList players;
    QVariantMap members;
    _main([&] {
        if (const RoomHub::Room *room = rooms.room(rooms.room_of(actor))) members = room->state.members;
    });
    for (auto it = members.cbegin(); it != members.cend() && players.size() < MAX_PLAYERS; ++it) {
        const QVariantMap member = it.value().toMap();
        if (it.key() == actor || member.value(MessageKeys::BOT).toBool() || !account_code(it.key())) continue;
        players.append(QVariantMap{{MessageKeys::ACCOUNT, store.account_of(it.key())},
                                   {MessageKeys::NAME, DisplayName::clean(member.value(MessageKeys::NAME).toString())},
                                   {MessageKeys::ACTOR, it.key()},
                                   {MessageKeys::TEAM, std::clamp(member.value(MessageKeys::TEAM).toInt(), 0, 2)},
                                   {MessageKeys::SKIN, catalog.disk(member.value(MessageKeys::DISK_SKIN))}});
    }
    return players;
}

// Friends as their friends see them now: whether they are connected, and the disc they have in their room,
// or else the one they last played with.
QVariantList SocialFace::_friends(const QVariantList &rows) const {
    QList<QStringList> actors;  // each friend's devices, from the store
    for (const QVariant &row : rows) actors.append(store.actors_of(row.toMap().value(MessageKeys::ACCOUNT).toString()));
    QList<bool> connected(rows.size(), false);
    QList<QStringList> connected_devices(rows.size());
    QList<QVariant> skins;
    for (const QVariant &row : rows) skins.append(row.toMap().value(MessageKeys::SKIN));
    _main([&] {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            for (const QString &friend_actor : actors.at(i)) {
                if (online && online(friend_actor)) {
                    connected[i] = true;
                    connected_devices[i].append(friend_actor);
                }
                const RoomHub::Room *room = rooms.room(rooms.room_of(friend_actor));
                if (room && room->state.members.contains(friend_actor)) {
                    skins[i] = room->state.members.value(friend_actor).toMap().value(MessageKeys::DISK_SKIN);
                }
            }
        }
    });
    QVariantList friends;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QVariantMap contact = rows.at(i).toMap();
        contact.insert(QStringLiteral("online"), connected.at(i));
        // The connected devices' actor ids, which a party's members go by: the party page offers no
        // invitation to a friend already in the party.
        contact.insert(QStringLiteral("actors"), QVariant(connected_devices.at(i)));
        contact.insert(MessageKeys::SKIN, catalog.disk(skins.at(i)));
        friends.append(contact);
    }
    return friends;
}

bool SocialFace::_is_online(const QString &account) const {
    if (!online) return false;
    const QList<bool> connected = _online(store.actors_of(account));
    return connected.contains(true);
}

bool SocialFace::reachable_in(const SocialStore &store, const std::function<bool(const QString &)> &online,
                              const QString &id) {
    if (!online) return false;
    for (const QString &actor : store.actors_of(store.account_of(id))) {
        if (online(actor)) return true;
    }
    return false;
}

void SocialFace::_push_view(const QString &account) {
    const QStringList actors = store.actors_of(account);
    const QList<bool> connected = _online(actors);
    for (qsizetype i = 0; i < actors.size(); ++i) {
        const QString &actor = actors.at(i);
        if (!online || connected.at(i)) send(actor, {{MessageKeys::TYPE, MessageKeys::SOCIAL}, {MessageKeys::VIEW, view_of(actor)}});
    }
}

// The social records are the server account's, so that every device of the account sees them and the
// player cards and searches (which name accounts) lead to the same people; the socket knows its actor.
QVariantMap SocialFace::view_of(const QString &actor) const {
    QVariantMap view = store.view(store.account_of(actor), wall_clock());
    view.insert(QStringLiteral("friends"), _friends(view.value(QStringLiteral("friends")).toList()));
    view.insert(QStringLiteral("players"), _players(actor));
    if (party_invites) {
        // An invitation may name the device or its account.
        const QString account = store.account_of(actor);
        QVariantList invitations;
        _main([&] {
            invitations = party_invites(actor);
            if (invitations.isEmpty() && account != actor) invitations = party_invites(account);
        });
        view.insert(QStringLiteral("party_invites"), invitations);
    }
    return view;
}

void SocialFace::receive(const QString &actor, const QVariantMap &message, qint64 now_ms) {
    const QString kind = message.value(MessageKeys::TYPE).toString().mid(7);  // after "social_"
    const QVariant raw_target = message.value(MessageKeys::TARGET);
    const QString target = raw_target.typeId() == QMetaType::QString ? raw_target.toString() : QString();
    const qint64 now = wall_clock();
    const QString name = DisplayName::clean(message.value(MessageKeys::NAME).toString());
    const QString me = store.account_of(actor);
    store.remember_name(me, name, now);

    QString code;
    bool touches_target = true;  // the target is another account whose view changes too
    if (kind == QLatin1String("get")) {
        touches_target = false;
    } else if (kind == QLatin1String("read")) {
        code = store.mark_read(me);
        touches_target = false;
    } else if (kind == QLatin1String("dismiss")) {
        code = store.dismiss(me, target);
        touches_target = false;
    } else if (kind == QLatin1String("request")) {
        code = store.request(me, target, now);
    } else if (kind == QLatin1String("accept")) {
        code = store.accept(me, target, now);
    } else if (kind == QLatin1String("remove")) {
        code = store.remove(me, target);
    } else if (kind == QLatin1String("block")) {
        code = store.block(me, target, now);
    } else if (kind == QLatin1String("unblock")) {
        code = store.unblock(me, target);
    } else if (kind == QLatin1String("invite")) {
        return _invite(actor, target, now_ms);
    } else if (kind == QLatin1String("report")) {
        if (!reports.allows(actor, now_ms)) return _error(actor, QStringLiteral("RATE_LIMIT"));
        code = store.report(me, target, message.value(MessageKeys::REASON).toString(), now);
        if (!code.isEmpty()) return _error(actor, code);
        reports.record(actor, now_ms);
        return;
    } else {
        code = SocialStore::REJECTED;
    }
    if (!code.isEmpty()) return _error(actor, code);
    // Before the answer: a client that hears its block is stored finds it in force.
    if (kind == QLatin1String("block") || kind == QLatin1String("unblock")) emit blocks_changed();
    send(actor, {{MessageKeys::TYPE, MessageKeys::SOCIAL}, {MessageKeys::VIEW, view_of(actor)}});
    if (touches_target && account_code(target) && store.account_of(target) != me) _push_view(store.account_of(target));
}

void SocialFace::_invite(const QString &actor, const QString &target_id, qint64 now_ms) {
    const QString me = store.account_of(actor);
    const QString target = store.account_of(target_id);
    if (!account_code(target) || target == me || store.blocked_either(me, target)) {
        return _error(actor, SocialStore::REJECTED);
    }
    // The room is looked up by its id in each call on the rooms' thread: it may close between two of them.
    QString room_id;
    _main([&] {
        const RoomHub::Room *room = rooms.room(rooms.room_of(actor));
        if (room && room->state.members.contains(actor)) room_id = room->state.id;
    });
    if (room_id.isEmpty() || !store.friends(me, target)) {
        return _error(actor, QStringLiteral("FRIEND_INVITE_REJECTED"));
    }
    if (!_is_online(target)) return _error(actor, QStringLiteral("FRIEND_OFFLINE"));
    if (!invites.allows(actor, now_ms)) return _error(actor, QStringLiteral("RATE_LIMIT"));
    // The pass is the one the room's invite links carry, so the room's own rules decide who may hand one out.
    QString token;
    _main([&] {
        RoomHub::Room *room = rooms.room(room_id);
        if (room && room->state.members.contains(actor)) token = room->state.issue_share(actor, double(rooms.now_ms) / 1000.0);
    });
    if (token.isEmpty()) return _error(actor, QStringLiteral("FRIEND_INVITE_REJECTED"));
    const qint64 now = wall_clock();
    const QString code = store.invite_notice(target, me, room_id, token, now, now + qint64(RoomState::SHARE_SECONDS));
    if (!code.isEmpty()) return _error(actor, code);
    invites.record(actor, now_ms);
    const QStringList target_actors = store.actors_of(target);
    QList<QStringList> devices;  // what each target actor stands for when its connection is asked
    for (const QString &target_actor : target_actors) devices.append(store.actors_of(target_actor));
    QList<bool> reached(target_actors.size(), false);
    _main([&] {
        RoomHub::Room *room = rooms.room(room_id);
        for (qsizetype i = 0; i < target_actors.size(); ++i) {
            if (room) room->state.add_invite(target_actors.at(i));
            for (const QString &device : devices.at(i)) {
                if (online && online(device)) reached[i] = true;
            }
        }
    });
    for (qsizetype i = 0; i < target_actors.size(); ++i) {
        if (!reached.at(i)) continue;
        send(target_actors.at(i), {{MessageKeys::TYPE, MessageKeys::FRIEND_INVITE}, {MessageKeys::ROOM, room_id},
                                   {MessageKeys::TOKEN, token}});
    }
    _push_view(target);
}

// Recorded at the start rather than the end: the view a client asks for when its match starts already lists
// its co-players, and a match left, abandoned or closed before its end still made them co-players.
void SocialFace::_match_started(const QString &, const QVariantMap &players) {
    QList<RecentPlayers::Player> accounts;
    for (auto it = players.cbegin(); it != players.cend(); ++it) {
        const QVariantMap member = it.value().toMap();
        accounts.append({store.account_of(it.key()), DisplayName::clean(member.value(MessageKeys::NAME).toString()),
                         catalog.disk(member.value(MessageKeys::DISK_SKIN))});
    }
    store.record_match(accounts, wall_clock());
}

}  // namespace kovrat::server

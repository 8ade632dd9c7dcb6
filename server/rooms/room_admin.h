#pragma once

#include "server/rooms/room_hub.h"

#include <optional>

namespace kovrat::server {

// The requests that manage a room rather than play in it: invitations, bots, handing the admin role on, kicks
// and bans, pauses and bringing a spectator back onto a team. The room's own rules (RoomState) decide who may;
// this class carries the hub's side: its records, the running match and the answers.
class RoomAdmin {
public:
    explicit RoomAdmin(RoomHub &hub);

    // The target of a room action: one of the server's 32-digit actor ids, or an id it gave to a bot.
    static std::optional<QString> target_of(const QVariant &value);
    // A team number from 0 to `highest`.
    static std::optional<int> team_of(const QVariant &value, int highest);

    void invite(const QString &actor, const QVariantMap &message);
    void add_bot(const QString &actor, const QVariantMap &message);
    void admin(const QString &actor, const QVariantMap &message);
    // "kick" and "ban" alike: the message's type tells which.
    void kick(const QString &actor, const QVariantMap &message);
    void unban(const QString &actor, const QVariantMap &message);
    void pause(const QString &actor, const QVariantMap &message);
    void restore_spectator(const QString &actor, const QVariantMap &message);

private:
    RoomHub &hub;
};

}  // namespace kovrat::server

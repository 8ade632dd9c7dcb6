/*
 * Carries out the room management messages that RoomHub dispatches by type. A handler finds the
 * sender's own room, parses the fields it needs and, except for pausing, lets RoomState accept or
 * refuse the change; a refusal goes back to the sender as an error. Only after acceptance do the
 * hub's maps and the running match follow, and messages to clients go out last, so that they show
 * the finished change. No state is kept here besides the reference to the hub.
 */
#include "server/rooms/room_admin.h"

#include "core/base/seeded_random.h"
#include "core/base/strict.h"
#include "core/bots/bot_profiles.h"
#include "core/sim/game_config.h"
#include "protocol/message_keys.h"
#include "server/rooms/match_loop.h"

#include <QRegularExpression>

namespace kovrat::server {

// The optional prefix admits the ids that add_bot makes: "bot-" and 16 random bytes written as 32
// hex digits.
std::optional<QString> RoomAdmin::target_of(const QVariant &value) {
    static const QRegularExpression form(QStringLiteral("^(bot-)?[0-9a-f]{32}$"));
    return Strict::matching(value, form);
}

// The caller sets the range: with `highest` 1 a team of 2 is refused, while the hub's own team
// request passes 2 and accepts it.
std::optional<int> RoomAdmin::team_of(const QVariant &value, int highest) {
    const std::optional<qint64> team = Strict::whole(value, 0, highest);
    return team ? std::optional<int>(int(*team)) : std::nullopt;
}

RoomAdmin::RoomAdmin(RoomHub &room_hub) : hub(room_hub) {}

void RoomAdmin::invite(const QString &actor, const QVariantMap &message) {
    RoomHub::Room *own = hub._own_room(actor);
    const std::optional<QString> target = target_of(message.value(MessageKeys::ACTOR));
    // add_invite comes last because it changes the room: the checks before it must already have
    // passed. Success sends no answer.
    if (!own || !target || own->state.admin_id != actor || !own->state.add_invite(*target)) {
        return hub._error(actor, QStringLiteral("ACTION_REJECTED"));
    }
}

void RoomAdmin::add_bot(const QString &actor, const QVariantMap &message) {
    RoomHub::Room *own = hub._own_room(actor);
    const std::optional<int> team = team_of(message.value(MessageKeys::TEAM), 1);
    // The bot's level, one of the four (0 "Kolay" to 3 "Efsane"); the room's usual one when not given.
    const QVariant asked = message.value(QStringLiteral("level"));
    // Only a missing level falls back to the default; one that is present but out of range, such
    // as 4, refuses the request.
    const std::optional<qint64> level = asked.isValid() ? Strict::whole(asked, 0, 3) : RoomHub::BOT_LEVEL;
    if (!own || !team || !level) return hub._error(actor, QStringLiteral("ACTION_REJECTED"));
    if (own->state.started) return hub._error(actor, QStringLiteral("MATCH_LOCKED"));
    QStringList taken;
    for (const QVariant &member : std::as_const(own->state.members)) {
        taken.append(member.toMap().value(MessageKeys::ACCOUNT).toString());
    }
    // The seed follows the member count, so a room of three draws from SEED + 3 and the next bot
    // from SEED + 4.
    SeededRandom rng(quint64(GameConfig::SEED) + quint64(own->state.members.size()));
    const QVariantMap profile = BotProfiles::choose(rng, taken);
    const QString bot = QStringLiteral("bot-") + RoomState::secure_hex(16);
    // The state must take the bot first: a refused bot leaves no level and no actor_rooms entry
    // behind.
    if (!own->state.add_bot(hub.catalog, actor, bot, profile, *team)) {
        return hub._error(actor, QStringLiteral("ACTION_REJECTED"));
    }
    own->bot_levels.insert(bot, *level);
    hub.actor_rooms.insert(bot, own->state.id);
    hub._broadcast_view(*own);
}

void RoomAdmin::admin(const QString &actor, const QVariantMap &message) {
    RoomHub::Room *own = hub._own_room(actor);
    const std::optional<QString> target = target_of(message.value(MessageKeys::ACTOR));
    if (!own || !target || !own->state.transfer_admin(actor, *target)) {
        return hub._error(actor, QStringLiteral("ACTION_REJECTED"));
    }
    // The former admin gets an empty ban list. _send_management addresses whoever is admin now, so
    // after the transfer the real list reaches the new one.
    hub.send(actor, {{MessageKeys::TYPE, MessageKeys::MANAGEMENT},
                     {MessageKeys::ROOM, own->state.id},
                     {MessageKeys::BANS, QVariantList{}}});
    hub._send_management(*own);
    hub._broadcast_view(*own);
}

void RoomAdmin::kick(const QString &actor, const QVariantMap &message) {
    RoomHub::Room *own = hub._own_room(actor);
    const std::optional<QString> target = target_of(message.value(MessageKeys::ACTOR));
    const bool ban = message.value(MessageKeys::TYPE).toString() == QLatin1String("ban");
    if (!own || !target || !own->state.remove(actor, *target, ban)) {
        return hub._error(actor, QStringLiteral("ACTION_REJECTED"));
    }
    // The room already let the member go; the hub's own records and the match follow.
    hub.actor_rooms.remove(*target);
    if (own->match) own->match->players.remove(*target);
    MatchLoop::forget_bot(*own, *target);
    // The removed member is no longer among those the broadcast below reaches, so it is told
    // separately; a bot has no client to tell.
    if (!target->startsWith(QLatin1String("bot-"))) hub.send(*target, {{MessageKeys::TYPE, MessageKeys::REMOVED}});
    if (ban) hub._send_management(*own);
    hub._broadcast_view(*own);
}

void RoomAdmin::unban(const QString &actor, const QVariantMap &message) {
    RoomHub::Room *own = hub._own_room(actor);
    const std::optional<QString> target = target_of(message.value(MessageKeys::ACTOR));
    if (!own || !target || !own->state.unban(actor, *target)) return hub._error(actor, QStringLiteral("ACTION_REJECTED"));
    hub._send_management(*own);
}

void RoomAdmin::pause(const QString &actor, const QVariantMap &message) {
    RoomHub::Room *own = hub._own_room(actor);
    const std::optional<bool> paused = Strict::boolean(message.value(MessageKeys::PAUSED));
    if (!own || !paused || own->state.admin_id != actor || !own->state.started || !own->match ||
        own->match->finished) {
        return hub._error(actor, QStringLiteral("ACTION_REJECTED"));
    }
    // A repeated pause must not move paused_at_ms: paused at 5000, again at 8000 and resumed at
    // 9000, the origin would move by 1000 instead of 4000.
    if (own->state.paused == *paused) return;
    own->state.paused = *paused;
    // Paused time is not caught up afterwards: the loop's origin moves on by the pause.
    if (*paused) {
        own->paused_at_ms = hub.now_ms;
    } else {
        // With an origin of 1000, a pause at 5000 and a resume at 9000, the origin becomes 5000:
        // the match is 4000 ms old before and after.
        own->loop_origin_ms += hub.now_ms - own->paused_at_ms;
    }
    hub._broadcast_view(*own);
}

void RoomAdmin::restore_spectator(const QString &actor, const QVariantMap &message) {
    RoomHub::Room *own = hub._own_room(actor);
    const std::optional<QString> target = target_of(message.value(MessageKeys::ACTOR));
    const std::optional<int> team = team_of(message.value(MessageKeys::TEAM), 1);
    if (!own || !target || !team || !own->state.restore_spectator(actor, *target, *team)) {
        return hub._error(actor, QStringLiteral("ACTION_REJECTED"));
    }
    // A target whose disc is still in the match is not added a second time; without a match only
    // the room's state changes.
    if (own->match && !own->match->players.contains(*target)) own->match->add_player(*target, *team);
    hub._broadcast_view(*own);
}

}  // namespace kovrat::server

#include "server/rooms/room_hub.h"

#include "core/wire/match_snapshot.h"
#include "server/rooms/snapshot_text.h"

#include "core/base/display_name.h"
#include "core/base/log.h"
#include "core/base/seeded_random.h"
#include "core/base/strict.h"
#include "core/bots/bot_profiles.h"
#include "core/sim/game_config.h"
#include "protocol/dedicated_wire.h"
#include "protocol/message_keys.h"

#include <QRandomGenerator>
#include <QRegularExpression>

// Sections:
//   1. helpers: messages, id checks, join errors and trimmed states
//   2. dispatch and lookups: receive, rooms, views and rows, broadcasts
//   3. room life: list, create, join, leave, disconnect, resume
//   4. member requests: input, ready, start, team, skin, cosmetics, chat, invite, bots, admin, kick, bans
//   5. pauses, spectators and replacement votes
//   6. queue rooms and share invites
//   7. matches: start, stepping, snapshots, bot driving and finishing

namespace kovrat::server {

namespace {


QVariantMap message_of(const QString &type, QVariantMap fields = {}) {
    fields.insert(MessageKeys::TYPE, type);
    return fields;
}

std::optional<QString> room_id(const QVariant &value) { return Strict::hex(value, 24, true); }

// Target actor ids of room actions: the server's 32-digit actor ids, or the ids it gave to bots.
std::optional<QString> actor_id(const QVariant &value) {
    static const QRegularExpression form(QStringLiteral("^(bot-)?[0-9a-f]{32}$"));
    return Strict::matching(value, form);
}

std::optional<int> team_of(const QVariant &value, int highest) {
    const std::optional<qint64> team = Strict::whole(value, 0, highest);
    return team ? std::optional<int>(int(*team)) : std::nullopt;
}

// What the client shows for a refused join, by the room's own join code.
// A match is over once it is finished and the celebration of its last goal has run out: until then the loop
// goes on stepping it, so that every member sees the celebration end as a local match plays it out.
bool match_over(const MatchSimulation &match) { return match.finished && match.celebration <= 0.0; }

QString join_error(const QString &code) {
    if (code == QLatin1String("PASSWORD_INVALID")) return QStringLiteral("BAD_PASSWORD");
    if (code == QLatin1String("SKIN_INVALID") || code == QLatin1String("RESERVATION_EXPIRED")) {
        return QStringLiteral("JOIN_REJECTED");
    }
    return code;  // FULL, BANNED, INVITE_REQUIRED, RATE_LIMIT
}

// The snapshot keys a reader takes at their default when they are absent, with that default: a broadcast leaves
// them out while they hold it (most of a match). "match_stats" stays: its presence is itself read.
void drop_defaults(QVariantMap &state) {
    static const QStringList EMPTY_WHEN_DEFAULT = {
        QStringLiteral("event_state"),  QStringLiteral("effects"),   QStringLiteral("last_ball_touch"),
        QStringLiteral("goal_record"),  QStringLiteral("last_shot"), QStringLiteral("goal_show"),
        QStringLiteral("assist_touch"), QStringLiteral("goal_assist")};
    static const QList<std::pair<QString, qint64>> WHOLE_DEFAULTS = {
        {QStringLiteral("kickoff"), 0},    {QStringLiteral("kickoff_team"), -1}, {QStringLiteral("kickoff_until"), 0},
        {QStringLiteral("effect_seq"), 0}, {QStringLiteral("stoppage"), 0}};
    for (const QString &key : EMPTY_WHEN_DEFAULT) {
        const auto found = state.constFind(key);
        if (found == state.cend()) continue;
        const QVariant &value = found.value();
        const bool empty = value.typeId() == QMetaType::QVariantList  ? value.toList().isEmpty()
                           : value.typeId() == QMetaType::QVariantMap ? value.toMap().isEmpty()
                           : value.typeId() == QMetaType::QString     ? value.toString().isEmpty()
                                                                      : false;
        if (empty) state.remove(key);
    }
    for (const auto &[key, whole] : WHOLE_DEFAULTS) {
        const auto found = state.constFind(key);
        if (found != state.cend() && (found->typeId() == QMetaType::LongLong || found->typeId() == QMetaType::Int) &&
            found->toLongLong() == whole) {
            state.remove(key);
        }
    }
    if (state.value(QStringLiteral("gameplay")) == QVariant(QStringLiteral("classic"))) state.remove(QStringLiteral("gameplay"));
    if (state.value(QStringLiteral("finish_reason")) == QVariant(QStringLiteral("normal"))) {
        state.remove(QStringLiteral("finish_reason"));
    }
}

}  // namespace

// --- dispatch and lookups ---

RoomHub::RoomHub(Sender sender, QObject *parent) : QObject(parent), send(std::move(sender)) {
    handlers = {
        {MessageKeys::LIST, &RoomHub::_list},
        {MessageKeys::CREATE, &RoomHub::_create},
        {MessageKeys::JOIN, &RoomHub::_join},
        {MessageKeys::LEAVE, &RoomHub::_leave},
        {MessageKeys::RESUME, &RoomHub::_resume},
        {MessageKeys::INPUT, &RoomHub::_input},
        {MessageKeys::READY, &RoomHub::_ready},
        {MessageKeys::START, &RoomHub::_start},
        {MessageKeys::TEAM, &RoomHub::_team},
        {MessageKeys::SKIN, &RoomHub::_skin},
        {MessageKeys::COSMETICS, &RoomHub::_cosmetics},
        {MessageKeys::CHAT, &RoomHub::_chat},
        {MessageKeys::INVITE, &RoomHub::_invite},
        {MessageKeys::ADD_BOT, &RoomHub::_add_bot},
        {MessageKeys::ADMIN, &RoomHub::_admin},
        {MessageKeys::KICK, &RoomHub::_kick},
        {MessageKeys::BAN, &RoomHub::_ban},
        {MessageKeys::UNBAN, &RoomHub::_unban},
        {MessageKeys::PAUSE, &RoomHub::_pause},
        {MessageKeys::RESTORE_SPECTATOR, &RoomHub::_restore_spectator},
        {MessageKeys::REPLACEMENT_VOTE, &RoomHub::_replacement_vote},
        {MessageKeys::RESET, &RoomHub::_reset},
        {MessageKeys::SHARE_INVITE, &RoomHub::_share_invite},
    };
}

RoomHub::~RoomHub() = default;

void RoomHub::_refresh_market() {
    if (!market_source) return;
    const std::optional<Market> served = market_source();
    if (!served || served->catalog.revision == market.revision()) return;
    market.install(served->envelope, served->catalog, false);
}

void RoomHub::receive(const QString &actor, const QVariantMap &message) {
    const QString type = message.value(MessageKeys::TYPE).toString();
    const auto handler = handlers.constFind(type);
    if (handler == handlers.cend()) return;
    // Only the requests that name cosmetics look at the served market.
    if (type == MessageKeys::CREATE || type == MessageKeys::JOIN || type == MessageKeys::SKIN ||
        type == MessageKeys::COSMETICS || type == MessageKeys::ADD_BOT) {
        _refresh_market();
    }
    (this->*handler.value())(actor, message);
}

const RoomHub::Room *RoomHub::room(const QString &id) const {
    const auto found = rooms.constFind(id);
    return found == rooms.cend() ? nullptr : found.value().get();
}

RoomHub::Room *RoomHub::room(const QString &id) {
    const auto found = rooms.find(id);
    return found == rooms.end() ? nullptr : found.value().get();
}

RoomHub::Room *RoomHub::_own_room(const QString &actor) {
    Room *found = room(actor_rooms.value(actor));
    return found && found->state.members.contains(actor) ? found : nullptr;
}

void RoomHub::_error(const QString &actor, const QString &code) {
    send(actor, message_of(MessageKeys::ERROR, {{MessageKeys::CODE, code}}));
}

QVariantMap RoomHub::view_of(const Room &room, qint64 now_ms) {
    QVariantMap view = room.state.public_data();
    view.insert(MessageKeys::HOST, SERVER);
    view.insert(MessageKeys::MATCHMAKING, room.matchmaking);
    view.insert(MessageKeys::RANKED, room.ranked);
    QVariantMap cup;
    if (room.cup) {
        // The ceremony runs from the room's opening to its kickoff; "overtime" marks the golden-goal phase.
        const qint64 left = room.state.started ? 0 : std::clamp<qint64>(room.start_at_ms - now_ms, 0, room.ceremony_ms);
        cup = {{QStringLiteral("overtime"), room.overtime},
               {QStringLiteral("ceremony_ms"), room.ceremony_ms},
               {QStringLiteral("ceremony_remaining_ms"), left}};
    }
    view.insert(MessageKeys::CUP, cup);
    view.insert(MessageKeys::RESULT_ID, room.matchmaking && room.state.started ? room.result_id : QString());
    view.insert(MessageKeys::PARTY_VOICE, QString());
    // The members' map is ordered by id: the order in which they came is a list of its own.
    QVariantList arrival;
    for (const QString &actor : room.state.arrival) arrival.append(actor);
    view.insert(QStringLiteral("arrival"), arrival);
    return view;
}

QVariantMap RoomHub::row_of(const Room &room) {
    const RoomState &state = room.state;
    return {{MessageKeys::ID, state.id},
            {MessageKeys::NAME, state.name},
            {MessageKeys::VISIBILITY, state.visibility},
            {MessageKeys::SIZE, state.size},
            {MessageKeys::COUNT, int(state.members.size())},
            {MessageKeys::CAPACITY, state.capacity()},
            {MessageKeys::GAMEPLAY, state.gameplay},
            {MessageKeys::ARENA_THEME, state.arena_theme}};
}

void RoomHub::_broadcast_view(Room &room) {
    const QVariantMap message = message_of(MessageKeys::ROOM, {{MessageKeys::VIEW, view_of(room, now_ms)}});
    for (const QString &member : room.state.members.keys()) {
        if (!member.startsWith(QLatin1String("bot-"))) send(member, message);
    }
}

void RoomHub::_send_management(Room &room) {
    send(room.state.admin_id, message_of(MessageKeys::MANAGEMENT, {{MessageKeys::ROOM, room.state.id},
                                                        {MessageKeys::BANS, room.state.banned_members()}}));
}

// --- room life ---

void RoomHub::_list(const QString &actor, const QVariantMap &) {
    QVariantList rows;
    for (const auto &entry : std::as_const(rooms)) {
        if (entry->state.visibility != QLatin1String("private") && !entry->matchmaking &&
            !entry->state.members.isEmpty()) {
            rows.append(row_of(*entry));
        }
    }
    std::sort(rows.begin(), rows.end(), [](const QVariant &a, const QVariant &b) {
        return a.toMap().value(MessageKeys::ID).toString() < b.toMap().value(MessageKeys::ID).toString();
    });
    send(actor, message_of(MessageKeys::ROOMS, {{MessageKeys::ROOMS, rows}}));
}

void RoomHub::_create(const QString &actor, const QVariantMap &message) {
    const std::optional<QVariantMap> options = Strict::map(message.value(MessageKeys::OPTIONS));
    if (!options) return _error(actor, QStringLiteral("ACTION_REJECTED"));
    if (!join_log.take(actor, now_ms)) return _error(actor, QStringLiteral("RATE_LIMIT"));
    if (!actor_rooms.value(actor).isEmpty()) _depart(actor, MessageKeys::LEFT);

    QVariantMap settings = *options;
    QString id;
    do {
        id = RoomState::secure_hex(12);
    } while (id.isEmpty() || rooms.contains(id));
    settings.insert(MessageKeys::ID, id);
    // Names other players see are cleaned of control and reordering characters before anything keeps them.
    settings.insert(MessageKeys::NAME, DisplayName::clean(settings.value(MessageKeys::NAME).toString(), 40));
    settings.insert(MessageKeys::PLAYER_NAME,
                    DisplayName::clean(settings.value(MessageKeys::PLAYER_NAME).toString()));
    auto created = std::make_shared<Room>();
    created->state.configure(catalog, actor, settings);
    if (created->state.name.isEmpty()) created->state.name = QStringLiteral("Kovrat room");
    // The server runs the room and its match: no member is its host, so every member may keep a place.
    created->state.host_id = SERVER;
    rooms.insert(id, created);
    actor_rooms.insert(actor, id);
    Log::event(QStringLiteral("room_created"), {{QStringLiteral("room"), id}, {QStringLiteral("gameplay"), created->state.gameplay}});
    _broadcast_view(*created);
    _send_management(*created);
}

void RoomHub::_join(const QString &actor, const QVariantMap &message) {
    const std::optional<QString> id = room_id(message.value(MessageKeys::ROOM));
    Room *target = id ? room(*id) : nullptr;
    if (!target || target->matchmaking) return _error(actor, QStringLiteral("JOIN_REJECTED"));
    if (target->state.members.contains(actor)) return _broadcast_view(*target);
    if (!join_log.take(actor, now_ms)) return _error(actor, QStringLiteral("RATE_LIMIT"));
    if (target->state.started && !target->state.reservations.contains(actor)) {
        return _error(actor, QStringLiteral("MATCH_LOCKED"));
    }
    const QVariant token = message.value(MessageKeys::INVITE_TOKEN);
    const QVariant password = message.value(MessageKeys::PASSWORD);
    const QString name = DisplayName::clean(message.value(MessageKeys::NAME).toString());
    const QString code = target->state.join(catalog, actor, name.isEmpty() ? QStringLiteral("Oyuncu") : name,
                                            password.typeId() == QMetaType::QString ? password.toString() : QString(),
                                            _seconds(),
                                            message.value(MessageKeys::DISK_SKIN).toString(),
                                            token.typeId() == QMetaType::QString ? token.toString() : QString());
    if (code != QLatin1String("OK")) return _error(actor, join_error(code));
    if (!actor_rooms.value(actor).isEmpty() && actor_rooms.value(actor) != *id) _depart(actor, MessageKeys::LEFT);
    actor_rooms.insert(actor, *id);
    _broadcast_view(*target);
}

void RoomHub::_leave(const QString &actor, const QVariantMap &) {
    if (actor_rooms.value(actor).isEmpty()) return send(actor, message_of(MessageKeys::LEFT));
    _depart(actor, MessageKeys::LEFT);
}

// The actor leaves its room (and gives up a kept place); `reply` ("left", or none) goes to it.
void RoomHub::_depart(const QString &actor, const QString &reply) {
    const QString id = actor_rooms.take(actor);
    if (Room *left = room(id)) {
        const QString admin = left->state.admin_id;
        const bool deserting = _desert(*left, actor);
        left->state.leave(actor);
        if (left->match && !deserting) left->match->players.remove(actor);
        if (!left->state.members.isEmpty()) {
            _broadcast_view(*left);
            if (left->state.admin_id != admin) _send_management(*left);
        }
        _drop_if_empty(id);
    }
    if (!reply.isEmpty()) send(actor, {{MessageKeys::TYPE, reply}});
}

// A player leaving a queue's running match leaves its disc behind: its teammates vote at once on a bot
// taking it, and a lone player's disc goes to a bot straight away, so that the match stays a match. Whether the
// disc was kept.
bool RoomHub::_desert(Room &room, const QString &actor) {
    if (!room.matchmaking || !room.match || room.match->finished || !room.state.members.contains(actor)) return false;
    if (actor.startsWith(QLatin1String("bot-")) || !room.match->players.contains(actor)) return false;
    room.deserters.append(actor);
    // Counted as gone since long enough: the next pass of the loop opens the vote.
    room.dropped_ms.insert(actor, now_ms - REPLACEMENT_AFTER_MS);
    room.vote_held.removeAll(actor);
    emit deserted(actor);
    Log::event(QStringLiteral("queue_match_left"), {{QStringLiteral("room"), room.state.id}});
    return true;
}

void RoomHub::_drop_if_empty(const QString &id) {
    Room *found = room(id);
    if (!found) return;
    for (const QString &member : found->state.members.keys()) {
        if (!member.startsWith(QLatin1String("bot-"))) return;
    }
    if (!found->state.reservations.isEmpty()) return;
    for (const QString &member : found->state.members.keys()) actor_rooms.remove(member);
    rooms.remove(id);
    Log::event(QStringLiteral("room_closed"), {{QStringLiteral("room"), id}});
}

void RoomHub::disconnected(const QString &actor) {
    Room *held = room(actor_rooms.value(actor));
    if (!held) return;
    if (held->state.started && held->state.members.contains(actor) && held->state.disconnected(actor, _seconds())) {
        // The disc stays in the match and coasts; the member comes back through "resume", or its teammates
        // may let a bot take it over.
        if (held->match && !held->match->finished) held->dropped_ms.insert(actor, now_ms);
        _broadcast_view(*held);
        _drop_if_empty(held->state.id);
        return;
    }
    _depart(actor, MessageKeys::LEFT);
}

void RoomHub::_resume(const QString &actor, const QVariantMap &message) {
    const std::optional<QString> id = room_id(message.value(MessageKeys::ROOM));
    Room *target = id ? room(*id) : nullptr;
    if (!target) return _error(actor, QStringLiteral("ROOM_EXPIRED"));
    if (target->state.bans.contains(actor)) return _error(actor, QStringLiteral("BANNED"));
    const std::optional<qint64> epoch = Strict::whole(message.value(MessageKeys::EPOCH), 0, 1LL << 40);
    if (!epoch || *epoch != target->state.epoch) return _error(actor, QStringLiteral("MATCH_CHANGED"));
    const QString code = target->state.resume_member(actor, _seconds());
    if (code != QLatin1String("OK")) return _error(actor, code);
    // A member of another room leaves it first: an actor is in one room at a time.
    // Quietly: the client is resuming this room and takes its view next.
    if (!actor_rooms.value(actor).isEmpty() && actor_rooms.value(actor) != *id) _depart(actor, QString());
    actor_rooms.insert(actor, *id);
    target->dropped_ms.remove(actor);
    for (qsizetype i = target->votes.size() - 1; i >= 0; --i) {
        if (target->votes.at(i).target == actor) _close_vote(*target, i, false);
    }
    _broadcast_view(*target);
    if (target->match) {
        QVariantMap state = target->match->snapshot();
        drop_defaults(state);
        send(actor, message_of(MessageKeys::SNAPSHOT, {{MessageKeys::STATE, state}}));
    }
}

// --- member requests ---

void RoomHub::_input(const QString &actor, const QVariantMap &message) { input(actor, InputMessage::from_record(message)); }

void RoomHub::input(const QString &actor, const InputMessage &message) {
    // An input moves only the sender's own disc, in the room it belongs to, in that room's current match.
    Room *own = _own_room(actor);
    if (!own || !own->match || own->state.paused || own->match->finished) return;
    if (message.room != own->state.id) return;
    if (message.epoch != own->state.epoch || !own->match->players.contains(actor)) return;
    if (message.command && own->match->apply(actor, *message.command)) own->inputs_applied += 1;
}

void RoomHub::_ready(const QString &actor, const QVariantMap &message) {
    Room *own = _own_room(actor);
    const std::optional<bool> ready = Strict::boolean(message.value(MessageKeys::READY));
    if (!own || !ready) return _error(actor, QStringLiteral("ACTION_REJECTED"));
    if (own->state.started) return _error(actor, QStringLiteral("MATCH_LOCKED"));
    if (!own->state.set_ready(actor, *ready)) return _error(actor, QStringLiteral("ACTION_REJECTED"));
    _broadcast_view(*own);
}

void RoomHub::_start(const QString &actor, const QVariantMap &) {
    Room *own = _own_room(actor);
    if (!own || !own->state.start(actor)) return _error(actor, QStringLiteral("ACTION_REJECTED"));
    _start_match(*own);
    _broadcast_view(*own);
}

void RoomHub::_team(const QString &actor, const QVariantMap &message) {
    Room *own = _own_room(actor);
    const std::optional<QString> target = actor_id(message.value(MessageKeys::ACTOR));
    const std::optional<int> team = team_of(message.value(MessageKeys::TEAM), 2);
    if (!own || !target || !team) return _error(actor, QStringLiteral("ACTION_REJECTED"));
    if (own->state.started) return _error(actor, QStringLiteral("MATCH_LOCKED"));
    if (!own->state.set_team(actor, *target, *team)) return _error(actor, QStringLiteral("ACTION_REJECTED"));
    _broadcast_view(*own);
}

void RoomHub::_skin(const QString &actor, const QVariantMap &message) {
    Room *own = _own_room(actor);
    if (own && own->state.started) return _error(actor, QStringLiteral("MATCH_LOCKED"));
    if (!own || !own->state.set_skin(catalog, actor, message.value(MessageKeys::DISK_SKIN))) {
        return _error(actor, QStringLiteral("ACTION_REJECTED"));
    }
    _broadcast_view(*own);
}

void RoomHub::_cosmetics(const QString &actor, const QVariantMap &message) {
    Room *own = _own_room(actor);
    if (!own || !own->state.set_cosmetics(catalog, actor, message.value(MessageKeys::STYLES))) {
        return _error(actor, QStringLiteral("ACTION_REJECTED"));
    }
    _broadcast_view(*own);
}

void RoomHub::_chat(const QString &actor, const QVariantMap &message) {
    Room *own = _own_room(actor);
    const QVariant raw = message.value(MessageKeys::TEXT);
    if (!own || raw.typeId() != QMetaType::QString) return _error(actor, QStringLiteral("ACTION_REJECTED"));
    const QString text = DisplayName::clean(raw.toString(), CHAT_LIMIT);
    if (text.isEmpty()) return;
    if (!chat_log.take(actor, now_ms)) return _error(actor, QStringLiteral("RATE_LIMIT"));
    const QString name = own->state.members.value(actor).toMap().value(MessageKeys::NAME).toString();
    const QVariantMap line = message_of(MessageKeys::CHAT, {{MessageKeys::TEXT, name + QStringLiteral(": ") + text}});
    for (const QString &member : own->state.members.keys()) {
        if (member.startsWith(QLatin1String("bot-"))) continue;
        if (member != actor && chat_blocked && chat_blocked(actor, member)) continue;
        send(member, line);
    }
}

void RoomHub::_invite(const QString &actor, const QVariantMap &message) {
    Room *own = _own_room(actor);
    const std::optional<QString> target = actor_id(message.value(MessageKeys::ACTOR));
    if (!own || !target || own->state.admin_id != actor || !own->state.add_invite(*target)) {
        return _error(actor, QStringLiteral("ACTION_REJECTED"));
    }
}

void RoomHub::_add_bot(const QString &actor, const QVariantMap &message) {
    Room *own = _own_room(actor);
    const std::optional<int> team = team_of(message.value(MessageKeys::TEAM), 1);
    if (!own || !team) return _error(actor, QStringLiteral("ACTION_REJECTED"));
    if (own->state.started) return _error(actor, QStringLiteral("MATCH_LOCKED"));
    QStringList taken;
    for (const QVariant &member : std::as_const(own->state.members)) {
        taken.append(member.toMap().value(MessageKeys::ACCOUNT).toString());
    }
    SeededRandom rng(quint64(GameConfig::SEED) + quint64(own->state.members.size()));
    const QVariantMap profile = BotProfiles::choose(rng, taken);
    const QString bot = QStringLiteral("bot-") + RoomState::secure_hex(16);
    if (!own->state.add_bot(catalog, actor, bot, profile, *team)) {
        return _error(actor, QStringLiteral("ACTION_REJECTED"));
    }
    actor_rooms.insert(bot, own->state.id);
    _broadcast_view(*own);
}

void RoomHub::_admin(const QString &actor, const QVariantMap &message) {
    Room *own = _own_room(actor);
    const std::optional<QString> target = actor_id(message.value(MessageKeys::ACTOR));
    if (!own || !target || !own->state.transfer_admin(actor, *target)) {
        return _error(actor, QStringLiteral("ACTION_REJECTED"));
    }
    send(actor, message_of(MessageKeys::MANAGEMENT,
                           {{MessageKeys::ROOM, own->state.id}, {MessageKeys::BANS, QVariantList{}}}));
    _send_management(*own);
    _broadcast_view(*own);
}

void RoomHub::_kick(const QString &actor, const QVariantMap &message) {
    Room *own = _own_room(actor);
    const std::optional<QString> target = actor_id(message.value(MessageKeys::ACTOR));
    const bool ban = message.value(MessageKeys::TYPE).toString() == QLatin1String("ban");
    if (!own || !target || !own->state.remove(actor, *target, ban)) {
        return _error(actor, QStringLiteral("ACTION_REJECTED"));
    }
    // The room already let the member go; the hub's own records and the match follow.
    actor_rooms.remove(*target);
    if (own->match) own->match->players.remove(*target);
    _forget_bot(*own, *target);
    if (!target->startsWith(QLatin1String("bot-"))) send(*target, message_of(MessageKeys::REMOVED));
    if (ban) _send_management(*own);
    _broadcast_view(*own);
}

void RoomHub::_ban(const QString &actor, const QVariantMap &message) { _kick(actor, message); }

void RoomHub::_unban(const QString &actor, const QVariantMap &message) {
    Room *own = _own_room(actor);
    const std::optional<QString> target = actor_id(message.value(MessageKeys::ACTOR));
    if (!own || !target || !own->state.unban(actor, *target)) return _error(actor, QStringLiteral("ACTION_REJECTED"));
    _send_management(*own);
}

// --- pauses, spectators and replacement votes ---

void RoomHub::_pause(const QString &actor, const QVariantMap &message) {
    Room *own = _own_room(actor);
    const std::optional<bool> paused = Strict::boolean(message.value(MessageKeys::PAUSED));
    if (!own || !paused || own->state.admin_id != actor || !own->state.started || !own->match ||
        own->match->finished) {
        return _error(actor, QStringLiteral("ACTION_REJECTED"));
    }
    if (own->state.paused == *paused) return;
    own->state.paused = *paused;
    // Paused time is not caught up afterwards: the loop's origin moves on by the pause.
    if (*paused) {
        own->paused_at_ms = now_ms;
    } else {
        own->loop_origin_ms += now_ms - own->paused_at_ms;
    }
    _broadcast_view(*own);
}

void RoomHub::_restore_spectator(const QString &actor, const QVariantMap &message) {
    Room *own = _own_room(actor);
    const std::optional<QString> target = actor_id(message.value(MessageKeys::ACTOR));
    const std::optional<int> team = team_of(message.value(MessageKeys::TEAM), 1);
    if (!own || !target || !team || !own->state.restore_spectator(actor, *target, *team)) {
        return _error(actor, QStringLiteral("ACTION_REJECTED"));
    }
    if (own->match && !own->match->players.contains(*target)) own->match->add_player(*target, *team);
    _broadcast_view(*own);
}

void RoomHub::_replacement_vote(const QString &actor, const QVariantMap &message) {
    // One answer per voter, on an open vote of the voter's own room only.
    Room *own = _own_room(actor);
    const std::optional<QString> id = Strict::hex(message.value(MessageKeys::ID), 32);
    const std::optional<bool> accept = Strict::boolean(message.value(MessageKeys::ACCEPT));
    if (!own || !id || !accept) return _error(actor, QStringLiteral("ACTION_REJECTED"));
    const auto open = std::find_if(own->votes.begin(), own->votes.end(),
                                   [&](const ReplacementVote &vote) { return vote.id == *id; });
    if (open == own->votes.end() || !open->voters.contains(actor) || open->answers.contains(actor)) {
        return _error(actor, QStringLiteral("ACTION_REJECTED"));
    }
    open->answers.insert(actor, *accept);
    if (open->answers.size() == open->voters.size()) {
        _close_vote(*own, open - own->votes.begin(), open->yes() > open->no());
    } else {
        _send_vote(*open, false, false);
    }
}

void RoomHub::_open_votes(Room &room) {
    QStringList nobody_votes;  // deserters with no teammate to ask
    for (auto it = room.dropped_ms.cbegin(); it != room.dropped_ms.cend(); ++it) {
        const QString &target = it.key();
        if (now_ms - it.value() < REPLACEMENT_AFTER_MS || room.vote_held.contains(target)) continue;
        const PlayerState *disc = room.match->players.find(target);
        if (!disc) continue;
        const int team = int(disc->team);
        if (std::any_of(room.votes.cbegin(), room.votes.cend(), [&](const auto &vote) { return vote.team == team; })) {
            continue;  // a team answers one vote at a time; this one waits for the next pass
        }
        ReplacementVote vote;
        vote.target = target;
        vote.team = team;
        for (const QString &member : room.state.arrival) {
            if (vote.voters.size() == MAX_VOTERS) break;
            const QVariantMap record = room.state.members.value(member).toMap();
            if (record.isEmpty() || record.value(MessageKeys::BOT).toBool()) continue;
            if (record.value(MessageKeys::TEAM).toInt() == team && room.match->players.contains(member)) vote.voters.append(member);
        }
        room.vote_held.append(target);
        vote.id = RoomState::secure_hex(16);
        if (vote.voters.isEmpty() && room.deserters.contains(target)) {
            nobody_votes.append(target);
            continue;
        }
        if (vote.voters.isEmpty() || vote.id.isEmpty()) continue;
        vote.closes_at_ms = now_ms + VOTE_MS;
        room.votes.append(vote);
        Log::event(QStringLiteral("replacement_vote_opened"), {{QStringLiteral("room"), room.state.id},
                                                              {QStringLiteral("voters"), int(vote.voters.size())}});
        _send_vote(vote, false, false);
    }
    for (const QString &target : std::as_const(nobody_votes)) _hand_to_bot(room, target);
}

// The vote as each voter sees it: "answered" is that voter's own.
void RoomHub::_send_vote(const ReplacementVote &vote, bool closed, bool added) {
    const qint64 remaining = closed ? 0 : std::clamp<qint64>(vote.closes_at_ms - now_ms, 0, VOTE_MS);
    for (const QString &voter : vote.voters) {
        send(voter, message_of(MessageKeys::REPLACEMENT_VOTE, {{MessageKeys::ID, vote.id},
                                                    {MessageKeys::REMAINING_MS, remaining},
                                                    {MessageKeys::YES, vote.yes()},
                                                    {MessageKeys::NO, vote.no()},
                                                    {MessageKeys::TOTAL, int(vote.voters.size())},
                                                    {MessageKeys::ANSWERED, vote.answers.contains(voter)},
                                                    {MessageKeys::CLOSED, closed},
                                                    {MessageKeys::ADDED, added}}));
    }
}

void RoomHub::_close_vote(Room &room, qsizetype index, bool added) {
    const ReplacementVote vote = room.votes.takeAt(index);
    _send_vote(vote, true, added);
    Log::event(QStringLiteral("replacement_vote_closed"), {{QStringLiteral("room"), room.state.id},
                                                          {QStringLiteral("added"), added}});
    if (!room.match || !room.match->players.contains(vote.target)) return;
    if (added) return _hand_to_bot(room, vote.target);
    if (room.deserters.removeAll(vote.target) > 0) {
        // Nobody takes a deserter's disc: it leaves the match as its player left the room.
        room.dropped_ms.remove(vote.target);
        room.match->players.remove(vote.target);
    }
}

void RoomHub::_hand_to_bot(Room &room, const QString &target) {
    // The bot takes the disc for the rest of the match and the place kept for the member ends with it: a
    // member coming back could not take the disc over, its commands being behind the bot's.
    const bool deserter = room.deserters.removeAll(target) > 0;
    room.dropped_ms.remove(target);
    room.state.reservations.remove(target);
    actor_rooms.remove(target);
    room.bots.emplace_back(target, TrainingBot(BOT_LEVEL));
    // A queue player who dropped and stayed away walked out on the match like one who left it.
    if (room.matchmaking && !deserter) emit deserted(target);
    _broadcast_view(room);
}

// Closes the votes whose time is up, or every open one (the match ended or changed), without a bot.
void RoomHub::_close_votes(Room &room, bool all) {
    for (qsizetype i = room.votes.size() - 1; i >= 0; --i) {
        const ReplacementVote &vote = room.votes.at(i);
        if (!all && now_ms < vote.closes_at_ms) continue;
        _close_vote(room, i, !all && vote.yes() > vote.no());
    }
}

void RoomHub::_reset(const QString &actor, const QVariantMap &) {
    Room *own = _own_room(actor);
    if (!own || !own->state.started || !own->match || !own->match->finished) {
        return _error(actor, QStringLiteral("ACTION_REJECTED"));
    }
    own->state.started = false;
    own->state.paused = false;
    _close_votes(*own, true);
    own->match.reset();
    own->bots.clear();
    own->dropped_ms.clear();
    own->deserters.clear();
    own->vote_held.clear();
    for (const QString &member : own->state.members.keys()) own->state.set_ready(member, false);
    _broadcast_view(*own);
}

// --- queue rooms and share invites ---

QString RoomHub::open_queue_room(const QList<QueueSeat> &seats, int size, qint64 start_after_ms, int match_seconds) {
    return open_queue_room(seats, size, start_after_ms, match_seconds, QueueRoomKind{});
}

QString RoomHub::open_queue_room(const QList<QueueSeat> &seats, int size, qint64 start_after_ms, int match_seconds,
                                 const QueueRoomKind &kind) {
    if (seats.isEmpty() || seats.size() > size * 2) return QString();
    _refresh_market();
    QList<QueueSeat> order;  // the red team's players first, so that the state's own seating splits them
    const bool seated = std::all_of(seats.cbegin(), seats.cend(), [](const QueueSeat &seat) { return seat.team >= 0; });
    if (seated) {
        for (int team = 0; team < 2; ++team) {
            for (const QueueSeat &seat : seats) {
                if (seat.team == team) order.append(seat);
            }
        }
        if (order.size() != seats.size() || order.first().team != 0) return QString();
    } else {
        for (qsizetype i = 0; i < seats.size(); i += 2) order.append(seats[i]);
        for (qsizetype i = 1; i < seats.size(); i += 2) order.append(seats[i]);
    }
    for (const QueueSeat &seat : order) {
        if (!actor_rooms.value(seat.actor).isEmpty()) _depart(seat.actor, MessageKeys::LEFT);
    }
    QString id;
    do {
        id = RoomState::secure_hex(12);
    } while (id.isEmpty() || rooms.contains(id));
    auto created = std::make_shared<Room>();
    RoomState &state = created->state;
    state.configure(catalog, order.first().actor,
                    {{MessageKeys::ID, id},
                     {MessageKeys::NAME, kind.name.isEmpty() ? (kind.ranked ? QStringLiteral("Dereceli maç")
                                                                            : QStringLiteral("Hızlı maç"))
                                                             : kind.name.left(40)},
                     {MessageKeys::VISIBILITY, QStringLiteral("private")},
                     {MessageKeys::SIZE, size},
                     {MessageKeys::PLAYER_NAME, DisplayName::clean(order.first().name)},
                     {MessageKeys::DISK_SKIN, order.first().disk_skin}});
    state.invites.clear();
    for (qsizetype i = 1; i < order.size(); ++i) {
        state.invites.append(order[i].actor);
        const QString name = DisplayName::clean(order[i].name);
        state.join(catalog, order[i].actor, name.isEmpty() ? QStringLiteral("Oyuncu") : name, QString(), _seconds(),
                   catalog.disk(order[i].disk_skin));
    }
    if (state.members.size() != order.size()) return QString();
    if (seated) {
        // The state seats arrivals on the red team until it is full: players of a short red team move over.
        for (const QueueSeat &seat : order) {
            if (state.members.value(seat.actor).toMap().value(MessageKeys::TEAM).toInt() != seat.team &&
                !state.set_team(seat.actor, seat.actor, seat.team)) {
                return QString();
            }
        }
    }
    QStringList taken;
    for (int team = 0; team < 2; ++team) {
        while (state.count_team(team) < size) {
            SeededRandom rng(quint64(GameConfig::SEED) + quint64(state.members.size()));
            const QVariantMap profile = BotProfiles::choose(rng, taken);
            taken.append(profile.value(QStringLiteral("account")).toString());
            const QString bot = QStringLiteral("bot-") + RoomState::secure_hex(16);
            if (!state.add_bot(catalog, state.admin_id, bot, profile, team)) return QString();
        }
    }
    // Nobody administers a queue's room: the server starts it, and no player may kick, ban or reseat another.
    state.admin_id = SERVER;
    state.host_id = SERVER;
    created->matchmaking = true;
    created->ranked = kind.ranked;
    created->cup = kind.cup;
    created->ceremony_ms = kind.cup ? std::max<qint64>(start_after_ms, 1) : 0;
    created->start_at_ms = now_ms + std::max<qint64>(start_after_ms, 1);
    created->match_seconds = match_seconds;
    rooms.insert(id, created);
    for (const QString &member : state.members.keys()) actor_rooms.insert(member, id);
    Log::event(QStringLiteral("queue_room_opened"), {{QStringLiteral("room"), id}, {QStringLiteral("size"), size}});
    _broadcast_view(*created);
    return id;
}

void RoomHub::_share_invite(const QString &actor, const QVariantMap &) {
    Room *own = _own_room(actor);
    const QString token = own ? own->state.issue_share(actor, _seconds()) : QString();
    if (token.isEmpty()) return _error(actor, QStringLiteral("INVITE_REJECTED"));
    send(actor, message_of(MessageKeys::INVITE_LINK,
                           {{MessageKeys::ROOM, own->state.id}, {MessageKeys::TOKEN, token}}));
}

// --- matches ---

void RoomHub::_start_match(Room &room) {
    const RoomState &state = room.state;
    room.match = std::make_unique<MatchSimulation>();
    MatchSimulation &match = *room.match;
    match.gameplay = state.gameplay;
    match.room_id = state.id;
    match.epoch = state.epoch;
    match.duration = room.match_seconds > 0 ? room.match_seconds : state.seconds;
    match.goal_limit = state.goals;
    match.field = state.field;
    match.goal_width = state.goal_width;
    room.bots.clear();
    QVariantMap players;
    for (const QString &actor : state.arrival) {
        const QVariantMap member = state.members.value(actor).toMap();
        const int team = member.value(MessageKeys::TEAM).toInt();
        if (team >= 2) continue;
        match.add_player(actor, team);
        if (member.value(MessageKeys::BOT).toBool()) {
            room.bots.emplace_back(actor, TrainingBot(BOT_LEVEL));
        } else {
            players.insert(actor, member);
        }
    }
    room.starters.clear();
    for (auto it = players.cbegin(); it != players.cend(); ++it) {
        const QVariantMap member = it.value().toMap();
        room.starters.insert(it.key(), QVariantMap{{QStringLiteral("team"), member.value(MessageKeys::TEAM).toInt()},
                                                   {QStringLiteral("name"), member.value(QStringLiteral("name"))}});
    }
    room.match_started_ms = now_ms;
    if (room.matchmaking) {
        quint32 words[4];
        QRandomGenerator::system()->fillRange(words);
        room.result_id = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex());
    }
    room.steps = 0;
    room.loop_origin_ms = now_ms;
    Log::event(QStringLiteral("match_started"), {{QStringLiteral("room"), state.id}, {QStringLiteral("epoch"), state.epoch}});
    emit match_started(state.id, players);
}

void RoomHub::advance_to(qint64 now) {
    now_ms = std::max(now_ms, now);
    const QList<std::shared_ptr<Room>> running = rooms.values();
    for (const std::shared_ptr<Room> &entry : running) {
        const qsizetype reserved = entry->state.reservations.size();
        entry->state.expire_reservations(_seconds());
        if (entry->state.reservations.size() != reserved) {
            for (auto it = actor_rooms.begin(); it != actor_rooms.end();) {
                const bool gone = it.value() == entry->state.id && !entry->state.members.contains(it.key()) &&
                                  !entry->state.reservations.contains(it.key());
                it = gone ? actor_rooms.erase(it) : std::next(it);
            }
            _broadcast_view(*entry);
            _drop_if_empty(entry->state.id);
            if (!room(entry->state.id)) continue;
        }
        if (entry->matchmaking && !entry->state.started && entry->start_at_ms > 0 && now_ms >= entry->start_at_ms) {
            entry->state.started = true;
            entry->state.paused = false;
            entry->state.epoch += 1;
            _start_match(*entry);
            _broadcast_view(*entry);
        }
        if (entry->match && !entry->match->finished) {
            _close_votes(*entry, false);
            _open_votes(*entry);
        }
        if (entry->match && !entry->state.paused && !match_over(*entry->match)) _step_match(*entry, now_ms);
    }
}

void RoomHub::_step_match(Room &room, qint64 now) {
    // Steps on the 60 Hz grid from the loop's origin, in whole milliseconds so that no rounding drifts; a
    // stalled server does not run away catching up: the origin moves on instead.
    qint64 due = (now - room.loop_origin_ms) * GameConfig::TICK_RATE / 1000 - room.steps;
    if (due > MAX_STEPS_PER_ADVANCE) {
        room.loop_origin_ms = now - (room.steps + MAX_STEPS_PER_ADVANCE) * 1000 / GameConfig::TICK_RATE;
        due = MAX_STEPS_PER_ADVANCE;
    }
    bool snapshot_due = false;
    for (qint64 i = 0; i < due && !match_over(*room.match); ++i) {
        _drive_bots(room);
        room.match->step(GameConfig::DT);
        room.steps += 1;
        snapshot_due = snapshot_due || room.steps % SNAPSHOT_EVERY_STEPS == 0;
        if (room.cup && !room.overtime && room.match->finished && room.match->score[0] == room.match->score[1]) {
            _start_overtime(room);
        }
    }
    if (match_over(*room.match)) {
        _finish_match(room);
    } else if (snapshot_due) {
        _send_snapshot(room);
    }
}

// A cup match level at the whistle goes on to a golden goal: the next goal wins it. The golden-goal phase lasts
// at most one more match length; still level then, the match ends drawn and the cup decides it.
void RoomHub::_start_overtime(Room &room) {
    MatchSimulation &match = *room.match;
    room.overtime = true;
    match.finished = false;
    match.duration = match.elapsed_seconds() + std::max(match.duration, 1.0);
    match.goal_limit = match.score[0] + 1;
    match.reset_positions();
    Log::event(QStringLiteral("cup_overtime"), {{QStringLiteral("room"), room.state.id}});
    _broadcast_view(room);
}

void RoomHub::_send_snapshot(const Room &room) {
    const QVariantMap &members = room.state.members;
    if (!send_frames) {
        QVariantMap state = room.match->snapshot();
        drop_defaults(state);
        const QVariantMap message = message_of(MessageKeys::SNAPSHOT, {{MessageKeys::STATE, state}});
        for (auto it = members.cbegin(); it != members.cend(); ++it) {
            if (!it.key().startsWith(QLatin1String("bot-"))) send(it.key(), message);
        }
        return;
    }
    // One text and one frame per broadcast, written from the typed state: every member gets the same bytes.
    SnapshotFrames frames;
    frames.text = SnapshotText::message(MatchSnapshot::capture(*room.match));
    if (frames.text.isEmpty()) return;  // past the wire's limit: no member could take it
    frames.compact = packer.pack(frames.text);
    for (auto it = members.cbegin(); it != members.cend(); ++it) {
        if (!it.key().startsWith(QLatin1String("bot-"))) send_frames(it.key(), frames);
    }
}

void RoomHub::_drive_bots(Room &room) {
    MatchSimulation &match = *room.match;
    for (auto &[id, bot] : room.bots) {
        const PlayerState *disc = match.players.find(id);
        if (!disc) continue;
        // Each command follows the disc's last one, so a disc a bot takes over keeps a rising sequence.
        if (const std::optional<InputCommand> command = bot.input(match, id, disc->sequence + 1, room.bot_forecast)) {
            match.apply(id, *command);
        }
    }
}

void RoomHub::_forget_bot(Room &room, const QString &id) {
    std::erase_if(room.bots, [&](const auto &entry) { return entry.first == id; });
}

void RoomHub::_finish_match(Room &room) {
    _close_votes(room, true);
    QVariantMap players;
    for (auto it = room.starters.cbegin(); it != room.starters.cend(); ++it) {
        QVariantMap player = it.value().toMap();
        const bool gone = !room.state.members.contains(it.key()) || room.dropped_ms.contains(it.key());
        player.insert(QStringLiteral("left"), gone);
        players.insert(it.key(), player);
    }
    const QVariantMap result{{QStringLiteral("room"), room.state.id},
                             {QStringLiteral("size"), room.state.size},
                             {QStringLiteral("red"), room.match->score[0]},
                             {QStringLiteral("blue"), room.match->score[1]},
                             {QStringLiteral("matchmaking"), room.matchmaking},
                             {QStringLiteral("ranked"), room.ranked},
                             {QStringLiteral("cup"), room.cup},
                             {QStringLiteral("elapsed_s"), (now_ms - room.match_started_ms) / 1000},
                             {QStringLiteral("result_id"), room.result_id},
                             {QStringLiteral("players"), players}};
    room.starters.clear();
    room.dropped_ms.clear();
    room.deserters.clear();
    _send_snapshot(room);
    Log::event(QStringLiteral("match_finished"), {{QStringLiteral("room"), room.state.id},
                                                  {QStringLiteral("red"), room.match->score[0]},
                                                  {QStringLiteral("blue"), room.match->score[1]}});
    if (!players.isEmpty()) emit match_finished(room.state.id, result);
    if (!room.matchmaking) return;
    // A queue's room lives for one match only.
    for (const QString &member : room.state.members.keys()) {
        actor_rooms.remove(member);
        if (!member.startsWith(QLatin1String("bot-"))) send(member, message_of(MessageKeys::LEFT));
    }
    rooms.remove(room.state.id);
}


}  // namespace kovrat::server

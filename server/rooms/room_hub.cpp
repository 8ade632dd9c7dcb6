#include "server/rooms/room_hub.h"

#include "server/rooms/match_loop.h"
#include "server/rooms/replacement_votes.h"
#include "server/rooms/room_admin.h"

#include "core/base/display_name.h"
#include "core/base/log.h"
#include "core/base/seeded_random.h"
#include "core/base/strict.h"
#include "core/bots/bot_profiles.h"
#include "core/sim/game_config.h"
#include "protocol/dedicated_wire.h"
#include "protocol/message_keys.h"

#include <limits>
#include <type_traits>

// Sections:
//   1. helpers: messages, id checks and join errors
//   2. dispatch and lookups: receive, rooms, views and rows, broadcasts
//   3. room life: list, create, join, leave, disconnect, resume
//   4. member requests: input, ready, start, team, skin, cosmetics (and the reads of what members own), chat, reset
//   5. queue rooms and share invites
//   6. the loop: reservations, queue starts, votes and the matches' steps

namespace kovrat::server {

namespace {


QVariantMap message_of(const QString &type, QVariantMap fields = {}) {
    fields.insert(MessageKeys::TYPE, type);
    return fields;
}

std::optional<QString> room_id(const QVariant &value) { return Strict::hex(value, 24, true); }

// What the client shows for a refused join, by the room's own join code.
QString join_error(const QString &code) {
    if (code == QLatin1String("PASSWORD_INVALID")) return QStringLiteral("BAD_PASSWORD");
    if (code == QLatin1String("SKIN_INVALID") || code == QLatin1String("RESERVATION_EXPIRED")) {
        return QStringLiteral("JOIN_REJECTED");
    }
    return code;  // FULL, BANNED, INVITE_REQUIRED, RATE_LIMIT
}

// Whether an account that owns `owned` (product keys) may wear `id` of `kind`: the free products are everybody's.
bool owns(const QStringList &owned, const QString &kind, const QString &id) {
    const QString key = kind + QLatin1Char(':') + id;
    return CosmeticCatalog::FREE.contains(key) || owned.contains(key);
}

}  // namespace

// --- dispatch and lookups ---

RoomHub::RoomHub(Sender sender, QObject *parent) : QObject(parent), send(std::move(sender)) {
    loop = std::make_unique<MatchLoop>(*this);
    votes = std::make_unique<ReplacementVotes>(*this);
    admin = std::make_unique<RoomAdmin>(*this);
    const auto own = [this](void (RoomHub::*handler)(const QString &, const QVariantMap &)) -> Handler {
        return [this, handler](const QString &actor, const QVariantMap &message) { (this->*handler)(actor, message); };
    };
    const auto part = [](auto *target, void (std::remove_pointer_t<decltype(target)>::*handler)(const QString &,
                                                                                            const QVariantMap &)) -> Handler {
        return [target, handler](const QString &actor, const QVariantMap &message) { (target->*handler)(actor, message); };
    };
    handlers = {
        {MessageKeys::LIST, own(&RoomHub::_list)},
        {MessageKeys::CREATE, own(&RoomHub::_create)},
        {MessageKeys::JOIN, own(&RoomHub::_join)},
        {MessageKeys::LEAVE, own(&RoomHub::_leave)},
        {MessageKeys::RESUME, own(&RoomHub::_resume)},
        {MessageKeys::INPUT, own(&RoomHub::_input)},
        {MessageKeys::READY, own(&RoomHub::_ready)},
        {MessageKeys::START, own(&RoomHub::_start)},
        {MessageKeys::TEAM, own(&RoomHub::_team)},
        {MessageKeys::SKIN, own(&RoomHub::_skin)},
        {MessageKeys::COSMETICS, own(&RoomHub::_cosmetics)},
        {MessageKeys::CHAT, own(&RoomHub::_chat)},
        {MessageKeys::INVITE, part(admin.get(), &RoomAdmin::invite)},
        {MessageKeys::ADD_BOT, part(admin.get(), &RoomAdmin::add_bot)},
        {MessageKeys::ADMIN, part(admin.get(), &RoomAdmin::admin)},
        {MessageKeys::KICK, part(admin.get(), &RoomAdmin::kick)},
        {MessageKeys::BAN, part(admin.get(), &RoomAdmin::kick)},
        {MessageKeys::UNBAN, part(admin.get(), &RoomAdmin::unban)},
        {MessageKeys::PAUSE, part(admin.get(), &RoomAdmin::pause)},
        {MessageKeys::RESTORE_SPECTATOR, part(admin.get(), &RoomAdmin::restore_spectator)},
        {MessageKeys::REPLACEMENT_VOTE, part(votes.get(), &ReplacementVotes::answer)},
        {MessageKeys::RESET, own(&RoomHub::_reset)},
        {MessageKeys::SHARE_INVITE, own(&RoomHub::_share_invite)},
    };
}

RoomHub::~RoomHub() = default;

void RoomHub::set_frame_sender(FrameSender frames) { loop->set_frame_sender(std::move(frames)); }

void RoomHub::set_match_sockets(MatchSockets *sockets) { loop->set_match_sockets(sockets); }

void RoomHub::set_match_threads(int count) { loop->set_threads(count); }

int RoomHub::match_threads() const { return loop->thread_count(); }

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
    handler.value()(actor, message);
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

QVariantMap RoomHub::view_of(const Room &room, qint64 now_ms, const QString &member) {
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
    view.insert(MessageKeys::PARTY_VOICE, member.isEmpty() ? QString() : room.party_voice.value(member));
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
    const QVariantMap view = view_of(room, now_ms);
    const QVariantMap message = message_of(MessageKeys::ROOM, {{MessageKeys::VIEW, view}});
    for (const QString &member : room.state.members.keys()) {
        if (member.startsWith(QLatin1String("bot-"))) continue;
        const auto party = room.party_voice.constFind(member);
        if (party == room.party_voice.cend()) {
            send(member, message);
            continue;
        }
        // A party's players see their own party's voice channel, and nobody else's.
        QVariantMap own = view;
        own.insert(MessageKeys::PARTY_VOICE, party.value());
        send(member, message_of(MessageKeys::ROOM, {{MessageKeys::VIEW, own}}));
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
    const QString asked_skin = settings.value(MessageKeys::DISK_SKIN).toString();
    const QString worn_skin = _skin_until_read(asked_skin);
    if (worn_skin != asked_skin) settings.insert(MessageKeys::DISK_SKIN, worn_skin);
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
    _read_skin(actor, id, asked_skin);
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
    const QString asked_skin = message.value(MessageKeys::DISK_SKIN).toString();
    const QString code = target->state.join(catalog, actor, name.isEmpty() ? QStringLiteral("Oyuncu") : name,
                                            password.typeId() == QMetaType::QString ? password.toString() : QString(),
                                            _seconds(), _skin_until_read(asked_skin),
                                            token.typeId() == QMetaType::QString ? token.toString() : QString());
    if (code != QLatin1String("OK")) return _error(actor, join_error(code));
    if (!actor_rooms.value(actor).isEmpty() && actor_rooms.value(actor) != *id) _depart(actor, MessageKeys::LEFT);
    actor_rooms.insert(actor, *id);
    _broadcast_view(*target);
    _read_skin(actor, *id, asked_skin);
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
    votes->returned(*target, actor);
    _broadcast_view(*target);
    if (target->match) send(actor, loop->snapshot_message(*target));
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
    loop->start(*own);
    _broadcast_view(*own);
}

void RoomHub::_team(const QString &actor, const QVariantMap &message) {
    Room *own = _own_room(actor);
    const std::optional<QString> target = RoomAdmin::target_of(message.value(MessageKeys::ACTOR));
    const std::optional<int> team = RoomAdmin::team_of(message.value(MessageKeys::TEAM), 2);
    if (!own || !target || !team) return _error(actor, QStringLiteral("ACTION_REJECTED"));
    if (own->state.started) return _error(actor, QStringLiteral("MATCH_LOCKED"));
    if (!own->state.set_team(actor, *target, *team)) return _error(actor, QStringLiteral("ACTION_REJECTED"));
    _broadcast_view(*own);
}

void RoomHub::_skin(const QString &actor, const QVariantMap &message) {
    Room *own = _own_room(actor);
    if (own && own->state.started) return _error(actor, QStringLiteral("MATCH_LOCKED"));
    const QVariant asked = message.value(MessageKeys::DISK_SKIN);
    if (!own || !catalog.valid_disk(asked)) return _error(actor, QStringLiteral("ACTION_REJECTED"));
    const QString skin = asked.toString();
    if (_skin_until_read(skin) != skin) {
        // A skin the player does not own gives way to the default, so that the room still hears an answer.
        const auto judge = [this, actor, skin](Room &room, const QStringList &owned) {
            return _wear_skin(room, actor, owns(owned, QStringLiteral("disk"), skin) ? skin : QStringLiteral("plain"));
        };
        return _read_owned(QStringLiteral("skin"), actor, own->state.id, judge);
    }
    owned_reads.remove(QStringLiteral("skin:") + actor);  // a free skin asked for later wins over one still read
    if (!own->state.set_skin(catalog, actor, asked)) return _error(actor, QStringLiteral("ACTION_REJECTED"));
    _broadcast_view(*own);
}

void RoomHub::_cosmetics(const QString &actor, const QVariantMap &message) {
    Room *own = _own_room(actor);
    const QVariant styles = message.value(MessageKeys::STYLES);
    if (!own || !catalog.valid_flair(styles)) return _error(actor, QStringLiteral("ACTION_REJECTED"));
    const QVariantMap asked = styles.toMap();
    const bool free = std::all_of(asked.keyBegin(), asked.keyEnd(),
                                  [&](const QString &kind) { return owns({}, kind, asked.value(kind).toString()); });
    if (owned_items && !free) {
        const auto judge = [this, actor, asked](Room &room, const QStringList &owned) {
            QVariantMap worn;
            for (auto it = asked.cbegin(); it != asked.cend(); ++it) {
                if (owns(owned, it.key(), it.value().toString())) worn.insert(it.key(), it.value());
            }
            // A style the player does not own gives way to its kind's default.
            return room.state.set_cosmetics(catalog, actor, worn.size() == asked.size() ? asked : catalog.flair(worn));
        };
        return _read_owned(QStringLiteral("styles"), actor, own->state.id, judge);
    }
    owned_reads.remove(QStringLiteral("styles:") + actor);
    if (!own->state.set_cosmetics(catalog, actor, styles)) return _error(actor, QStringLiteral("ACTION_REJECTED"));
    _broadcast_view(*own);
}

QString RoomHub::_skin_until_read(const QVariant &asked) const {
    if (!owned_items || !catalog.valid_disk(asked) || owns({}, QStringLiteral("disk"), asked.toString())) {
        return asked.toString();
    }
    return QStringLiteral("plain");
}

void RoomHub::_read_owned(const QString &kind, const QString &actor, const QString &room_id,
                          std::function<bool(Room &room, const QStringList &owned)> apply) {
    const QString key = kind + QLatin1Char(':') + actor;
    const quint64 serial = ++owned_read_serial;
    owned_reads.insert(key, serial);
    owned_items(actor, [this, key, serial, actor, room_id, apply](const std::optional<QStringList> &owned) {
        if (owned_reads.value(key) != serial) return;  // a newer ask of the same kind decides
        owned_reads.remove(key);
        Room *own = _own_room(actor);
        if (!own || own->state.id != room_id) return;
        // What could not be read counts as owning nothing: the default, until the player asks again.
        if (apply(*own, owned.value_or(QStringList()))) _broadcast_view(*own);
    });
}

void RoomHub::_read_skin(const QString &actor, const QString &room_id, const QString &asked) {
    if (_skin_until_read(asked) == asked) {
        owned_reads.remove(QStringLiteral("skin:") + actor);  // what it asked for now wins over an older read
        return;
    }
    _read_owned(QStringLiteral("skin"), actor, room_id, [this, actor, asked](Room &room, const QStringList &owned) {
        return owns(owned, QStringLiteral("disk"), asked) && _wear_skin(room, actor, asked);
    });
}

bool RoomHub::_wear_skin(Room &room, const QString &actor, const QString &skin) {
    // Unlike a member's own change, a read's answer is worn even when the match began meanwhile: the skin was
    // asked for before the kickoff (a queue's room kicks off by itself), and the stadium redraws a disc whose
    // skin changed.
    if (!room.state.members.contains(actor) || !catalog.valid_disk(skin)) return false;
    QVariantMap member = room.state.members.value(actor).toMap();
    member.insert(MessageKeys::DISK_SKIN, skin);
    room.state.members.insert(actor, member);
    return true;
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
    QStringList members;
    for (const QString &member : own->state.members.keys()) {
        if (!member.startsWith(QLatin1String("bot-"))) members.append(member);
    }
    if (chat_readers) {
        chat_readers(actor, members, [this, line](const QStringList &readers) {
            for (const QString &reader : readers) send(reader, line);
        });
        return;
    }
    for (const QString &member : members) {
        if (member != actor && chat_blocked && chat_blocked(actor, member)) continue;
        send(member, line);
    }
}

void RoomHub::_reset(const QString &actor, const QVariantMap &) {
    Room *own = _own_room(actor);
    if (!own || !own->state.started || !own->match || !own->match->finished) {
        return _error(actor, QStringLiteral("ACTION_REJECTED"));
    }
    _return_to_lobby(*own);
}

void RoomHub::_return_to_lobby(Room &room) {
    room.state.started = false;
    room.state.paused = false;
    room.finished_at_ms = 0;
    votes->close_all(room);
    room.match.reset();
    room.bots.clear();
    room.dropped_ms.clear();
    room.deserters.clear();
    room.vote_held.clear();
    for (const QString &member : room.state.members.keys()) room.state.set_ready(member, false);
    _broadcast_view(room);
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
                     {MessageKeys::DISK_SKIN, _skin_until_read(catalog.disk(order.first().disk_skin))}});
    state.invites.clear();
    for (qsizetype i = 1; i < order.size(); ++i) {
        state.invites.append(order[i].actor);
        const QString name = DisplayName::clean(order[i].name);
        state.join(catalog, order[i].actor, name.isEmpty() ? QStringLiteral("Oyuncu") : name, QString(), _seconds(),
                   _skin_until_read(catalog.disk(order[i].disk_skin)));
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
    // Each party that came in with two or more of its players talks on a voice channel of its own.
    QHash<QString, QStringList> parties;
    for (const QueueSeat &seat : order) {
        if (!seat.party.isEmpty()) parties[seat.party].append(seat.actor);
    }
    for (const QStringList &players : std::as_const(parties)) {
        if (players.size() < 2) continue;
        const QString channel = RoomState::secure_hex(12);
        if (channel.isEmpty()) continue;
        for (const QString &player : players) created->party_voice.insert(player, channel);
    }
    rooms.insert(id, created);
    for (const QString &member : state.members.keys()) actor_rooms.insert(member, id);
    Log::event(QStringLiteral("queue_room_opened"), {{QStringLiteral("room"), id}, {QStringLiteral("size"), size}});
    _broadcast_view(*created);
    for (const QueueSeat &seat : order) _read_skin(seat.actor, id, catalog.disk(seat.disk_skin));
    return id;
}

void RoomHub::_share_invite(const QString &actor, const QVariantMap &) {
    Room *own = _own_room(actor);
    const QString token = own ? own->state.issue_share(actor, _seconds()) : QString();
    if (token.isEmpty()) return _error(actor, QStringLiteral("INVITE_REJECTED"));
    send(actor, message_of(MessageKeys::INVITE_LINK,
                           {{MessageKeys::ROOM, own->state.id}, {MessageKeys::TOKEN, token}}));
}

// --- the loop ---

void RoomHub::advance_loop(qint64 now) {
    if (now < next_step_ms && now - walked_ms < WALK_EVERY_MS) return keep_time(now);
    advance_to(now);
}

void RoomHub::advance_to(qint64 now) {
    now_ms = std::max(now_ms, now);
    walked_ms = now_ms;
    next_step_ms = std::numeric_limits<qint64>::max();
    const QList<std::shared_ptr<Room>> running = rooms.values();
    std::vector<Room *> due;  // held by `running` until the pass ends, even if a room closes during it
    for (const std::shared_ptr<Room> &entry : running) {
        const qsizetype reserved = entry->state.reservations.size();
        entry->state.expire_reservations(_seconds());
        if (entry->state.reservations.size() != reserved) {
            actor_rooms.remove_if([&](const QString &actor, const QString &in) {
                return in == entry->state.id && !entry->state.members.contains(actor) &&
                       !entry->state.reservations.contains(actor);
            });
            _broadcast_view(*entry);
            _drop_if_empty(entry->state.id);
            if (!room(entry->state.id)) continue;
        }
        if (entry->matchmaking && !entry->state.started && entry->start_at_ms > 0 && now_ms >= entry->start_at_ms) {
            entry->state.started = true;
            entry->state.paused = false;
            entry->state.epoch += 1;
            loop->start(*entry);
            _broadcast_view(*entry);
        }
        if (entry->match && !entry->match->finished) votes->advance(*entry);
        // Nobody's client asks for the room back after a match it plays against this server: it waits for the
        // room's next view.
        if (!entry->matchmaking && entry->state.started && entry->finished_at_ms > 0 &&
            now_ms - entry->finished_at_ms >= RETURN_AFTER_FINISH_MS) {
            _return_to_lobby(*entry);
        }
        // A pass takes only the rooms with a step due: most turns of the loop's timer fall between a room's ticks.
        if (MatchLoop::running(*entry)) {
            const qint64 steps = MatchLoop::steps_due(*entry, now_ms);
            if (steps > 0) due.push_back(entry.get());
            next_step_ms = std::min(next_step_ms, MatchLoop::next_step_at(*entry, std::max<qint64>(steps, 0)));
        }
    }
    loop->step(due, now_ms);
}

}  // namespace kovrat::server
